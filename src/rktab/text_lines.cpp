// text_lines.cpp - cutting a text into lines and converting each.
#include "rktab/text_lines.h"

#include "rktab/cp932.h"

namespace {

// The columns of a Shift-JIS line: each character as cp932_span takes it
// (the candidate reader's view of two-byte characters).
std::vector<std::size_t> sjis_columns(std::string_view line) {
  std::vector<std::size_t> columns;
  columns.reserve(line.size() + 1);
  std::size_t column = 1;
  for (std::size_t pos = 0; pos < line.size(); ++column) {
    std::size_t span = cp932_span(line, pos);
    columns.insert(columns.end(), span, column);
    pos += span;
  }
  columns.push_back(column);
  return columns;
}

// Drops the carriage returns with their columns, as the reader drops them.
void drop_carriage_returns(TextLine& line) {
  std::size_t out = 0;
  for (std::size_t k = 0; k < line.bytes.size(); ++k) {
    if (line.bytes[k] == '\r') continue;
    for (MissingChar& m : line.missing)
      if (m.offset == k) m.offset = out;
    line.bytes[out] = line.bytes[k];
    line.columns[out] = line.columns[k];
    ++out;
  }
  line.columns[out] = line.columns[line.bytes.size()];
  line.bytes.resize(out);
  line.columns.resize(out + 1);
}

TextLine utf8_line(std::string_view source) {
  SjisLine converted = utf8_line_to_sjis(source);
  TextLine line;
  line.bytes = std::move(converted.bytes);
  line.columns = std::move(converted.columns);
  // Each fault stands in bytes as 〓; its column says where.
  for (const CharFault& f : converted.faults) {
    std::size_t k = 0;
    while (k < line.bytes.size() && line.columns[k] != f.column) ++k;
    line.bytes.replace(k, 2, SJIS_UNASSIGNED_STAND_IN);
    line.missing.push_back({k, f.column, f.code});
  }
  return line;
}

}  // namespace

TextLines read_text_lines(std::string_view text, std::optional<TextEncoding> forced) {
  TextLines out;
  // Nothing from the first Ctrl-Z on is read; in either encoding the byte
  // 0x1A is never part of another character.
  text = text.substr(0, text.find('\x1a'));
  DetectedEncoding d = detect_encoding(text, forced);
  out.encoding = d.encoding;
  out.forced = forced.has_value();
  out.bom = d.bom_length > 0;
  if (d.encoding == ENCODING_UTF8 && d.bad_line != 0) {
    out.bad_line = d.bad_line;
    out.bad_column = d.bad_column;
    out.bad_lines = d.bad_lines;
    return out;
  }
  std::string_view body = text.substr(d.bom_length);
  for (std::size_t start = 0; start < body.size();) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view source = body.substr(start, end - start);
    TextLine line;
    if (d.encoding == ENCODING_UTF8) {
      line = utf8_line(source);
    } else {
      line.bytes.assign(source);
      line.columns = sjis_columns(source);
    }
    if (line.bytes.find('\r') != std::string::npos) drop_carriage_returns(line);
    out.lines.push_back(std::move(line));
    start = end + 1;
  }
  return out;
}
