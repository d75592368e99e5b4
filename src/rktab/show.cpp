// show.cpp - show: a binary table file as the UTF-8 text form
// (show_table.h), to standard output or a file, and what went wrong said.
// The table is walked twice: the first walk writes nothing and says each
// line that cannot be shown, the second writes the text once there is none,
// so that a refused table leaves nothing on standard output either. A text
// or a tab-separated table is said to be one.
#include <string>

#include "rktab/command_input.h"
#include "rktab/command_support.h"
#include "rktab/commands.h"
#include "rktab/display.h"
#include "rktab/input_file.h"
#include "rktab/show_table.h"
#include "table_reader.h"

namespace {

// Each line not shown as it stands, said as it is found.
class ShowReport : public ShowVisitor {
 public:
  ShowReport(const std::string& shown, Reporter& reporter) : shown_(shown), reporter_(reporter) {}
  void attribute_refused(unsigned byte, const std::vector<ShowFault>& faults) override {
    reporter_.say(RKT_ERR_SHOW_ATTRIBUTE, shown_.c_str(), byte, describe_show_faults(faults, reporter_).c_str());
  }
  void entry_refused(unsigned long entry, std::string_view roma, const std::vector<ShowFault>& faults) override {
    reporter_.say(RKT_ERR_SHOW_ENTRY, shown_.c_str(), entry, display_sjis(roma).c_str(),
                  describe_show_faults(faults, reporter_).c_str());
  }
  void standard_codes(unsigned long entry, std::string_view roma, const std::vector<ShowFault>& changed) override {
    reporter_.say(RKT_WARN_SHOW_STANDARD, shown_.c_str(), entry, display_sjis(roma).c_str(),
                  describe_standard_codes(changed, reporter_).c_str());
  }

 private:
  const std::string& shown_;
  Reporter& reporter_;
};

// The header from the input's first byte; false after saying why it is no
// table's.
bool read_header(TableReader& reader, const char* name, const InputFile& in, TableHeader& header,
                 Reporter& reporter) {
  const std::string shown = display_name(name);
  switch (read_shown_header(reader, header)) {
    case SHOW_READ_FAILED: say_read_failed(reporter, name, in); return false;
    case SHOW_TOO_SHORT: reporter.say(RKT_ERR_TABLE_SHORT, shown.c_str()); return false;
    case SHOW_NOT_TABLE: reporter.say(RKT_ERR_NOT_TABLE, shown.c_str()); return false;
    default: return true;
  }
}

}  // namespace

int show_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  const std::string shown = display_name(name);
  CommandInput input;
  if (!open_input(input.file, name, reporter)) return 1;
  InputFile& in = input.file;
  // Whatever the content, the output must be one that can be made: said
  // before the table is read.
  const char* output = arguments.output != nullptr ? arguments.output : "-";
  OutputFile out;
  if (!open_output(out, output, in.identity(), reporter)) return 1;
  bool failed = false;
  if (!begins_as_table(in, failed) && !failed) {
    // A text or a tab-separated table is said to be one; bytes that are
    // neither (empty, or with a NUL byte) are told apart by the header.
    input.kind = text_kind(input.text);
    failed = input.kind.failed;
    if (!failed && (input.kind.kind == KIND_TSV || !(input.kind.empty || input.kind.nul))) {
      say_kind(input.kind, name, reporter);
      return 1;
    }
  }
  if (failed) {
    say_read_failed(reporter, name, in);
    return 1;
  }

  TableReader reader(in);
  TableHeader header;
  if (!read_header(reader, name, in, header, reporter)) return 1;

  ShowOptions options;
  options.standard_codes = arguments.standard_codes;
  ShowReport report(shown, reporter);
  DiscardSink nowhere;
  TableShown found = show_table_text(reader, header, name, options, nowhere, report);
  switch (found.status) {
    case SHOW_REFUSED:
      if (!options.standard_codes && found.refused_anyway == 0)
        reporter.say(RKT_ERR_SHOW_REFUSED_STANDARD, shown.c_str(), found.refused);
      else
        reporter.say(RKT_ERR_SHOW_REFUSED, shown.c_str(), found.refused);
      return 1;
    case SHOW_BROKEN: reporter.say(RKT_ERR_TABLE_BROKEN, shown.c_str()); return 1;
    case SHOW_READ_FAILED: say_read_failed(reporter, name, in); return 1;
    default: break;
  }

  // Every line can be shown: the text, from the start again.
  if (!in.rewind()) {
    say_read_failed(reporter, name, in);
    return 1;
  }
  TableReader again(in);
  if (!read_header(again, name, in, header, reporter)) return 1;
  ShowVisitor quiet;
  TableShown text = show_table_text(again, header, name, options, out, quiet);
  // A table that changed between the walks is not written.
  if (text.status != SHOW_DONE) {
    say_read_failed(reporter, name, in);
    return 1;
  }
  // The warning is made before the output is put in place, so that nothing
  // can fail after it.
  std::string cut;
  if (text.present < text.table_size)
    cut = reporter.format(RKT_WARN_TABLE_CUT, shown.c_str(), text.present, text.table_size);
  if (!commit_output(out, output, reporter)) return 1;
  reporter.write(cut);
  return 0;
}
