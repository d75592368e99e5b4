// tsv_import.cpp - from rules to conversion lines and attributes. An
// attribute is given only where the table's model types with it as the
// rules it stands for do (tsv_attributes.h): a letter whose rules differ
// from what any attribute would do keeps none, and its rules are left out,
// so that the table never does more than the rules said.
#include "rktab/tsv_import.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "format.h"
#include "rktab/char_width.h"
#include "rktab/cp932.h"
#include "rktab/utf8.h"

namespace {

bool is_control(char32_t c) { return c == 0x00 || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x1A; }

// The first character of s (valid UTF-8) that pred holds for: its offset,
// or npos.
template <class Pred>
std::size_t find_char(std::string_view s, Pred pred, char32_t* code) {
  for (std::size_t pos = 0; pos < s.size();) {
    Utf8Char c = utf8_decode_at(s, pos);
    if (pred(c.code)) {
      *code = c.code;
      return pos;
    }
    pos += static_cast<std::size_t>(c.length);
  }
  return std::string_view::npos;
}

// The bytes of s (valid UTF-8, every character in the code page) in
// Shift-JIS.
std::size_t sjis_length(std::string_view s) {
  std::size_t length = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    Utf8Char c = utf8_decode_at(s, pos);
    length += static_cast<std::size_t>(cp932_encode(c.code).length);
    pos += static_cast<std::size_t>(c.length);
  }
  return length;
}

// Whether r, which has the last word on its input, cannot be carried at
// all, with the reason (the first in the order of TsvSkipReason) in w.
bool left_out(const TsvRule& r, TsvWarning& w, ColumnMode columns) {
  w = {r.line, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}};
  if (r.input.empty()) return true;
  std::size_t at = std::string::npos;
  if (r.utf8_fault != std::string::npos) {
    w.reason = TSV_SKIP_NOT_UTF8;
    at = r.utf8_fault;
  } else if (r.special_key != std::string::npos) {
    w.reason = TSV_SKIP_SPECIAL_KEY;
    at = r.special_key;
  } else if (!r.field(3).empty()) {
    w.reason = TSV_SKIP_ATTRIBUTES;
    at = r.start[3];
  } else {
    // Controls first, in any field, then characters outside the code page.
    auto unencodable = [](char32_t c) { return cp932_encode(c).length == 0; };
    for (int pass = 0; pass < 2 && at == std::string::npos; ++pass)
      for (int f = 0; f < 3 && at == std::string::npos; ++f) {
        std::size_t pos = pass == 0 ? find_char(r.field(f), is_control, &w.code)
                                    : find_char(r.field(f), unencodable, &w.code);
        if (pos == std::string::npos) continue;
        w.reason = pass == 0 ? TSV_SKIP_CONTROL : TSV_SKIP_NOT_SHIFT_JIS;
        at = r.start[f] + pos;
      }
  }
  if (at != std::string::npos) {
    w.column = utf8_column(r.text, at, columns);
    return true;
  }
  constexpr auto limit = static_cast<std::size_t>(STRING_LENGTH_LIMIT);
  if (sjis_length(r.input) > limit || sjis_length(r.field(1)) > limit) {
    w.reason = TSV_SKIP_TOO_LONG;
    return true;
  }
  return false;
}

// "LX" giving ん with X pending, L a letter and X one character.
bool is_n_rule(const TsvRule& r) {
  if (r.input.size() < 2 || !is_ascii_letter(static_cast<unsigned char>(r.input[0])) || r.field(1) != TSV_N_KANA)
    return false;
  Utf8Char x = utf8_decode_at(r.input, 1);
  return x.length > 0 && r.input.size() == 1 + static_cast<std::size_t>(x.length) && r.pending == r.input.substr(1);
}
// "cc" giving っ with c pending, c a letter.
bool is_t_rule(const TsvRule& r) {
  return r.input.size() == 2 && r.input[0] == r.input[1] &&
         is_ascii_letter(static_cast<unsigned char>(r.input[0])) && r.field(1) == TSV_SOKUON &&
         r.pending == r.input.substr(1);
}

// The Shift-JIS byte of a character of one byte there, or -1.
int single_byte(const std::string& utf8) {
  Utf8Char c = utf8_decode_at(utf8, 0);
  Cp932Bytes b = cp932_encode(c.code);
  return b.length == 1 && !single_byte_character(b.bytes[0]).empty() ? b.bytes[0] : -1;
}

}  // namespace

