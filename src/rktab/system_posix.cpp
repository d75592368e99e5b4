// system_posix.cpp - rktab's system bits on POSIX systems.
#include "rktab/system.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform.h"
#include "rktab/cp932.h"
#include "rktab/utf8.h"

namespace {

bool locale_is_shift_jis() {
  static const bool sjis =
      charset_is_shift_jis(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  return sjis;
}

// UTF-8 as code page 932 bytes for a Shift-JIS terminal: a character the
// code page lacks, or a byte that is no character, shows as '?'.
std::string in_shift_jis(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    Utf8Char c = utf8_decode_at(utf8, pos);
    if (c.length == 0) {
      out += '?';
      ++pos;
      continue;
    }
    if (!cp932_append(out, c.code)) out += '?';
    pos += static_cast<std::size_t>(c.length);
  }
  return out;
}

bool write_in_locale(int fd, std::string_view utf8) {
  if (!locale_is_shift_jis()) return write_all(fd, utf8.data(), utf8.size());
  std::string sjis = in_shift_jis(utf8);
  return write_all(fd, sjis.data(), sjis.size());
}

}  // namespace

// Passes the locale variables on in their order of precedence, and writes text unchanged to
// descriptors 2 and 1.
Language system_language() {
  return language_from_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                              std::getenv("LANG"), LANGUAGE_EN);
}

// POSIX streams have no text mode to switch off.
void use_binary_stdin() {}

// Messages follow the locale's character set; data is UTF-8 but on a
// terminal, which shows it in the locale's.
bool write_stderr(std::string_view utf8) { return write_in_locale(2, utf8); }

bool write_stdout_text(std::string_view utf8) {
  if (isatty(1) != 1) return write_all(1, utf8.data(), utf8.size());
  return write_in_locale(1, utf8);
}
