// case_file.cpp - reads the case format (README.md) into CaseFile values.
// The reader is strict: a misspelt directive or an unknown encoding stops the
// run with FILE:LINE, since a case that silently checks less is worse than
// no case.
#include "case_file.h"

#include "numbers.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace e2e {
namespace {

// Strips blanks and tabs at both ends and leaves other characters alone. The npos test comes first
// because a string of blanks only has no first character to start from; past it, find_last_not_of
// is sure to find something.
std::string trim(const std::string& s) {
  const char* blanks = " \t";
  size_t begin = s.find_first_not_of(blanks);
  if (begin == std::string::npos) return "";
  return s.substr(begin, s.find_last_not_of(blanks) - begin + 1);
}

bool starts_with(const std::string& s, const std::string& prefix) {
  // A string shorter than the prefix compares unequal, so short and empty lines need no length
  // check by the callers.
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool is_blank(const std::string& line) { return trim(line).empty(); }

// A new case ("=== NAME") or a new block ("--- ...") ends whatever block is open.
bool is_case_start(const std::string& line) { return starts_with(line, "=== "); }
// The blank after the dashes counts: a bare "---" is no header and stays content of the open
// block.
bool is_block_header(const std::string& line) { return starts_with(line, "--- "); }

// Holds the whole file as lines and a cursor that moves forward only. peek() and next() do not
// check the end, so callers test done() first. The lines do not change after construction, so a
// reference from peek() still refers to the same line after next().
class Reader {
 public:
  Reader(const std::string& path, const Bytes& text) : path_(path) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      // A last line without a line end still counts as a line, while a final LF adds no empty line
      // after it: "a\nb" and "a\nb\n" both give two lines.
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      // A checkout that turned LF into CR LF must not put CRs into the
      // expected bytes; a CR that matters is written {x0d}.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(line);
      start = end + 1;
    }
  }

  // It does not return, and the parsing code relies on that: values tested just before a call to
  // it are used unchecked right after.
  [[noreturn]] void fail(int line, const std::string& what) const {
    throw FormatError(path_ + ":" + std::to_string(line) + ": " + what);
  }

  bool done() const { return at_ >= lines_.size(); }
  const std::string& peek() const { return lines_[at_]; }
  // Counts from 1 and means the line peek() shows, so take it before next() when a message is to
  // name that line.
  int line_number() const { return static_cast<int>(at_) + 1; }
  std::string next() { return lines_[at_++]; }
  // Scans from the first line whatever the cursor says. The answer decides whether parse_case_file
  // reads the file as one case or as a family.
  bool has_case_starts() const {
    for (const std::string& l : lines_)
      if (is_case_start(l)) return true;
    return false;
  }

 private:
  std::string path_;
  std::vector<std::string> lines_;
  size_t at_ = 0;
};

// "(hex)", "(shift_jis, crlf)", "(same as two.bnt)": sets kind and options.
void parse_block_options(Reader& r, int line, const std::string& options, Block& b) {
  // There is at least one item even without a comma, so items[0] exists: "shift_jis, crlf" gives
  // "shift_jis" and "crlf".
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t comma; (comma = options.find(',', start)) != std::string::npos; start = comma + 1)
    items.push_back(trim(options.substr(start, comma - start)));
  items.push_back(trim(options.substr(start)));

  static const std::map<std::string, BlockKind> kinds = {{"hex", BlockKind::Hex},
                                                         {"shift_jis", BlockKind::ShiftJis},
                                                         {"utf-8", BlockKind::Utf8},
                                                         {"empty", BlockKind::Empty},
                                                         {"absent", BlockKind::Absent},
                                                         {"same", BlockKind::Same},
                                                         {"directory", BlockKind::Directory}};
  const std::string& kind = items[0];
  if (kinds.count(kind)) {
    b.kind = kinds.at(kind);
  } else if (starts_with(kind, "same as ") && !trim(kind.substr(8)).empty()) {
    b.kind = BlockKind::SameAs;
    // Raw bytes are expanded after the split at commas, so a comma in the name can be written
    // {x2c}. Block names are expanded in the same way, which lets the two compare equal.
    b.same_as = expand_raw_bytes(trim(kind.substr(8)));
  } else {
    r.fail(line, "unknown block kind '" + kind +
                     "' (hex, shift_jis, utf-8, empty, absent, same, same as NAME, directory)");
  }
  bool text = b.kind == BlockKind::ShiftJis || b.kind == BlockKind::Utf8;
  for (size_t i = 1; i < items.size(); ++i) {
    // The reference is bound before the item is known to be good. A wrong word binds to noeol, but
    // the check below throws before anything is written through it.
    bool& option = items[i] == "crlf" ? b.crlf : b.noeol;
    if (!text || (items[i] != "crlf" && items[i] != "noeol"))
      r.fail(line, "unknown option '" + items[i] + "' for a " + kind + " block");
    option = true;
  }
}