TsvImport import_tsv(ByteSource& source, bool& read_failed, ColumnMode columns) {
  TsvImport out;
  // input -> the rule that wins: the last one with that input.
  std::map<std::string, TsvRule> last;
  {
    TsvReader reader(source);
    TsvLineKind kind;
    TsvRule rule;
    while (reader.next(kind, rule)) {
      if (kind == TSV_LINE_WIDE) {
        ++out.wide_lines;
        ++out.warning_count;
      }
      if (kind != TSV_LINE_RULE) continue;
      ++out.rules_read;
      if (rule.cut) {
        ++out.warning_count;
        continue;
      }
      std::string input = rule.input;
      auto at = last.find(input);
      if (at != last.end()) {
        // The one it overrides is left out.
        ++out.warning_count;
        at->second = std::move(rule);
      } else {
        last.emplace(std::move(input), std::move(rule));
      }
    }
    read_failed = reader.failed();
  }
  std::vector<const TsvRule*> rules;  // the winners, in file order
  for (const auto& entry : last) {
    rules.push_back(&entry.second);
    out.winner_lines.emplace(entry.first, entry.second.line);
  }
  std::sort(rules.begin(), rules.end(), [](const TsvRule* a, const TsvRule* b) { return a->line < b->line; });

  // 1. Rules the form cannot hold at all.
  std::vector<bool> live(rules.size(), false);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    TsvWarning w;
    if (left_out(*rules[i], w, columns))
      out.winner_warnings[w.line] = std::move(w);
    else
      live[i] = true;
  }
  // 2. What the live rules are: conversions, the "L" giving ん that is N,
  // and pending rules that attributes may express.
  std::map<unsigned char, std::size_t> idiom_rules;  // L -> its rule "L"
  std::map<unsigned char, std::size_t> t_rules;      // c -> its rule "cc"
  std::map<unsigned char, std::map<std::string, std::size_t>> n_rules;  // L -> X -> rule
  std::map<std::string, std::size_t> conversion_of;  // input -> rule
  std::vector<std::size_t> conversions, other_pending;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (!live[i]) continue;
    const TsvRule& r = *rules[i];
    auto l = static_cast<unsigned char>(r.input[0]);
    if (r.pending.empty()) {
      bool idiom = false;
      if (r.input.size() == 1 && is_ascii_letter(l) && r.field(1) == TSV_N_KANA) {
        auto next = last.upper_bound(r.input);
        idiom = next != last.end() && next->first.size() > 1 && next->first[0] == r.input[0];
      }
      if (idiom) {
        idiom_rules[l] = i;
      } else {
        conversions.push_back(i);
        conversion_of[r.input] = i;
      }
    } else if (is_t_rule(r)) {
      t_rules[l] = i;
    } else if (is_n_rule(r)) {
      n_rules[l][r.input.substr(1)] = i;
    } else {
      other_pending.push_back(i);
    }
  }

  // A letter that is an entry by itself is typed at once: the table never
  // sees the key after it, so its pending rules cannot be kept beside it.
  // The entry is kept (it acts on every such key, they on some pairs), and
  // each of them is left out, naming it.
  auto shadowed_by_entry = [&](unsigned char l, std::size_t i) {
    auto entry = conversion_of.find(std::string(1, static_cast<char>(l)));
    if (entry == conversion_of.end()) return false;
    out.winner_warnings[rules[i]->line] = {rules[i]->line, TSV_SKIP_SHADOWED, 0, 0, rules[entry->second]->line, {}};
    return true;
  };

  // 3. The attributes: T as given; N for the letter whose rule "L" gives ん
  // (its ん rules are then what N does, whatever their followers); M with B
  // for the largest group of the other letters that have one set of
  // followers, a letter's own doubled follower being T's where it has T (B
  // is one set for every M letter).
  CharAttrTable& attr = out.char_attr;
  for (const auto& t : t_rules)
    if (!shadowed_by_entry(t.first, t.second)) {
      attr[t.first] |= CHAR_ATTR_T;
      ++out.attribute_rules;
    }
  for (const auto& idiom : idiom_rules) {
    attr[idiom.first] |= CHAR_ATTR_N;
    ++out.attribute_rules;
  }
  // The followers of each other letter's ん rules (bytes of one-byte
  // characters), and those that may be in B beside them without a rule:
  // its own doubled follower where it has T, and each X for which "LX" is
  // an entry, which shadows the rule.
  struct Followers {
    std::set<int> given, free;
  };
  std::map<unsigned char, Followers> m_candidates;
  for (const auto& entry : n_rules) {
    unsigned char l = entry.first;
    if (idiom_rules.count(l) != 0) continue;
    Followers f;
    bool single = true;
    for (const auto& x : entry.second) {
      int b = single_byte(x.first);
      single = single && b >= 0;
      f.given.insert(b);
    }
    if (!single) continue;
    if (attr[l] & CHAR_ATTR_T) f.free.insert(l);
    for (const auto& c : conversion_of) {
      const std::string& in = c.first;
      if (in.size() < 2 || static_cast<unsigned char>(in[0]) != l) continue;
      int b = single_byte(in.substr(1));
      if (b >= 0 && in.size() == 1 + single_byte_character(static_cast<unsigned char>(b)).size()) f.free.insert(b);
    }
    m_candidates[l] = std::move(f);
  }
  auto fits = [&](unsigned char l, const std::set<int>& b_set) {
    const Followers& f = m_candidates.at(l);
    for (int x : f.given)
      if (b_set.count(x) == 0) return false;
    for (int x : b_set)
      if (f.given.count(x) == 0 && f.free.count(x) == 0) return false;
    return true;
  };
  // From each letter, the others joined while every one still fits; the
  // most letters win, between equals the fewest followers (which keeps the
  // usual m before b, m, p ahead of an odd set), then the first.
  std::vector<unsigned char> best_letters;
  std::set<int> best_set;
  for (const auto& seed : m_candidates) {
    std::vector<unsigned char> letters{seed.first};
    std::set<int> b_set = seed.second.given;
    for (const auto& other : m_candidates) {
      if (other.first == seed.first) continue;
      std::set<int> joined = b_set;
      joined.insert(other.second.given.begin(), other.second.given.end());
      bool all = fits(other.first, joined);
      for (unsigned char l : letters) all = all && fits(l, joined);
      if (!all) continue;
      letters.push_back(other.first);
      b_set = std::move(joined);
    }
    if (letters.size() > best_letters.size() ||
        (letters.size() == best_letters.size() && b_set.size() < best_set.size())) {
      best_letters = letters;
      best_set = b_set;
    }
  }
  std::set<unsigned char> m_letters(best_letters.begin(), best_letters.end());
  for (unsigned char l : m_letters) attr[l] |= CHAR_ATTR_M;
  for (int x : best_set) attr[static_cast<unsigned char>(x)] |= CHAR_ATTR_B;

  // 4. The ん rules of an N letter and of an M letter are their
  // attribute's; the others are left out.
  for (const auto& entry : n_rules) {
    unsigned char l = entry.first;
    bool kept = idiom_rules.count(l) != 0 || m_letters.count(l) != 0;
    for (const auto& x : entry.second) {
      if (shadowed_by_entry(l, x.second)) continue;
      if (kept)
        ++out.attribute_rules;
      else
        other_pending.push_back(x.second);
    }
  }
  for (std::size_t i : other_pending)
    out.winner_warnings[rules[i]->line] = {rules[i]->line, TSV_SKIP_PENDING, 0, 0, 0,
                                           std::string(rules[i]->field(2))};
  out.warning_count += static_cast<long>(out.winner_warnings.size());

  for (std::size_t i : conversions)
    out.conversions.push_back({rules[i]->line, rules[i]->input, std::string(rules[i]->field(1))});
  return out;
}

