// fuzz_undump.cpp - any bytes as a text table file, undumped with and without
// -x. Whatever the text, the table written must be well formed (the support
// decoder's checks: entries in unsigned bytewise order without repeats,
// grouped by first byte, the group index pointing at each group's count word
// and 0 for first bytes without entries, every string 1 to 255 bytes,
// table_size the bytes after the header and within its limit), hold only
// known attribute bits, and match the -v summary's count and size. And the
// table must survive a round trip: dumped with -x and that text undumped
// with -x, it comes back byte for byte, unless one of its strings holds a
// byte the text form cannot carry or a dumped line is longer than the reader
// takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "captured_output.h"
#include "command_line.h"
#include "dump.h"
#include "files.h"
#include "format.h"
#include "fuzz_support.h"
#include "mode_options.h"
#include "messages.h"
#include "table_bytes.h"
#include "text_table.h"  // LINE_LIMIT
#include "undump.h"

namespace {

// Bytes that the text form cannot carry inside a string: they end a line,
// end the text, vanish, or separate candidates.
bool unprintable(char c) {
  return c == 0x00 || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1A;
}

bool printable(const std::string& s) {
  for (char c : s)
    if (unprintable(c)) return false;
  return true;
}

// The count and size of the -v summary line ("INF: ... = %d, ... = %u"):
// the digits after each of the two texts before a conversion.
void summary_figures(const std::string& printed, long& count, long& size) {
  const std::string format = TXT_INF_CONV_COUNT;
  const std::size_t count_at = format.find("%d");
  const std::size_t size_at = format.find("%u");
  const std::string head = format.substr(0, count_at);
  const std::string middle = format.substr(count_at + 2, size_at - count_at - 2);
  std::size_t at = printed.find(head);
  FUZZ_CHECK(at != std::string::npos);
  char* end = nullptr;
  count = std::strtol(printed.c_str() + at + head.size(), &end, 10);
  FUZZ_CHECK(printed.compare(static_cast<std::size_t>(end - printed.c_str()), middle.size(),
                             middle) == 0);
  size = std::strtol(end + middle.size(), &end, 10);
  FUZZ_CHECK(*end == '\r');
}

// Checks the table file; returns whether its strings can all be printed.
bool check_table(const std::string& file, long count, long size) {
  const DecodedTable t = decode_table(file);
  if (!t.error.empty()) std::fprintf(stderr, "decode_table: %s\n", t.error.c_str());
  FUZZ_CHECK(t.error.empty());
  FUZZ_CHECK(t.table_size == size);
  FUZZ_CHECK(static_cast<long>(t.entries.size()) == count);
  for (int attr : t.char_attr) FUZZ_CHECK((attr & ~0x0F) == 0);
  bool all_printable = true;
  for (const TableEntry& e : t.entries) {
    FUZZ_CHECK((e.conv_attr & ~(CONV_ATTR_K | CONV_ATTR_F | CONV_ATTR_H | CONV_ATTR_O |
                                CONV_ATTR_C)) == 0);
    all_printable = all_printable && printable(e.roma);
    for (const std::string& c : e.candidates) all_printable = all_printable && printable(c);
  }
  return all_printable;
}

bool lines_fit(const std::string& text) {
  std::size_t length = 0;
  for (char c : text) {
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
  static const std::string text = fuzz_dir().path("input.txt");
  static const std::string table = fuzz_dir().path("table.bnt");
  static const std::string dumped = fuzz_dir().path("dump.txt");
  static const std::string again = fuzz_dir().path("again.bnt");
  write_file(text, std::string(reinterpret_cast<const char*>(data), size));

  for (int hidden = 0; hidden < 2; ++hidden) {
    std::string messages;
    {
      CapturedOutput output;
      FUZZ_CHECK(undump_table(undump_options(text, table, hidden != 0, true)) == 0);
      messages = output.bytes();
      FUZZ_CHECK(output.flushed());
    }
    FUZZ_CHECK(lines_end_in_crlf(messages));
    long count = 0, table_size = 0;
    summary_figures(messages, count, table_size);
    const std::string written = read_file(table);
    const bool all_printable = check_table(written, count, table_size);

    std::string dump_text;
    {
      Options dump;
      dump.hidden = true;
      dump.bntfile = table.c_str();
      CapturedOutput output;
      FUZZ_CHECK(dump_table(dump) == 0);
      dump_text = output.bytes();
    }
    if (!all_printable || !lines_fit(dump_text)) continue;

    write_file(dumped, dump_text);
    std::string complaints;
    {
      CapturedOutput output;
      FUZZ_CHECK(undump_table(undump_options(dumped, again, true, false)) == 0);
      complaints = output.bytes();
    }
    FUZZ_CHECK(complaints.empty());  // a dumped table reads back without a rejected line
    FUZZ_CHECK(read_file(again) == written);
  }
  return 0;
}
