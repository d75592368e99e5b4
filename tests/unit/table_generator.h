// table_generator.h - random tables for the round-trip properties: roma
// strings and candidates of printable ASCII, blanks, ';', backslash, '=',
// '/', half-width katakana, two-byte characters (second bytes 0x5C and blanks
// among them), lone lead bytes and other odd bytes, but none of NUL, LF, VT,
// FF, CR and Ctrl-Z, which a text line cannot carry; or, with CP932_ONLY,
// only characters that come back the same from Unicode. A table is drawn from
// a seed, and can be written as a text with its own layout and spacing.
#pragma once

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "conversion_line.h"
#include "format.h"
#include "table.h"
#include "table_bytes.h"
#include "text_form.h"

namespace table_generator {

inline bool lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Bytes no line of text can carry.
inline bool uncarriable(unsigned char c) {
  return c == 0x00 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x1A;
}

inline bool roma_less(const TableEntry& a, const TableEntry& b) {
  return std::lexicographical_compare(
      a.roma.begin(), a.roma.end(), b.roma.begin(), b.roma.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

struct GeneratedTable {
  std::array<int, 256> char_attr{};
  bool builtins = false;            // the 26 built-in entries come first
  std::vector<TableEntry> entries;  // the generated ones, roma strings distinct
};

// What strings and attribute characters are drawn from.
enum CharacterSet {
  ANY_BYTES,   // every byte a line can carry: lone lead bytes, pairs code page
               // 932 does not have, 0x80, 0xA0 and 0xFD..0xFF among them
  CP932_ONLY,  // characters that come back the same from Unicode: ASCII
               // (controls a line can carry too), half-width katakana, and
               // hiragana, katakana and kanji of full JIS rows
};

class Generator {
 public:
  explicit Generator(unsigned seed, CharacterSet set = ANY_BYTES) : rng_(seed), set_(set) {}

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  unsigned char lead_byte() {
    return static_cast<unsigned char>(chance(70) ? pick(0x81, 0x9F) : pick(0xE0, 0xFC));
  }

  // Any carriable byte; with CP932_ONLY, one that is a character by itself.
  unsigned char any_byte() {
    for (;;) {
      auto c = static_cast<unsigned char>(pick(1, 255));
      if (uncarriable(c)) continue;
      if (set_ == CP932_ONLY && !(c < 0x80 || (c >= 0xA1 && c <= 0xDF))) continue;
      return c;
    }
  }

  // A two-byte character of code page 932 that comes back the same: hiragana
  // (82 9f..f1), katakana (83 40..96 but 7f) or a kanji of the full rows 89..97;
  // now and then one whose second byte is 0x5C (ソ 83 5c, 院 89 5c, 表 95 5c).
  void append_cp932_pair(std::string& s) {
    static const unsigned char fives[][2] = {{0x83, 0x5C}, {0x89, 0x5C}, {0x95, 0x5C}};
    int second;
    switch (pick(0, 5)) {
      case 0: {
        const unsigned char* f = fives[pick(0, 2)];
        s += static_cast<char>(f[0]);
        s += static_cast<char>(f[1]);
        return;
      }
      case 1:
        s += '\x82';
        s += static_cast<char>(pick(0x9F, 0xF1));
        return;
      case 2:
        s += '\x83';
        do second = pick(0x40, 0x96); while (second == 0x7F);
        s += static_cast<char>(second);
        return;
      default:
        s += static_cast<char>(pick(0x89, 0x97));
        do second = pick(0x40, 0xFC); while (second == 0x7F);
        s += static_cast<char>(second);
        return;
    }
  }

  // One character or odd byte, appended to s.
  void append_unit(std::string& s) {
    static const char specials[] = {' ', '\t', ';', '\\', '=', '/', '[', ']'};
    static const unsigned char odd[] = {0x01, 0x08, 0x0E, 0x19, 0x1B, 0x1F,
                                        0x7F, 0x80, 0xA0, 0xFD, 0xFE, 0xFF};
    switch (pick(0, 9)) {
      case 0:
      case 1:
      case 2:
        s += static_cast<char>(pick(0x21, 0x7E));  // printable ASCII
        break;
      case 3:
        s += specials[pick(0, static_cast<int>(sizeof specials) - 1)];
        break;
      case 4:
        s += static_cast<char>(pick(0xA1, 0xDF));  // half-width katakana
        break;
      case 5:
      case 6: {  // a two-byte character; second byte 0x5C or a blank now and then
        if (set_ == CP932_ONLY) {
          append_cp932_pair(s);
          break;
        }
        s += static_cast<char>(lead_byte());
        int k = pick(0, 5);
        s += k == 0 ? '\\' : k == 1 ? ' ' : k == 2 ? '\t' : static_cast<char>(pick(0x40, 0xFC));
        break;
      }
      case 7:
        if (set_ == CP932_ONLY)
          append_cp932_pair(s);
        else
          s += static_cast<char>(lead_byte());  // a lead byte alone: pairs with what follows
        break;
      case 8:
        // The first seven are characters by themselves (controls, DEL).
        s += static_cast<char>(odd[pick(0, set_ == CP932_ONLY ? 6 : static_cast<int>(sizeof odd) - 1)]);
        break;
      default:
        s += static_cast<char>(any_byte());
        break;
    }
  }

  // A string of 1 to 255 bytes, mostly short.
  std::string random_string(int usual_max) {
    const int length = chance(3) ? pick(1, 255) : pick(1, usual_max);
    std::string s;
    while (static_cast<int>(s.size()) < length) {
      std::size_t before = s.size();
      append_unit(s);
      // Cut at 255 bytes, but not inside a character when it must stay one.
      if (s.size() > 255) s.resize(set_ == CP932_ONLY ? before : 255);
      if (s.size() == 255 || s.size() == before) break;
    }
    return s;
  }

  int conv_attr() {
    static const int bits[] = {CONV_ATTR_K, CONV_ATTR_F, CONV_ATTR_H, CONV_ATTR_O, CONV_ATTR_C};
    int a = 0;
    if (chance(50))
      for (int b : bits)
        if (chance(35)) a |= b;
    return a;
  }

  GeneratedTable table(const std::vector<TableEntry>& builtin_entries) {
    GeneratedTable t;
    const int attr_percent = pick(0, 3) * 10;
    for (int b = 0; b < 256; ++b)
      if (!(b == 0 || b == 0x0A || b == 0x0D || b == 0x1A) && chance(attr_percent) &&
          (set_ == ANY_BYTES || b < 0x80 || (b >= 0xA1 && b <= 0xDF)))
        t.char_attr[b] = pick(1, 15);
    t.builtins = chance(15);
    std::vector<std::string> taken;
    int size = 2;  // the leading empty group
    std::array<bool, 256> group{};
    if (t.builtins) {
      for (const TableEntry& e : builtin_entries) taken.push_back(e.roma);
      size = 388;
      for (const TableEntry& e : builtin_entries) group[static_cast<unsigned char>(e.roma[0])] = true;
    }
    const int count = chance(5) ? pick(100, 600) : pick(0, 40);
    for (int i = 0; i < count; ++i) {
      TableEntry e;
      e.roma = random_string(chance(50) ? 4 : 40);
      if (std::find(taken.begin(), taken.end(), e.roma) != taken.end()) continue;
      e.conv_attr = conv_attr();
      const int candidates = pick(0, 5);
      for (int j = 0; j < candidates; ++j) e.candidates.push_back(random_string(chance(50) ? 4 : 30));
      int entry_size = static_cast<int>(e.roma.size()) + 7;
      for (const std::string& c : e.candidates) entry_size += static_cast<int>(c.size()) + 2;
      const auto first = static_cast<unsigned char>(e.roma[0]);
      if (!group[first]) entry_size += 2;
      if (size + entry_size > TABLE_SIZE_LIMIT) break;
      size += entry_size;
      group[first] = true;
      taken.push_back(e.roma);
      t.entries.push_back(e);
    }
    return t;
  }

  // The byte as a line of text may hold it in a roma string: the four that
  // end or open something take a backslash, any other may take one.
  void put_roma_byte(std::string& out, unsigned char c) {
    if (c == ' ' || c == '\t' || c == ';' || c == '\\' || chance(5)) out += '\\';
    out += static_cast<char>(c);
  }

  // A candidate as the reader takes it: a lead byte and the byte after it
  // are one character and stand unescaped; a lead byte that ends the
  // candidate needs a backslash, or it would take the blank after it.
  void put_candidate(std::string& out, const std::string& c) {
    for (std::size_t i = 0; i < c.size(); ++i) {
      auto b = static_cast<unsigned char>(c[i]);
      if (lead(b) && i + 1 < c.size()) {
        out += c[i];
        out += c[++i];
      } else if (lead(b) || b == ' ' || b == '\t' || b == ';' || b == '\\' || chance(5)) {
        out += '\\';
        out += c[i];
      } else {
        out += c[i];
      }
    }
  }

  std::string blanks() {
    std::string s;
    for (int n = pick(1, 3); n > 0; --n) s += chance(70) ? ' ' : '\t';
    return s;
  }

  // The table as a text table file, with its own layout and spacing.
  std::string text(const GeneratedTable& t) {
    static const char letters[] = "BMNT";
    static const int values[] = {CHAR_ATTR_B, CHAR_ATTR_M, CHAR_ATTR_N, CHAR_ATTR_T};
    std::string s = "; written by the round-trip test\n\n[Attribute]\n";
    for (int b = 0; b < 256; ++b) {
      if (t.char_attr[b] == 0) continue;
      if (chance(20)) s += blanks();
      if (b == ' ' || b == '\t' || b == ';' || b == '\\' || chance(5)) s += '\\';
      s += static_cast<char>(b);
      s += chance(50) ? " = " : "=";
      for (int i = 3; i >= 0; --i)
        if (t.char_attr[b] & values[i]) (s += letters[i]) += chance(30) ? " " : "";
      if (chance(10)) s += " ; note";
      s += chance(50) ? "\r\n" : "\n";
    }
    s += chance(50) ? "[Conversion]\n" : "\n  [Conversion]\n";
    for (const TableEntry& e : t.entries) {
      for (char c : e.roma) put_roma_byte(s, static_cast<unsigned char>(c));
      if (e.conv_attr != 0 || chance(5)) {
        s += blanks() + "/";
        if (chance(30)) s += blanks();
        static const char conv_letters[] = "CKOHF";
        static const int conv_values[] = {CONV_ATTR_C, CONV_ATTR_K, CONV_ATTR_O, CONV_ATTR_H,
                                          CONV_ATTR_F};
        for (int i = 0; i < 5; ++i)
          if (e.conv_attr & conv_values[i]) s += conv_letters[i];
      }
      s += blanks() + "=";
      for (const std::string& c : e.candidates) {
        s += blanks();
        put_candidate(s, c);
      }
      if (chance(10)) s += blanks() + "; note";
      s += chance(50) ? "\r\n" : "\n";
    }
    return s;
  }

 private:
  std::mt19937 rng_;
  CharacterSet set_;
};

// The built-in entries as the parser makes them, to stand in the model.
inline std::vector<TableEntry> builtin_model() {
  Table table;
  for (const char* line : builtin_hidden_entries) parse_conversion_line(table, line);
  std::vector<TableEntry> out;
  for (const ConvEntry& e : table.entries())
    out.push_back(TableEntry{e.roma, e.conv_attr, block_candidates(e.candidates)});
  return out;
}

}  // namespace table_generator
