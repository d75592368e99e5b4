// run_cases - runs the end-to-end cases: each program as a user runs it, in a
// fresh directory, with every byte of its output and files compared.
//
//   run_cases --program NAME=PATH... [--prefix WORD]... [--parts DIR]
//             [--no-sweeps] [--timeout SEC] [-v] CASES...
//
// CASES are .test files or directories of them. A case file (README.md in
// this directory has the whole format) holds one case, or a family after
// "=== NAME" lines, each a one-line '#' description, then directives, then
// blocks:
//
//   # undump: 'a = あ' and 'ka = か' give the worked example's table
//   RUN: rkconv -ux small.txt out.bnt
//   STATUS: 0
//   --- input small.txt (shift_jis)
//   a = あ
//   ka = か
//   --- expect out.bnt (hex)
//   "KOV_RK  05000000"   # magic
//   ...
//
// Directives: RUN (the program's name as given to --program, then its
// arguments), STATUS, ENV: NAME=VALUE, FSIZE: bytes (file-size limit),
// STDOUT-TO: PATH, STDERR-TO: PATH, CLOSED: 0 1 2 (descriptors closed at start),
// CWD: read-only, REQUIRES: posix or windows, SWEEP: TABLE.
// Blocks: "--- input NAME", "--- expect NAME", "--- stdin", "--- stdout",
// "--- stderr", "--- define NAME", each with its kind in parentheses:
// (hex), (shift_jis[, crlf][, noeol]) for UTF-8 written here and CP932
// there, (utf-8[, crlf][, noeol]) for the bytes as written, (empty),
// (absent), (same), (same as NAME), (directory). A missing stdout or stderr
// block means it must be empty; every input not expected otherwise must be
// unchanged, and no other file may be left in the directory.
//
// Each --prefix word goes in front of every program (--prefix wine runs a
// Windows build). --parts names the directory of shared texts for
// {include NAME}; by default the parts directory beside the cases' own.
//
// Prints "FAIL case: reason" for each problem, then one summary line. Exit
// status: 0 all passed, 1 a case failed, 2 a bad command line or case file.

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "block_bytes.h"
#include "case_file.h"
#include "child_process.h"
#include "difference.h"
#include "numbers.h"

extern char** environ;

namespace fs = std::filesystem;
using e2e::Block;
using e2e::BlockKind;
using e2e::Bytes;
using e2e::Case;
using e2e::CaseFile;

namespace {

// The last line of every corrupt-table dump: "ERR: BNTファイルが壊れています"
// in CP932, CR LF.
const Bytes kCorruptMessage =
    "ERR: BNT\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x89\xf3\x82\xea\x82\xc4"
    "\x82\xa2\x82\xdc\x82\xb7\r\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::map<std::string, std::string> programs;  // RUN name -> absolute path
  std::vector<std::string> prefix;
  std::string parts_dir;  // empty: beside each case file's directory
  bool sweeps = true;
  bool verbose = false;
  int timeout = 10;
  std::vector<std::string> paths;
};

// What one case came to.
struct Outcome {
  std::vector<std::string> problems;
  std::string skipped;  // why it did not run, if it did not
  Bytes err;            // its stderr, shown when it failed
  e2e::ShowAs err_as = e2e::ShowAs::ShiftJisText;
  int sweeps_left_out = 0;
};

bool read_file(const fs::path& path, Bytes& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return !in.bad();
}

void write_file(const fs::path& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

e2e::ShowAs shown_as(const Block& b) {
  if (b.kind == BlockKind::ShiftJis) return e2e::ShowAs::ShiftJisText;
  if (b.kind == BlockKind::Utf8) return e2e::ShowAs::Utf8Text;
  return e2e::ShowAs::Binary;
}

std::string in_quotes(const std::string& name) { return "'" + name + "'"; }

// Makes a tree removable (a read-only case directory) and removes it.
void remove_tree(const fs::path& dir) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
  fs::remove_all(dir, ec);
}

