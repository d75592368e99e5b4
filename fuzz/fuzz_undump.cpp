// fuzz_undump.cpp - any bytes as a text table file, undumped with and without
// -x. Whatever the text, the table written must be well formed: entries in
// unsigned bytewise order without repeats, grouped by first byte, the group
// index pointing at each group's count word (0 for first bytes without
// entries), every string 1 to 255 bytes, table_size the bytes after the
// header. And the table must survive a round trip: dumped with -x and that
// text undumped with -x, it comes back byte for byte, unless one of its
// strings holds a byte the text form cannot carry or a dumped line is longer
// than the reader takes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dump.h"
#include "fuzz_support.h"
#include "undump.h"

namespace {

// The longest line the reader takes, without its line feed.
constexpr std::size_t LINE_LIMIT = 4094;

// Bytes that the text form cannot carry inside a string: they end a line,
// end the text, vanish, or separate candidates.
bool unprintable(std::uint8_t c) {
  return c == 0x00 || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1A;
}

struct Cursor {
  const std::vector<std::uint8_t>& bytes;
  std::size_t pos;

  std::size_t u8() {
    FUZZ_CHECK(pos + 1 <= bytes.size());
    return bytes[pos++];
  }
  std::size_t u16() {
    FUZZ_CHECK(pos + 2 <= bytes.size());
    std::size_t v = read_le16(&bytes[pos]);
    pos += 2;
    return v;
  }
  // A length byte, 1 to 255 bytes, a NUL.
  std::string string() {
    std::size_t k = u8();
    FUZZ_CHECK(k >= 1 && k <= 255);
    FUZZ_CHECK(pos + k + 1 <= bytes.size());
    std::string s(reinterpret_cast<const char*>(&bytes[pos]), k);
    pos += k;
    FUZZ_CHECK(bytes[pos] == 0);
    ++pos;
    return s;
  }
};

bool before(const std::string& a, const std::string& b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  return c != 0 ? c < 0 : a.size() < b.size();
}

// Checks the table file and returns whether its strings can all be printed.
bool check_table(const std::vector<std::uint8_t>& file, std::size_t expected_entries) {
  FUZZ_CHECK(file.size() >= TABLE_HEADER_SIZE);
  TableHeader h = header_from_bytes(file.data());
  FUZZ_CHECK(std::memcmp(h.magic, TABLE_MAGIC, TABLE_MAGIC_SIZE) == 0);
  FUZZ_CHECK(std::memcmp(h.fixed_words, header_template.fixed_words, sizeof h.fixed_words) == 0);
  FUZZ_CHECK(h.table_offset == TABLE_OFFSET_DEFAULT);
  FUZZ_CHECK(file.size() == TABLE_HEADER_SIZE + h.table_size);
  FUZZ_CHECK(h.table_size <= TABLE_SIZE_LIMIT);
  for (std::uint8_t attr : h.char_attr_table) FUZZ_CHECK((attr & ~0x0F) == 0);

  std::vector<std::uint8_t> table(file.begin() + TABLE_HEADER_SIZE, file.end());
  Cursor in{table, 0};
  FUZZ_CHECK(in.u16() == 0);  // the leading empty group
  std::uint16_t group_at[256] = {};
  bool printable = true;
  std::string previous;
  std::size_t entries = 0;
  int previous_first = -1;
  while (in.pos < table.size()) {
    std::size_t count_at = in.pos;
    std::size_t count = in.u16();
    FUZZ_CHECK(count >= 1);
    int first = -1;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t start = in.pos;
      std::size_t length = in.u16();
      std::string roma = in.string();
      if (i == 0) {
        first = static_cast<std::uint8_t>(roma[0]);
        FUZZ_CHECK(first > previous_first);
        group_at[first] = static_cast<std::uint16_t>(count_at);
      }
      FUZZ_CHECK(static_cast<std::uint8_t>(roma[0]) == first);
      FUZZ_CHECK(entries == 0 || before(previous, roma));
      std::size_t attr = in.u8();
      FUZZ_CHECK((attr & ~std::size_t{CONV_ATTR_K | CONV_ATTR_F | CONV_ATTR_H | CONV_ATTR_O |
                                      CONV_ATTR_C}) == 0);
      std::size_t candidates = in.u16();
      for (std::size_t c = 0; c < candidates; ++c) {
        std::string kana = in.string();
        for (char b : kana) printable = printable && !unprintable(static_cast<std::uint8_t>(b));
      }
      FUZZ_CHECK(in.pos - start == length);
      for (char b : roma) printable = printable && !unprintable(static_cast<std::uint8_t>(b));
      previous = roma;
      ++entries;
    }
    previous_first = first;
  }
  FUZZ_CHECK(in.pos == table.size());
  FUZZ_CHECK(entries == expected_entries);
  for (int b = 0; b < 256; ++b) FUZZ_CHECK(h.group_index[b] == group_at[b]);
  return printable;
}

bool lines_fit(const std::vector<std::uint8_t>& text) {
  std::size_t length = 0;
  for (std::uint8_t c : text) {
    if (c == '\n') {
      if (length > LINE_LIMIT) return false;
      length = 0;
    } else if (c != '\r') {
      ++length;
    }
  }
  return length <= LINE_LIMIT;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string text = fuzz_path("input.txt");
  static const std::string table = fuzz_path("table.bnt");
  static const std::string again = fuzz_path("again.bnt");
  static CapturedOutput messages("undump.out");
  static CapturedOutput dumped("dump.txt");
  write_file(text, data, size);

  for (int hidden = 0; hidden < 2; ++hidden) {
    reset_program_state();
    run_options = MODE_UNDUMP | OPT_VERBOSE | (hidden ? OPT_HIDDEN : 0);
    messages.begin();
    FUZZ_CHECK(undump_table(text.c_str(), table.c_str()) == 0);
    FUZZ_CHECK(lines_end_in_crlf(messages.end()));
    std::vector<std::uint8_t> written = read_file(table);
    bool printable = check_table(written, entry_list.size());

    reset_program_state();
    run_options = MODE_DUMP | OPT_HIDDEN;
    dumped.begin();
    FUZZ_CHECK(dump_table(table.c_str()) == 0);
    std::vector<std::uint8_t> dump_text = dumped.end();
    if (!printable || !lines_fit(dump_text)) continue;

    reset_program_state();
    run_options = MODE_UNDUMP | OPT_HIDDEN;
    messages.begin();
    FUZZ_CHECK(undump_table(dumped.path.c_str(), again.c_str()) == 0);
    std::vector<std::uint8_t> complaints = messages.end();
    FUZZ_CHECK(complaints.empty());  // a dumped table reads back without a rejected line
    FUZZ_CHECK(read_file(again) == written);
  }
  reset_program_state();
  return 0;
}
