// import.cpp - import: a tab-separated roma-ji table file as the UTF-8
// text form (tsv_text.h), its warnings on standard error, and a summary;
// a file of another kind refused, and nothing written when no rule could be
// imported.
#include <string>

#include "format.h"
#include "rktab/command_input.h"
#include "rktab/command_support.h"
#include "rktab/commands.h"
#include "rktab/display.h"

namespace {

// "T on bcd, N on n", or "none".
std::string attributes_given(const CharAttrTable& attr, const Reporter& r) {
  static const struct {
    const char* letter;
    unsigned char bit;
  } order[] = {{"T", CHAR_ATTR_T}, {"N", CHAR_ATTR_N}, {"M", CHAR_ATTR_M}, {"B", CHAR_ATTR_B}};
  std::string list;
  for (const auto& a : order) {
    std::string characters;
    for (std::size_t c = 0; c < attr.size(); ++c)
      if (attr[c] & a.bit) characters += static_cast<char>(c);
    if (characters.empty()) continue;
    std::string item = r.format(RKT_ATTRIBUTE_ON, a.letter, display_sjis(characters).c_str());
    list = list.empty() ? item : r.format(RKT_LIST_SEPARATOR, list.c_str(), item.c_str());
  }
  return list.empty() ? r.format(RKT_NONE) : list;
}

}  // namespace

int import_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  const std::string shown = display_name(name);
  CommandInput in;
  if (!open_input(in.file, name, reporter)) return 1;
  // Whatever the content, the output must be one that can be made: said
  // before a line is read.
  const char* output = arguments.output != nullptr ? arguments.output : "-";
  OutputFile out;
  if (!open_output(out, output, in.file.identity(), reporter)) return 1;
  if (!tell_kind(in, name, reporter)) return 1;
  // An empty file is an empty table of either kind: it imports nothing.
  if (in.kind.kind != KIND_TSV && !(in.kind.kind == KIND_TEXT && in.kind.empty)) {
    say_kind(in.kind, name, reporter);
    return 1;
  }
  TsvText im;
  if (!import_input(in, name, arguments.encoding, reporter, im, arguments.columns, arguments.verbose)) return 1;

  // The last word is made before the output is in place: nothing that can
  // fail comes after it.
  const std::string summary =
      reporter.format(RKT_IMPORT_SUMMARY, shown.c_str(), im.rules_read, im.written, im.attribute_rules,
                      attributes_given(im.char_attr, reporter).c_str(), im.left_out);
  out.write(im.text);
  if (!commit_output(out, output, reporter)) return 1;
  reporter.write(summary);
  return 0;
}
