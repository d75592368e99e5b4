// language.cpp - which variable of the locale speaks.
#include "rktab/language.h"

#include <cstring>
#include <string>

#include <initializer_list>

// Both functions let the first locale variable that is set and not empty decide alone: a later one
// is not consulted even when that value names no language or character set they look for.
Language language_from_locale(const char* lc_all, const char* lc_messages, const char* lang,
                              Language unset) {
  for (const char* value : {lc_all, lc_messages, lang})
    if (value != nullptr && *value != '\0')
      return value[0] == 'j' && value[1] == 'a' ? LANGUAGE_JA : LANGUAGE_EN;
  return unset;
}

bool charset_is_shift_jis(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* value : {lc_all, lc_ctype, lang}) {
    if (value == nullptr || *value == '\0') continue;
    const char* dot = std::strchr(value, '.');
    if (dot == nullptr) return false;
    // The name in lower case without '-' and '_', up to a modifier.
    std::string name;
    // Folding the spelling lets one list entry cover several: "ja_JP.Shift_JIS@x" gives
    // "shiftjis", which matches, and "ja_JP.UTF-8" gives "utf8", which does not.
    for (const char* p = dot + 1; *p != '\0' && *p != '@'; ++p) {
      if (*p == '-' || *p == '_') continue;
      name += (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
    }
    for (const char* sjis : {"sjis", "shiftjis", "pck", "cp932", "windows31j", "mskanji"})
      if (name == sjis) return true;
    return false;
  }
  return false;
}
