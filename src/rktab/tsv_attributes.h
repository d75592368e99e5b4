// tsv_attributes.h - the character attributes T, N and M (with B) written as
// the pending rules of the tab-separated form that do the same, for ASCII
// letters. Import and export both use this one definition, so that what
// export writes is what import reads back as attributes:
//   T on c:          "cc" gives っ with c pending.
//   M on L, B on X:  "LX" gives ん with X pending, for every letter X with B.
//   N on L:          "LX" gives ん with X pending, for every consonant X of
//                    L's case (every letter but the vowels a i u e o) such
//                    that no conversion input begins with "LX" (N turns L
//                    into ん only when it starts no conversion with what
//                    follows).
// Where two would write the same input, T comes first, then M; N adds only
// what the others leave. Attributes of other characters, the bits without a
// letter, an N that every follower blocks and an M without any B (or a B
// without any M) have no rule form.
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

// The rules of attr's T, M and N, ascending by input. conversion_inputs are
// the inputs of the table's conversion rules (N depends on them).
std::vector<TsvAttributeRule> attribute_rules(const CharAttrTable& attr,
                                              const std::vector<std::string>& conversion_inputs);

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
