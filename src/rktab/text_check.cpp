// text_check.cpp - each line to the core's reading, and what comes back
// (the fault, the parts the parsers found) to a diagnostic. Which characters
// Shift-JIS lacks reach the table is found before the core reads the line,
// from what the parser finds in the line alone.
#include "rktab/text_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "attribute_line.h"
#include "conversion_line.h"
#include "format.h"
#include "line_fault.h"
#include "line_parts.h"
#include "rktab/cp932.h"
#include "rktab/display.h"
#include "rktab/line_reader.h"
#include "rktab/reporter.h"
#include "rktab/text_lines.h"
#include "rktab/utf8.h"
#include "text_form.h"
#include "text_table.h"

namespace {

struct Place {
  long line = 0;
  std::size_t column = 0;
};

// What one pass over the lines keeps. Each pass starts afresh; the last one
// counts.
struct CheckState {
  Reporter words;  // texts in the language; writes nothing
  Table& table;
  DiagnosticSink& sink;
  // The lines before this one were handed on by an earlier pass.
  long hand_on_from = 0;
  // The size all entries need, when an earlier pass found it; -1: unknown.
  long size_wanted = -1;
  // The table became full while its size was unknown: nothing more is
  // handed on in this pass.
  bool holding = false;
  long full_line = 0;
  long errors = 0, warnings = 0;

  // The line being read, and what it brought.
  long number = 0;
  const TextLine* line = nullptr;
  std::vector<Diagnostic> findings;

  std::array<Place, 256> first_attribute{};  // the line that gave each character attributes
  std::unordered_map<std::string, Place> first_roma;
  std::unordered_set<std::string> builtin_roma;
  bool memory_reported = false;

  CheckState(Language language, Table& table_, DiagnosticSink& sink_)
      : words(language), table(table_), sink(sink_) {}

