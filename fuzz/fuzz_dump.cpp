// fuzz_dump.cpp - any bytes as a binary table file, dumped with and without
// -x. A dump ends with status 0 or 1 and never reads outside its buffers;
// what it prints is CR LF text, and a dump without -x prints no more lines
// than one with it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "captured_output.h"
#include "command_line.h"
#include "dump.h"
#include "files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string table = fuzz_dir().path("table.bnt");
  write_file(table, std::string(reinterpret_cast<const char*>(data), size));

  std::size_t lines[2] = {0, 0};
  int status[2] = {0, 0};
  for (int hidden = 0; hidden < 2; ++hidden) {
    Options options;
    options.mode = MODE_DUMP;
    options.hidden = hidden != 0;
    options.bntfile = table.c_str();
    CapturedOutput output;
    status[hidden] = dump_table(options);
    const std::string text = output.bytes();
    FUZZ_CHECK(output.flushed());
    FUZZ_CHECK(status[hidden] == 0 || status[hidden] == 1);
    FUZZ_CHECK(text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n');
    FUZZ_CHECK(lines_end_in_crlf(text));
    lines[hidden] = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  // Hidden entries are skipped after their record has been checked, so both
  // runs find the same fault, and -x only adds lines.
  FUZZ_CHECK(status[0] == status[1]);
  FUZZ_CHECK(lines[0] <= lines[1]);
  return 0;
}
