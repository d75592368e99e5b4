// rktab_web.cpp - the page's entry points (rktab_web.h): each one hands bytes
// to the conversion rktab's command uses, in memory, and keeps what it made
// and a JSON description of it for the page to take.
#include "rktab_web.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "command_line.h"
#include "messages.h"
#include "format.h"
#include "rktab/column_mode.h"
#include "rktab/cp932.h"
#include "rktab/diagnostic.h"
#include "rktab/display.h"
#include "rktab/language.h"
#include "rktab/reporter.h"
#include "rktab/show_line.h"
#include "rktab/show_table.h"
#include "rktab/table_tsv.h"
#include "rktab/text_check.h"
#include "rktab/text_encoding.h"
#include "rktab/tsv_reader.h"
#include "rktab/tsv_text.h"
#include "rktab/tsv_typing.h"
#include "rktab/typing.h"
#include "rktab/utf8.h"
#include "table_text.h"
#include "table_writer.h"
#include "text_form.h"
#include "text_table.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
// Under Emscripten this keeps the linker from dropping functions that no C++ code calls and
// exports them to the page. In a native build it is empty, so the same source compiles there too.
#define RKW_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define RKW_EXPORT
#endif

namespace {

// The one pair of result slots that the entry points share. A conversion replaces both, so a
// pointer from rkw_data or rkw_info holds only until the next conversion, and the page must copy
// what it wants to keep. rkw_kind leaves them alone.
std::string data_out;
std::string info_out;

// With size 0 the pointer is not looked at, so an empty input may come with a null pointer. The
// view borrows the caller's bytes, which must stay in place for the whole call.
std::string_view bytes_of(const char* bytes, std::size_t size) {
  return size == 0 ? std::string_view() : std::string_view(bytes, size);
}

// Numbers other than 1 fall back to English rather than being refused.
Language language_of(int language) { return language == 1 ? LANGUAGE_JA : LANGUAGE_EN; }

// A number other than 0 or 1, -1 included, gives no encoding, which leaves the choice to the
// reading.
std::optional<TextEncoding> encoding_of(int encoding) {
  if (encoding == 0) return ENCODING_UTF8;
  if (encoding == 1) return ENCODING_SHIFT_JIS;
  return std::nullopt;
}

// A JSON object written a member at a time.
class Json {
 public:
  // The brace is written at once, so a text longer than one character means that a member is
  // already there. key() relies on this to place the commas.
  Json() : text_("{") {}
  Json& number(const char* name, long long value) {
    key(name);
    text_ += std::to_string(value);
    return *this;
  }
  Json& boolean(const char* name, bool value) {
    key(name);
    text_ += value ? "true" : "false";
    return *this;
  }
  Json& string(const char* name, std::string_view value) {
    key(name);
    quoted(text_, value);
    return *this;
  }
  // A member whose value is JSON already.
  Json& raw(const char* name, std::string_view value) {
    // The value goes in without escaping or checking. The caller must hand over one complete JSON
    // value, such as the closed array in said_lines, or the whole object becomes unreadable.
    key(name);
    text_ += value;
    return *this;
  }
  // The closing brace goes on a copy, so text_ itself stays open.
  std::string done() { return text_ + "}"; }

  // value as a JSON string: UTF-8 passes as it is, quotes, backslashes and
  // control characters are escaped.
  static void quoted(std::string& out, std::string_view value) {
    out += '"';
    // The unsigned type matters: where char is signed, a UTF-8 byte such as 0xE3 would be -29,
    // pass the test for less than 0x20 and be escaped as a control character.
    for (unsigned char c : value) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
      } else {
        out += static_cast<char>(c);
      }
    }
    out += '"';
  }

 private:
  void key(const char* name) {
    if (text_.size() > 1) text_ += ',';
    quoted(text_, name);
    text_ += ':';
  }
  std::string text_;
};

// The diagnostics of a reading for the page: the first ones kept, each with
// the line rktab prints for it, the rest only counted, so that a text of a
// million faulty lines does not make a list of a million.
constexpr std::size_t DIAGNOSTICS_KEPT = 5000;

