// tsv_export.cpp - entries first, attribute rules after them.
#include "rktab/tsv_export.h"


#include "format.h"

namespace {

// A tab would split the field and a CR or LF would end the line, and the form has no escape for
// either.
bool writable(const std::string& s) { return s.find_first_of("\t\r\n") == std::string::npos; }

// Undone by read_keys: "a{b" is written "a{{}b" and read back as "a{b". A "}" needs no escape,
// since only a "{" opens a key.
std::string braces_escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '{')
      out += "{{}";
    else
      out += c;
  }
  return out;
}

}  // namespace

TsvExport export_tsv(const std::vector<TsvEntry>& entries, const CharAttrTable& attr) {
  TsvExport out;
  std::vector<std::string> inputs;
  for (const TsvEntry& e : entries) {
    if (e.hidden) {
      ++out.hidden;
      continue;
    }
    if (!writable(e.roma) || !writable(e.first)) {
      ++out.unwritable;
      out.named_inputs.push_back(e.roma);
      continue;
    }
    out.rules.push_back({e.roma, e.first, ""});
    // Only written entries get here, so a hidden or unwritable entry shadows no attribute rule.
    inputs.push_back(e.roma);
    ++out.entries_written;
    if (e.further > 0) {
      out.further_candidates += e.further;
      ++out.entries_with_further;
    }
    if ((e.conv_attr & ~CONV_ATTR_H) != 0) ++out.conversion_attributes;
  }

  // Shadowing depends on the inputs of all written entries, so this has to wait until the loop is
  // done.
  TsvAttributeRules attribute = attribute_rules(attr, inputs);
  for (const TsvAttributeRule& r : attribute.rules) out.rules.push_back({r.input, r.output, r.pending});
  out.attribute_rules = static_cast<long>(attribute.rules.size());
  out.shadowed_rules = attribute.shadowed;
  out.open_point_letters = attribute.open_point_letters;
  out.unexpressed_characters = attribute.unexpressed;
  CharAttrTable expressed = expressed_attributes(attr, attribute.rules);
  // Whole bytes are compared, so a character that loses two bits still counts once.
  for (std::size_t c = 0; c < attr.size(); ++c) out.unexpressed_attributes += expressed[c] != attr[c];
  return out;
}

std::string format_tsv(const std::vector<TsvOutRule>& rules) {
  std::string text;
  for (const TsvOutRule& r : rules) {
    text += braces_escaped(r.input);
    text += '\t';
    // OUTPUT goes out unescaped because the reader looks for keys in INPUT and PENDING alone.
    text += r.output;
    if (!r.pending.empty()) {
      text += '\t';
      text += braces_escaped(r.pending);
    }
    text += '\n';
  }
  return text;
}
