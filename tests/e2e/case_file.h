// case_file.h - the end-to-end case format, read into values: one file holds
// one case, or a family of cases after "=== NAME" lines. README.md in this
// directory describes the format for people; this header is its data model.
// Nothing here runs a program or touches a file beyond the one read.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using Bytes = std::string;

// A case file that does not follow the format; what() names FILE:LINE.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a block's header says its bytes are: how its lines are turned into
// bytes, or what it stands for without any lines.
enum class BlockKind {
  Hex,        // (hex): annotated hex bytes
  ShiftJis,   // (shift_jis): UTF-8 here, CP932 bytes in the file or stream
  Utf8,       // (utf-8): the bytes as written
  Empty,      // (empty): no bytes at all
  Absent,     // (absent): expect only; no such file afterwards
  Same,       // (same): expect only; unchanged from the input of that name
  SameAs,     // (same as NAME): the bytes of the define or input NAME
  Directory,  // (directory): a directory, made before the run or expected after it
};

// Where a block stands in its case.
enum class BlockRole { Input, Expect, Define, Stdin, Stdout, Stderr };

struct Block {
  BlockRole role = BlockRole::Input;
  std::string name;  // file name (with {xNN} already turned into bytes) or define name
  BlockKind kind = BlockKind::Empty;
  bool crlf = false;               // text: every line end is CR LF
  bool noeol = false;              // text: no line end after the last line
  std::string same_as;             // SameAs: the block named
  std::vector<std::string> lines;  // the lines under the header, as written
  int line = 0;                    // the header's line in the case file
};

struct Case {
  std::string name;              // the file's stem, or STEM/NAME in a family
  std::string description;       // its one-line '#' comment
  int line = 0;                  // where the case starts in the file
  std::vector<std::string> run;  // RUN: the program's name, then its arguments
  int status = 0;                // STATUS:
  std::vector<std::pair<std::string, std::string>> env;  // ENV: NAME=VALUE, in order
  std::optional<unsigned long long> fsize;               // FSIZE: bytes
  std::string stdout_to;            // STDOUT-TO: a path; stdout is then not checked
  std::string stderr_to;            // STDERR-TO: the same for stderr
  std::vector<int> closed;          // CLOSED: standard descriptors the program starts without
  bool cwd_readonly = false;        // CWD: read-only
  bool requires_posix = false;      // REQUIRES: posix
  bool requires_windows = false;    // REQUIRES: windows
  std::vector<std::string> sweeps;  // SWEEP: names of table blocks
  std::vector<Block> inputs;        // "--- input" blocks, in order
  std::vector<Block> expects;       // "--- expect" blocks, in order
  std::optional<Block> stdin_block, stdout_block, stderr_block;
};

struct CaseFile {
  std::string path;                      // as given, for messages
  std::string description;               // the first line's comment
  std::map<std::string, Block> defines;  // "--- define" blocks before the first case
  std::vector<Case> cases;
};

// Parses the text of a case file. stem names a single case, and prefixes the
// names of a family's cases.
CaseFile parse_case_file(const std::string& path, const std::string& stem, const Bytes& text);

// A file name or RUN word as written, with each {xNN} turned into that byte.
std::string expand_raw_bytes(const std::string& word);

// The text block named name, for messages ("stdout", "input in.txt", ...).
std::string block_label(const Block& block);

}  // namespace e2e
