// fuzz_dump.cpp - any bytes as a binary table file, dumped with and without
// -x. A dump ends with status 0 or 1 and never reads outside its buffers;
// what it prints is CR LF text, and a dump without -x prints no more lines
// than one with it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dump.h"
#include "fuzz_support.h"

namespace {

std::size_t count_lines(const std::vector<std::uint8_t>& text) {
  std::size_t n = 0;
  for (std::uint8_t c : text)
    if (c == '\n') ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string table = fuzz_path("table.bnt");
  static CapturedOutput output("dump.out");
  write_file(table, data, size);

  std::size_t lines[2] = {0, 0};
  int status[2] = {0, 0};
  for (int hidden = 0; hidden < 2; ++hidden) {
    reset_program_state();
    run_options = MODE_DUMP | (hidden ? OPT_HIDDEN : 0);
    output.begin();
    status[hidden] = dump_table(table.c_str());
    std::vector<std::uint8_t> text = output.end();
    FUZZ_CHECK(status[hidden] == 0 || status[hidden] == 1);
    FUZZ_CHECK(!text.empty());
    FUZZ_CHECK(text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n');
    FUZZ_CHECK(lines_end_in_crlf(text));
    lines[hidden] = count_lines(text);
  }
  // Hidden entries are skipped after their record has been checked, so both
  // runs find the same fault, and -x only adds lines.
  FUZZ_CHECK(status[0] == status[1]);
  FUZZ_CHECK(lines[0] <= lines[1]);
  reset_program_state();
  return 0;
}