// A sink that turns each diagnostic into JSON as it arrives, so the reading's own objects need not
// be kept. kept_ and more_ together are the number of diagnostics received.
class DiagnosticList final : public DiagnosticSink {
 public:
  DiagnosticList(const char* name, Language language) : shown_(display_name(name)), language_(language) {}
  void diagnostic(const Diagnostic& d) override {
    // Tested before anything is formatted, so those past the limit cost only a count. With 5003
    // diagnostics, 5000 are in the list and more() is 3.
    if (kept_ >= DIAGNOSTICS_KEPT) {
      ++more_;
      return;
    }
    ++kept_;
    // json_ starts as the opening bracket alone, so a greater length means an element stands
    // before this one.
    if (json_.size() > 1) json_ += ',';
    json_ += "{\"line\":" + std::to_string(d.line) + ",\"column\":" + std::to_string(d.column) +
             ",\"severity\":\"" +
             (d.severity == SEVERITY_ERROR ? "error" : d.severity == SEVERITY_WARNING ? "warning" : "note") +
             "\",\"message\":";
    Json::quoted(json_, d.message);
    json_ += ",\"text\":";
    // The page gets the bare message and also the whole printed line, which carries the shown name
    // and the severity in the list's language.
    std::string text = format_diagnostic(shown_, d, language_);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    Json::quoted(json_, text);
    json_ += '}';
  }
  // The bracket is closed on a copy, so the list can still take diagnostics afterwards.
  std::string json() const { return json_ + "]"; }
  long more() const { return more_; }

 private:
  std::string shown_;
  Language language_;
  std::string json_ = "[";
  std::size_t kept_ = 0;
  long more_ = 0;
};

// A message of the catalogue as rktab prints it, without its line end.
template <class... Args>
std::string said(Language language, const RktabText& text, Args... args) {
  // Arguments may be c_str() of temporaries made in the call itself: those live until the caller's
  // full expression ends, by which time the text is in a string of its own.
  std::string s = Reporter(language).format(text, args...);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}


// What rkw_type types with.
std::optional<TableTyping> table_typing;
// At most one of the two is filled. Loading either kind empties the other, and rkw_type asks this
// one first.
std::optional<TsvTyping> tsv_typing;

// Whether a line (blanks before it, carriage returns aside) is a section
// header of the text form.
bool is_section_header(std::string_view line) {
  std::string s;
  // Dropped wherever they stand, so a line cut at the line feed of a CR LF pair still compares
  // equal.
  for (char c : line)
    if (c != '\r') s += c;
  std::size_t start = s.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  s.erase(0, start);
  // The comparison is exact: a blank or other text after the header's name makes the line no
  // header.
  return s == SECTION_ATTRIBUTE || s == SECTION_CONVERSION;
}

}  // namespace

