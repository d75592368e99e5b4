// system_windows.cpp - rktab's system bits on Windows.
#include "rktab/system.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform.h"

namespace {

constexpr LANGID JAPANESE = 0x0411;

}  // namespace

Language system_language() {
  // The variables first, as a POSIX shell on Windows sets them.
  Language unset = GetUserDefaultUILanguage() == JAPANESE ? LANGUAGE_JA : LANGUAGE_EN;
  return language_from_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                              std::getenv("LANG"), unset);
}

void use_binary_stdin() { _setmode(_fileno(stdin), _O_BINARY); }

namespace {

// A console shows UTF-8 bytes in its own code page as garbage: it is given
// the characters. A file or pipe gets the bytes.
bool write_text(DWORD handle, int fd, std::string_view utf8) {
  HANDLE h = GetStdHandle(handle);
  DWORD mode;
  if (h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode)) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n > 0) {
      std::wstring wide(static_cast<std::size_t>(n), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
      DWORD written = 0;
      return WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
    }
  }
  return write_all(fd, utf8.data(), utf8.size());
}

}  // namespace

bool write_stderr(std::string_view utf8) { return write_text(STD_ERROR_HANDLE, 2, utf8); }

bool write_stdout_text(std::string_view utf8) { return write_text(STD_OUTPUT_HANDLE, 1, utf8); }