// The kinds whose content lines are kept. For the others read_block accepts only blank lines and
// '#' comments.
bool has_lines(BlockKind k) {
  return k == BlockKind::Hex || k == BlockKind::ShiftJis || k == BlockKind::Utf8;
}

// A file name the runner may create or look at: relative, inside the case's
// working directory.
void check_file_name(Reader& r, int line, const std::string& name) {
  if (name.empty() || name[0] == '/') r.fail(line, "file name must be relative: '" + name + "'");
  size_t start = 0;
  for (;;) {
    // Walks the parts between slashes. "a/../b" fails at its second part; "a//b" and "a/" fail
    // because they contain an empty part.
    size_t slash = name.find('/', start);
    std::string part =
        name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..")
      r.fail(line, "file name must stay inside the working directory: '" + name + "'");
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
}

// Reads the block whose header is the next line. Content runs to the next
// header or case start; blank lines at its end only separate it from them.
Block read_block(Reader& r) {
  int line = r.line_number();
  // Callers have seen the "--- " prefix, so four characters can be cut without a length check.
  std::string header = r.next().substr(4);
  // The last " (" is taken, so an earlier one stays in the name part. An empty rest has no " ("
  // and fails before back() is called on it.
  size_t open = header.rfind(" (");
  if (open == std::string::npos || header.back() != ')')
    r.fail(line, "a block header ends with its kind in parentheses, as in '--- stdout (empty)'");
  std::string what = trim(header.substr(0, open));
  // Skips " (" and leaves out the closing parenthesis: for "stdout (hex)" open is 6 and the size
  // 12, so 3 characters from index 8 give "hex".
  std::string options = header.substr(open + 2, header.size() - open - 3);

  Block b;
  b.line = line;
  static const std::map<std::string, BlockRole> streams = {
      {"stdout", BlockRole::Stdout}, {"stderr", BlockRole::Stderr}, {"stdin", BlockRole::Stdin}};
  static const std::map<std::string, BlockRole> named = {
      {"input", BlockRole::Input}, {"expect", BlockRole::Expect}, {"define", BlockRole::Define}};
  if (streams.count(what)) {
    b.role = streams.at(what);
  } else {
    size_t space = what.find(' ');
    // Without a blank, space is npos and the whole word is the role. The role is looked up first,
    // so "input" alone is told that it needs a name, not that it is unknown.
    std::string role = what.substr(0, space);
    if (!named.count(role))
      r.fail(line, "unknown block '" + what +
                       "' (stdout, stderr, stdin, input NAME, expect NAME, define NAME)");
    b.role = named.at(role);
    if (space == std::string::npos) r.fail(line, "'" + role + "' needs a name");
    // Expanded before the checks below, so a blank written as {x20} is refused too, and
    // check_file_name judges the name as it will be used.
    b.name = expand_raw_bytes(trim(what.substr(space + 1)));
    if (b.name.find(' ') != std::string::npos) r.fail(line, "a block name holds no blank");
    // A define is only a key in the file's map and is never created on disk, so the path rules do
    // not apply to it.
    if (b.role != BlockRole::Define) check_file_name(r, line, b.name);
  }
  parse_block_options(r, line, options, b);

  // Any line that starts with "--- " or "=== " ends the block, whatever its kind. A text block
  // that needs such a line can write its first character as a token, as in "{x2d}-- ".
  while (!r.done() && !is_block_header(r.peek()) && !is_case_start(r.peek())) {
    int at = r.line_number();
    std::string content = r.next();
    bool text = b.kind == BlockKind::ShiftJis || b.kind == BlockKind::Utf8;
    if (text && !content.empty() && (content.back() == ' ' || content.back() == '\t'))
      r.fail(at, "a text line ends in a blank: write it {x20} or {x09}, which no editor strips");
    if (has_lines(b.kind)) {
      // Kept as written; tokens and hex are resolved later by block_bytes. Empty lines at the end
      // are dropped below, so a text block that must end in an empty line writes {empty} there.
      b.lines.push_back(content);
    } else if (!is_blank(content) && trim(content)[0] != '#') {
      r.fail(at, "a (" + options + ") block has no content lines");
    }
  }
  while (!b.lines.empty() && b.lines.back().empty()) b.lines.pop_back();
  return b;
}

// "-ux in.txt out.bnt", "-d ''": blank-separated words; '...' keeps blanks
// and may be empty.
std::vector<std::string> split_run_words(Reader& r, int line, const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    // A word runs to the next blank outside quotes, and quoted pieces join what touches them: a'b
    // c'd is the one word "ab cd". A lone '' enters this loop and leaves an empty word, which is
    // still pushed.
    std::string word;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') {
      if (text[i] == '\'') {
        size_t close = text.find('\'', i + 1);
        if (close == std::string::npos) r.fail(line, "unterminated quote in RUN");
        word += text.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        word += text[i++];
      }
    }
    // Done after splitting, so {x20} does not part words and {x27} does not open a quote.
    words.push_back(expand_raw_bytes(word));
  }
  return words;
}

