// tsv_text.cpp - the import's rules to Shift-JIS lines, read back by the
// core, and shown in UTF-8.
#include "rktab/tsv_text.h"

#include <climits>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "format.h"
#include "line_fault.h"
#include "rktab/command_support.h"
#include "rktab/reporter.h"
#include "rktab/show_line.h"
#include "rktab/text_encoding.h"
#include "rktab/tsv_import.h"
#include "rktab/utf8.h"
#include "table.h"
#include "text_form.h"
#include "text_reader.h"
#include "text_table.h"

namespace {

// Turns an imported tab-separated table into the text form and reports what had to be left out.
// tsv_to_text builds the whole text in Shift-JIS first and has the core read it into a table that
// is then dropped, which shows the refused lines and the line where the table filled up. Only then
// are the remaining lines written in UTF-8. The source is rewound for a second pass, and the
// import's own warnings are merged by line with those the core's reading added. The overload for
// text in memory runs the same path and keeps the warnings.
std::string conversion_line(const TsvConversion& c) {
  // The importer keeps only strings that convert without a fault.
  std::string input = utf8_line_to_sjis(c.input).bytes;
  std::string output = utf8_line_to_sjis(c.output).bytes;
  // Allows two bytes for each source byte and four for the separators: an input and an output of 2
  // bytes each get 12. The append functions are given no end of the buffer, so this size has to
  // cover their longest escaping.
  std::string line(2 * (input.size() + output.size()) + 4, '\0');
  char* q = append_roma(&line[0], reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  *q++ = ' ';
  *q++ = '=';
  if (!output.empty()) {
    *q++ = ' ';
    q = append_candidate(q, reinterpret_cast<const std::uint8_t*>(output.data()), output.size());
  }
  line.resize(static_cast<std::size_t>(q - line.data()));
  return line;
}

// The lines the core's reader refuses, by line number, and where the table
// became full.
class Refusals : public LineSink {
 public:
  void line_rejected(const LineFault& f) override {
    // A full table is no fault of the line itself; tsv_to_text handles it through full_at_line.
    if (f.code != ERR_TABLE_TOO_LARGE) lines[f.line_number] = f.code;
  }
  std::map<long, int> lines;
};

std::string code_name(char32_t code) {
  std::string s;
  utf8_append(s, code);
  return s;
}

// The text of a reason, which is also the kind of its warnings.
const RktabText& reason_text(TsvSkipReason reason) {
  // There is no default, so a compiler that checks enum switches can point out a reason added
  // without a text.
  switch (reason) {
    case TSV_SKIP_EMPTY_INPUT: return RKT_TSV_EMPTY_INPUT;
    case TSV_SKIP_OVERRIDDEN: return RKT_TSV_OVERRIDDEN;
    case TSV_SKIP_NOT_UTF8: return RKT_TSV_NOT_UTF8;
    case TSV_SKIP_SPECIAL_KEY: return RKT_TSV_SPECIAL_KEY;
    case TSV_SKIP_ATTRIBUTES: return RKT_TSV_ATTRIBUTES;
    case TSV_SKIP_CONTROL: return RKT_TSV_CONTROL;
    case TSV_SKIP_NOT_SHIFT_JIS: return RKT_TSV_NOT_SHIFT_JIS;
    case TSV_SKIP_TOO_LONG: return RKT_TSV_TOO_LONG;
    case TSV_SKIP_PENDING: return RKT_TSV_PENDING;
    case TSV_SKIP_SHADOWED: return RKT_TSV_SHADOWED;
    case TSV_SKIP_EXTRA_FIELDS:
    case TSV_SKIP_REASONS: break;
  }
  return RKT_TSV_EXTRA_FIELDS;
}

Diagnostic warning_of(const TsvWarning& w, const Reporter& r) {
  const RktabText& text = reason_text(w.reason);
  auto code = static_cast<unsigned long>(w.code);
  std::string message;
  // The arguments after text have to fit the placeholders of that reason's message, so a message
  // and its case change together.
  switch (w.reason) {
    case TSV_SKIP_OVERRIDDEN:
    case TSV_SKIP_SHADOWED: message = r.format(text, w.other_line); break;
    case TSV_SKIP_CONTROL: message = r.format(text, code); break;
    case TSV_SKIP_NOT_SHIFT_JIS: message = r.format(text, code_name(w.code).c_str(), code); break;
    case TSV_SKIP_PENDING: message = r.format(text, w.pending.c_str()); break;
    default: message = r.format(text); break;
  }
  return {w.line, w.column, SEVERITY_WARNING, std::move(message), &text};
}

}  // namespace

TsvText tsv_to_text(ByteSource& source, const char* file, Language language, DiagnosticSink& sink,
                    ColumnMode columns) {
  const Reporter words(language);
  TsvText out;
  TsvImport im = import_tsv(source, out.read_failed, columns);
  if (out.read_failed) return out;

  // The text in Shift-JIS, read back as check would read it.
  std::vector<std::string> attribute_lines, lines;
  char buffer[8];
  for (int c = 0; c < 256; ++c)
    if (im.char_attr[c] != 0) {
      char* end = append_attribute_line(buffer, static_cast<unsigned char>(c), im.char_attr[c]);
      attribute_lines.emplace_back(buffer, static_cast<std::size_t>(end - buffer));
    }
  // Each conversion gives exactly one line, in order; lines[k], im.conversions[k] and line first +
  // k of the Shift-JIS text depend on that.
  for (const TsvConversion& c : im.conversions) lines.push_back(conversion_line(c));
  std::string sjis = std::string(SECTION_ATTRIBUTE) + "\n";
  for (const std::string& l : attribute_lines) sjis += l + "\n";
  sjis += std::string(SECTION_CONVERSION) + "\n";
  for (const std::string& l : lines) sjis += l + "\n";
  Table table;
  TextReader reader(sjis.data(), sjis.size());
  Refusals refusals;
  TextOptions options;
  options.measure_past_limit = true;
  TextResult result = read_text_table(table, reader, options, refusals);
  // TsvText has no field for a lack of memory, so it leaves as an exception.
  if (result.memory_failed) throw std::bad_alloc();

  // What the core's reading adds to the import's warnings, by line.
  // Conversion k stands on line first + k of that text.
  std::map<long, Diagnostic> more;
  const long first = 3 + static_cast<long>(attribute_lines.size());
  std::size_t kept = lines.size();
  long left_out = im.warning_count;
  if (result.full_at_line != 0) {
    kept = static_cast<std::size_t>(result.full_at_line - first);
    long line = im.conversions[kept].line;
    out.full_at_line = line;
    more[line] = {line, 0, SEVERITY_WARNING,
                  words.format(RKT_TSV_TABLE_FULL, static_cast<long>(lines.size() - kept - 1),
                               result.size_wanted),
                  &RKT_TSV_TABLE_FULL};
    left_out += static_cast<long>(lines.size() - kept);
  }

  std::string& text = out.text;
  text = comment_block("import", file);
  std::string utf8;
  std::vector<ShowFault> faults;
  text += std::string(SECTION_ATTRIBUTE) + "\n";
  for (const std::string& l : attribute_lines)
    if (show_line(l, utf8, faults)) text += utf8 + "\n";
  text += "\n" + std::string(SECTION_CONVERSION) + "\n";
  long written = 0;
  for (std::size_t k = 0; k < kept; ++k) {
    // The refusal is looked up first, so show_line runs only for lines the core took; one that it
    // cannot show is left out with the same warning.
    if (refusals.lines.count(first + static_cast<long>(k)) != 0 || !show_line(lines[k], utf8, faults)) {
      long line = im.conversions[k].line;
      more[line] = {line, 0, SEVERITY_WARNING, words.format(RKT_TSV_REJECTED), &RKT_TSV_REJECTED};
      ++left_out;
      continue;
    }
    text += utf8 + "\n";
    ++written;
  }

  // Every warning in line order, the table read once more for them.
  if (!source.rewind()) {
    // The text is complete here but still counts as unusable, and no warning has gone to sink yet.
    out.read_failed = true;
    return out;
  }
  auto next_more = more.begin();
  auto more_before = [&](long line) {
    for (; next_more != more.end() && next_more->first < line; ++next_more) sink.diagnostic(next_more->second);
  };
  bool read = each_tsv_warning(source, im, [&](const TsvWarning& w) {
    more_before(w.line);
    sink.diagnostic(warning_of(w, words));
  });
  // Sends the entries after the last import warning, and does so before the read is tested, so
  // they are handed on even when the second pass fails.
  more_before(LONG_MAX);
  if (!read) {
    out.read_failed = true;
    return out;
  }
  out.rules_read = im.rules_read + im.wide_lines;
  out.written = written;
  out.attribute_rules = im.attribute_rules;
  out.char_attr = im.char_attr;
  out.left_out = left_out;
  return out;
}

TsvTextKept tsv_to_text(std::string_view tsv, const char* file, Language language, ColumnMode columns) {
  TsvTextKept out;
  MemorySource source(tsv);
  KeptDiagnostics kept(out.warnings);
  // The cast assigns the base part alone; assigning a whole TsvTextKept would replace the warnings
  // gathered in out during the call.
  static_cast<TsvText&>(out) = tsv_to_text(source, file, language, kept, columns);
  return out;
}