// Everything under work that is not in allowed (paths relative to work).
void check_leftovers(const fs::path& work, const std::set<std::string>& allowed,
                     std::vector<std::string>& problems) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(work, ec), end; !ec && it != end; it.increment(ec)) {
    std::string rel = it->path().lexically_relative(work).string();
    if (allowed.count(rel)) continue;
    bool dir = it->is_directory(ec) && !it->is_symlink(ec);
    problems.push_back("leftover " + std::string(dir ? "directory " : "file ") + in_quotes(rel) +
                       " in the working directory");
    if (dir) it.disable_recursion_pending();
  }
}

// A name and every directory above it, as paths relative to the work dir.
void allow_with_parents(const std::string& name, std::set<std::string>& allowed) {
  fs::path p(name);
  for (; !p.empty(); p = p.parent_path()) allowed.insert(p.string());
}

// The runner's environment without the locale: a case sees the same program
// whatever locale the developer or CI runs in, unless it sets one with ENV.
std::vector<std::string> case_environment(const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string var = *e;
    std::string name = var.substr(0, var.find('='));
    if (name == "LANG" || name == "LANGUAGE" || name.compare(0, 3, "LC_") == 0) continue;
    env.push_back(var);
  }
  for (const auto& [name, value] : set) {
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
    env.push_back(name + "=" + value);
  }
  return env;
}

// "" when the child exited with status want; else what happened instead.
std::string describe_end(const ChildResult& r, int want, int timeout_seconds) {
  if (r.timed_out)
    return "hang: still running after " + std::to_string(timeout_seconds) + " s, killed";
  if (r.signal != 0)
    return "killed by signal " + std::to_string(r.signal) + " (" + strsignal(r.signal) + ")";
  if (r.status != want)
    return "exit status " + std::to_string(r.status) + ", expected " + std::to_string(want);
  return "";
}

class Runner {
 public:
  explicit Runner(const Options& opt) : opt_(opt) {}

  // Runs the program a RUN line names, through any --prefix words (wine),
  // with the locale taken away unless the case sets one.
  ChildResult run(const std::string& program, std::vector<std::string> args, ChildSetup setup,
                  const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    auto it = opt_.programs.find(program);
    if (it == opt_.programs.end())
      throw e2e::FormatError("RUN names " + program + ", but no --program " + program +
                             "=PATH was given");
    std::vector<std::string> words(opt_.prefix.begin(), opt_.prefix.end());
    words.push_back(it->second);
    words.insert(words.end(), args.begin(), args.end());
    setup.timeout_seconds = opt_.timeout;
    setup.environment = case_environment(env);
    ChildResult r = run_child(words[0], {words.begin() + 1, words.end()}, setup);
    if (!r.started && r.status == -1 && r.signal == 0 && !r.timed_out)
      throw std::runtime_error("cannot start " + words[0] + " (no pipe or no fork)");
    return r;
  }
  int timeout() const { return opt_.timeout; }

 private:
  const Options& opt_;
};

// ----------------------------------------------------------------- a case

// Why a case cannot run here, or "".
std::string skip_reason(const Case& c, const Options& opt) {
  if (c.cwd_readonly && geteuid() == 0) return "CWD: read-only means nothing to root";
  if (c.requires_posix && !opt.prefix.empty())
    return "REQUIRES: posix, and the program runs through --prefix";
  // Windows programs run here only through wine, as tests/windows/run does.
  if (c.requires_windows && opt.prefix.empty())
    return "REQUIRES: windows, and the program runs directly";
  // A file-size limit and its signal are POSIX's: a program run through a
  // prefix (wine) would meet the signal in the prefix's own process first.
  if (c.fsize && !opt.prefix.empty())
    return "FSIZE: a POSIX file-size limit, and the program runs through --prefix";
  // A descriptor closed for a prefix (wine) is the prefix's: it may open
  // files of its own there before it starts the program, which then finds
  // them as its standard handles.
  if (!c.closed.empty() && !opt.prefix.empty())
    return "CLOSED: the descriptors would be the prefix's, not the program's";
  return "";
}

// The case's working directory as the run finds it.
struct Setting {
  std::map<std::string, Bytes> inputs;  // name -> bytes written (directories: none)
  std::set<std::string> allowed;        // what may be in the directory afterwards
};