  std::size_t column(std::size_t offset) const {
    return line->columns[std::min(offset, line->bytes.size())];
  }
  void add(long at, std::size_t column, Severity severity, std::string message) {
    findings.push_back({at, column, severity, std::move(message)});
  }
  // The findings of the line being read (a note about an earlier line
  // among them, right after its error).
  void hand_on() {
    for (const Diagnostic& d : findings) {
      if (d.severity == SEVERITY_ERROR) ++errors;
      if (d.severity == SEVERITY_WARNING) ++warnings;
      if (!holding && number >= hand_on_from) sink.diagnostic(d);
    }
    findings.clear();
  }
};

unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

// The character at p as one sees it: two bytes for a lead byte with one after
// it, else one.
std::string char_at(const char* p) {
  std::size_t n = is_lead_byte(byte_at(p)) && p[1] != '\0' ? 2 : 1;
  return display_sjis(std::string_view(p, n));
}

std::string unicode_name(char32_t code) {
  std::string out;
  utf8_append(out, code);
  return out;
}

// How many of the line's characters that Shift-JIS lacks reach what the
// line puts in a table: the line is parsed alone, on a table of its own.
// Those in a string the entry holds reach it; of a line rejected, every one
// at or before the fault does (the reader rejects the line too, for its own
// fault, and read it as far as there). Those in a comment, or past the
// fault, do not; so they are a leading run of the line's.
std::size_t missing_in_table(const TextLine& line, LineKind kind, const char* item) {
  Table alone;
  LineParts parts;
  int result;
  if (kind == LINE_ATTRIBUTE) {
    std::memset(alone.char_attr_table, 0, sizeof alone.char_attr_table);
    result = parse_attribute_line(alone, item, &parts);
  } else {
    result = parse_conversion_line(alone, item, &parts);
  }
  // A parse that ran out of memory tells nothing about the line.
  if (result == ERR_NO_MEMORY) throw std::bad_alloc();
  const char* bytes = line.bytes.c_str();
  std::size_t count = 0;
  for (const MissingChar& m : line.missing) {
    // The stand-in's second byte is the one a table would hold of it.
    const char* at = bytes + m.offset + 1;
    bool reaches;
    if (result < 0) {
      reaches = parts.fault >= bytes + m.offset;
    } else if (kind == LINE_ATTRIBUTE) {
      reaches = false;  // no attribute letter is a byte of a stand-in
    } else {
      reaches = at >= parts.key.begin && at < parts.key.end;
      for (const LineSpan& c : parts.candidates) reaches = reaches || (at >= c.begin && at < c.end);
    }
    if (!reaches) break;
    ++count;
  }
  return count;
}

// The line's kind as the core's reading will see it, with the characters
// Shift-JIS lacks where they would reach the table: such a line is left
// out (the reader gets an empty line for it), and true is returned.
bool check_missing(CheckState& st, TextTableBuilder& builder) {
  const TextLine& line = *st.line;
  const long number = st.number;
  // A NUL is named only where the line is read at all; the two warnings
  // come in the order of their columns.
  const std::size_t nul = line.length > LINE_LIMIT ? 0 : line.nul_column;
  const std::size_t cr = line.lone_cr_column;
  if (nul != 0 && (cr == 0 || nul < cr)) st.add(number, nul, SEVERITY_WARNING, st.words.format(RKT_WARN_NUL));
  if (cr != 0) st.add(number, cr, SEVERITY_WARNING, st.words.format(RKT_WARN_LONE_CR));
  if (nul != 0 && cr != 0 && cr < nul) st.add(number, nul, SEVERITY_WARNING, st.words.format(RKT_WARN_NUL));
  if (line.length > LINE_LIMIT || line.missing.empty()) return false;
  const char* item = nullptr;
  LineKind kind = builder.kind_of(line.bytes.c_str(), item);
  if (kind != LINE_ATTRIBUTE && kind != LINE_CONVERSION) return false;
  std::size_t reach = missing_in_table(line, kind, item);
  for (std::size_t k = 0; k < reach; ++k) {
    const MissingChar& m = line.missing[k];
    st.add(number, m.column, SEVERITY_ERROR,
           st.words.format(RKT_LINE_MISSING_CHAR, unicode_name(m.code).c_str(),
                           static_cast<unsigned long>(m.code)));
  }
  return reach > 0;
}

// A roma-ji string is read byte by byte, so a two-byte character whose
// second byte is 0x5C (ソ, 表) escapes the byte after it, unless a backslash
// follows it (as show writes it) or the line ends.
void check_roma_backslashes(CheckState& st, long number, const char* line, const char* s) {
  const char* p = s;
  while (*p != '\0' && !is_white_space(byte_at(p))) {
    if (*p == '\\') {
      p += p[1] != '\0' ? 2 : 1;
    } else if (is_lead_byte(byte_at(p)) && p[1] == '\\') {
      if (p[2] != '\\' && p[2] != '\0') {
        std::string c = char_at(p);
        st.add(number, st.column(static_cast<std::size_t>(p - line)), SEVERITY_WARNING,
               st.words.format(RKT_WARN_ROMA_BACKSLASH, c.c_str(), c.c_str()));
      }
      p += p[2] != '\0' ? 3 : 2;
    } else if (is_lead_byte(byte_at(p)) && p[1] != '\0') {
      p += 2;
    } else {
      ++p;
    }
  }
}

std::vector<std::string> split_block(const std::string& block) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < block.size() && block[at] != '\0';) {
    std::size_t end = block.find('\0', at);
    out.push_back(block.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// What reads other than it looks in an accepted entry's candidates, each
// where the parser found it.
void check_candidates(CheckState& st, long number, const char* line, const LineParts& parts,
                      const ConvEntry& entry) {
  std::vector<std::string> candidates = split_block(entry.candidates);
  std::unordered_set<std::string> seen;
  for (std::size_t k = 0; k < candidates.size() && k < parts.candidates.size(); ++k) {
    const std::string& c = candidates[k];
    const std::size_t begin = static_cast<std::size_t>(parts.candidates[k].begin - line);
    // A full-width space joins what stands around it into one candidate;
    // a candidate that is only full-width spaces means them.
    bool wide = false, only_wide = true;
    for (std::size_t pos = 0; pos < c.size(); pos += cp932_span(c, pos)) {
      bool space = c.compare(pos, 2, "\x81\x40") == 0;
      wide = wide || space;
      only_wide = only_wide && space;
    }
    if (wide && !only_wide) {
      std::string_view rest(line + begin);
      std::size_t pos = 0;
      while (pos < rest.size() && rest.compare(pos, 2, "\x81\x40") != 0) pos += cp932_span(rest, pos);
      st.add(number, st.column(begin + pos), SEVERITY_WARNING,
             st.words.format(RKT_WARN_WIDE_SPACE, display_sjis(c).c_str()));
    }
    if (!seen.insert(c).second)
      st.add(number, st.column(begin), SEVERITY_WARNING,
             st.words.format(RKT_WARN_SAME_CANDIDATE, display_sjis(c).c_str()));
  }
}

// The roma string as the table holds it, from where the parser found it.
std::string roma_of(const LineParts& parts) {
  std::string roma(static_cast<std::size_t>(parts.key.end - parts.key.begin) + 1, '\0');
  std::size_t length = 0;
  read_roma(parts.key.begin, &roma[0], length);
  roma.resize(length);
  return roma;
}

class CheckSink : public LineSink {
 public:
  explicit CheckSink(CheckState& st) : st_(st) {}

  void line_rejected(const LineFault& f) override {
    const long n = f.line_number;
    const LineParts& parts = *f.parts;
    const LineKind kind = parts.kind;
    const Reporter& w = st_.words;
    if (f.code == ERR_LINE_TOO_LONG) {
      const TextLine& l = *st_.line;
      st_.add(n, l.columns[LINE_LIMIT], SEVERITY_ERROR,
              w.format(RKT_LINE_TOO_LONG, static_cast<unsigned long>(l.length)));
      return;
    }
    const std::size_t col = st_.column(static_cast<std::size_t>(f.fault - f.line));
    switch (f.code) {
      case ERR_NO_MEMORY:
        st_.memory_reported = true;
        st_.add(n, col, SEVERITY_ERROR, w.format(RKT_LINE_NO_MEMORY));
        break;
      case ERR_REDEFINED:
        if (kind == LINE_ATTRIBUTE)
          redefined_character(n, col, parts);
        else
          redefined_roma(n, col, parts);
        break;
      case ERR_NO_EQUALS:
        st_.add(n, col, SEVERITY_ERROR, w.format(RKT_LINE_NO_EQUALS));
        break;
      case ERR_BAD_ATTRIBUTE:
        st_.add(n, col, SEVERITY_ERROR,
                w.format(kind == LINE_ATTRIBUTE ? RKT_LINE_BAD_CHAR_ATTRIBUTE : RKT_LINE_BAD_CONV_ATTRIBUTE,
                         char_at(f.fault).c_str()));
        break;
      case ERR_ROMA_TOO_LONG:
        st_.add(n, col, SEVERITY_ERROR,
                w.format(RKT_LINE_ROMA_TOO_LONG, static_cast<unsigned long>(parts.key.length)));
        break;
      case ERR_KANA_TOO_LONG:
        st_.add(n, col, SEVERITY_ERROR,
                w.format(RKT_LINE_KANA_TOO_LONG, static_cast<unsigned long>(parts.candidates.back().length)));
        break;
      case ERR_TABLE_TOO_LARGE:
        // Its text names the size all the entries need, which only the
        // end of the text tells: until a pass knows it, nothing from here
        // on is handed on.
        st_.full_line = n;
        if (st_.size_wanted < 0) {
          st_.holding = true;
          st_.add(n, col, SEVERITY_ERROR, "");
        } else {
          st_.add(n, col, SEVERITY_ERROR,
                  w.format(RKT_LINE_TABLE_FULL, st_.size_wanted,
                           st_.size_wanted - static_cast<long>(TABLE_SIZE_LIMIT)));
        }
        break;
      default:
        st_.add(n, col, SEVERITY_ERROR, w.format(RKT_LINE_UNKNOWN));
        break;
    }
    if (kind == LINE_CONVERSION && f.code != ERR_TABLE_TOO_LARGE)
      check_roma_backslashes(st_, n, f.line, parts.item);
  }

  void line_accepted(long n, const char* line, const LineParts& parts) override {
    const std::size_t col = st_.column(static_cast<std::size_t>(parts.item - line));
    if (parts.kind == LINE_ATTRIBUTE) {
      // An attribute line that leaves its character's byte 0 defines nothing.
      auto c = static_cast<unsigned char>(parts.key.end[-1]);
      Place& first = st_.first_attribute[c];
      if (first.line == 0 && st_.table.char_attr_table[c] != 0) first = {n, col};
      return;
    }
    const ConvEntry& entry = st_.table.entries().back();
    st_.first_roma.emplace(entry.roma, Place{n, col});
    check_roma_backslashes(st_, n, line, parts.item);
    check_candidates(st_, n, line, parts, entry);
  }

 private:
  void redefined_character(long n, std::size_t col, const LineParts& parts) {
    auto c = static_cast<unsigned char>(parts.key.end[-1]);
    std::string shown = display_sjis(std::string(1, static_cast<char>(c)));
    st_.add(n, col, SEVERITY_ERROR, st_.words.format(RKT_LINE_REDEFINED_CHAR, shown.c_str()));
    const Place& first = st_.first_attribute[c];
    if (first.line != 0)
      st_.add(first.line, first.column, SEVERITY_NOTE, st_.words.format(RKT_NOTE_FIRST_DEFINED));
  }

  void redefined_roma(long n, std::size_t col, const LineParts& parts) {
    std::string roma = roma_of(parts);
    std::string shown = display_sjis(roma);
    st_.add(n, col, SEVERITY_ERROR, st_.words.format(RKT_LINE_REDEFINED_ROMA, shown.c_str()));
    auto first = st_.first_roma.find(roma);
    if (first != st_.first_roma.end())
      st_.add(first->second.line, first->second.column, SEVERITY_NOTE,
              st_.words.format(RKT_NOTE_FIRST_DEFINED));
    else if (st_.builtin_roma.count(roma) != 0)
      st_.add(n, col, SEVERITY_NOTE, st_.words.format(RKT_NOTE_BUILTIN, shown.c_str()));
  }

  CheckState& st_;
};

// One pass over the lines from source's first byte.
TextResult check_pass(ByteSource& source, const DetectedEncoding& encoding, const CheckOptions& options,
                      CheckState& st) {
  CheckSink sink(st);
  TextOptions text_options;
  text_options.builtins = options.builtins;
  text_options.measure_past_limit = true;
  TextTableBuilder builder(st.table, text_options, sink);
  // Only memory can fail the built-in entries, and it has no line to name:
  // the run ends as when memory runs out anywhere else.
  if (builder.finish().memory_failed) throw std::bad_alloc();
  for (const ConvEntry& e : st.table.entries()) st.builtin_roma.insert(e.roma);
  LineReader reader(source, true);
  if (encoding.bom_length > 0) reader.skip_bom();
  LineBuilder lines(encoding.encoding, options.columns);
  std::string_view piece;
  bool line_end = false;
  while (reader.next(piece, line_end)) {
    lines.feed(piece);
    if (!line_end) continue;
    lines.finish();
    ++st.number;
    st.line = &lines.line();
    if (check_missing(st, builder))
      builder.line("");
    else if (st.line->length > LINE_LIMIT)
      builder.line_too_long();
    else
      builder.line(st.line->bytes.c_str());
    st.hand_on();
  }
  TextResult result = builder.finish();
  result.read_failed = reader.failed();
  return result;
}

}  // namespace

TextCheck check_text(ByteSource& source, const CheckOptions& options, DiagnosticSink& sink) {
  TextCheck out;
  Reporter words(options.language);
  DetectedEncoding encoding{ENCODING_SHIFT_JIS, 0, true, 0, 0, 0, 0};
  if (options.encoding != ENCODING_SHIFT_JIS) {
    encoding = detect_encoding(source, options.encoding, true, out.read_failed);
    if (out.read_failed) return out;
    if (!source.rewind()) {
      out.read_failed = true;
      return out;
    }
  }
  if (encoding.encoding == ENCODING_UTF8 && encoding.bad_line != 0) {
    out.unreadable = true;
    out.errors = 1;
    sink.diagnostic({encoding.bad_line, encoding.bad_column, SEVERITY_ERROR,
                     words.format(options.encoding.has_value() ? RKT_TEXT_NOT_UTF8 : RKT_TEXT_MIXED,
                                  encoding.bad_lines)});
    return out;
  }
  long size_wanted = -1, hand_on_from = 0;
  for (;;) {
    Table table;
    CheckState st(options.language, table, sink);
    st.size_wanted = size_wanted;
    st.hand_on_from = hand_on_from;
    TextResult result = check_pass(source, encoding, options, st);
    out.table = std::move(table);
    out.errors = st.errors;
    out.warnings = st.warnings;
    out.memory_failed = result.memory_failed;
    out.read_failed = result.read_failed;
    // The table became full: what was held back is handed on by one more
    // pass, which knows the size.
    if (!st.holding || out.read_failed) break;
    size_wanted = result.size_wanted;
    hand_on_from = st.full_line;
    if (!source.rewind()) {
      out.read_failed = true;
      break;
    }
  }
  return out;
}

CheckedText check_text(std::string_view text, const CheckOptions& options) {
  CheckedText out;
  MemorySource source(text);
  KeptDiagnostics kept(out.diagnostics);
  static_cast<TextCheck&>(out) = check_text(source, options, kept);
  return out;
}
