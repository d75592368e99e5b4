// fuzz_rktab_check.cpp - any bytes as a text through rktab's check, as
// detected and forced into each encoding. Nothing may crash; each
// diagnostic names a line of the text and a column inside it (or just past
// its end); errors and warnings are counted as printed; a Shift-JIS text
// gives exactly the table the core's reader makes of its bytes (rkconv -ux);
// a UTF-8 text one that holds no stand-in of a character Shift-JIS lacks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "rktab/text_check.h"
#include "rktab/text_lines.h"
#include "table.h"
#include "text_reader.h"
#include "text_table.h"

namespace {

class Quiet : public LineSink {
 public:
  void line_rejected(const LineFault&) override {}
};

bool same_table(const Table& a, const Table& b) {
  if (std::memcmp(a.char_attr_table, b.char_attr_table, sizeof a.char_attr_table) != 0) return false;
  if (a.size != b.size || a.entry_count() != b.entry_count()) return false;
  for (std::size_t i = 0; i < a.entry_count(); ++i) {
    const ConvEntry& x = a.entries()[i];
    const ConvEntry& y = b.entries()[i];
    if (x.roma != y.roma || x.conv_attr != y.conv_attr || x.candidates != y.candidates) return false;
  }
  return true;
}

bool holds_stand_in(const std::string& s) {
  return s.find(SJIS_UNASSIGNED_STAND_IN) != std::string::npos ||
         s.find(SJIS_UNASSIGNED_STAND_IN_2) != std::string::npos;
}

void check(std::string_view text, std::optional<TextEncoding> forced, bool builtins) {
  TextLines lines = read_text_lines(text, forced);
  CheckOptions options;
  options.builtins = builtins;
  options.encoding = forced;
  CheckedText c = check_text(text, options);
  long errors = 0, warnings = 0;
  for (const Diagnostic& d : c.diagnostics) {
    errors += d.severity == SEVERITY_ERROR;
    warnings += d.severity == SEVERITY_WARNING;
    FUZZ_CHECK(!d.message.empty());
    if (c.unreadable) continue;
    FUZZ_CHECK(d.line >= 0 && d.line <= static_cast<long>(lines.lines.size()));
    if (d.line > 0) FUZZ_CHECK(d.column <= lines.lines[static_cast<std::size_t>(d.line - 1)].columns.back());
  }
  FUZZ_CHECK(errors == c.errors && warnings == c.warnings);
  FUZZ_CHECK(!c.unreadable || (c.errors == 1 && c.table.entry_count() == 0));
  if (c.unreadable) return;

  if (lines.encoding == ENCODING_SHIFT_JIS) {
    // rkconv's reading of the same bytes.
    Table table;
    TextReader reader(text.data(), text.size());
    Quiet quiet;
    TextOptions text_options;
    text_options.builtins = builtins;
    read_text_table(table, reader, text_options, quiet);
    FUZZ_CHECK(same_table(table, c.table));
  } else {
    bool stand_in = false;
    for (const TextLine& l : lines.lines) stand_in = stand_in || !l.missing.empty();
    for (const ConvEntry& e : c.table.entries())
      if (stand_in) FUZZ_CHECK(!holds_stand_in(e.roma) && !holds_stand_in(e.candidates));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool builtins = size > 0 && (data[0] & 1);
  check(text, std::nullopt, builtins);
  check(text, ENCODING_UTF8, !builtins);
  check(text, ENCODING_SHIFT_JIS, builtins);
  return 0;
}
