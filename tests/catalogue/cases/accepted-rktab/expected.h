// Generated from messages-en.txt and messages-ja.txt by gen_messages.cmake: do not edit.
// Every text of rktab in UTF-8, in English and in Japanese.
#pragma once

struct RktabText {
  const char* en;
  const char* ja;
};

inline constexpr RktabText RKT_A = {"\x25\x73\x3a\x20\x25\x64\x20\x6f\x66\x20\x25\x25\x20\x6c\x69\x6e\x65\x73\x0a", "\x25\x73\x3a\x20\x25\x64\x20\xe8\xa1\x8c\xe4\xb8\xad\x20\x25\x25\x0a"};
inline constexpr RktabText RKT_B = {"\x70\x6c\x61\x69\x6e\x74\x77\x6f\x20\x6c\x69\x6e\x65\x73", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"};

struct RktabCatalogueEntry {
  const char* name;
  const RktabText* text;
};
inline constexpr RktabCatalogueEntry RKTAB_CATALOGUE[] = {
    {"RKT_A", &RKT_A},
    {"RKT_B", &RKT_B},
};
