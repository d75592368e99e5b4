// dump.cpp - dump mode: the table file opened, the comment block that names
// it, its sections as table_text.h makes them, on the program's output, and
// the messages.
#include "dump.h"

#include <cstdint>
#include <new>

#include "command_line.h"
#include "file_source.h"
#include "messages.h"
#include "output.h"
#include "platform.h"
#include "table_text.h"
#include "text_form.h"

namespace {

void print_comment_block(const Options& options) {
  out_printf(TXT_COMMENT, program_name, program_version, program_name,
             options.hidden ? "-dx" : "-d", options.bntfile, SECTION_ATTRIBUTE, SECTION_CONVERSION);
}

int dump(const Options& options, int fd) {
  const char* bntfile = options.bntfile;
  FileSource source(fd);
  TableText text(source, options.hidden);
  switch (text.read_header()) {
    case TableStart::Ok: break;
    // A directory opens but cannot be read; a short file is no table at all.
    case TableStart::Failed: out_printf(TXT_ERR_OPEN, bntfile); return 1;
    case TableStart::Short: out_text(TXT_ERR_CORRUPT); return 1;
    case TableStart::NotTable: out_text(TXT_ERR_VERSION); return 1;
  }
  print_comment_block(options);
  switch (text.write_sections(program_output())) {
    case Section::EndOfFile: {
      // A table cut at a group boundary (a download that stopped) dumps as
      // a shorter table; only the header's table size shows the cut.
      std::uint64_t present = 0;
      if (text.cut(present))
        err_printf(TXT_STDERR_TABLE_CUT, TXT_STDERR_TABLE_CUT_UTF8, bntfile,
                   static_cast<unsigned>(present), static_cast<unsigned>(text.header().table_size));
      return 0;
    }
    case Section::Done: return 0;
    case Section::Corrupt: out_text(TXT_ERR_CORRUPT); return 1;
    case Section::ReadFailed: out_printf(TXT_ERR_OPEN, bntfile); return 1;
  }
  return 1;
}

}  // namespace

int dump_table(const Options& options) {
  int fd = open_for_reading(options.bntfile);
  if (fd < 0) {
    out_printf(TXT_ERR_OPEN, options.bntfile);
    return 1;
  }
  int status;
  try {
    status = dump(options, fd);
  } catch (const std::bad_alloc&) {
    out_text(TXT_ERR_NO_MEMORY);
    status = 1;
  }
  close_file(fd);
  return status;
}
