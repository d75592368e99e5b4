// undump.cpp - the undump driver: lines, sections, the size limit, and the
// table file written once the whole text is read.
#include "undump.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "attribute_line.h"
#include "command_line.h"
#include "compiler.h"
#include "conversion_line.h"
#include "format.h"
#include "line_error.h"
#include "messages.h"
#include "output.h"
#include "platform.h"
#include "table.h"
#include "table_file.h"
#include "table_writer.h"
#include "text_form.h"
#include "text_reader.h"

namespace {

// What the driver keeps beside the table while it reads. The sink's own
// type where it is known (rkconv's printer), so that a line error is printed
// without a virtual call or the fault made in memory for one.
template <typename Sink>
struct ReadState {
  Table& table;
  Sink& sink;
  const TextOptions& options;
  TextResult result;
  long line_number = 0;
  bool in_attribute_section = false;
  bool conversion_ignored = false;
};

template <typename Sink>
void reject(ReadState<Sink>& state, const char* line, const char* fault, int code) {
  state.sink.line_rejected({state.line_number, line, fault, code});
}

template <typename Sink>
RKCONV_ALWAYS_INLINE void handle_conversion_line(ReadState<Sink>& state, const char* line,
                                                 const char* s) {
  if (state.conversion_ignored && !state.options.measure_past_limit) return;
  const char* fault = s;
  int size = parse_conversion_line(state.table, s, &fault);
  if (size == ERR_REDEFINED) {
    // The fault of every line of a long text that repeats its entries: its
    // code known here, the message's place is too.
    reject(state, line, fault, ERR_REDEFINED);
  } else if (size < 0) {
    if (size == ERR_NO_MEMORY) state.result.memory_failed = true;
    reject(state, line, fault, size);
  } else if (state.conversion_ignored) {
    // Measured only: the table stays as the limit left it.
    state.result.size_wanted += size;
    state.table.drop_last_entry();
  } else if (state.table.size + size > TABLE_SIZE_LIMIT) {
    state.conversion_ignored = true;
    state.result.full_at_line = state.line_number;
    state.result.size_wanted = state.table.size + size;
    state.table.drop_last_entry();
    reject(state, line, s, ERR_TABLE_TOO_LARGE);
  } else {
    state.table.size += size;
    ++state.result.conversion_count;
    state.sink.entry_accepted(state.line_number, line);
  }
}

// What the first byte of a line tells: an item begins there, blanks come
// first, the line holds nothing (its end, or a comment), or it may be a
// section header.
constexpr std::uint8_t START_ITEM = 0;
constexpr std::uint8_t START_BLANK = 1;
constexpr std::uint8_t START_NOTHING = 2;
constexpr std::uint8_t START_BRACKET = 3;
constexpr ByteTable line_start_kinds = make_byte_table([](unsigned char b) {
  return is_blank(b)                ? START_BLANK
         : b == '\0' || b == ';'    ? START_NOTHING
         : b == '['                 ? START_BRACKET
                                    : START_ITEM;
});

// One complete line, its line feed replaced by the NUL. The parsers see it
// up to its first NUL byte. Inline in the loop over the lines: most lines
// of a long text are comments that end here at once.
template <typename Sink>
RKCONV_ALWAYS_INLINE void handle_line(ReadState<Sink>& state, const char* line) {
  Table& table = state.table;
  // skip_blanks, but a comment is left without walking it to its end. The
  // first byte's kind from a table: one test for the common line, which
  // begins with its item.
  const char* s = line;
  std::uint8_t kind = line_start_kinds.of[static_cast<unsigned char>(*s)];
  if (kind != START_ITEM) {
    if (kind == START_BLANK) {
      do ++s;
      while (is_blank(static_cast<unsigned char>(*s)));
      kind = line_start_kinds.of[static_cast<unsigned char>(*s)];
    }
    if (kind == START_NOTHING) return;
    // Only a line that begins with '[' can be a header.
    if (kind == START_BRACKET && std::strcmp(s, SECTION_ATTRIBUTE) == 0) {
      if (!table.attributes_cleared) {
        std::memset(table.char_attr_table, 0, sizeof table.char_attr_table);
        table.attributes_cleared = true;
      }
      state.in_attribute_section = true;
      return;
    }
    if (kind == START_BRACKET && std::strcmp(s, SECTION_CONVERSION) == 0) {
      state.in_attribute_section = false;
      return;
    }
  }
  if (state.in_attribute_section) {
    const char* fault = s;
    int result = parse_attribute_line(table, s, &fault);
    if (result < 0)
      reject(state, line, fault, result);
    else
      ++table.attribute_count;
  } else {
    handle_conversion_line(state, line, s);
  }
}

int count_defined_characters(const Table& table) {
  int count = 0;
  for (std::uint8_t attr : table.char_attr_table)
    if (attr != 0) ++count;
  return count;
}

// rkconv's lines: each rejected one reported with its number.
class LineErrorPrinter final : public LineSink {
 public:
  explicit LineErrorPrinter(bool verbose) : verbose_(verbose) {}
  void line_rejected(const LineFault& fault) override {
    writer_.report(fault.line_number, fault.code);
    if (fault.code == ERR_TABLE_TOO_LARGE && verbose_) out_text(TXT_INF_IGNORED);
  }

