// undump.cpp - the undump mode: the text file read into a Table by the text
// table's reading, each rejected line printed, and the table file written
// once the whole text is read.
#include "undump.h"

#include <cstdint>
#include <new>
#include <vector>

#include "command_line.h"
#include "file_source.h"
#include "line_error.h"
#include "messages.h"
#include "output.h"
#include "platform.h"
#include "table.h"
#include "table_file.h"
#include "table_writer.h"
#include "text_reader.h"
#include "text_table.h"

namespace {

// rkconv's lines: each rejected one reported with its number, and with -v
// the note that the lines after a full table are left out. Final, and of a
// type of this file's own, so that the reading calls it without a virtual
// call, makes no parts for it, and is made for this one caller: inlined
// whole into the loop over the lines.
class LineErrorPrinter final : public LineSink {
 public:
  static constexpr bool wants_parts = false;
  explicit LineErrorPrinter(bool verbose) : verbose_(verbose) {}
  void line_rejected(const LineFault& fault) override {
    writer_.report(fault.line_number, fault.code);
    if (fault.code == ERR_TABLE_TOO_LARGE && verbose_) out_text(TXT_INF_IGNORED);
  }

 private:
  bool verbose_;
  LineErrorWriter writer_;
};

int count_defined_characters(const Table& table) {
  int count = 0;
  for (std::uint8_t attr : table.char_attr_table)
    if (attr != 0) ++count;
  return count;
}

int undump(const Options& options) {
  const char* txtfile = options.txtfile;
  const char* bntfile = options.bntfile;
  int fd = open_for_reading(txtfile);
  if (fd < 0) {
    out_printf(TXT_ERR_OPEN, txtfile);
    return 1;
  }
  FileIdentity text_identity = identity_of(fd);
  Table table;
  LineErrorPrinter printer(options.verbose);
  TextResult text;
  {
    FileSource source(fd);
    TextReader reader(source);
    TextOptions text_options;
    text_options.builtins = !options.hidden;
    text = read_text_table_to(table, reader, text_options, printer);
  }
  close_file(fd);
  if (text.read_failed) {
    // A table built from part of the text would pass for the whole.
    out_printf(TXT_ERR_OPEN, txtfile);
    return 1;
  }

  if (options.verbose) {
    out_printf(TXT_INF_READ_DONE, txtfile);
    int attribute_count = table.attribute_count;
    if (!table.attributes_cleared) {
      out_text(TXT_INF_NO_ATTRIBUTES);
      attribute_count = count_defined_characters(table);
    }
    out_printf(TXT_INF_ATTR_COUNT, attribute_count);
    out_printf(TXT_INF_CONV_COUNT, text.conversion_count, static_cast<unsigned>(table.size));
  }
  // The table lacks what memory could not hold, through no fault of the
  // text: it must not replace a good one.
  if (text.memory_failed) {
    out_text(TXT_ERR_NO_MEMORY);
    return 1;
  }

  TableFile out;
  if (!out.open(bntfile, text_identity)) {
    out_printf(TXT_ERR_CREATE, bntfile);
    return 1;
  }
  std::vector<std::uint8_t> image = build_table_image(table);
  // The header and the conversion table lie together in the image: one
  // write for both.
  if (!out.write(image.data(), image.size())) {
    out_printf(TXT_ERR_WRITE, bntfile);
    return 1;
  }
  // Everything printed so far must have reached standard output before the
  // table is put in place: a run that ends with status 1 has changed nothing.
  if (!out_flush()) return 1;
  switch (out.commit()) {
    case CommitOutcome::committed:
      break;
    case CommitOutcome::failed:
      out_printf(TXT_ERR_WRITE, bntfile);
      return 1;
    case CommitOutcome::unconfirmed:
      out_printf(TXT_ERR_UNCONFIRMED, bntfile);
      return 1;
  }
  if (options.verbose) out_printf(TXT_INF_CREATED, bntfile);
  return 0;
}

}  // namespace

int undump_table(const Options& options) {
  try {
    return undump(options);
  } catch (const std::bad_alloc&) {
    // Whatever was being made is abandoned on the way out: the temporary
    // file is gone and the old table stays.
    out_text(TXT_ERR_NO_MEMORY);
    return 1;
  }
}
