// tsv_reader.cpp - lines, fields and special keys.
#include "rktab/tsv_reader.h"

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
    // Tested before the search for "}", which would otherwise take {{} as a key named "{": a{{}b
    // comes out as a{b.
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
    // Counted in raw because each {{} makes out two bytes shorter: {{}{x} gives 3, though the key
    // sits at 1 in out.
    if (special == std::string_view::npos) special = i;
    out.append(raw.substr(i, close + 1 - i));
    i = close + 1;
  }
  return out;
}

}  // namespace

TsvTable read_tsv(std::string_view text) {
  TsvTable table;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    table.bom = true;
    text.remove_prefix(3);
  }
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    // Taken before end is clipped, so a last line without LF still counts, while an LF at the very
    // end opens no further line.
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = next;
    ++table.lines;
    // One CR at most goes, and before the empty test, so that a line of CR alone counts as empty.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      ++table.empty_lines;
      continue;
    }
    std::size_t tabs = 0;
    for (char c : line) tabs += c == '\t';
    if (tabs == 0) {
      ++table.comment_lines;
      continue;
    }
    if (tabs >= 4) {
      table.wide_lines.push_back(table.lines);
      continue;
    }
    TsvRule& rule = table.rules.emplace_back();
    rule.line = table.lines;
    rule.text = std::string(line);
    rule.fields = static_cast<int>(tabs) + 1;
    std::string_view t = rule.text;
    std::size_t field_start = 0;
    // With a<TAB>b the starts become 0, 2, 3, 3 and the lengths 1, 1, 0, 0, so field() is valid
    // for all four.
    for (int f = 0; f < 4; ++f) {
      if (f >= rule.fields) {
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
    // Adding the field's start turns an offset in the field into one in the line; a key in INPUT
    // wins over one in PENDING. For a<TAB>b<TAB>{x} the result is 4 + 0.
    rule.special_key = in_key != std::string_view::npos ? rule.start[0] + in_key
                       : pending_key != std::string_view::npos ? rule.start[2] + pending_key
                                                               : std::string_view::npos;
    // A valid line gives its own size here, which becomes npos below.
    std::size_t fault = utf8_first_fault(t);
    rule.utf8_fault = fault < t.size() ? fault : std::string_view::npos;
  }
  return table;
}