 private:
  bool verbose_;
  LineErrorWriter writer_;
};

template <typename Sink>
void read_builtins(ReadState<Sink>& state) {
  if (!state.options.builtins) return;
  for (const char* line : builtin_hidden_entries) {
    int size = parse_conversion_line(state.table, line);
    // Only memory can fail them, and the table would then lack an entry:
    // it must not replace a good one.
    if (size < 0) {
      state.result.memory_failed = true;
      continue;
    }
    state.table.size += size;
    ++state.result.conversion_count;
  }
}

// read_text_table for a sink of type Sink: rkconv's own printer, or any
// LineSink.
template <typename Sink>
TextResult read_lines(Table& table, TextReader& reader, const TextOptions& options, Sink& sink) {
  ReadState<Sink> state{table, sink, options, {}};
  read_builtins(state);
  auto take = [&state](LineRead got, const char* line, std::size_t) RKCONV_ALWAYS_INLINE_LAMBDA {
    ++state.line_number;
    if (got == LineRead::TooLong)
      reject(state, "", "", ERR_LINE_TOO_LONG);
    else
      handle_line(state, line);
    return true;
  };
  reader.each_line(LINE_LIMIT, take);
  state.result.read_failed = reader.failed();
  return state.result;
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
    TextReader reader(fd);
    TextOptions text_options;
    text_options.builtins = !options.hidden;
    text = read_lines(table, reader, text_options, printer);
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

TextResult read_text_table(Table& table, TextReader& reader, const TextOptions& options,
                           LineSink& sink) {
  return read_lines(table, reader, options, sink);
}

// The options are the builder's own: a caller's may not outlive it.
struct TextTableBuilder::State {
  TextOptions options;
  ReadState<LineSink> read;
  State(Table& table, const TextOptions& o, LineSink& sink) : options(o), read{table, sink, options, {}} {}
};

TextTableBuilder::TextTableBuilder(Table& table, const TextOptions& options, LineSink& sink)
    : state_(new State(table, options, sink)) {
  read_builtins(state_->read);
}

TextTableBuilder::~TextTableBuilder() = default;

void TextTableBuilder::line(const char* line) {
  ++state_->read.line_number;
  handle_line(state_->read, line);
}

void TextTableBuilder::line_too_long() {
  ++state_->read.line_number;
  reject(state_->read, "", "", ERR_LINE_TOO_LONG);
}

TextResult TextTableBuilder::finish() { return state_->read.result; }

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
