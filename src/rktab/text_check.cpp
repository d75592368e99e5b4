// text_check.cpp - each line to the core's reading, and what comes back to
// a diagnostic. What the core cannot tell (where a character attribute was
// first given, which characters Shift-JIS lacks reach the table) is found
// from the line before the core reads it.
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
#include "line_error.h"
#include "rktab/cp932.h"
#include "rktab/display.h"
#include "rktab/line_reader.h"
#include "rktab/reporter.h"
#include "rktab/text_lines.h"
#include "rktab/utf8.h"
#include "text_form.h"
#include "undump.h"

namespace {

enum LineKind { KIND_COMMENT, KIND_HEADER, KIND_ATTRIBUTE, KIND_CONVERSION, KIND_TOO_LONG, KIND_LEFT_OUT };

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
  LineKind kind = KIND_COMMENT;
  std::vector<Diagnostic> findings;

  bool attribute_section = false;
  Table replay;                              // the attribute lines once more, on their own
  std::array<Place, 256> first_attribute{};  // the line that gave each character attributes
  std::unordered_map<std::string, Place> first_roma;
  std::unordered_set<std::string> builtin_roma;
  bool memory_reported = false;

  CheckState(Language language, Table& table_, DiagnosticSink& sink_)
      : words(language), table(table_), sink(sink_) {
    std::memset(replay.char_attr_table, 0, sizeof replay.char_attr_table);
  }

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

// Whether the stand-in of the missing character m reaches what the line
// puts in a table: the line is parsed alone twice, with two stand-ins for m
// that read alike; an entry or attribute that differs holds it. A line
// rejected before m is rejected by the reader too, for its own fault; one
// rejected at or after m was read as far as m.
bool stand_in_reaches_table(const TextLine& line, const MissingChar& m, LineKind kind) {
  std::string a = line.bytes, b = line.bytes;
  b[m.offset + 1] = SJIS_UNASSIGNED_STAND_IN_2[1];
  const char* sa = skip_blanks(a.c_str());
  const char* sb = skip_blanks(b.c_str());
  Table ta, tb;
  const char* fault = sa;
  int ra, rb;
  if (kind == KIND_ATTRIBUTE) {
    std::memset(ta.char_attr_table, 0, sizeof ta.char_attr_table);
    std::memset(tb.char_attr_table, 0, sizeof tb.char_attr_table);
    ra = parse_attribute_line(ta, sa, &fault);
    rb = parse_attribute_line(tb, sb);
  } else {
    ra = parse_conversion_line(ta, sa, &fault);
    rb = parse_conversion_line(tb, sb);
  }
  // A parse that ran out of memory tells nothing about the line.
  if (ra == ERR_NO_MEMORY || rb == ERR_NO_MEMORY) throw std::bad_alloc();
  if (ra < 0 || rb < 0) return ra >= 0 || static_cast<std::size_t>(fault - a.c_str()) >= m.offset;
  if (kind == KIND_ATTRIBUTE)
    return std::memcmp(ta.char_attr_table, tb.char_attr_table, sizeof ta.char_attr_table) != 0;
  const ConvEntry& x = ta.entries().back();
  const ConvEntry& y = tb.entries().back();
  return x.roma != y.roma || x.candidates != y.candidates;
}

// The line's kind as the core's reading will see it, the characters
// Shift-JIS lacks where they would reach the table (such a line is left
// out), and where each character first got attributes (the attribute lines
// parsed once more, on their own table, in the same order).
void classify_line(CheckState& st) {
  const TextLine& line = *st.line;
  const long number = st.number;
  // A NUL is named only where the line is read at all; the two warnings
  // come in the order of their columns.
  const std::size_t nul = line.length > LINE_LIMIT ? 0 : line.nul_column;
  const std::size_t cr = line.lone_cr_column;
  if (nul != 0 && (cr == 0 || nul < cr)) st.add(number, nul, SEVERITY_WARNING, st.words.format(RKT_WARN_NUL));
  if (cr != 0) st.add(number, cr, SEVERITY_WARNING, st.words.format(RKT_WARN_LONE_CR));
  if (nul != 0 && cr != 0 && cr < nul) st.add(number, nul, SEVERITY_WARNING, st.words.format(RKT_WARN_NUL));
  LineKind kind;
  const char* s = skip_blanks(line.bytes.c_str());
  if (line.length > LINE_LIMIT) {
    kind = KIND_TOO_LONG;
  } else {
    if (*s == '\0') {
      kind = KIND_COMMENT;
    } else if (std::strcmp(s, SECTION_ATTRIBUTE) == 0) {
      kind = KIND_HEADER;
      st.attribute_section = true;
    } else if (std::strcmp(s, SECTION_CONVERSION) == 0) {
      kind = KIND_HEADER;
      st.attribute_section = false;
    } else {
      kind = st.attribute_section ? KIND_ATTRIBUTE : KIND_CONVERSION;
    }
  }
  if (kind == KIND_ATTRIBUTE || kind == KIND_CONVERSION) {
    // The characters that reach the table are those before one place
    // (where a comment begins, or where the line is found faulty), so a
    // search finds the first that does not in a few parses.
    std::size_t lo = 0, hi = line.missing.size();
    while (lo < hi) {
      std::size_t mid = lo + (hi - lo) / 2;
      if (stand_in_reaches_table(line, line.missing[mid], kind))
        lo = mid + 1;
      else
        hi = mid;
    }
    for (std::size_t k = 0; k < lo; ++k) {
      const MissingChar& m = line.missing[k];
      st.add(number, m.column, SEVERITY_ERROR,
             st.words.format(RKT_LINE_MISSING_CHAR, unicode_name(m.code).c_str(),
                             static_cast<unsigned long>(m.code)));
    }
    if (lo > 0) kind = KIND_LEFT_OUT;
  }
  if (kind == KIND_ATTRIBUTE && parse_attribute_line(st.replay, s) == 0) {
    unsigned char c = byte_at(s[0] == '\\' ? s + 1 : s);
    Place& first = st.first_attribute[c];
    if (first.line == 0 && st.replay.char_attr_table[c] != 0)
      first = {number, st.column(static_cast<std::size_t>(s - line.bytes.c_str()))};
  }
  st.kind = kind;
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

// What reads other than it looks in an accepted entry's candidates.
void check_candidates(CheckState& st, long number, const char* line, const char* s,
                      const ConvEntry& entry) {
  std::vector<std::string> candidates = split_block(entry.candidates);
  std::vector<std::size_t> offsets = candidate_offsets(s);
  const std::size_t base = static_cast<std::size_t>(s - line);
  std::unordered_set<std::string> seen;
  for (std::size_t k = 0; k < candidates.size() && k < offsets.size(); ++k) {
    const std::string& c = candidates[k];
    // A full-width space joins what stands around it into one candidate;
    // a candidate that is only full-width spaces means them.
    bool wide = false, only_wide = true;
    for (std::size_t pos = 0; pos < c.size(); pos += cp932_span(c, pos)) {
      bool space = c.compare(pos, 2, "\x81\x40") == 0;
      wide = wide || space;
      only_wide = only_wide && space;
    }
    if (wide && !only_wide) {
      std::string_view rest(s + offsets[k]);
      std::size_t pos = 0;
      while (pos < rest.size() && rest.compare(pos, 2, "\x81\x40") != 0) pos += cp932_span(rest, pos);
      st.add(number, st.column(base + offsets[k] + pos), SEVERITY_WARNING,
             st.words.format(RKT_WARN_WIDE_SPACE, display_sjis(c).c_str()));
    }
    if (!seen.insert(c).second)
      st.add(number, st.column(base + offsets[k]), SEVERITY_WARNING,
             st.words.format(RKT_WARN_SAME_CANDIDATE, display_sjis(c).c_str()));
  }
}

class CheckSink : public LineSink {
 public:
  explicit CheckSink(CheckState& st) : st_(st) {}

  void line_rejected(const LineFault& f) override {
    const long n = f.line_number;
    const std::size_t offset = static_cast<std::size_t>(f.fault - f.line);
    const std::size_t col = st_.column(offset);
    const LineKind kind = st_.kind;
    const Reporter& w = st_.words;
    std::string scratch(std::strlen(f.fault) + 1, '\0');
    std::size_t length = 0;
    switch (f.code) {
      case ERR_NO_MEMORY:
        st_.memory_reported = true;
        st_.add(n, col, SEVERITY_ERROR, w.format(RKT_LINE_NO_MEMORY));
        break;
      case ERR_LINE_TOO_LONG: {
        const TextLine& l = *st_.line;
        st_.add(n, l.columns[LINE_LIMIT], SEVERITY_ERROR,
                w.format(RKT_LINE_TOO_LONG, static_cast<unsigned long>(l.length)));
        break;
      }
      case ERR_REDEFINED:
        if (kind == KIND_ATTRIBUTE)
          redefined_character(n, col, f.fault);
        else
          redefined_roma(n, col, f.fault);
        break;
      case ERR_NO_EQUALS:
        st_.add(n, col, SEVERITY_ERROR, w.format(RKT_LINE_NO_EQUALS));
        break;
      case ERR_BAD_ATTRIBUTE:
        st_.add(n, col, SEVERITY_ERROR,
                w.format(kind == KIND_ATTRIBUTE ? RKT_LINE_BAD_CHAR_ATTRIBUTE : RKT_LINE_BAD_CONV_ATTRIBUTE,
                         char_at(f.fault).c_str()));
        break;
      case ERR_ROMA_TOO_LONG:
        read_roma(f.fault, &scratch[0], length);
        st_.add(n, col, SEVERITY_ERROR, w.format(RKT_LINE_ROMA_TOO_LONG, static_cast<unsigned long>(length)));
        break;
      case ERR_KANA_TOO_LONG:
        read_candidate(f.fault, &scratch[0], length);
        st_.add(n, col, SEVERITY_ERROR, w.format(RKT_LINE_KANA_TOO_LONG, static_cast<unsigned long>(length)));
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
    if (kind == KIND_CONVERSION && f.code != ERR_LINE_TOO_LONG && f.code != ERR_TABLE_TOO_LARGE)
      check_roma_backslashes(st_, n, f.line, skip_blanks(f.line));
  }

  void entry_accepted(long n, const char* line) override {
    const char* s = skip_blanks(line);
    const ConvEntry& entry = st_.table.entries().back();
    st_.first_roma.emplace(entry.roma, Place{n, st_.column(static_cast<std::size_t>(s - line))});
    check_roma_backslashes(st_, n, line, s);
    check_candidates(st_, n, line, s, entry);
  }

 private:
  void redefined_character(long n, std::size_t col, const char* s) {
    unsigned char c = byte_at(s[0] == '\\' ? s + 1 : s);
    std::string shown = display_sjis(std::string(1, static_cast<char>(c)));
    st_.add(n, col, SEVERITY_ERROR, st_.words.format(RKT_LINE_REDEFINED_CHAR, shown.c_str()));
    const Place& first = st_.first_attribute[c];
    if (first.line != 0)
      st_.add(first.line, first.column, SEVERITY_NOTE, st_.words.format(RKT_NOTE_FIRST_DEFINED));
  }

  void redefined_roma(long n, std::size_t col, const char* s) {
    std::string roma(std::strlen(s) + 1, '\0');
    std::size_t length = 0;
    read_roma(s, &roma[0], length);
    roma.resize(length);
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

}  // namespace

std::vector<std::size_t> candidate_offsets(const char* s) {
  std::vector<std::size_t> offsets;
  std::string scratch(std::strlen(s) + 1, '\0');
  std::size_t length = 0;
  const char* p = skip_blanks(read_roma(s, &scratch[0], length));
  if (*p == '/') {
    p = skip_blanks(p + 1);
    while (*p != '\0' && !is_white_space(byte_at(p)) && *p != '=') ++p;
  }
  p = skip_blanks(p);
  if (*p != '=') return offsets;
  ++p;
  for (;;) {
    p = next_candidate(p);
    if (*p == '\0') break;
    offsets.push_back(static_cast<std::size_t>(p - s));
    p = read_candidate(p, &scratch[0], length);
  }
  return offsets;
}

namespace {

// One pass over the lines from source's first byte.
TextResult check_pass(ByteSource& source, const DetectedEncoding& encoding, const CheckOptions& options,
                      CheckState& st) {
  // Only memory can fail the built-in entries, and it has no line to name:
  // the run ends as when memory runs out anywhere else.
  if (options.builtins) {
    Table scratch;
    for (const char* line : builtin_hidden_entries)
      if (parse_conversion_line(scratch, line) < 0) throw std::bad_alloc();
    for (const ConvEntry& e : scratch.entries()) st.builtin_roma.insert(e.roma);
  }
  CheckSink sink(st);
  TextOptions text_options;
  text_options.builtins = options.builtins;
  text_options.measure_past_limit = true;
  TextTableBuilder builder(st.table, text_options, sink);
  if (builder.finish().memory_failed) throw std::bad_alloc();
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
    classify_line(st);
    switch (st.kind) {
      case KIND_TOO_LONG: builder.line_too_long(); break;
      case KIND_LEFT_OUT: builder.line(""); break;
      default: builder.line(st.line->bytes.c_str()); break;
    }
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

namespace {

class KeptDiagnostics : public DiagnosticSink {
 public:
  explicit KeptDiagnostics(std::vector<Diagnostic>& kept) : kept_(kept) {}
  void diagnostic(const Diagnostic& d) override { kept_.push_back(d); }

 private:
  std::vector<Diagnostic>& kept_;
};

}  // namespace

CheckedText check_text(std::string_view text, const CheckOptions& options) {
  CheckedText out;
  MemorySource source(text);
  KeptDiagnostics kept(out.diagnostics);
  static_cast<TextCheck&>(out) = check_text(source, options, kept);
  return out;
}
