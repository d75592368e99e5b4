// fuzz_text.cpp - any bytes through rktab's text building blocks: the UTF-8
// reader, the encoding detection, both line conversions and the
// tab-separated table's reader, importer and exporter. Nothing may crash or
// point outside its input; what is read without a fault is written back byte
// for byte (UTF-8 and Shift-JIS alike); every rule read is accounted for;
// and an imported table, exported and imported again, is the same table.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "rktab/cp932.h"
#include "rktab/text_encoding.h"
#include "rktab/tsv_export.h"
#include "rktab/tsv_import.h"
#include "rktab/utf8.h"

namespace {

void check_utf8(std::string_view text) {
  std::size_t fault = utf8_first_fault(text);
  FUZZ_CHECK(fault <= text.size());
  std::string again;
  std::size_t pos = 0, chars = 0;
  while (pos < fault) {
    Utf8Char c = utf8_decode_at(text, pos);
    FUZZ_CHECK(c.length >= 1 && c.length <= 4 && pos + c.length <= text.size());
    FUZZ_CHECK(utf8_append(again, c.code));
    pos += static_cast<std::size_t>(c.length);
    ++chars;
  }
  // A character reaching across the fault would leave pos beyond it, so the two functions must
  // agree on where valid text ends.
  FUZZ_CHECK(pos == fault);
  FUZZ_CHECK(again == text.substr(0, fault));
  // Length 0 is how the decoder reports a fault, and it has to do so at exactly the offset
  // utf8_first_fault names.
  if (fault < text.size()) FUZZ_CHECK(utf8_decode_at(text, fault).length == 0);
  FUZZ_CHECK(utf8_char_count(text, fault) == chars);
  FUZZ_CHECK(utf8_char_count(text, text.size()) <= text.size());
}

// A UTF-8 line to Shift-JIS: a column for every byte, in order; without a
// fault the bytes show as the same line.
void check_line_to_sjis(std::string_view line) {
  SjisLine s = utf8_line_to_sjis(line);
  // The extra column is the position just past the end: for "ab" there are two bytes, three
  // columns, and the last column is 3.
  FUZZ_CHECK(s.columns.size() == s.bytes.size() + 1);
  std::size_t chars = utf8_char_count(line, line.size());
  FUZZ_CHECK(s.columns.back() == chars + 1);
  // Equal neighbours are allowed because both bytes of a double-byte character stand for one
  // character of the line.
  for (std::size_t k = 0; k + 1 < s.columns.size(); ++k)
    FUZZ_CHECK(s.columns[k] >= 1 && s.columns[k] <= s.columns[k + 1]);
  // End of the previous fault; starting the next one no earlier keeps faults ascending and free of
  // overlap.
  std::size_t next = 0;
  for (const CharFault& f : s.faults) {
    FUZZ_CHECK(f.offset >= next && f.offset + static_cast<std::size_t>(f.length) <= line.size());
    FUZZ_CHECK(f.column == utf8_char_count(line, f.offset) + 1);
    next = f.offset + static_cast<std::size_t>(f.length);
  }
  if (s.faults.empty()) {
    Utf8Text back = sjis_to_utf8(s.bytes);
    FUZZ_CHECK(back.faults.empty());
    FUZZ_CHECK(back.text == line);
    FUZZ_CHECK(cp932_round_trips(s.bytes));
  }
}

// Shift-JIS to UTF-8: faults within the bytes and in order; without one the
// text is valid UTF-8 and converts back to the same bytes.
void check_sjis_to_utf8(std::string_view bytes) {
  Utf8Text u = sjis_to_utf8(bytes);
  // Holds with faults too: whatever takes the place of bad bytes must itself be valid UTF-8.
  FUZZ_CHECK(utf8_first_fault(u.text) == u.text.size());
  std::size_t next = 0;
  for (const CharFault& f : u.faults) {
    FUZZ_CHECK(f.length == 1 || f.length == 2);
    FUZZ_CHECK(f.offset >= next && f.offset + static_cast<std::size_t>(f.length) <= bytes.size());
    FUZZ_CHECK(f.column == cp932_char_count(bytes, f.offset) + 1);
    next = f.offset + static_cast<std::size_t>(f.length);
  }
  // Ties two functions together: bytes that decode but would encode back to different bytes, as
  // duplicate codes in code page 932 do, have to be reported as faults.
  FUZZ_CHECK(u.faults.empty() == cp932_round_trips(bytes));
  if (u.faults.empty()) {
    SjisLine back = utf8_line_to_sjis(u.text);
    FUZZ_CHECK(back.faults.empty());
    FUZZ_CHECK(back.bytes == bytes);
  }
}

void check_detection(std::string_view text) {
  // Pass 0 lets the function detect the encoding, pass 1 forces UTF-8 and pass 2 Shift-JIS.
  for (int f = 0; f < 3; ++f) {
    std::optional<TextEncoding> forced;
    if (f == 1) forced = ENCODING_UTF8;
    if (f == 2) forced = ENCODING_SHIFT_JIS;
    DetectedEncoding d = detect_encoding(text, forced);
    FUZZ_CHECK(d.bom_length == 0 || d.bom_length == 3);
    FUZZ_CHECK(d.bom_length <= text.size());
    if (forced) FUZZ_CHECK(d.encoding == *forced);
    if (d.encoding == ENCODING_SHIFT_JIS) {
      FUZZ_CHECK(d.bad_line == 0 && d.bom_length == 0);
      continue;
    }
    // Lines, offsets and columns are counted after the byte order mark, and bad_offset is relative
    // to its line, not to the text.
    std::string_view body = text.substr(d.bom_length);
    // The first line that is not UTF-8 is the one named.
    long line = 0;
    long bad = 0;
    // A final line feed opens no further line: for "a\n" end is 1, start becomes 2, the size, and
    // the loop stops after one line.
    for (std::size_t start = 0; start < body.size();) {
      std::size_t end = body.find('\n', start);
      if (end == std::string_view::npos) end = body.size();
      ++line;
      std::string_view l = body.substr(start, end - start);
      std::size_t fault = utf8_first_fault(l);
      if (fault < l.size()) {
        ++bad;
        if (bad == 1) {
          FUZZ_CHECK(d.bad_line == line);
          FUZZ_CHECK(d.bad_offset == fault);
          FUZZ_CHECK(d.bad_column == utf8_char_count(l, fault) + 1);
        }
      }
      start = end + 1;
    }
    FUZZ_CHECK(d.bad_lines == bad);
    if (bad == 0) FUZZ_CHECK(d.bad_line == 0);
  }
}

void check_tsv(std::string_view text) {
  TsvTable t = read_tsv(text);
  FUZZ_CHECK(t.empty_lines + t.comment_lines + static_cast<long>(t.rules.size()) +
                 static_cast<long>(t.wide_lines.size()) ==
             t.lines);
  for (const TsvRule& r : t.rules) {
    FUZZ_CHECK(r.line >= 1 && r.line <= t.lines);
    FUZZ_CHECK(r.fields >= 2 && r.fields <= 4);
    for (int f = 0; f < 4; ++f) FUZZ_CHECK(r.start[f] + r.length[f] <= r.text.size());
    FUZZ_CHECK(r.special_key == std::string::npos || r.special_key < r.text.size());
    FUZZ_CHECK(r.utf8_fault == std::string::npos || r.utf8_fault < r.text.size());
  }

  TsvImport im = import_tsv(text);
  FUZZ_CHECK(im.rules_read == static_cast<long>(t.rules.size()));
  FUZZ_CHECK(im.warning_count == static_cast<long>(im.warnings.size()));
  long extra = count_warnings(im, TSV_SKIP_EXTRA_FIELDS);
  FUZZ_CHECK(extra == static_cast<long>(t.wide_lines.size()));
  FUZZ_CHECK(im.rules_read == static_cast<long>(im.conversions.size()) + im.attribute_rules +
                                  static_cast<long>(im.warnings.size()) - extra);
  long previous = 0;
  for (const TsvWarning& w : im.warnings) {
    FUZZ_CHECK(w.line >= previous && w.line >= 1 && w.line <= t.lines);
    FUZZ_CHECK(w.reason >= 0 && w.reason < TSV_SKIP_REASONS);
    previous = w.line;
  }
  for (const TsvConversion& c : im.conversions) {
    SjisLine in = utf8_line_to_sjis(c.input), out = utf8_line_to_sjis(c.output);
    FUZZ_CHECK(!c.input.empty() && in.faults.empty() && out.faults.empty());
    FUZZ_CHECK(in.bytes.size() <= 255 && out.bytes.size() <= 255);
  }
  for (int ch = 0; ch < 256; ++ch) {
    unsigned char a = im.char_attr[ch];
    FUZZ_CHECK((a & ~0x0F) == 0);
    FUZZ_CHECK(a == 0 || is_ascii_letter(static_cast<unsigned char>(ch)));
  }

  std::vector<TsvEntry> entries;
  for (const TsvConversion& c : im.conversions) entries.push_back({c.input, c.output});
  TsvExport ex = export_tsv(entries, im.char_attr);
  FUZZ_CHECK(ex.entries_written == static_cast<long>(entries.size()));
  // An attribute an entry shadows (a letter's own entry of one byte beside
  // its T or M) or one no rule can give changes typing in no way the rules
  // can say: the round trip is then one of behaviour, which the behaviour
  // test checks by typing; the bytes come back only without either.
  if (ex.shadowed_rules != 0 || ex.unexpressed_attributes != 0) return;
  TsvImport again = import_tsv(format_tsv(ex.rules));
  FUZZ_CHECK(again.warnings.empty());
  FUZZ_CHECK(again.char_attr == im.char_attr);
  FUZZ_CHECK(again.conversions.size() == im.conversions.size());
  for (std::size_t i = 0; i < im.conversions.size(); ++i) {
    FUZZ_CHECK(again.conversions[i].input == im.conversions[i].input);
    FUZZ_CHECK(again.conversions[i].output == im.conversions[i].output);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  check_utf8(text);
  check_detection(text);
  check_sjis_to_utf8(text);
  std::size_t line_end = text.find('\n');
  // Without a line feed line_end is npos and substr takes the whole text.
  check_line_to_sjis(text.substr(0, line_end));
  check_tsv(text);
  return 0;
}
