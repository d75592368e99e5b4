// import.cpp - import: a tab-separated roma-ji table file as the UTF-8
// text form (tsv_text.h), its warnings on standard error, and a summary.
#include <string>

#include "format.h"
#include "rktab/command_support.h"
#include "rktab/commands.h"
#include "rktab/display.h"
#include "rktab/input_file.h"
#include "rktab/tsv_text.h"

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
  InputFile in;
  if (!open_input(in, name, reporter)) return 1;
  TsvText im;
  {
    DiagnosticPrinter printer(name, reporter);
    im = tsv_to_text(in, name, reporter.language(), printer);
    if (im.read_failed) {
      printer.flush();
      reporter.say(RKT_ERR_READ, shown.c_str());
      return 1;
    }
  }

  // The last word is made before the output is in place: nothing that can
  // fail comes after it.
  const std::string summary =
      reporter.format(RKT_IMPORT_SUMMARY, shown.c_str(), im.rules_read, im.written, im.attribute_rules,
                      attributes_given(im.char_attr, reporter).c_str(), im.left_out);
  const char* output = arguments.output != nullptr ? arguments.output : "-";
  OutputFile out;
  if (!open_output(out, output, in.identity(), reporter)) return 1;
  out.write(im.text);
  if (!commit_output(out, output, reporter)) return 1;
  reporter.write(summary);
  return 0;
}