Setting write_inputs(const Case& c, const e2e::Sources& src, const fs::path& work) {
  Setting s;
  for (const Block& in : c.inputs) {
    fs::path path = work / in.name;
    fs::create_directories(path.parent_path());
    if (in.kind == BlockKind::Directory) {
      fs::create_directories(path);
    } else {
      s.inputs[in.name] = e2e::block_bytes(in, src);
      write_file(path, s.inputs[in.name]);
    }
    allow_with_parents(in.name, s.allowed);
  }
  for (const Block& ex : c.expects)
    if (ex.kind != BlockKind::Absent) allow_with_parents(ex.name, s.allowed);
  return s;
}

// What one expected file must hold; how to show it when it does not.
struct Expected {
  const Block* block;
  Bytes bytes;  // for a file that must exist as a regular file
  e2e::ShowAs how = e2e::ShowAs::Binary;
};

std::vector<Expected> expected_files(const Case& c, const e2e::Sources& src, const Setting& s) {
  std::vector<Expected> out;
  for (const Block& b : c.expects) {
    Expected e{&b, "", shown_as(b)};
    if (b.kind == BlockKind::Same) {
      e.bytes = s.inputs.at(b.name);
      for (const Block& in : c.inputs)
        if (in.name == b.name) e.how = shown_as(in);
    } else if (b.kind != BlockKind::Absent && b.kind != BlockKind::Directory) {
      e.bytes = e2e::block_bytes(b, src);
    }
    out.push_back(e);
  }
  return out;
}

void check_expected_file(const Expected& e, const fs::path& work,
                         std::vector<std::string>& problems) {
  const std::string& name = e.block->name;
  std::error_code ec;
  fs::file_status st = fs::symlink_status(work / name, ec);
  bool exists = st.type() != fs::file_type::not_found;
  Bytes got;
  if (e.block->kind == BlockKind::Absent) {
    if (exists) problems.push_back("file " + in_quotes(name) + " exists, expected absent");
  } else if (e.block->kind == BlockKind::Directory) {
    if (!fs::is_directory(st)) problems.push_back(in_quotes(name) + " is no directory afterwards");
  } else if (!exists) {
    problems.push_back("file " + in_quotes(name) + " is missing");
  } else if (!fs::is_regular_file(st) || !read_file(work / name, got)) {
    problems.push_back(in_quotes(name) + " is no regular file");
  } else if (std::string d = e2e::difference(e.bytes, got, e.how); !d.empty()) {
    problems.push_back("file " + in_quotes(name) + " differs: " + d);
  }
}

// An input the case says nothing more about must come through untouched.
void check_untouched_inputs(const Case& c, const Setting& s, const fs::path& work,
                            std::vector<std::string>& problems) {
  std::set<std::string> expected;
  for (const Block& ex : c.expects) expected.insert(ex.name);
  for (const Block& in : c.inputs) {
    if (expected.count(in.name)) continue;
    fs::path path = work / in.name;
    Bytes now;
    if (in.kind == BlockKind::Directory) {
      if (!fs::is_directory(path))
        problems.push_back("directory " + in_quotes(in.name) + " is gone");
    } else if (!fs::is_regular_file(fs::symlink_status(path)) || !read_file(path, now)) {
      problems.push_back("input " + in_quotes(in.name) + " is gone");
    } else if (std::string d = e2e::difference(s.inputs.at(in.name), now, shown_as(in));
               !d.empty()) {
      problems.push_back("input " + in_quotes(in.name) + " was changed: " + d);
    }
  }
}

