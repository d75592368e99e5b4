// type.cpp - type: the kana a table gives for each word, by the table's
// model (typing.h) for a binary table or a text, by the tab-separated
// side's (tsv_typing.h) for a tab-separated table. The table is read as the
// other commands read it (the core's table reader, check_text, the
// tab-separated reader); the words, from the command line or a line at a
// time from standard input, are typed as they come and their lines written
// in blocks, so that memory does not grow with their number.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "format.h"
#include "platform.h"
#include "rktab/command_input.h"
#include "rktab/command_support.h"
#include "rktab/commands.h"
#include "rktab/cp932.h"
#include "rktab/display.h"
#include "rktab/input_file.h"
#include "rktab/line_reader.h"
#include "rktab/system.h"
#include "rktab/text_check.h"
#include "rktab/text_encoding.h"
#include "rktab/tsv_reader.h"
#include "rktab/tsv_typing.h"
#include "rktab/typing.h"
#include "rktab/utf8.h"
#include "table.h"
#include "text_table.h"
#include "table_reader.h"
#include "text_form.h"
#include "undump.h"

namespace {

// A binary table's entries, each with its first candidate only, as a
// Table: an entry with an empty roma-ji string is left out (no key reaches
// it), and of two with one roma-ji string the first in the file is kept.
class EntryLoader : public EntryVisitor {
 public:
  explicit EntryLoader(Table& table) : table_(table) {}
  bool entry(const std::uint8_t* record, const RecordFields& fields) override {
    const char* bytes = reinterpret_cast<const char*>(record);
    const char* roma = bytes + 1;
    if (fields.roma_length == 0 || table_.has_entry(roma, fields.roma_length)) return true;
    block_.clear();
    if (fields.candidate_count > 0) {
      const char* c = bytes + fields.roma_length + 5;
      block_.assign(c + 1, static_cast<unsigned char>(c[0]));
      // A NUL inside a candidate ends it, as the text form would read it.
      block_.resize(std::strlen(block_.c_str()));
      if (!block_.empty()) block_ += '\0';
    }
    block_ += '\0';
    table_.append_entry(roma, fields.roma_length, fields.conv_attr, block_.data(), block_.size());
    return true;
  }

 private:
  Table& table_;
  std::string block_;
};

bool read_binary_table(InputFile& in, const std::string& shown, Table& table, Reporter& reporter) {
  TableReader reader(in);
  TableHeader header;
  Read got = read_table_header(reader, header);
  if (got != Read::Ok) {
    reporter.say(got == Read::Failed ? RKT_ERR_READ : RKT_ERR_TABLE_SHORT, shown.c_str());
    return false;
  }
  EntryLoader loader(table);
  Section result = walk_conversion_section(reader, header.table_offset, loader);
  if (result == Section::Corrupt) {
    reporter.say(RKT_ERR_TABLE_BROKEN, shown.c_str());
    return false;
  }
  if (result == Section::ReadFailed) {
    reporter.say(RKT_ERR_READ, shown.c_str());
    return false;
  }
  if (result == Section::EndOfFile) {
    std::uint64_t present = table_bytes_present(reader, header);
    if (present < header.table_size)
      reporter.say(RKT_WARN_TABLE_CUT, shown.c_str(), static_cast<unsigned long>(present),
                   static_cast<unsigned long>(header.table_size));
  }
  std::memcpy(table.char_attr_table, header.char_attr_table, sizeof table.char_attr_table);
  return true;
}

// Standard input, read as it comes: what is to be written goes out before
// each read, so that a person (or a program) typing a line at a time gets
// its answer at once.
class WordSource final : public ByteSource {
 public:
  explicit WordSource(std::function<bool()> flush) : flush_(std::move(flush)) {}
  long read(char* buffer, std::size_t size) override {
    if (!flush_()) return -1;
    return read_some(0, buffer, size);
  }
  bool rewind() override { return false; }

