// tsv_attributes.cpp - one place that says which rules an attribute stands
// for.
#include "rktab/tsv_attributes.h"

#include <algorithm>
#include <set>

namespace {

bool is_vowel(unsigned char c) {
  switch (c | 0x20) {
    case 'a': case 'i': case 'u': case 'e': case 'o':
      return true;
    default:
      return false;
  }
}

bool same_case(unsigned char a, unsigned char b) { return (a >= 'a') == (b >= 'a'); }

TsvAttributeRule rule(unsigned char letter, unsigned char follower, const char* output,
                      unsigned char attribute) {
  return {std::string{static_cast<char>(letter), static_cast<char>(follower)}, output,
          std::string(1, static_cast<char>(follower)), letter, attribute};
}

}  // namespace

std::vector<TsvAttributeRule> attribute_rules(const CharAttrTable& attr,
                                              const std::vector<std::string>& conversion_inputs) {
  // The first two bytes of every conversion input: an N rule for "LX" would
  // stand in the way of each input that begins so.
  std::set<std::string> blocked;
  for (const std::string& in : conversion_inputs)
    if (in.size() >= 2) blocked.insert(in.substr(0, 2));

  std::vector<TsvAttributeRule> rules;
  for (int l = 0; l < 128; ++l) {
    auto letter = static_cast<unsigned char>(l);
    if (!is_ascii_letter(letter)) continue;
    unsigned char a = attr[letter];
    bool t = (a & CHAR_ATTR_T) != 0;
    if (t) rules.push_back(rule(letter, letter, TSV_SOKUON, CHAR_ATTR_T));
    for (int x = 0; x < 128; ++x) {
      auto follower = static_cast<unsigned char>(x);
      if (!is_ascii_letter(follower) || (t && follower == letter)) continue;
      if ((a & CHAR_ATTR_M) && (attr[follower] & CHAR_ATTR_B)) {
        rules.push_back(rule(letter, follower, TSV_N_KANA, CHAR_ATTR_M));
      } else if ((a & CHAR_ATTR_N) && !is_vowel(follower) && same_case(letter, follower)) {
        std::string pair{static_cast<char>(letter), static_cast<char>(follower)};
        if (blocked.count(pair) == 0) rules.push_back(rule(letter, follower, TSV_N_KANA, CHAR_ATTR_N));
      }
    }
  }
  std::sort(rules.begin(), rules.end(),
            [](const TsvAttributeRule& x, const TsvAttributeRule& y) { return x.input < y.input; });
  return rules;
}

CharAttrTable expressed_attributes(const CharAttrTable& attr,
                                   const std::vector<TsvAttributeRule>& rules) {
  CharAttrTable out{};
  for (const TsvAttributeRule& r : rules) {
    out[r.letter] |= r.attribute;
    if (r.attribute == CHAR_ATTR_M) out[static_cast<unsigned char>(r.pending[0])] |= CHAR_ATTR_B;
  }
  for (std::size_t c = 0; c < out.size(); ++c) out[c] &= attr[c];
  return out;
}