// Standard output and standard error, each unless sent elsewhere.
void check_streams(const Case& c, const ChildResult& r, const Bytes& want_out,
                   const Bytes& want_err, std::vector<std::string>& problems) {
  if (c.stdout_to.empty()) {
    e2e::ShowAs how = c.stdout_block ? shown_as(*c.stdout_block) : e2e::ShowAs::ShiftJisText;
    if (std::string d = e2e::difference(want_out, r.out, how); !d.empty())
      problems.push_back("stdout differs: " + d);
  }
  if (!c.stderr_to.empty()) return;
  e2e::ShowAs how = c.stderr_block ? shown_as(*c.stderr_block) : e2e::ShowAs::Utf8Text;
  if (!c.stderr_block && !r.err.empty())
    problems.push_back("stderr is not empty:" + e2e::indented(r.err, how));
  else if (std::string d = e2e::difference(want_err, r.err, how); !d.empty())
    problems.push_back("stderr differs: " + d);
}

// The bytes of the table a SWEEP names: an input, an expected file or a define.
Bytes sweep_table(const std::string& name, const Case& c, const CaseFile& file,
                  const e2e::Sources& src, const Setting& s) {
  for (const auto* blocks : {&c.inputs, &c.expects})
    for (const Block& b : *blocks)
      if (b.name == name)
        return b.kind == BlockKind::Same ? s.inputs.at(name) : e2e::block_bytes(b, src);
  return e2e::block_bytes(file.defines.at(name), src);
}

Outcome run_sweep(const Bytes& table, const std::string& name, const fs::path& dir,
                  const Runner& runner);

Outcome run_case(const CaseFile& file, const Case& c, const Runner& runner, const Options& opt,
                 const fs::path& scratch) {
  Outcome o;
  o.skipped = skip_reason(c, opt);
  if (!o.skipped.empty()) return o;
  e2e::Sources src;
  src.file = &file;
  src.the_case = &c;
  src.parts_dir = opt.parts_dir.empty()
                      ? (fs::path(file.path).parent_path().parent_path() / "parts").string()
                      : opt.parts_dir;

  fs::path work = scratch / "work";
  fs::create_directory(work);
  Setting setting = write_inputs(c, src, work);
  ChildSetup setup;
  setup.directory = work.string();
  setup.stdout_path = c.stdout_to;
  setup.stderr_path = c.stderr_to;
  setup.closed_descriptors = c.closed;
  if (c.fsize) setup.file_size_limit = static_cast<rlim_t>(*c.fsize);
  if (c.stdin_block) {
    setup.stdin_path = (scratch / "stdin").string();
    write_file(setup.stdin_path, e2e::block_bytes(*c.stdin_block, src));
  }
  // Every expected byte is worked out before the run, so that a broken block
  // is reported as such and not as a failure of the program.
  Bytes want_out = c.stdout_block ? e2e::block_bytes(*c.stdout_block, src) : Bytes();
  Bytes want_err = c.stderr_block ? e2e::block_bytes(*c.stderr_block, src) : Bytes();
  std::vector<Expected> want_files = expected_files(c, src, setting);

  if (c.cwd_readonly) chmod(work.c_str(), 0555);
  ChildResult r = runner.run(c.run[0], {c.run.begin() + 1, c.run.end()}, setup, c.env);
  if (c.cwd_readonly) chmod(work.c_str(), 0755);

  o.err = r.err;
  if (c.stderr_block) o.err_as = shown_as(*c.stderr_block);
  if (std::string end = describe_end(r, c.status, runner.timeout()); !end.empty())
    o.problems.push_back(end);
  check_streams(c, r, want_out, want_err, o.problems);
  for (const Expected& e : want_files) check_expected_file(e, work, o.problems);
  check_untouched_inputs(c, setting, work, o.problems);
  check_leftovers(work, setting.allowed, o.problems);

  int index = 0;
  for (const std::string& name : c.sweeps) {
    if (!opt.sweeps) {
      ++o.sweeps_left_out;
      continue;
    }
    fs::path dir = scratch / ("sweep" + std::to_string(++index));
    fs::create_directory(dir);
    Outcome s = run_sweep(sweep_table(name, c, file, src, setting), name, dir, runner);
    for (const std::string& p : s.problems) o.problems.push_back("SWEEP " + name + ": " + p);
  }
  return o;
}

// ----------------------------------------------------------------- sweeps