bool each_tsv_warning(ByteSource& source, const TsvImport& import,
                      const std::function<void(const TsvWarning&)>& take) {
  TsvReader reader(source);
  TsvLineKind kind;
  TsvRule rule;
  TsvWarning w;
  while (reader.next(kind, rule)) {
    if (kind == TSV_LINE_WIDE) {
      take({reader.line(), TSV_SKIP_EXTRA_FIELDS, 0, 0, 0, {}});
      continue;
    }
    if (kind != TSV_LINE_RULE) continue;
    auto winner = import.winner_lines.find(rule.input);
    long winner_line = winner != import.winner_lines.end() ? winner->second : 0;
    w = {rule.line, TSV_SKIP_EMPTY_INPUT, 0, 0, 0, {}};
    if (rule.cut) {
      w.reason = TSV_SKIP_TOO_LONG;
    } else if (!rule.input.empty() && winner_line != rule.line) {
      w.reason = TSV_SKIP_OVERRIDDEN;
      w.other_line = winner_line;
    } else if (!rule.input.empty()) {
      auto said = import.winner_warnings.find(rule.line);
      if (said == import.winner_warnings.end()) continue;
      w = said->second;
    }
    take(w);
  }
  return !reader.failed();
}

TsvImport import_tsv(std::string_view text, ColumnMode columns) {
  MemorySource source(text);
  bool read_failed = false;
  TsvImport out = import_tsv(source, read_failed, columns);
  source.rewind();
  each_tsv_warning(source, out, [&out](const TsvWarning& w) { out.warnings.push_back(w); });
  return out;
}

long count_warnings(const TsvImport& import, TsvSkipReason reason) {
  return static_cast<long>(std::count_if(import.warnings.begin(), import.warnings.end(),
                                         [reason](const TsvWarning& w) { return w.reason == reason; }));
}
