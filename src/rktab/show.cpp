// show.cpp - show: a binary table file as the UTF-8 text form
// (show_table.h), to standard output or a file, and what went wrong said; a
// text or a tab-separated table is said to be one.
#include <string>

#include "platform.h"
#include "rktab/command_input.h"
#include "rktab/command_support.h"
#include "rktab/commands.h"
#include "rktab/display.h"
#include "rktab/input_file.h"
#include "rktab/show_table.h"
#include "table_reader.h"

int show_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  const std::string shown = display_name(name);
  CommandInput in;
  if (!open_input(in.file, name, reporter)) return 1;
  // Whatever the content, the output must be one that can be made: said
  // before the table is read.
  const char* output = arguments.output != nullptr ? arguments.output : "-";
  OutputFile out;
  if (!open_output(out, output, in.file.identity(), reporter)) return 1;
  bool failed = false;
  if (!begins_as_table(in.file, failed) && !failed) {
    // A text or a tab-separated table is said to be one; bytes that are
    // neither (empty, or with a NUL byte) are told apart by the header.
    in.kind = text_kind(in.text);
    failed = in.kind.failed;
    if (!failed && (in.kind.kind == KIND_TSV || !(in.kind.empty || in.kind.nul))) {
      say_kind(in.kind, name, reporter);
      return 1;
    }
  }
  if (failed) {
    say_read_failed(reporter, name, in.file);
    return 1;
  }
  const int fd = in.file.descriptor();

  TableReader reader(fd);
  TableHeader header;
  switch (read_shown_header(reader, header)) {
    case SHOW_READ_FAILED: reporter.say(RKT_ERR_READ, shown.c_str()); return 1;
    case SHOW_TOO_SHORT: reporter.say(RKT_ERR_TABLE_SHORT, shown.c_str()); return 1;
    case SHOW_NOT_TABLE: reporter.say(RKT_ERR_NOT_TABLE, shown.c_str()); return 1;
    default: break;
  }

  TableShown text = show_table_text(reader, header, name, out);
  switch (text.status) {
    case SHOW_ATTRIBUTE_REFUSED:
      reporter.say(RKT_ERR_SHOW_ATTRIBUTE, shown.c_str(), text.attribute,
                   describe_show_fault(text.fault, reporter).c_str());
      return 1;
    case SHOW_ENTRY_REFUSED:
      reporter.say(RKT_ERR_SHOW_ENTRY, shown.c_str(), text.entry, display_sjis(text.roma).c_str(),
                   describe_show_fault(text.fault, reporter).c_str());
      return 1;
    case SHOW_BROKEN: reporter.say(RKT_ERR_TABLE_BROKEN, shown.c_str()); return 1;
    case SHOW_READ_FAILED: reporter.say(RKT_ERR_READ, shown.c_str()); return 1;
    default: break;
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