// One "KEY: value" line of a case.
void read_directive(Reader& r, Case& c, std::set<std::string>& seen) {
  int line = r.line_number();
  std::string text = r.next();
  // Only the first ": " separates key and value; a later one belongs to the value. A key with
  // nothing after its colon is refused below.
  size_t colon = text.find(": ");
  std::string key = text.substr(0, colon);
  std::string value = colon == std::string::npos ? "" : trim(text.substr(colon + 2));
  if (colon == std::string::npos || value.empty())
    r.fail(line, "expected a directive 'KEY: value', a '#' comment or a '--- ' block header");
  bool repeatable = key == "ENV" || key == "SWEEP" || key == "CLOSED";
  // Only keys that may stand once are recorded in seen, and check_case looks there for RUN and
  // STATUS.
  if (!repeatable && !seen.insert(key).second) r.fail(line, key + " given twice");

  if (key == "RUN") {
    c.run = split_run_words(r, line, value);
  } else if (key == "STATUS") {
    auto n = parse_decimal(value, 18);
    if (!n || *n > 255) r.fail(line, "STATUS is an exit status, 0 to 255");
    c.status = static_cast<int>(*n);
  } else if (key == "ENV") {
    size_t eq = value.find('=');
    // Without '=' this is the whole value; the check below then throws before eq + 1 is used. "A="
    // is accepted and gives A an empty value.
    std::string name = value.substr(0, eq);
    bool good = eq != std::string::npos && !name.empty() &&
                !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char ch : name) good = good && (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_');
    if (!good) r.fail(line, "ENV takes NAME=VALUE");
    c.env.emplace_back(name, value.substr(eq + 1));
  } else if (key == "FSIZE") {
    c.fsize = parse_decimal(value, 18);
    if (!c.fsize) r.fail(line, "FSIZE is a byte count");
  } else if (key == "STDOUT-TO") {
    c.stdout_to = value;
  } else if (key == "STDERR-TO") {
    c.stderr_to = value;
  } else if (key == "CLOSED") {
    // "1", "0 2", "0, 1, 2".
    std::string list = value;
    std::replace(list.begin(), list.end(), ',', ' ');
    std::istringstream words(list);
    for (std::string word; words >> word;) {
      if (word != "0" && word != "1" && word != "2") r.fail(line, "CLOSED takes 0, 1 or 2");
      int fd = word[0] - '0';
      // c.closed gathers the numbers of all CLOSED lines of the case, so "CLOSED: 1" followed by
      // "CLOSED: 0 1" is refused as well.
      if (std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end())
        r.fail(line, "CLOSED names " + word + " twice");
      c.closed.push_back(fd);
    }
  } else if (key == "CWD") {
    if (value != "read-only") r.fail(line, "CWD takes read-only");
    c.cwd_readonly = true;
  } else if (key == "REQUIRES") {
    if (value == "posix")
      c.requires_posix = true;
    else if (value == "windows")
      c.requires_windows = true;
    else
      r.fail(line, "REQUIRES takes posix or windows");
  } else if (key == "SWEEP") {
    // Expanded like the block names, since check_case looks for an equal name among them.
    c.sweeps.push_back(expand_raw_bytes(value));
  } else {
    r.fail(line, "unknown directive " + key +
                     " (RUN, STATUS, ENV, FSIZE, STDOUT-TO, STDERR-TO, CLOSED, CWD, REQUIRES, SWEEP)");
  }
}

