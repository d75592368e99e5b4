// tsv_attributes.h - the character attributes T, N and M (with B) written as
// the pending rules of the tab-separated form that type as the table's model
// does (typing.h), for ASCII letters. Import and export both use this one
// definition, so that what export writes is what import reads back as
// attributes:
//   T on c:          "cc" gives っ with c pending.
//   M on L, B on X:  "LX" gives ん with X pending, for every character X of
//                    one byte that has B.
//   N on L:          "L" alone gives ん (a word that ends in L), and "LX"
//                    gives ん with X pending for every follower X (printable
//                    ASCII and each character of the entries' inputs) such
//                    that no entry's input begins with "LX".
// Where two would write the same input, T comes first, then M; N adds only
// what the others leave. A rule is not written where an entry shadows it,
// as the table's model types: an entry with the rule's input, or an entry
// of the letter alone, which is typed before any attribute of the letter
// is looked at (for T and M with B, the next key: a point the table format
// leaves open, which the letters name). Attributes of other characters, and
// B on a character that cannot follow in a rule, have no rule form.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "format.h"  // the character attribute bits, CHAR_ATTR_T ...

// The attribute byte of each character, indexed by its byte value.
using CharAttrTable = std::array<unsigned char, 256>;

struct TsvAttributeRule {
  std::string input, output, pending;  // UTF-8
  unsigned char letter;                // the character whose attribute it writes
  unsigned char attribute;             // CHAR_ATTR_T, CHAR_ATTR_M or CHAR_ATTR_N
};

struct TsvAttributeRules {
  std::vector<TsvAttributeRule> rules;  // ascending by input
  long shadowed = 0;                    // rules an entry's input has, or the letter's own entry
  // Letters whose T rule or M rules an entry of the letter alone shadows.
  std::string open_point_letters;
  // Characters whose T, M or N, or whose B before a letter with M, no rule
  // gives, ascending.
  std::string unexpressed;
};

// The rules of attr's T, M and N. entry_inputs: the inputs of the table's
// entries (UTF-8, without a pending part).
TsvAttributeRules attribute_rules(const CharAttrTable& attr, const std::vector<std::string>& entry_inputs);

// attr with only the bits that rules write out (or, for B, take part in).
CharAttrTable expressed_attributes(const CharAttrTable& attr,
                                   const std::vector<TsvAttributeRule>& rules);

// っ and ん in UTF-8.
inline constexpr char TSV_SOKUON[] = "\xE3\x81\xA3";
inline constexpr char TSV_N_KANA[] = "\xE3\x82\x93";

// Whether c is an ASCII letter.
inline bool is_ascii_letter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The UTF-8 character of a Shift-JIS byte that is a character alone and
// can stand in a rule (printable ASCII, controls that a line and the text
// form carry, half-width katakana); empty for any other byte.
std::string single_byte_character(unsigned char b);
