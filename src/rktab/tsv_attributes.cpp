// tsv_attributes.cpp - one place that says which rules an attribute stands
// for.
#include "rktab/tsv_attributes.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "rktab/cp932.h"
#include "rktab/utf8.h"

namespace {

// The follower is both the end of the input and what stays pending: letter t with follower t gives
// input tt, pending t.
TsvAttributeRule rule(unsigned char letter, const std::string& follower, const char* output,
                      unsigned char attribute) {
  return {std::string(1, static_cast<char>(letter)) + follower, output, follower, letter, attribute};
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The UTF-8 text of one code page 932 byte, or empty when the byte cannot stand in a rule. Callers
// use empty as that test.
std::string single_byte_character(unsigned char b) {
  // Tab, line ends and the controls a text line cannot carry stand in no rule.
  if (b == 0x00 || b == 0x09 || b == 0x0A || b == 0x0B || b == 0x0C || b == 0x0D || b == 0x1A) return {};
  Cp932Char c = cp932_decode_at(std::string_view(reinterpret_cast<const char*>(&b), 1), 0);
  if (c.length != 1) return {};
  std::string out;
  utf8_append(out, c.code);
  return out;
}

// Each letter's attributes are written in the order T, M, N, and an earlier one keeps its follower
// from the later ones. Existing entries win over all three; what they displace through add is
// counted in shadowed.
TsvAttributeRules attribute_rules(const CharAttrTable& attr, const std::vector<std::string>& entry_inputs) {
  TsvAttributeRules out;
  std::set<std::string> entries(entry_inputs.begin(), entry_inputs.end());
  // The followers of N: printable ASCII and every character of the inputs.
  std::set<std::string> followers;
  for (int c = 0x21; c <= 0x7E; ++c) followers.insert(std::string(1, static_cast<char>(c)));
  for (const std::string& in : entry_inputs)
    for (std::size_t pos = 0; pos < in.size();) {
      Utf8Char c = utf8_decode_at(in, pos);
      // A byte that does not decode counts as one, so that the loop moves on.
      std::size_t length = c.length > 0 ? static_cast<std::size_t>(c.length) : 1;
      followers.insert(in.substr(pos, length));
      pos += length;
    }
  // Whether an entry's input begins with s.
  auto begins_entry = [&entries](const std::string& s) {
    // In sorted order the first entry not below s begins with s if any does: with ka and kya, ky
    // finds kya.
    auto at = entries.lower_bound(s);
    return at != entries.end() && starts_with(*at, s);
  };

  bool any_m = false;
  std::set<unsigned char> unexpressed;
  for (int l = 0; l < 256; ++l) {
    auto letter = static_cast<unsigned char>(l);
    unsigned char a = attr[letter];
    // B alone writes no rule here; it only makes a character a follower for letters with M.
    if ((a & (CHAR_ATTR_T | CHAR_ATTR_M | CHAR_ATTR_N)) == 0) continue;
    const std::string alone(1, static_cast<char>(letter));
    if (!is_ascii_letter(letter)) {
      // An entry of the character alone is typed before its attributes.
      std::string character = single_byte_character(letter);
      if (character.empty() || entries.count(character) == 0) unexpressed.insert(letter);
      continue;
    }
    const bool own_entry = entries.count(alone) != 0;
    bool open_point = false;
    // Each rule the attribute writes, unless an entry shadows it.
    auto add = [&](const std::string& follower, const char* output, unsigned char attribute) {
      TsvAttributeRule r = rule(letter, follower, output, attribute);
      // An entry of the letter alone shadows every rule of that letter. Losing a T or M rule this
      // way also puts the letter in open_point_letters; losing only N rules does not.
      if (own_entry) {
        ++out.shadowed;
        if (attribute != CHAR_ATTR_N) open_point = true;
      } else if (entries.count(r.input) != 0) {
        ++out.shadowed;
      } else {
        out.rules.push_back(std::move(r));
      }
    };
    // Followers already dealt with, even when their rule was shadowed, so no input is written
    // twice. For n with T, M and N, T takes nn and the other two pass over n.
    std::set<std::string> taken;
    if (a & CHAR_ATTR_T) {
      add(alone, TSV_SOKUON, CHAR_ATTR_T);
      taken.insert(alone);
    }
    if (a & CHAR_ATTR_M) {
      any_m = true;
      for (int x = 0; x < 256; ++x) {
        if (!(attr[x] & CHAR_ATTR_B)) continue;
        std::string follower = single_byte_character(static_cast<unsigned char>(x));
        if (follower.empty() || taken.count(follower) != 0) continue;
        add(follower, TSV_N_KANA, CHAR_ATTR_M);
        taken.insert(follower);
      }
    }
    if (a & CHAR_ATTR_N) {
      // The letter alone, with nothing pending. It bypasses add because it has no follower.
      if (own_entry)
        ++out.shadowed;
      else
        out.rules.push_back({alone, TSV_N_KANA, "", letter, CHAR_ATTR_N});
      for (const std::string& follower : followers) {
        // N gives way to longer entries too, where T and M yield only to an equal input: with an
        // entry nya, no rule ny is written. These skips are not counted in shadowed.
        if (taken.count(follower) != 0 || begins_entry(alone + follower)) continue;
        add(follower, TSV_N_KANA, CHAR_ATTR_N);
      }
    }
    if (open_point) out.open_point_letters += static_cast<char>(letter);
  }
  // B on a character that cannot follow in a rule, before a letter with M.
  if (any_m)
    for (int x = 0; x < 256; ++x)
      if ((attr[x] & CHAR_ATTR_B) && single_byte_character(static_cast<unsigned char>(x)).empty())
        unexpressed.insert(static_cast<unsigned char>(x));
  // The set gives each byte once, in ascending order, though a byte may have been added both for
  // its own attributes and for B.
  out.unexpressed.assign(unexpressed.begin(), unexpressed.end());
  std::sort(out.rules.begin(), out.rules.end(),
            [](const TsvAttributeRule& x, const TsvAttributeRule& y) { return x.input < y.input; });
  return out;
}

// The way back from rules to attributes: each rule gives its letter its attribute, and an M rule
// also gives B to its follower. Rule nk with M sets M on n and B on k.
CharAttrTable expressed_attributes(const CharAttrTable& attr,
                                   const std::vector<TsvAttributeRule>& rules) {
  CharAttrTable out{};
  for (const TsvAttributeRule& r : rules) {
    out[r.letter] |= r.attribute;
    if (r.attribute == CHAR_ATTR_M) {
      // An M rule needs a pending text that is not empty, as attribute_rules writes it, because
      // its first character is decoded here.
      Utf8Char c = utf8_decode_at(r.pending, 0);
      Cp932Bytes b = cp932_encode(c.code);
      // The table is indexed by single bytes, so a follower of two bytes sets no B.
      if (b.length == 1) out[static_cast<unsigned char>(b.bytes[0])] |= CHAR_ATTR_B;
    }
  }
  // Only bits that attr has remain, so the result is never more than the table it is compared
  // with.
  for (std::size_t c = 0; c < out.size(); ++c) out[c] &= attr[c];
  return out;
}