// Returns the first match or null. The pointer leads into the vector, so it holds only while the
// vector is not changed.
const Block* find_block(const std::vector<Block>& blocks, const std::string& name) {
  for (const Block& b : blocks)
    if (b.name == name) return &b;
  return nullptr;
}

// The rules that tie a case's parts together.
void check_case(Reader& r, const CaseFile& file, const Case& c, const std::set<std::string>& seen) {
  if (!seen.count("RUN") || c.run.empty()) r.fail(c.line, "case " + c.name + " has no RUN line");
  // Asks seen and not c.status, because 0 is a valid status and could not be told from a missing
  // line.
  if (!seen.count("STATUS")) r.fail(c.line, "case " + c.name + " has no STATUS line");
  if (c.description.empty()) r.fail(c.line, "case " + c.name + " has no one-line '#' description");
  if (!c.stdout_to.empty() && c.stdout_block)
    r.fail(c.stdout_block->line, "STDOUT-TO sends stdout elsewhere: it has no block to compare");
  // A closed stream has nothing to give or to compare.
  auto closed = [&](int fd) {
    return std::find(c.closed.begin(), c.closed.end(), fd) != c.closed.end();
  };
  if (closed(0) && c.stdin_block) r.fail(c.stdin_block->line, "CLOSED: 0, yet a stdin block");
  if (closed(1) && c.stdout_block)
    r.fail(c.stdout_block->line, "CLOSED: 1 leaves nothing on stdout to compare");
  if (closed(1) && !c.stdout_to.empty())
    r.fail(c.line, "CLOSED: 1 and STDOUT-TO both say where stdout goes");
  if (closed(2) && c.stderr_block)
    r.fail(c.stderr_block->line, "CLOSED: 2 leaves nothing on stderr to compare");
  if (!c.stderr_to.empty() && c.stderr_block)
    r.fail(c.stderr_block->line, "STDERR-TO sends stderr elsewhere: it has no block to compare");
  if (closed(2) && !c.stderr_to.empty())
    r.fail(c.line, "CLOSED: 2 and STDERR-TO both say where stderr goes");

  // The same places named_block in block_bytes.cpp searches: defines and inputs. An expect block
  // is no target for (same as ...).
  auto known = [&](const std::string& name) {
    return file.defines.count(name) || find_block(c.inputs, name);
  };
  auto check_kind = [&](const Block& b, std::initializer_list<BlockKind> allowed) {
    for (BlockKind k : allowed)
      if (b.kind == k) return;
    r.fail(b.line, "this kind of block cannot stand here");
  };
  // A named initializer_list keeps its array alive to the end of the function, so it can be handed
  // to check_kind repeatedly.
  const auto bytes_kinds = {BlockKind::Hex, BlockKind::ShiftJis, BlockKind::Utf8, BlockKind::Empty,
                            BlockKind::SameAs};
  std::set<std::string> names;
  for (const Block& b : c.inputs) {
    // An input has to be made before the run, so (absent) and (same) are refused here; (directory)
    // is allowed, unlike for the three streams.
    check_kind(b, {BlockKind::Hex, BlockKind::ShiftJis, BlockKind::Utf8, BlockKind::Empty,
                   BlockKind::SameAs, BlockKind::Directory});
    if (!names.insert(b.name).second) r.fail(b.line, "input " + b.name + " given twice");
  }
  // Cleared because names must differ only within inputs and within expects. One name in both is
  // normal: the file before the run and after it.
  names.clear();
  for (const Block& b : c.expects) {
    if (!names.insert(b.name).second) r.fail(b.line, "expect " + b.name + " given twice");
    if (b.kind == BlockKind::Same && !find_block(c.inputs, b.name))
      r.fail(b.line, "(same) needs an input of the same name");
  }
  for (const auto* b : {&c.stdin_block, &c.stdout_block, &c.stderr_block})
    if (*b) check_kind(**b, bytes_kinds);
  std::vector<const Block*> all;
  for (const Block& b : c.inputs) all.push_back(&b);
  for (const Block& b : c.expects) all.push_back(&b);
  for (const auto* b : {&c.stdin_block, &c.stdout_block, &c.stderr_block})
    if (*b) all.push_back(&**b);
  // Only checks that the name exists. Blocks that refer to each other in a circle pass here and
  // are stopped by the depth limit in block_bytes.cpp.
  for (const Block* b : all)
    if (b->kind == BlockKind::SameAs && !known(b->same_as))
      r.fail(b->line, "no define or input named " + b->same_as + " for (same as ...)");
  for (const std::string& s : c.sweeps) {
    const Block* b = find_block(c.inputs, s);
    // An input wins over an expect of the same name, and its kind is the one checked below. A
    // define is asked for only when neither exists, and its kind was already limited by
    // parse_case_file.
    if (!b) b = find_block(c.expects, s);
    if (!b && !file.defines.count(s)) r.fail(c.line, "SWEEP names no block: " + s);
    if (b && (b->kind == BlockKind::Absent || b->kind == BlockKind::Directory))
      r.fail(c.line, "SWEEP needs a table, not " + s);
  }
}

