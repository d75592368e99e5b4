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

inline const char* text_in(const RktabText& text, Language language) {
  return language == LANGUAGE_JA ? text.ja : text.en;
}