 private:
  std::function<bool()> flush_;
};


class Typist {
 public:
  Typist(const Arguments& arguments, const char* table_name, Reporter& reporter)
      : steps_(arguments.steps), shown_(display_name(table_name)), table_name_(table_name), reporter_(reporter) {}

  void use(const Table& table) { table_.emplace(table); }
  void use(TsvTyping&& tsv) { tsv_.emplace(std::move(tsv)); }

  // The word's line, and its steps; false for a word that cannot be typed
  // (said then, and its line left empty).
  bool type(std::string_view word, long number) {
    std::size_t fault = utf8_first_fault(word);
    if (fault < word.size()) {
      reporter_.say(RKT_TYPE_NOT_UTF8, number);
      out_ += '\n';
      return false;
    }
    if (tsv_) {
      TsvTyped typed = tsv_->type(word, steps_);
      out_ += typed.text + "\n";
      for (const TsvStep& s : typed.steps) tsv_step(s);
      for (long line : typed.stopped_lines)
        if (stopped_.insert(line).second)
          print_diagnostics({{line, 0, SEVERITY_WARNING, reporter_.format(RKT_TYPE_RULE_STOPPED)}}, table_name_,
                            reporter_);
      return true;
    }
    SjisLine keys = utf8_line_to_sjis(word);
    if (!keys.faults.empty()) {
      std::string character;
      utf8_append(character, keys.faults[0].code);
      reporter_.say(RKT_TYPE_NO_SJIS, number, character.c_str(), static_cast<unsigned long>(keys.faults[0].code));
      out_ += '\n';
      return false;
    }
    TableTyped typed = table_->type(keys.bytes, steps_);
    out_ += utf8_of_cp932(typed.kana) + "\n";
    for (const TableStep& s : typed.steps) table_step(s);
    return true;
  }

  // What is to be written, written; false after saying that it failed.
  bool flush() {
    if (out_.empty()) return true;
    bool written = write_stdout_text(out_);
    out_.clear();
    if (!written) reporter_.say(RKT_ERR_STDOUT);
    return written;
  }
  bool full() const { return out_.size() >= (1u << 16); }

 private:
  void step_line(std::string text, bool at_end) {
    if (at_end) text = reporter_.format(RKT_STEP_AT_END, text.c_str());
    out_ += "  " + text + "\n";
  }

  void table_step(const TableStep& s) {
    std::string keys = display_sjis(s.keys), output = display_sjis(s.output);
    std::string c = display_sjis(s.keys.substr(0, 1));
    std::string d = display_sjis(std::string(1, static_cast<char>(s.next)));
    switch (s.kind) {
      case TABLE_STEP_ENTRY: step_line(reporter_.format(RKT_STEP_ENTRY, keys.c_str(), output.c_str()), s.at_end); break;
      case TABLE_STEP_NO_CANDIDATE: step_line(reporter_.format(RKT_STEP_NO_CANDIDATE, keys.c_str()), s.at_end); break;
      case TABLE_STEP_DOUBLED:
        step_line(reporter_.format(RKT_STEP_DOUBLED, keys.c_str(), output.c_str(), c.c_str()), s.at_end);
        break;
      case TABLE_STEP_M_BEFORE_B:
        step_line(reporter_.format(RKT_STEP_M_BEFORE_B, keys.c_str(), output.c_str(), c.c_str(), d.c_str()), s.at_end);
        break;
      case TABLE_STEP_N:
        step_line(reporter_.format(RKT_STEP_N, keys.c_str(), output.c_str(), c.c_str()), s.at_end);
        break;
      case TABLE_STEP_AS_TYPED:
        step_line(reporter_.format(RKT_STEP_AS_TYPED, keys.c_str(), output.c_str()), s.at_end);
        break;
    }
  }