// The last bytes of a dump, in hex and as text, for a report.
std::string tail_of(const Bytes& out) {
  if (out.empty()) return "\n    stdout empty";
  size_t start = out.size() > 40 ? out.size() - 40 : 0;
  return "\n    stdout (" + std::to_string(out.size()) +
         " bytes) ends:" + e2e::hex_run(out, start, out.size() - start, out.size()) +
         e2e::indented(out.substr(start), e2e::ShowAs::ShiftJisText);
}

// A good table: -dx then -ux gives it back byte for byte, and the table cut
// at every length down to 0 dumps with status 0, or 1 and the corrupt-table
// message last; never a crash or a hang.
Outcome run_sweep(const Bytes& table, const std::string& name, const fs::path& dir,
                  const Runner& runner) {
  Outcome o;
  write_file(dir / "t.bnt", table);
  ChildSetup setup;
  setup.directory = dir.string();

  ChildResult dump = runner.run("rkconv", {"-dx", "t.bnt"}, setup);
  if (std::string st = describe_end(dump, 0, runner.timeout()); !st.empty())
    o.problems.push_back("-dx of " + name + ": " + st +
                         e2e::indented(dump.out + dump.err, e2e::ShowAs::ShiftJisText));
  write_file(dir / "t.txt", dump.out);
  ChildResult undump = runner.run("rkconv", {"-ux", "t.txt", "back.bnt"}, setup);
  if (std::string st = describe_end(undump, 0, runner.timeout()); !st.empty())
    o.problems.push_back("-ux of its dump: " + st +
                         e2e::indented(undump.out + undump.err, e2e::ShowAs::ShiftJisText));
  Bytes back;
  if (!read_file(dir / "back.bnt", back))
    o.problems.push_back("the round trip wrote no table");
  else if (std::string d = e2e::difference(table, back, e2e::ShowAs::Binary); !d.empty())
    o.problems.push_back("dump and undump give another table: " + d);

  int failures = 0;
  for (size_t len = table.size() + 1; len-- > 0;) {
    write_file(dir / "cut.bnt", table.substr(0, len));
    ChildResult r = runner.run("rkconv", {"-dx", "cut.bnt"}, setup);
    std::string why = describe_end(r, 0, runner.timeout());
    if (why.empty()) continue;
    if (!r.timed_out && r.signal == 0 && r.status == 1) {
      bool corrupt = r.out.size() >= kCorruptMessage.size() &&
                     r.out.compare(r.out.size() - kCorruptMessage.size(), std::string::npos,
                                   kCorruptMessage) == 0;
      if (corrupt) continue;
      why = "status 1 without the corrupt-table message at the end of stdout";
    } else if (!r.timed_out && r.signal == 0) {
      why = "exit status " + std::to_string(r.status) + ", expected 0 or 1";
    }
    if (++failures <= 5)
      o.problems.push_back(
          "first " + std::to_string(len) + " of " + std::to_string(table.size()) +
          " bytes: " + why + tail_of(r.out) +
          (r.err.empty() ? "" : "\n    stderr:" + e2e::indented(r.err, e2e::ShowAs::Utf8Text)));
    if (r.timed_out) {
      o.problems.push_back("the cuts stopped at the hang");
      break;
    }
  }
  if (failures > 5) o.problems.push_back(std::to_string(failures) + " cut lengths failed in all");
  return o;
}

// -------------------------------------------------------------------- main

Options parse_command_line(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool has_value = i + 1 < argc;
    if (a == "--program" && has_value) {
      std::string v = argv[++i];
      size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == v.size())
        throw UsageError("--program takes NAME=PATH");
      fs::path path = fs::absolute(v.substr(eq + 1)).lexically_normal();
      if (access(path.c_str(), F_OK) != 0) throw UsageError("no such program: " + path.string());
      opt.programs[v.substr(0, eq)] = path.string();
    } else if (a == "--prefix" && has_value) {
      opt.prefix.push_back(argv[++i]);
    } else if (a == "--parts" && has_value) {
      opt.parts_dir = argv[++i];
    } else if (a == "--timeout" && has_value) {
      std::string v = argv[++i];
      auto seconds = parse_decimal(v, 4);
      if (!seconds || *seconds == 0) throw UsageError("bad --timeout " + v);
      opt.timeout = static_cast<int>(*seconds);
    } else if (a == "--no-sweeps") {
      opt.sweeps = false;
    } else if (a == "-v") {
      opt.verbose = true;
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else {
      opt.paths.push_back(a);
    }
  }
  if (opt.paths.empty()) throw UsageError("no case files given");
  if (opt.programs.empty()) throw UsageError("no --program NAME=PATH given");
  return opt;
}