extern "C" {

// The bytes may contain zeros, as a table image does, so the page must take the length from
// rkw_data_size and not look for a terminator.
RKW_EXPORT const char* rkw_data(void) { return data_out.data(); }
RKW_EXPORT size_t rkw_data_size(void) { return data_out.size(); }
RKW_EXPORT const char* rkw_info(void) { return info_out.data(); }
RKW_EXPORT size_t rkw_info_size(void) { return info_out.size(); }

// The tests run from the most certain to the least: the signature at the very start, then a line
// by line search for a section header. What passes neither, empty input included, is called
// tab-separated.
RKW_EXPORT int rkw_kind(const char* bytes, size_t size) {
  std::string_view in = bytes_of(bytes, size);
  // The size is tested first so that memcmp does not read past an input shorter than the
  // signature.
  if (in.size() >= TABLE_MAGIC_SIZE && std::memcmp(in.data(), TABLE_MAGIC, TABLE_MAGIC_SIZE) == 0)
    return RKW_TABLE;
  // substr stops at the end of the input, so one shorter than the mark just compares unequal.
  if (in.substr(0, UTF8_BOM.size()) == UTF8_BOM) in.remove_prefix(UTF8_BOM.size());
  for (std::size_t pos = 0; pos < in.size();) {
    std::size_t end = in.find('\n', pos);
    if (end == std::string_view::npos) end = in.size();
    std::string_view line = in.substr(pos, end - pos);
    // The length is tested first, so a line over the limit is neither copied nor taken for a
    // header.
    if (line.size() <= LINE_LIMIT && is_section_header(line)) return RKW_TEXT;
    // After a last line without a line feed, pos is one past the size, which ends the loop.
    pos = end + 1;
  }
  return RKW_TSV;
}

RKW_EXPORT void rkw_show(const char* bytes, size_t size, const char* name, int standard_codes, int language) {
  const Language lang = language_of(language);
  const std::string shown = display_name(name);
  Reporter reporter(lang);
  ShowOptions options;
  options.standard_codes = standard_codes != 0;
  ShownText text = show_table(bytes_of(bytes, size), name, options);
  // What rktab show says, line by line, in its order: each line not shown as
  // it stands, then the refusal or the cut.
  std::string said_lines = "[";
  // Adds one line to the array as a JSON string, with a comma before all but the first.
  auto say = [&](const std::string& line) {
    if (said_lines.size() > 1) said_lines += ',';
    Json::quoted(said_lines, line);
  };
  for (const ShownLine& line : text.lines) {
    switch (line.kind) {
      case ShownLine::ATTRIBUTE_REFUSED:
        say(said(lang, RKT_ERR_SHOW_ATTRIBUTE, shown.c_str(), line.attribute,
                 describe_show_faults(line.faults, reporter).c_str()));
        break;
      case ShownLine::ENTRY_REFUSED:
        say(said(lang, RKT_ERR_SHOW_ENTRY, shown.c_str(), line.entry, display_sjis(line.roma).c_str(),
                 describe_show_faults(line.faults, reporter).c_str()));
        break;
      case ShownLine::STANDARD_CODES:
        say(said(lang, RKT_WARN_SHOW_STANDARD, shown.c_str(), line.entry, display_sjis(line.roma).c_str(),
                 describe_standard_codes(line.faults, reporter).c_str()));
        break;
    }
  }
  // The standard codes would show every line refused.
  const bool standard_would = text.status == SHOW_REFUSED && !options.standard_codes && text.refused_anyway == 0;
  switch (text.status) {
    case SHOW_DONE:
      // A table with fewer bytes present than its size is still shown: the line is a warning, and
      // ok stays true.
      if (text.present < text.table_size)
        say(said(lang, RKT_WARN_TABLE_CUT, shown.c_str(), text.present, text.table_size));
      break;
    case SHOW_READ_FAILED: say(said(lang, RKT_ERR_READ, shown.c_str())); break;
    case SHOW_TOO_SHORT: say(said(lang, RKT_ERR_TABLE_SHORT, shown.c_str())); break;
    case SHOW_NOT_TABLE: say(said(lang, RKT_ERR_NOT_TABLE, shown.c_str())); break;
    case SHOW_REFUSED:
      // The message for the standard codes is used only if they were off and refused_anyway is 0.
      // With 3 lines refused and refused_anyway 1, the plain refusal is given.
      say(standard_would ? said(lang, RKT_ERR_SHOW_REFUSED_STANDARD, shown.c_str(), text.refused)
                         : said(lang, RKT_ERR_SHOW_REFUSED, shown.c_str(), text.refused));
      break;
    case SHOW_BROKEN: say(said(lang, RKT_ERR_TABLE_BROKEN, shown.c_str())); break;
  }
  said_lines += "]";
  const bool ok = text.status == SHOW_DONE;
  // Data is emptied unless the whole table was shown, so the page does not get the previous call's
  // bytes with ok false.
  data_out = ok ? std::move(text.text) : std::string();
  info_out = Json()
                 .boolean("ok", ok)
                 .boolean("standard_codes", standard_would)
                 .number("standard", static_cast<long long>(text.standard))
                 .raw("said", said_lines)
                 .done();
}

RKW_EXPORT void rkw_dump(const char* bytes, size_t size, const char* name) {
  TableTextBytes text = table_text(bytes_of(bytes, size), true);
  // The reading must both start well and end at one of two accepted ends, Done or EndOfFile.
  // Otherwise no part of the text is handed out.
  const bool ok = text.start == TableStart::Ok && (text.end == Section::Done || text.end == Section::EndOfFile);
  data_out.clear();
  if (ok) {
    // The name as rkconv would be given it: Shift-JIS.
    SjisLine file = utf8_line_to_sjis(name);
    std::string comment = format_text(TXT_COMMENT, program_name, program_version, program_name, "-dx",
                                      file.bytes.c_str(), SECTION_ATTRIBUTE, SECTION_CONVERSION);
    // Only the comment block gets its carriage returns here. The table's text is appended below
    // just as table_text made it.
    for (char c : comment) {
      if (c == '\n') data_out += '\r';
      data_out += c;
    }
    data_out += text.text;
  }
  info_out = Json().boolean("ok", ok).done();
}

RKW_EXPORT void rkw_open_text(const char* bytes, size_t size) {
  std::string_view in = bytes_of(bytes, size);
  // No encoding is imposed, so the bytes alone decide which of the two branches runs.
  DetectedEncoding detected = detect_encoding(in, std::nullopt);
  std::string faults = "[";
  if (detected.encoding == ENCODING_UTF8) {
    // UTF-8 is copied as it stands, less its byte order mark, and the list of faults stays empty.
    data_out.assign(in.substr(detected.bom_length));
  } else {
    Utf8Text text = sjis_to_utf8(in);
    // Each fault at its line and column (characters, from 1).
    std::size_t line_start = 0;
    long line = 1;
    // Kept from one fault to the next, so that the input is scanned for line feeds only once. This
    // needs the faults in rising order of offset.
    std::size_t scanned = 0;
    for (const CharFault& f : text.faults) {
      for (; scanned < f.offset; ++scanned)
        if (in[scanned] == '\n') {
          ++line;
          line_start = scanned + 1;
        }
      if (faults.size() > 1) faults += ',';
      // The column counts characters from the line's start, so a double-byte character is one
      // column. For a, b, line feed, c and a fault at offset 4, the line starts at 3, one
      // character precedes the fault, and the entry begins 2,2.
      faults += "[" + std::to_string(line) + "," +
                std::to_string(cp932_char_count(in.substr(line_start), f.offset - line_start) + 1) + "," +
                std::to_string(static_cast<unsigned long>(f.code)) + "]";
    }
    data_out = std::move(text.text);
  }
  faults += "]";
  info_out = Json()
                 .string("encoding", detected.encoding == ENCODING_UTF8 ? "utf-8" : "shift-jis")
                 .boolean("bom", detected.bom_length > 0)
                 .raw("faults", faults)
                 .done();
}

// Errors in the text do not withhold the table: an image is built from what was read, and the page
// must look at the error count to tell whether it is whole.
RKW_EXPORT void rkw_check(const char* text, size_t size, const char* name, int builtins, int encoding,
                          int columns, int language) {
  CheckOptions options;
  options.builtins = builtins != 0;
  options.encoding = encoding_of(encoding);
  options.language = language_of(language);
  // Numbers other than 1 and 2 mean display columns.
  options.columns = columns == 1 ? COLUMNS_CHARS : columns == 2 ? COLUMNS_BYTES : COLUMNS_DISPLAY;
  MemorySource source(bytes_of(text, size));
  DiagnosticList list(name, options.language);
  TextCheck check = check_text(source, options, list);
  // Only an unreadable text or a lack of memory leaves no table, so table can be true while errors
  // is above 0.
  const bool table = !check.unreadable && !check.memory_failed;
  if (table) {
    std::vector<std::uint8_t> image = build_table_image(check.table);
    // The size is passed along because the image is binary and may hold zeros.
    data_out.assign(reinterpret_cast<const char*>(image.data()), image.size());
  } else {
    data_out.clear();
  }
  info_out = Json()
                 .number("errors", check.errors)
                 .number("warnings", check.warnings)
                 .boolean("unreadable", check.unreadable)
                 .boolean("table", table)
                 .raw("diagnostics", list.json())
                 .number("more", list.more())
                 .done();
}

RKW_EXPORT void rkw_import(const char* tsv, size_t size, const char* name, int language) {
  DiagnosticList list(name, language_of(language));
  MemorySource source(bytes_of(tsv, size));
  // The diagnostics go to list during this call, so the JSON can be taken from it only afterwards.
  TsvText im = tsv_to_text(source, name, language_of(language), list);
  data_out = std::move(im.text);
  info_out = Json()
                 .boolean("ok", !im.read_failed)
                 .number("rules", im.rules_read)
                 .number("written", im.written)
                 .number("attribute_rules", im.attribute_rules)
                 .number("left_out", im.left_out)
                 .raw("warnings", list.json())
                 .number("more", list.more())
                 .done();
}

RKW_EXPORT void rkw_export(const char* text, size_t size, int encoding, int language) {
  CheckOptions options;
  options.encoding = encoding_of(encoding);
  options.language = language_of(language);
  CheckedText check = check_text(bytes_of(text, size), options);
  // Stricter than rkw_check: a single error stops the export, so an incomplete table is not passed
  // on as tab-separated text.
  if (check.errors > 0 || check.unreadable) {
    data_out.clear();
    info_out = Json().boolean("ok", false).done();
    return;
  }
  TableTsv tsv = table_to_tsv(check.table);
  // Only the text is moved out. The counts in tsv.exported are still read below.
  data_out = std::move(tsv.tsv);
  info_out = Json()
                 .boolean("ok", true)
                 .number("rules", static_cast<long long>(tsv.exported.rules.size()))
                 .number("entries", tsv.exported.entries_written)
                 .number("attribute_rules", tsv.exported.attribute_rules)
                 .number("hidden", tsv.exported.hidden)
                 .done();
}

RKW_EXPORT void rkw_sjis_text(const char* text, size_t size) {
  std::string_view in = bytes_of(text, size);
  if (in.substr(0, UTF8_BOM.size()) == UTF8_BOM) in.remove_prefix(UTF8_BOM.size());
  std::string out;
  // The extra sixteenth is room for the added carriage returns: 1600 bytes reserve 1700. It only
  // saves reallocation, since the string grows if it must.
  out.reserve(in.size() + in.size() / 16);
  long line = 0;
  for (std::size_t pos = 0; pos < in.size();) {
    ++line;
    std::size_t end = in.find('\n', pos);
    // Noted before end is changed, so that a line end is written only where the input had one: "a"
    // and "b" with a line feed between them gain one CR LF, and none after the b.
    const bool last = end == std::string_view::npos;
    if (last) end = in.size();
    std::string_view piece = in.substr(pos, end - pos);
    while (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    SjisLine sjis = utf8_line_to_sjis(piece);
    // The first line with a fault ends the call. The text is gathered in a local string, so data
    // is either the whole conversion or empty.
    if (!sjis.faults.empty()) {
      data_out.clear();
      info_out = Json()
                     .boolean("ok", false)
                     .number("line", line)
                     .number("column", static_cast<long long>(sjis.faults[0].column))
                     .number("code", static_cast<long long>(sjis.faults[0].code))
                     .done();
      return;
    }
    out += sjis.bytes;
    if (!last) out += "\r\n";
    // Steps over the line feed, or past the end after the last line, which stops the loop.
    pos = end + 1;
  }
  data_out = std::move(out);
  info_out = Json().boolean("ok", true).done();
}

RKW_EXPORT void rkw_typing_text(const char* text, size_t size, int encoding, int language) {
  CheckOptions options;
  options.encoding = encoding_of(encoding);
  options.language = language_of(language);
  MemorySource source(bytes_of(text, size));
  // check_text needs a sink, but here its diagnostics are dropped and the page gets only the
  // number of errors.
  DiagnosticList ignored("", options.language);
  TextCheck check = check_text(source, options, ignored);
  // Both are emptied before the outcome is looked at, so after a failed load rkw_type cannot go on
  // with an earlier table.
  tsv_typing.reset();
  table_typing.reset();
  data_out.clear();
  if (check.unreadable || check.memory_failed) {
    info_out = Json().boolean("ok", false).done();
    return;
  }
  // A text with errors still gets here and is typed with what could be read of it.
  table_typing.emplace(check.table);
  info_out = Json().boolean("ok", true).number("errors", check.errors).done();
}

RKW_EXPORT void rkw_typing_tsv(const char* tsv, size_t size) {
  table_typing.reset();
  // Starts a new set of rules, so those of an earlier load do not mix with these.
  tsv_typing.emplace();
  MemorySource source(bytes_of(tsv, size));
  TsvReader reader(source);
  TsvLineKind kind;
  TsvRule rule;
  // Lines of other kinds are read and passed over without being reported.
  while (reader.next(kind, rule))
    if (kind == TSV_LINE_RULE) tsv_typing->add(rule);
  data_out.clear();
  info_out = Json().boolean("ok", true).done();
}

RKW_EXPORT void rkw_type(const char* word, size_t size, int language) {
  const Language lang = language_of(language);
  std::string_view keys = bytes_of(word, size);
  // Cleared before the word is read, so word must not point into the buffer that rkw_data
  // returned.
  data_out.clear();
  // The offset of the first fault equals the size when there is none.
  if (utf8_first_fault(keys) < keys.size()) {
    info_out = Json().boolean("ok", false).string("message", said(lang, RKT_TYPE_NOT_UTF8, 1L)).done();
    return;
  }
  // These rules take the UTF-8 word directly. A binary table works in code page 932, so its branch
  // converts the word first and the kana back afterwards. With neither loaded, data stays empty
  // and ok is true.
  if (tsv_typing) {
    data_out = tsv_typing->type(keys).text;
  } else if (table_typing) {
    SjisLine sjis = utf8_line_to_sjis(keys);
    if (!sjis.faults.empty()) {
      // The character is built again from its code, so that the message can show it beside the
      // number.
      std::string character;
      utf8_append(character, sjis.faults[0].code);
      info_out = Json()
                     .boolean("ok", false)
                     .string("message", said(lang, RKT_TYPE_NO_SJIS, 1L, character.c_str(),
                                             static_cast<unsigned long>(sjis.faults[0].code)))
                     .done();
      return;
    }
    data_out = utf8_of_cp932(table_typing->type(sjis.bytes).kana);
  }
  info_out = Json().boolean("ok", true).done();
}

}  // extern "C"
