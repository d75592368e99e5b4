// language.cpp - which variable of the locale speaks.
#include "rktab/language.h"

#include <initializer_list>

Language language_from_locale(const char* lc_all, const char* lc_messages, const char* lang,
                              Language unset) {
  // LC_ALL set to "C" gives English even when LANG is "ja_JP.UTF-8", since the first non-empty
  // value ends the search.
  for (const char* value : {lc_all, lc_messages, lang})
    if (value != nullptr && *value != '\0')
      return value[0] == 'j' && value[1] == 'a' ? LANGUAGE_JA : LANGUAGE_EN;
  return unset;
}
