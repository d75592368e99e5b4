// system.h - what rktab needs of the system beyond the core's platform layer
// (platform.h): the language of its messages, standard input as raw bytes,
// and standard error in UTF-8 (system_posix.cpp, system_windows.cpp).
#pragma once

#include <string_view>

#include "rktab/language.h"

// The language of the locale variables (language_from_locale); when none is
// set: English on POSIX, the user's interface language on Windows
// (Japanese for 0x0411).
Language system_language();

// Standard input is read as raw bytes (Windows would turn CR LF into LF and
// end at a Ctrl-Z, which the text reader does itself).
void use_binary_stdin();

// Writes UTF-8 text to standard error, or to standard output: as it is, or
// to a Windows console as the characters it stands for (a console is never
// a file, so no data changes). On POSIX, under a locale whose character set
// is Shift-JIS (charset_is_shift_jis), standard error, and standard output
// where it is a terminal, get code page 932 bytes ('?' for a character the
// code page lacks); a file or pipe on standard output gets UTF-8 always.
// False when the write failed.
bool write_stderr(std::string_view utf8);
bool write_stdout_text(std::string_view utf8);