// The .test files named, directories read in name order.
std::vector<fs::path> case_files(const std::vector<std::string>& paths) {
  std::vector<fs::path> files;
  for (const std::string& p : paths) {
    if (fs::is_directory(p)) {
      std::vector<fs::path> in_dir;
      for (const auto& e : fs::directory_iterator(p))
        if (e.path().extension() == ".test") in_dir.push_back(e.path());
      std::sort(in_dir.begin(), in_dir.end());
      if (in_dir.empty()) throw UsageError("no .test files in " + p);
      files.insert(files.end(), in_dir.begin(), in_dir.end());
    } else if (fs::is_regular_file(p)) {
      files.push_back(p);
    } else {
      throw UsageError("no such case file or directory: " + p);
    }
  }
  return files;
}

int run_all(const Options& opt) {
  std::vector<CaseFile> files;
  for (const fs::path& path : case_files(opt.paths)) {
    Bytes text;
    if (!read_file(path, text)) throw e2e::FormatError("cannot read " + path.string());
    files.push_back(e2e::parse_case_file(path.string(), path.stem().string(), text));
  }

  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : P_tmpdir) + "/rkconv-e2e.XXXXXX";
  if (!mkdtemp(templ.data()))
    throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
  fs::path root = templ;

  Runner runner(opt);
  int passed = 0, failed = 0, skipped = 0, sweeps_left_out = 0, index = 0;
  std::string first_skip;  // why the first case skipped did not run
  for (const CaseFile& file : files) {
    for (const Case& c : file.cases) {
      fs::path scratch = root / std::to_string(++index);
      fs::create_directory(scratch);
      Outcome o;
      try {
        o = run_case(file, c, runner, opt, scratch);
      } catch (const std::exception& e) {  // FormatError, filesystem_error, no fork
        o.problems.push_back(std::string("cannot run the case: ") + e.what());
      }
      remove_tree(scratch);
      sweeps_left_out += o.sweeps_left_out;
      if (!o.skipped.empty()) {
        ++skipped;
        if (first_skip.empty()) first_skip = c.name + ": " + o.skipped;
        if (opt.verbose) std::cout << "skip " << c.name << ": " << o.skipped << "\n";
      } else if (!o.problems.empty()) {
        ++failed;
        std::cout << "FAIL " << c.name << " (" << file.path << ":" << c.line << ", "
                  << c.description << ")\n";
        for (const std::string& p : o.problems) std::cout << "FAIL " << c.name << ": " << p << "\n";
        if (!o.err.empty())
          std::cout << "    its stderr:" << e2e::indented(o.err, o.err_as) << "\n";
      } else {
        ++passed;
        if (opt.verbose) std::cout << "ok   " << c.name << "\n";
      }
    }
  }
  remove_tree(root);
  std::cout << passed << " passed, " << failed << " failed";
  if (skipped) std::cout << ", " << skipped << " skipped";
  if (sweeps_left_out) std::cout << ", " << sweeps_left_out << " sweeps left out (--no-sweeps)";
  std::cout << std::endl;
  // Nothing run is no pass: CTest shows the file as skipped (77).
  if (skipped && !passed && !failed) {
    std::cout << "every case was skipped, as " << first_skip << std::endl;
    return 77;
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run_all(parse_command_line(argc, argv));
  } catch (const UsageError& e) {
    std::cerr << "run_cases: " << e.what()
              << "\nusage: run_cases --program NAME=PATH... [--prefix WORD]... [--parts DIR]"
                 " [--no-sweeps] [--timeout SEC] [-v] CASES...\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "run_cases: " << e.what() << "\n";
    return 2;
  }
}
