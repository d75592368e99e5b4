// tsv_reader.cpp - lines, fields and special keys.
#include "rktab/tsv_reader.h"

#include <cstring>

#include "rktab/utf8.h"

namespace {

// raw with {{} read as "{"; special gets the offset (in raw) of the first
// {name} key, when there is one. A "{" that no "}" closes is a literal.
std::string read_keys(std::string_view raw, std::size_t& special) {
  std::string out;
  special = std::string_view::npos;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '{') {
      out += raw[i++];
      continue;
    }
    // Tested before the search for "}", which would otherwise take "{{}" for a key and set
    // special.
    if (raw.substr(i, 3) == "{{}") {
      out += '{';
      i += 3;
      continue;
    }
    std::size_t close = raw.find('}', i + 1);
    if (close == std::string_view::npos) {
      out += raw[i++];
      continue;
    }
    if (special == std::string_view::npos) special = i;
    // The key is copied with its braces, and the scan resumes after its "}", so a "{" inside the
    // name opens no second key.
    out.append(raw.substr(i, close + 1 - i));
    i = close + 1;
  }
  return out;
}

// The fields of a rule's kept line, and its keys.
void split_rule(TsvRule& rule) {
  std::string_view t = rule.text;
  std::size_t field_start = 0;
  for (int f = 0; f < 4; ++f) {
    // A trailing tab leaves field_start equal to t.size(), which is still a present, empty field:
    // in "a<TAB>b<TAB>" the third starts at 4 with length 0. Beyond t.size() no field is left,
    // which also happens when a cut line lost tabs that rule.fields counted.
    if (f >= rule.fields || field_start > t.size()) {
      rule.start[f] = t.size();
      rule.length[f] = 0;
      continue;
    }
    std::size_t tab = t.find('\t', field_start);
    if (tab == std::string_view::npos) tab = t.size();
    rule.start[f] = field_start;
    rule.length[f] = tab - field_start;
    field_start = tab + 1;
  }
  std::size_t in_key, pending_key;
  rule.input = read_keys(rule.field(0), in_key);
  rule.pending = read_keys(rule.field(2), pending_key);
  // read_keys gives offsets within the field, so the field's start is added to get one in text. A
  // key in INPUT goes before one in PENDING.
  rule.special_key = in_key != std::string_view::npos ? rule.start[0] + in_key
                     : pending_key != std::string_view::npos ? rule.start[2] + pending_key
                                                             : std::string_view::npos;
  std::size_t fault = utf8_first_fault(t);
  rule.utf8_fault = fault < t.size() ? fault : std::string_view::npos;
}

}  // namespace

// The mark is passed before any line is read, so it cannot become part of the first INPUT.
TsvReader::TsvReader(ByteSource& source) : lines_(source, false) { bom_ = lines_.skip_bom(); }

bool TsvReader::next(TsvLineKind& kind, TsvRule& rule) {
  std::string_view piece;
  bool line_end = false;
  std::size_t tabs = 0, length = 0;
  kept_.clear();
  bool any = false;
  char last = '\0';
  // A line may come in several pieces. Tabs and length are counted over all of them, while kept_
  // stops one byte past TSV_LINE_KEPT, so the kind is right for a line of any length and memory
  // stays bounded.
  while (lines_.next(piece, line_end)) {
    any = true;
    length += piece.size();
    if (piece.empty()) {
      if (line_end) break;
      continue;
    }
    // Kept across pieces, because the piece that ends the line may be empty.
    last = piece.back();
    for (const char* p = piece.data(), *end = p + piece.size();
         (p = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)))) != nullptr; ++p)
      ++tabs;
    if (kept_.size() < TSV_LINE_KEPT + 1)
      kept_.append(piece.substr(0, TSV_LINE_KEPT + 1 - kept_.size()));
    if (line_end) break;
  }
  // An empty line still sets any, so this is reached only when the source gave nothing more.
  if (!any) return false;
  ++line_;
  // A carriage return before the line feed is part of the line end.
  if (length > 0 && last == '\r') --length;
  if (length <= TSV_LINE_KEPT) kept_.resize(length);
  if (length == 0) {
    kind = TSV_LINE_EMPTY;
  } else if (tabs == 0) {
    kind = TSV_LINE_COMMENT;
  } else if (tabs >= 4) {
    kind = TSV_LINE_WIDE;
  } else {
    kind = TSV_LINE_RULE;
    // Callers pass the same rule again, perhaps moved from, so it starts afresh and no cut flag
    // carries over.
    rule = TsvRule();
    rule.line = line_;
    rule.cut = length > TSV_LINE_KEPT;
    if (rule.cut) kept_.resize(TSV_LINE_KEPT);
    rule.text = kept_;
    rule.fields = static_cast<int>(tabs) + 1;
    // Needs text and fields set, and text in its final length, as the offsets it stores point into
    // it.
    split_rule(rule);
  }
  return true;
}

TsvTable read_tsv(std::string_view text) {
  TsvTable table;
  MemorySource source(text);
  TsvReader reader(source);
  table.bom = reader.bom();
  TsvLineKind kind;
  TsvRule rule;
  while (reader.next(kind, rule)) {
    switch (kind) {
      case TSV_LINE_EMPTY: ++table.empty_lines; break;
      case TSV_LINE_COMMENT: ++table.comment_lines; break;
      case TSV_LINE_WIDE: table.wide_lines.push_back(reader.line()); break;
      case TSV_LINE_RULE: table.rules.push_back(std::move(rule)); break;
    }
  }
  table.lines = reader.line();
  return table;
}
