// tsv_import.cpp - from rules to conversion lines and attributes. An
// attribute is given only where the rules it stands for (attribute_rules)
// are exactly the rules of the table: a letter whose rules differ from what
// any attribute would do keeps none, and its rules are left out, so that the
// table never does more than the rules said.
#include "rktab/tsv_import.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "format.h"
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
bool left_out(const TsvRule& r, TsvWarning& w) {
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
    w.column = utf8_char_count(r.text, at) + 1;
    return true;
  }
  constexpr auto limit = static_cast<std::size_t>(STRING_LENGTH_LIMIT);
  if (sjis_length(r.input) > limit || sjis_length(r.field(1)) > limit) {
    w.reason = TSV_SKIP_TOO_LONG;
    return true;
  }
  return false;
}

// "LX" giving ん with X pending, L and X letters.
bool is_n_rule(const TsvRule& r) {
  return r.input.size() == 2 && is_ascii_letter(static_cast<unsigned char>(r.input[0])) &&
         is_ascii_letter(static_cast<unsigned char>(r.input[1])) && r.field(1) == TSV_N_KANA &&
         r.pending == r.input.substr(1);
}
// "cc" giving っ with c pending, c a letter.
bool is_t_rule(const TsvRule& r) {
  return r.input.size() == 2 && r.input[0] == r.input[1] &&
         is_ascii_letter(static_cast<unsigned char>(r.input[0])) && r.field(1) == TSV_SOKUON &&
         r.pending == r.input.substr(1);
}

}  // namespace

TsvImport import_tsv(ByteSource& source, bool& read_failed) {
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
    if (left_out(*rules[i], w))
      out.winner_warnings[w.line] = std::move(w);
    else
      live[i] = true;
  }
  // 2. What the live rules are: conversions, the "n" giving ん that is N,
  // and pending rules that attributes may express.
  std::set<unsigned char> idiom_letters;
  std::vector<std::size_t> idiom_rules, t_rules;
  std::map<unsigned char, std::map<unsigned char, std::size_t>> n_rules;  // L -> X -> rule
  std::vector<std::size_t> conversions, other_pending;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (!live[i]) continue;
    const TsvRule& r = *rules[i];
    if (r.pending.empty()) {
      auto l = static_cast<unsigned char>(r.input[0]);
      bool idiom = false;
      if (r.input.size() == 1 && is_ascii_letter(l) && r.field(1) == TSV_N_KANA) {
        auto next = last.upper_bound(r.input);
        idiom = next != last.end() && next->first.size() > 1 && next->first[0] == r.input[0];
      }
      if (idiom) {
        idiom_letters.insert(l);
        idiom_rules.push_back(i);
      } else {
        conversions.push_back(i);
      }
    } else if (is_t_rule(r)) {
      t_rules.push_back(i);
    } else if (is_n_rule(r)) {
      n_rules[static_cast<unsigned char>(r.input[0])][static_cast<unsigned char>(r.input[1])] = i;
    } else {
      other_pending.push_back(i);
    }
  }
  std::vector<std::string> conversion_inputs;
  for (std::size_t i : conversions) conversion_inputs.push_back(rules[i]->input);

  // 3. The attributes: T as given, N for the "n" rule and for a letter whose
  // ん rules are exactly N's, M with B for the largest group of the other
  // letters that share one set of followers (B is one set for every M
  // letter, so letters with different followers cannot all have M).
  CharAttrTable& attr = out.char_attr;
  for (std::size_t i : t_rules) attr[static_cast<unsigned char>(rules[i]->input[0])] |= CHAR_ATTR_T;
  for (unsigned char l : idiom_letters) attr[l] |= CHAR_ATTR_N;

  // The followers X of the ん rules that attr writes for L.
  auto written_followers = [&](unsigned char l) {
    std::set<unsigned char> followers;
    for (const TsvAttributeRule& a : attribute_rules(attr, conversion_inputs))
      if (a.letter == l && a.attribute != CHAR_ATTR_T)
        followers.insert(static_cast<unsigned char>(a.input[1]));
    return followers;
  };
  auto given_followers = [&](unsigned char l) {
    std::set<unsigned char> followers;
    for (const auto& x : n_rules.at(l)) followers.insert(x.first);
    return followers;
  };

  std::map<std::set<unsigned char>, std::vector<unsigned char>> m_groups;
  for (const auto& entry : n_rules) {
    unsigned char l = entry.first;
    if (idiom_letters.count(l) != 0) continue;
    attr[l] |= CHAR_ATTR_N;
    if (written_followers(l) == given_followers(l)) continue;
    attr[l] &= static_cast<unsigned char>(~CHAR_ATTR_N);
    m_groups[given_followers(l)].push_back(l);
  }
  if (!m_groups.empty()) {
    auto best = m_groups.begin();
    // The most letters; between equals the fewest followers, which keeps
    // the usual m before b, m, p ahead of an odd set.
    for (auto g = m_groups.begin(); g != m_groups.end(); ++g)
      if (g->second.size() > best->second.size() ||
          (g->second.size() == best->second.size() && g->first.size() < best->first.size()))
        best = g;
    for (unsigned char l : best->second) attr[l] |= CHAR_ATTR_M;
    for (unsigned char x : best->first) attr[x] |= CHAR_ATTR_B;
  }

  // 4. What each letter's attribute writes is now exactly its rules (an N
  // was checked, an M letter's followers are B, and T never shares an input
  // with a ん rule); only the extra rules beside an "n" giving ん and the
  // letters outside the M group are left.
  for (const auto& entry : n_rules) {
    unsigned char l = entry.first;
    std::set<unsigned char> written;
    if (attr[l] & (CHAR_ATTR_N | CHAR_ATTR_M)) written = written_followers(l);
    for (const auto& x : entry.second) {
      if (written.count(x.first) != 0) {
        ++out.attribute_rules;
      } else {
        other_pending.push_back(x.second);
      }
    }
  }
  out.attribute_rules += static_cast<long>(t_rules.size() + idiom_rules.size());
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

TsvImport import_tsv(std::string_view text) {
  MemorySource source(text);
  bool read_failed = false;
  TsvImport out = import_tsv(source, read_failed);
  source.rewind();
  each_tsv_warning(source, out, [&out](const TsvWarning& w) { out.warnings.push_back(w); });
  return out;
}

long count_warnings(const TsvImport& import, TsvSkipReason reason) {
  return static_cast<long>(std::count_if(import.warnings.begin(), import.warnings.end(),
                                         [reason](const TsvWarning& w) { return w.reason == reason; }));
}