// A case from here to the next "=== " line or the end of the file.
Case read_case(Reader& r, const CaseFile& file, Case c) {
  // The caller has set the case's name and line; the rest is filled in here from the lines that
  // follow.
  std::set<std::string> seen;
  bool blocks_begun = false;
  while (!r.done() && !is_case_start(r.peek())) {
    const std::string& line = r.peek();
    if (is_blank(line)) {
      r.next();
    } else if (line[0] == '#') {
      // The first '#' line with text becomes the description; later ones are plain comments. A
      // bare "#" leaves it empty, so the next comment gets its turn.
      if (c.description.empty() && !blocks_begun) c.description = trim(line.substr(1));
      r.next();
    } else if (is_block_header(line)) {
      blocks_begun = true;
      Block b = read_block(r);
      switch (b.role) {
        case BlockRole::Input:
          c.inputs.push_back(b);
          break;
        case BlockRole::Expect:
          c.expects.push_back(b);
          break;
        case BlockRole::Define:
          r.fail(b.line, "define blocks stand before the first '=== ' case");
        case BlockRole::Stdin:
        case BlockRole::Stdout:
        case BlockRole::Stderr: {
          // The three streams share one path: slot refers to the optional of this role, and a
          // filled one means a second block for the same stream.
          std::optional<Block>& slot = b.role == BlockRole::Stdin    ? c.stdin_block
                                       : b.role == BlockRole::Stdout ? c.stdout_block
                                                                     : c.stderr_block;
          if (slot) r.fail(b.line, "given twice");
          slot = b;
          break;
        }
      }
    } else if (blocks_begun) {
      r.fail(r.line_number(), "directives stand before the blocks");
    } else {
      read_directive(r, c, seen);
    }
  }
  // Checked only now because directives and blocks may name blocks that come later, such as a
  // SWEEP of an input further down or a (same as ...) of the next input.
  check_case(r, file, c, seen);
  return c;
}

}  // namespace

