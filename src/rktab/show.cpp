// show.cpp - show: a binary table file as the UTF-8 text form
// (show_table.h), to standard output or a file, and what went wrong said.
#include <string>

#include "file_source.h"
#include "platform.h"
#include "rktab/command_support.h"
#include "rktab/commands.h"
#include "rktab/display.h"
#include "rktab/input_file.h"
#include "rktab/show_table.h"
#include "table_reader.h"

int show_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  const std::string shown = display_name(name);
  const bool standard = is_standard_stream(name);
  int fd = standard ? 0 : open_for_reading(name);
  if (fd < 0) {
    reporter.say(RKT_ERR_OPEN, shown.c_str());
    return 1;
  }
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) close_file(fd);
    }
  } closer{fd, !standard};

  FileSource source(fd);
  TableReader reader(source);
  TableHeader header;
  switch (read_shown_header(reader, header)) {
    case SHOW_READ_FAILED: reporter.say(RKT_ERR_READ, shown.c_str()); return 1;
    case SHOW_TOO_SHORT: reporter.say(RKT_ERR_TABLE_SHORT, shown.c_str()); return 1;
    case SHOW_NOT_TABLE: reporter.say(RKT_ERR_NOT_TABLE, shown.c_str()); return 1;
    default: break;
  }

  const char* output = arguments.output != nullptr ? arguments.output : "-";
  OutputFile out;
  if (!open_output(out, output, identity_of(fd), reporter)) return 1;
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
