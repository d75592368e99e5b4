// text_check.cpp - the lines to the core's reader, and what comes back to a
// diagnostic. The lines go through read_text_table in memory; what it cannot
// tell (where a character attribute was first given, which lines hold a
// character Shift-JIS lacks) is found in one pass over the lines before.
#include "rktab/text_check.h"

#include <algorithm>
#include <array>
#include <cstring>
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
#include "rktab/reporter.h"
#include "rktab/utf8.h"
#include "text_form.h"
#include "text_reader.h"
#include "undump.h"

namespace {

// A line holds at most this many bytes before its line end.
constexpr std::size_t LINE_LIMIT = 4094;

enum LineKind { KIND_COMMENT, KIND_HEADER, KIND_ATTRIBUTE, KIND_CONVERSION, KIND_TOO_LONG, KIND_LEFT_OUT };

struct Place {
  long line = 0;
  std::size_t column = 0;
};

// A diagnostic, and the line it is sorted by (a note's is its error's).
struct Finding {
  long key;
  Diagnostic d;
};

struct CheckState {
  const TextLines& text;
  Reporter words;  // texts in the language; writes nothing
  Table& table;
  std::vector<LineKind> kinds;
  std::vector<Finding> findings;
  std::array<Place, 256> first_attribute{};  // the line that gave each character attributes
  std::unordered_map<std::string, Place> first_roma;
  std::unordered_set<std::string> builtin_roma;
  std::size_t table_full = SIZE_MAX;  // the finding that waits for the size wanted
  bool memory_reported = false;

  CheckState(const TextLines& t, Language language, Table& table_)
      : text(t), words(language), table(table_) {}

  std::size_t column(long line, std::size_t offset) const {
    const TextLine& l = text.lines[static_cast<std::size_t>(line - 1)];
    return l.columns[std::min(offset, l.bytes.size())];
  }
  void add(long line, std::size_t column, Severity severity, std::string message, long key = 0) {
    findings.push_back({key != 0 ? key : line, {line, column, severity, std::move(message)}});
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
  if (ra < 0 || rb < 0) return ra >= 0 || static_cast<std::size_t>(fault - a.c_str()) >= m.offset;
  if (kind == KIND_ATTRIBUTE)
    return std::memcmp(ta.char_attr_table, tb.char_attr_table, sizeof ta.char_attr_table) != 0;
  const ConvEntry& x = ta.entries().back();
  const ConvEntry& y = tb.entries().back();
  return x.roma != y.roma || x.candidates != y.candidates;
}

// Sorts the lines into kinds as the reader will see them, reports the
// characters Shift-JIS lacks where they would reach the table (those lines
// are left out), and notes where each character first got attributes (the
// attribute lines parsed once more, on their own table, in the same order).
// Returns the text for the reader.
std::string prepare_lines(CheckState& st) {
  std::string joined;
  bool attribute_section = false;
  Table replay;
  std::memset(replay.char_attr_table, 0, sizeof replay.char_attr_table);
  long number = 0;
  for (const TextLine& line : st.text.lines) {
    ++number;
    LineKind kind;
    const char* s = skip_blanks(line.bytes.c_str());
    if (line.bytes.size() > LINE_LIMIT) {
      kind = KIND_TOO_LONG;
    } else if (*s == '\0') {
      kind = KIND_COMMENT;
    } else if (std::strcmp(s, SECTION_ATTRIBUTE) == 0) {
      kind = KIND_HEADER;
      attribute_section = true;
    } else if (std::strcmp(s, SECTION_CONVERSION) == 0) {
      kind = KIND_HEADER;
      attribute_section = false;
    } else {
      kind = attribute_section ? KIND_ATTRIBUTE : KIND_CONVERSION;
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
    if (kind == KIND_ATTRIBUTE && parse_attribute_line(replay, s) == 0) {
      unsigned char c = byte_at(s[0] == '\\' ? s + 1 : s);
      Place& first = st.first_attribute[c];
      if (first.line == 0 && replay.char_attr_table[c] != 0)
        first = {number, st.column(number, static_cast<std::size_t>(s - line.bytes.c_str()))};
    }
    st.kinds.push_back(kind);
    if (kind != KIND_LEFT_OUT) joined += line.bytes;
    joined += '\n';
  }
  return joined;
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
        st.add(number, st.column(number, static_cast<std::size_t>(p - line)), SEVERITY_WARNING,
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
      st.add(number, st.column(number, base + offsets[k] + pos), SEVERITY_WARNING,
             st.words.format(RKT_WARN_WIDE_SPACE, display_sjis(c).c_str()));
    }
    if (std::find(candidates.begin(), candidates.begin() + static_cast<long>(k), c) !=
        candidates.begin() + static_cast<long>(k))
      st.add(number, st.column(number, base + offsets[k]), SEVERITY_WARNING,
             st.words.format(RKT_WARN_SAME_CANDIDATE, display_sjis(c).c_str()));
  }
}

class CheckSink : public LineSink {
 public:
  explicit CheckSink(CheckState& st) : st_(st) {}