// Turns each well-formed {xNN} into its byte and leaves anything else as it stands, a broken token
// included. In "a{x20}b" the token starts at index 1, its digits at 3 and its brace is at 5,
// giving "a b". The result is not scanned again, so a byte that yields '{' starts no new token.
std::string expand_raw_bytes(const std::string& word) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    std::optional<unsigned char> raw;
    if (word.compare(i, 2, "{x") == 0 && i + 4 < word.size() && word[i + 4] == '}')
      raw = parse_hex_byte(word, i + 2);
    if (raw) {
      out += static_cast<char>(*raw);
      // Four here and one from the loop skip the five characters of the token.
      i += 4;
    } else {
      out += word[i];
    }
  }
  return out;
}

std::string block_label(const Block& b) {
  switch (b.role) {
    case BlockRole::Input:
      return "input " + b.name;
    case BlockRole::Expect:
      return "file " + b.name;
    case BlockRole::Define:
      return "define " + b.name;
    case BlockRole::Stdin:
      return "stdin";
    case BlockRole::Stdout:
      return "stdout";
    case BlockRole::Stderr:
      return "stderr";
  }
  // The switch has no default, so a role added without a label of its own would end up here.
  return "?";
}

// Reads one of two forms. Without a "=== " line the whole file is a single case named after stem;
// otherwise defines come first and the cases follow. Any error throws FormatError with path and
// line, so a caller never gets half a file.
CaseFile parse_case_file(const std::string& path, const std::string& stem, const Bytes& text) {
  Reader r(path, text);
  CaseFile file;
  file.path = path;
  // The order of the tests matters: an empty file has no line to peek at, and an empty line has no
  // first character.
  if (r.done() || r.peek().empty() || r.peek()[0] != '#')
    r.fail(1, "the first line is a '#' comment that says what the file shows");
  file.description = trim(r.peek().substr(1));

  if (!r.has_case_starts()) {
    Case c;
    c.name = stem;
    c.line = 1;
    // The first line was only peeked at, so read_case meets it again and the same '#' line also
    // describes the case.
    file.cases.push_back(read_case(r, file, c));
    return file;
  }

  // A family: comments and define blocks, then the cases.
  while (!r.done() && !is_case_start(r.peek())) {
    if (is_blank(r.peek()) || r.peek()[0] == '#') {
      r.next();
    } else if (is_block_header(r.peek())) {
      Block b = read_block(r);
      if (b.role != BlockRole::Define)
        r.fail(b.line, "before the first '=== ' case only define blocks may stand");
      // Refuses (same as ...), (absent), (same) and (directory), so a define's content always
      // stands in the define itself or in what its lines include.
      if (!has_lines(b.kind) && b.kind != BlockKind::Empty)
        r.fail(b.line, "a define holds bytes: hex, shift_jis, utf-8 or empty");
      // emplace keeps the first define and reports false when the name is taken.
      if (!file.defines.emplace(b.name, b).second)
        r.fail(b.line, "define " + b.name + " given twice");
    } else {
      r.fail(r.line_number(),
             "before the first '=== ' case only comments and define blocks may stand");
    }
  }
  std::set<std::string> names;
  // The cursor stands on a "=== " line at each turn: the loop above stops there, and read_case
  // ends only at the next one or at the end of the file.
  while (!r.done()) {
    Case c;
    c.line = r.line_number();
    std::string name = trim(r.next().substr(4));
    bool good = !name.empty();
    for (char ch : name)
      good = good &&
             (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.');
    if (!good) r.fail(c.line, "a case name is letters, digits, '-', '_' and '.'");
    if (!names.insert(name).second) r.fail(c.line, "case " + name + " given twice");
    // The stem goes in front, so "=== cut" in a file with the stem "dump" becomes "dump/cut".
    c.name = stem + "/" + name;
    file.cases.push_back(read_case(r, file, c));
  }
  return file;
}

}  // namespace e2e
