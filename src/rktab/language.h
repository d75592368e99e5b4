// language.h - the language of rktab's messages, and a text of the
// catalogue (messages-en.txt, messages-ja.txt) in it.
#pragma once

#include "rktab_messages.h"

enum Language { LANGUAGE_EN, LANGUAGE_JA };

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty (a
// null pointer is unset) decides: Japanese when it starts with "ja"
// ("ja_JP.UTF-8", "ja"), English for anything else ("C", "en_US.UTF-8").
// When none is set, unset decides.
Language language_from_locale(const char* lc_all, const char* lc_messages, const char* lang,
                              Language unset);

// Whether the locale's character set is Shift-JIS: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty names it after a '.'
// ("ja_JP.SJIS", "ja_JP.PCK", "ja_JP.CP932", "ja_JP.Shift_JIS" in any letter
// case); anything else (UTF-8, none) is not.
bool charset_is_shift_jis(const char* lc_all, const char* lc_ctype, const char* lang);

inline const char* text_in(const RktabText& text, Language language) {
  return language == LANGUAGE_JA ? text.ja : text.en;
}
