// undump.cpp - the line reader and the undump driver.
#include "undump.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "attribute_line.h"
#include "command_line.h"
#include "conversion_line.h"
#include "format.h"
#include "line_error.h"
#include "messages.h"
#include "output.h"
#include "table.h"
#include "table_file.h"
#include "table_writer.h"
#include "text_form.h"

namespace {

// A line is at most 4094 bytes before its line feed: a read stores at most
// 4095 bytes and the NUL.
constexpr std::size_t LINE_BUFFER_SIZE = 4096;
char line_buffer[LINE_BUFFER_SIZE];

// Reads the text file in large blocks, drops every carriage return and stops
// for good at the first Ctrl-Z.
class TextReader {
 public:
  explicit TextReader(std::FILE* file) : file_(file) {}

  // Stores bytes into buffer until a line feed has been stored, capacity
  // bytes have been stored, or the text ends. Returns the count stored; 0 at
  // the end of the text.
  std::size_t read_piece(char* buffer, std::size_t capacity) {
    std::size_t stored = 0;
    while (stored < capacity) {
      if (pos_ == end_ && !refill()) break;
      // Local copies: stores through a char pointer could alias the members,
      // which would keep them in memory for every byte.
      const char* p = block_ + pos_;
      const char* end = block_ + end_;
      char* out = buffer + stored;
      char* out_end = buffer + capacity;
      bool line_done = false;
      while (p < end && out < out_end) {
        char c = *p++;
        if (c == '\r') continue;
        if (c == '\x1a') {
          finished_ = true;
          p = end;
          line_done = true;
          break;
        }
        *out++ = c;
        if (c == '\n') {
          line_done = true;
          break;
        }
      }
      pos_ = static_cast<std::size_t>(p - block_);
      stored = static_cast<std::size_t>(out - buffer);
      if (line_done) break;
    }
    return stored;
  }

  bool failed() const { return failed_; }

 private:
  bool refill() {
    if (finished_) return false;
    end_ = std::fread(block_, 1, sizeof block_, file_);
    pos_ = 0;
    if (end_ == 0) {
      finished_ = true;
      failed_ = std::ferror(file_) != 0;
      return false;
    }
    return true;
  }

  std::FILE* file_;
  char block_[1 << 16];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};

// What the driver keeps beside the table for one run.
struct UndumpState {
  long line_number = 0;
  bool in_attribute_section = false;
  bool conversion_ignored = false;
  bool verbose = false;
  int conversion_count = 0;
};

void load_builtin_hidden_entries(Table& table, UndumpState& state) {
  for (const char* line : builtin_hidden_entries) {
    int size = parse_conversion_line(table, line);
    if (size < 0) continue;
    table.size += size;
    ++state.conversion_count;
  }
}

void handle_conversion_line(Table& table, UndumpState& state, const char* s) {
  if (state.conversion_ignored) return;
  int size = parse_conversion_line(table, s);
  if (size < 0) {
    report_line_error(state.line_number, size);
  } else if (table.size + size > TABLE_SIZE_LIMIT) {
    state.conversion_ignored = true;
    table.drop_last_entry();
    report_line_error(state.line_number, ERR_TABLE_TOO_LARGE);
    if (state.verbose) out_text(TXT_INF_IGNORED);
  } else {
    table.size += size;
    ++state.conversion_count;
  }
}

// One complete line, its line feed replaced by the NUL. The parsers see it
// up to its first NUL byte.
void handle_line(Table& table, UndumpState& state, const char* line) {
  const char* s = skip_blanks(line);
  if (*s == '\0') return;
  bool bracket = *s == '[';  // only then can the line be a header
  if (bracket && std::strcmp(s, SECTION_ATTRIBUTE) == 0) {
    if (!table.attributes_cleared) {
      std::memset(table.char_attr_table, 0, sizeof table.char_attr_table);
      table.attributes_cleared = true;
    }
    state.in_attribute_section = true;
  } else if (bracket && std::strcmp(s, SECTION_CONVERSION) == 0) {
    state.in_attribute_section = false;
  } else if (state.in_attribute_section) {
    int result = parse_attribute_line(table, s);
    if (result < 0)
      report_line_error(state.line_number, result);
    else
      ++table.attribute_count;
  } else {
    handle_conversion_line(table, state, s);
  }
}

// Reads every line of the text. False on a read error.
bool read_text(TextReader& reader, Table& table, UndumpState& state) {
  const std::size_t piece = LINE_BUFFER_SIZE - 1;
  for (;;) {
    std::size_t stored = reader.read_piece(line_buffer, piece);
    if (stored == 0) break;
    ++state.line_number;
    if (line_buffer[stored - 1] == '\n') {
      line_buffer[stored - 1] = '\0';
    } else if (stored == piece) {
      // Too long: discard the rest of it, then report it once.
      std::size_t more;
      do {
        more = reader.read_piece(line_buffer, piece);
      } while (more > 0 && line_buffer[more - 1] != '\n');
      report_line_error(state.line_number, ERR_LINE_TOO_LONG);
      continue;
    } else {
      line_buffer[stored] = '\0';  // the last line, without a line feed
    }
    handle_line(table, state, line_buffer);
  }
  return !reader.failed();
}

int count_defined_characters(const Table& table) {
  int count = 0;
  for (std::uint8_t attr : table.char_attr_table)
    if (attr != 0) ++count;
  return count;
}

}  // namespace

int undump_table(const Options& options) {
  const char* txtfile = options.txtfile;
  const char* bntfile = options.bntfile;
  // Binary mode: the reader applies the carriage-return and Ctrl-Z rules
  // itself, the same on every system.
  std::FILE* file = std::fopen(txtfile, "rb");
  if (file == nullptr) {
    out_printf(TXT_ERR_OPEN, txtfile);
    return 1;
  }
  Table table;
  UndumpState state;
  state.verbose = options.verbose;
  if (!options.hidden) load_builtin_hidden_entries(table, state);
  // The reader holds a 64 KiB block: on the heap, not the stack.
  auto reader = std::make_unique<TextReader>(file);
  bool read_ok = read_text(*reader, table, state);
  std::fclose(file);
  if (!read_ok) {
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
    out_printf(TXT_INF_CONV_COUNT, state.conversion_count, static_cast<unsigned>(table.size));
  }

  TableFile out;
  if (!out.open(bntfile)) {
    out_printf(TXT_ERR_CREATE, bntfile);
    return 1;
  }
  std::vector<std::uint8_t> image = build_table_image(table);
  if (!out.write(image.data(), TABLE_HEADER_SIZE) ||
      !out.write(image.data() + TABLE_HEADER_SIZE, image.size() - TABLE_HEADER_SIZE) ||
      !out.commit()) {
    out_printf(TXT_ERR_WRITE, bntfile);
    return 1;
  }
  if (options.verbose) out_printf(TXT_INF_CREATED, bntfile);
  return 0;
}
