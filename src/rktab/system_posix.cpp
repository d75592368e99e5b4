// system_posix.cpp - rktab's system bits on POSIX systems.
#include "rktab/system.h"

#include <cstdlib>

#include "platform.h"

// Passes the locale variables on in their order of precedence, and writes text unchanged to
// descriptors 2 and 1.
Language system_language() {
  return language_from_locale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                              std::getenv("LANG"), LANGUAGE_EN);
}

// POSIX streams have no text mode to switch off.
void use_binary_stdin() {}

bool write_stderr(std::string_view utf8) { return write_all(2, utf8.data(), utf8.size()); }

bool write_stdout_text(std::string_view utf8) { return write_all(1, utf8.data(), utf8.size()); }