  void tsv_step(const TsvStep& s) {
    switch (s.kind) {
      case TSV_STEP_RULE:
        if (s.pending.empty())
          step_line(reporter_.format(RKT_STEP_RULE, s.keys.c_str(), s.output.c_str(), s.line), s.at_end);
        else
          step_line(reporter_.format(RKT_STEP_RULE_PENDING, s.keys.c_str(), s.output.c_str(), s.pending.c_str(), s.line),
                    s.at_end);
        break;
      case TSV_STEP_AS_TYPED:
        step_line(reporter_.format(RKT_STEP_AS_TYPED, s.keys.c_str(), s.output.c_str()), s.at_end);
        break;
      case TSV_STEP_STOPPED:
        step_line(reporter_.format(RKT_STEP_STOPPED, s.keys.c_str(), s.output.c_str(), s.line), s.at_end);
        break;
    }
  }

  bool steps_;
  std::string shown_;
  const char* table_name_;
  Reporter& reporter_;
  std::optional<TableTyping> table_;
  std::optional<TsvTyping> tsv_;
  std::set<long> stopped_;  // the rules said to be stopped
  std::string out_;
};

// The table of name for typist; false after saying why there is none. status
// becomes 1 for a text with errors, typed by the table of its other lines.
bool load_table(const Arguments& arguments, const char* name, Typist& typist, int& status, Reporter& reporter) {
  const std::string shown = display_name(name);
  CommandInput in;
  if (!open_input(in.file, name, reporter) || !tell_kind(in, name, reporter)) return false;
  if (in.kind.kind == KIND_TABLE) {
    Table table;
    if (!read_binary_table(in.file, shown, table, reporter)) return false;
    typist.use(table);
    return true;
  }
  if (in.kind.kind == KIND_TEXT) {
    TextCheck check;
    if (!check_input(arguments, name, in, check, reporter)) return false;
    if (check.unreadable || check.memory_failed) {
      reporter.say(RKT_TYPE_NO_TABLE, shown.c_str());
      return false;
    }
    if (check.errors > 0) {
      reporter.say(RKT_TYPE_KEPT_GOING, shown.c_str());
      status = 1;
    }
    typist.use(check.table);
    return true;
  }
  // A tab-separated table in the encoding detected as a text's is, as
  // import reads it.
  bool failed = !read_as_tsv(in, arguments.encoding);
  TsvTyping tsv;
  if (!failed) {
    TsvReader reader(in.text);
    TsvLineKind kind;
    TsvRule rule;
    while (reader.next(kind, rule))
      if (kind == TSV_LINE_RULE) tsv.add(rule);
    failed = reader.failed();
  }
  if (failed) {
    say_read_failed(reporter, name, in.file);
    return false;
  }
  typist.use(std::move(tsv));
  return true;
}

}  // namespace

int type_command(const Arguments& arguments, Reporter& reporter) {
  const char* name = arguments.files[0];
  Typist typist(arguments, name, reporter);
  int status = 0;
  if (!load_table(arguments, name, typist, status, reporter)) return 1;

  long number = 0;
  if (arguments.files.size() > 1) {
    for (std::size_t i = 1; i < arguments.files.size(); ++i) {
      int place = i < arguments.file_places.size() ? arguments.file_places[i] : -1;
      if (!typist.type(argument_text(place, arguments.files[i]), ++number)) status = 1;
      if (typist.full() && !typist.flush()) return 1;
    }
    return typist.flush() ? status : 1;
  }

  bool output_failed = false;
  auto flush = [&] {
    if (!typist.flush()) output_failed = true;
    return !output_failed;
  };
  WordSource source(flush);
  LineReader lines(source, false);
  lines.skip_bom();
  std::string word;
  std::string_view piece;
  bool line_end = false;
  while (lines.next(piece, line_end)) {
    word.append(piece);
    if (!line_end) continue;
    if (!word.empty() && word.back() == '\r') word.pop_back();
    if (!typist.type(word, ++number)) status = 1;
    word.clear();
    if (typist.full() && !flush()) break;
  }
  if (output_failed) return 1;
  if (lines.failed()) {
    typist.flush();
    reporter.say(RKT_ERR_READ, display_name("-").c_str());
    return 1;
  }
  return typist.flush() ? status : 1;
}