  void line_rejected(const LineFault& f) override {
    const long n = f.line_number;
    const std::size_t offset = static_cast<std::size_t>(f.fault - f.line);
    const std::size_t col = st_.column(n, offset);
    const LineKind kind = st_.kinds[static_cast<std::size_t>(n - 1)];
    const Reporter& w = st_.words;
    std::string scratch(std::strlen(f.fault) + 1, '\0');
    std::size_t length = 0;
    switch (f.code) {
      case ERR_NO_MEMORY:
        st_.memory_reported = true;
        st_.add(n, col, SEVERITY_ERROR, w.format(RKT_LINE_NO_MEMORY));
        break;
      case ERR_LINE_TOO_LONG: {
        const TextLine& l = st_.text.lines[static_cast<std::size_t>(n - 1)];
        st_.add(n, l.columns[LINE_LIMIT], SEVERITY_ERROR,
                w.format(RKT_LINE_TOO_LONG, static_cast<unsigned long>(l.bytes.size())));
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
        // Its text waits for the size all the entries need.
        st_.table_full = st_.findings.size();
        st_.add(n, col, SEVERITY_ERROR, "");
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
    st_.first_roma.emplace(entry.roma, Place{n, st_.column(n, static_cast<std::size_t>(s - line))});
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
      st_.add(first.line, first.column, SEVERITY_NOTE, st_.words.format(RKT_NOTE_FIRST_DEFINED), n);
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
              st_.words.format(RKT_NOTE_FIRST_DEFINED), n);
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

TextCheck check_text(const TextLines& text, bool builtins, Language language) {
  TextCheck out;
  Reporter words(language);
  if (text.bad_line != 0) {
    out.unreadable = true;
    out.errors = 1;
    out.diagnostics.push_back(
        {text.bad_line, text.bad_column, SEVERITY_ERROR,
         words.format(text.forced ? RKT_TEXT_NOT_UTF8 : RKT_TEXT_MIXED, text.bad_lines)});
    return out;
  }
  CheckState st(text, language, out.table);
  if (builtins) {
    Table scratch;
    for (const char* line : builtin_hidden_entries) parse_conversion_line(scratch, line);
    for (const ConvEntry& e : scratch.entries()) st.builtin_roma.insert(e.roma);
  }
  std::string joined = prepare_lines(st);
  TextReader reader(joined.data(), joined.size());
  CheckSink sink(st);
  TextOptions options;
  options.builtins = builtins;
  options.measure_past_limit = true;
  TextResult result = read_text_table(out.table, reader, options, sink);
  if (st.table_full != SIZE_MAX)
    st.findings[st.table_full].d.message =
        words.format(RKT_LINE_TABLE_FULL, result.size_wanted,
                     result.size_wanted - static_cast<long>(TABLE_SIZE_LIMIT));
  out.memory_failed = result.memory_failed;
  // A built-in entry lost to memory has no line to name.
  if (result.memory_failed && !st.memory_reported)
    st.add(0, 0, SEVERITY_ERROR, words.format(RKT_LINE_NO_MEMORY));

  std::stable_sort(st.findings.begin(), st.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.key < b.key; });
  for (Finding& f : st.findings) {
    if (f.d.severity == SEVERITY_ERROR) ++out.errors;
    if (f.d.severity == SEVERITY_WARNING) ++out.warnings;
    out.diagnostics.push_back(std::move(f.d));
  }
  return out;
}
