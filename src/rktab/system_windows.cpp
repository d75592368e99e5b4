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
#include <vector>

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

namespace {

// The wide command line cut into words as the C library cuts argv: the
// program's name up to its closing quote or a blank; then words between
// blanks, where 2n backslashes before a quote give n and the quote opens or
// closes a quoted part, 2n + 1 give n and a quote, others stand as they
// are, and inside a quoted part two quotes give one.
std::vector<std::wstring> wide_words(const wchar_t* p) {
  std::vector<std::wstring> out;
  std::wstring word;
  if (*p == L'"') {
    for (++p; *p != L'\0' && *p != L'"'; ++p) word += *p;
    if (*p == L'"') ++p;
  } else {
    for (; *p != L'\0' && *p != L' ' && *p != L'\t'; ++p) word += *p;
  }
  out.push_back(word);
  for (;;) {
    while (*p == L' ' || *p == L'\t') ++p;
    if (*p == L'\0') return out;
    word.clear();
    bool quoted = false;
    for (; *p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'));) {
      std::size_t backslashes = 0;
      while (*p == L'\\') {
        ++backslashes;
        ++p;
      }
      if (*p == L'"') {
        word.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          word += L'"';
        } else if (quoted && p[1] == L'"') {
          word += L'"';
          ++p;
        } else {
          quoted = !quoted;
        }
        ++p;
        continue;
      }
      word.append(backslashes, L'\\');
      if (*p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'))) word += *p++;
    }
    out.push_back(word);
  }
}

}  // namespace

std::string argument_text(int place, const char* argument) {
  // The wide words, in UTF-8, made once.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    for (const std::wstring& w : wide_words(GetCommandLineW())) {
      int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
      std::string word(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
      if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &word[0], n, nullptr, nullptr);
      out.push_back(std::move(word));
    }
    return out;
  }();
  if (static_cast<int>(words.size()) != __argc || place < 0 || place >= __argc) return argument;
  return words[static_cast<std::size_t>(place)];
}
