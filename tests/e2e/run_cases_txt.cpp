// run_cases_txt - the former runner of cases.txt, kept until every case has moved to cases/*.test.
//
//   run_cases [--prefix CMD]... [--no-sweeps] [--timeout SEC] [-v] BINARY CASEDIR
//
// Reads CASEDIR/cases.txt, runs BINARY once per case in a fresh temporary
// directory holding the case's fixtures (from CASEDIR/fixtures), and compares
// exit status, standard output, standard error and the files left behind,
// byte for byte. cases.txt itself describes the line format. Each --prefix
// word goes in front of the binary (e.g. --prefix wine).
//
// Prints "FAIL name: reason" for each problem, then one summary line
// "N passed, N failed[, N skipped]". Exit status: 0 all passed, 1 a case
// failed, 2 bad command line or case file.
//
// POSIX only (fork/exec, pipes, setrlimit).

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::string;

namespace {

// The corrupt-table message, CP932 bytes of "ERR: BNTファイルが壊れています" + CR LF.
const Bytes kCorruptMessage =
    "ERR: BNT\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x89\xf3\x82\xea\x82\xc4"
    "\x82\xa2\x82\xdc\x82\xb7\r\n";

// A broken cases.txt or command line: stop with status 2.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A bad command line: also print the usage.
struct UsageError : ConfigError {
    using ConfigError::ConfigError;
};
// A missing or malformed fixture, or trouble setting up a case: fails the case.
struct CaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- utilities

std::string trim(const std::string& s) {
    // Newline is not in the set because callers pass text already split at '\n'; '\r' is, so a
    // case file with CR LF line ends parses the same.
    const char* ws = " \t\r";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

std::vector<std::string> split_ws(const std::string& s) {
    // Runs of blanks count as one separator, so this can never yield an empty word;
    // parse_case_line needs its {empty} marker for that reason.
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Keeps empty pieces, unlike split_ws: "a||b" split at '|' gives "a", "", "b", and an empty string
// gives one empty piece. The result therefore has one element more than there are separators.
std::vector<std::string> split_char(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t p; (p = s.find(sep, start)) != std::string::npos; start = p + 1)
        out.push_back(s.substr(start, p - start));
    out.push_back(s.substr(start));
    return out;
}

// Parses a non-negative decimal number; nullopt unless s is all digits.
std::optional<unsigned long long> parse_number(const std::string& s) {
    // Eighteen digits at most stay below 10^18, which fits in 64 bits, so stoull cannot overflow
    // and throw.
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(s);
}

// Returns false if the file cannot be opened or a read goes bad. An empty file is a success:
// inserting nothing sets the fail state on ss, not on in, and out becomes empty.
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
    // Flushing here brings a late write error, such as a full disk, to light while it can still be
    // thrown; the destructor would swallow it.
    if (!out.flush()) throw CaseError("cannot write " + path.string());
}

std::string hex_byte(unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    return {digits[c >> 4], digits[c & 15]};
}

std::string hex_offset(size_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%zx", n);
    return buf;
}

// Shift-JIS bytes as readable UTF-8: CR LF becomes a line break, other control
// bytes and undecodable bytes become \xNN.
std::string display_text(const Bytes& sjis) {
    // Each pass of the loop either converts some input or uses up one byte by hand, so it ends on
    // any input, valid or not.
    std::string utf8;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    // iconv_open reports failure as the value -1 cast to iconv_t, not as a null pointer.
    bool have_iconv = cd != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
    char* in = const_cast<char*>(sjis.data());
    size_t in_left = sjis.size();
    while (in_left > 0) {
        char buf[512];
        char* out = buf;
        size_t out_left = sizeof buf;
        // iconv moves in, in_left, out and out_left forward itself; whatever it converted before
        // stopping lies between buf and out.
        size_t r = have_iconv ? iconv(cd, &in, &in_left, &out, &out_left) : static_cast<size_t>(-1);
        for (const char* p = buf; p < out; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            // The LF that belongs to a CR may not be in buf yet when the buffer filled up right
            // after the CR, so at the end of the output the next unconverted input byte is looked
            // at instead.
            bool crlf = c == '\r' && (p + 1 < out ? p[1] == '\n' : in_left > 0 && *in == '\n');
            if (crlf) continue;
            if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) utf8 += "\\x" + hex_byte(c);
            else utf8 += *p;
        }
        // E2BIG only means buf is full, and the next pass goes on from there. Any other failure is
        // a bad or incomplete sequence at in: that one byte is written out and skipped so
        // conversion can resume after it. Without iconv every byte takes this path.
        if (r == static_cast<size_t>(-1) && (!have_iconv || errno != E2BIG)) {
            unsigned char c = static_cast<unsigned char>(*in);
            bool plain = !have_iconv && c >= 0x20 && c < 0x7f;
            utf8 += plain ? std::string(1, *in) : "\\x" + hex_byte(c);
            ++in;
            --in_left;
        }
    }
    if (have_iconv) iconv_close(cd);
    return utf8;
}

// Text indented by four spaces per line, cut after limit bytes of input.
std::string indented(const Bytes& raw, size_t limit = 2000) {
    // The cut counts raw bytes and may split a two-byte character; its lone first byte then shows
    // as \xNN.
    std::string text = display_text(raw.substr(0, limit));
    if (raw.size() > limit) text += "\n... (" + std::to_string(raw.size() - limit) + " more bytes)";
    std::string out;
    for (const std::string& line : split_char(text, '\n'))
        out += "\n      " + line;
    // Text that ends in a line break gives an empty last piece, which added a newline and six
    // spaces; these seven characters are taken off again.
    if (!text.empty() && text.back() == '\n') out.resize(out.size() - 7);
    return out;
}

// count bytes of b from start in hex, the byte at mark in brackets; "end"
// where b stops short.
std::string hex_bytes(const Bytes& b, size_t start, size_t count, size_t mark) {
    // A mark outside the printed range puts no byte in brackets, which tail_of uses to print plain
    // bytes.
    std::string out;
    for (size_t i = start; i < start + count; ++i) {
        if (i >= b.size()) {
            out += (i == mark) ? " [end]" : " end";
            break;
        }
        std::string h = hex_byte(static_cast<unsigned char>(b[i]));
        out += (i == mark) ? " [" + h + "]" : " " + h;
    }
    return out;
}

// Empty if equal, else where and how want and got differ.
std::string describe_difference(const Bytes& want, const Bytes& got) {
    if (want == got) return "";
    // If one string is the start of the other, at stops at the shorter length. With want "abc" and
    // got "abcd" it is 3, and the dumps read 61 62 63 [end] and 61 62 63 [64] end.
    size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    // Both dumps start up to eight bytes before the difference: for offset 20 they cover 12 to 27,
    // with byte 20 in brackets.
    size_t start = at >= 8 ? at - 8 : 0;
    return "first difference at offset " + std::to_string(at) + " (" + hex_offset(at) +
           "); expected " + std::to_string(want.size()) + " bytes, got " +
           std::to_string(got.size()) + "\n    expected @" + hex_offset(start) + ":" +
           hex_bytes(want, start, 16, at) + "\n    actual   @" + hex_offset(start) + ":" +
           hex_bytes(got, start, 16, at);
}

// ----------------------------------------------------------------- fixtures

// Decodes a .hex fixture: two-digit hex bytes, "xx*N" repeats, "..." ASCII
// strings copied verbatim, '#' comments to end of line.
Bytes decode_hex(const std::string& text, const std::string& label) {
    // As an example, the text 42 00*3 "AB" decodes to the six bytes 42 00 00 00 41 42.
    Bytes out;
    size_t i = 0, line = 1;
    // Always throws, so the checks below can go on as if the condition they tested did not hold.
    auto fail = [&](const std::string& what) {
        throw CaseError("fixture " + label + " line " + std::to_string(line) + ": " + what);
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '"') {
            size_t end = text.find('"', i + 1);
            // A string must close on its own line. On a last line without a newline eol is npos,
            // which no end can exceed, so only the missing quote counts there. There are no
            // escapes: the next quote ends the string.
            size_t eol = text.find('\n', i + 1);
            if (end == std::string::npos || end > eol) fail("unterminated string");
            for (size_t k = i + 1; k < end; ++k)
                if (text[k] < 0x20 || text[k] > 0x7e) fail("string holds a non-ASCII byte");
            out.append(text, i + 1, end - i - 1);
            i = end + 1;
            if (i < text.size() && !std::strchr(" \t\r\n#", text[i])) fail("junk after string");
        } else {
            // A '#' also ends a token, so a comment may follow a byte with no blank between.
            size_t end = text.find_first_of(" \t\r\n#", i);
            if (end == std::string::npos) end = text.size();
            std::string token = text.substr(i, end - i);
            i = end;
            // A plain "xx" keeps the count of one. "xx*" with nothing or a non-number after the
            // star makes count empty and is refused as a bad token; "xx*0" is accepted and adds no
            // bytes.
            std::optional<unsigned long long> count = 1;
            if (token.size() > 2 && token[2] == '*') count = parse_number(token.substr(3));
            bool hex_ok = token.size() >= 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
                          std::isxdigit(static_cast<unsigned char>(token[1]));
            if (!hex_ok || (token.size() > 2 && token[2] != '*') || !count)
                fail("bad token '" + token + "'");
            // Caps one token at 16777216 bytes, so a mistyped count fails the case instead of
            // filling memory. The cap is per token, not for the whole fixture.
            if (*count > (1u << 24)) fail("repeat count too large in '" + token + "'");
            out.append(*count, static_cast<char>(std::stoi(token.substr(0, 2), nullptr, 16)));
        }
    }
    return out;
}

// Maps fixture names to bytes for inputs and expected results alike. The same name finds either a
// plain file, taken as it is, or NAME.hex, which is decoded; the plain file wins if both exist.
class Fixtures {
public:
    explicit Fixtures(fs::path dir) : dir_(std::move(dir)) {}

    // True if name is a relative path inside the fixture directory that names
    // a fixture file, plain or .hex.
    bool has(const std::string& name) const {
        // run_case asks this about each command-line argument, options and empty ones included, so
        // odd names must give a plain false and not an error.
        if (name.empty() || name[0] == '/') return false;
        for (const std::string& part : split_char(name, '/'))
            if (part == "..") return false;
        // With an error code the lookups do not throw; a path that cannot be examined counts as no
        // fixture.
        std::error_code ec;
        return fs::is_regular_file(dir_ / name, ec) || fs::is_regular_file(dir_ / (name + ".hex"), ec);
    }

    Bytes load(const std::string& name) const {
        // Turns what has() answers quietly into a failure of the case, for names that a case says
        // must exist.
        if (!has(name)) throw CaseError("no fixture " + name + " or " + name + ".hex");
        Bytes data;
        std::error_code ec;
        if (fs::is_regular_file(dir_ / name, ec)) {
            if (!read_file(dir_ / name, data)) throw CaseError("cannot read fixture " + name);
            return data;
        }
        if (!read_file(dir_ / (name + ".hex"), data))
            throw CaseError("cannot read fixture " + name + ".hex");
        return decode_hex(data, name + ".hex");
    }

private:
    fs::path dir_;
};

// ---------------------------------------------------------------- case file

struct FileCheck {
    // Path relative to the case's working directory.
    std::string name;
    std::string want;  // a fixture name, "absent" or "same"
};

// One entry of cases.txt. parse_case_line fills it for an ordinary line; for a sweep
// parse_case_file sets just the sweep fields, name and line, and the rest keeps its defaults.
struct Case {
    // Position in cases.txt, counted from 1, for the message when a case cannot be run at all.
    int line = 0;
    std::string name;
    bool sweep = false;  // an @sweep directive; name is "sweep FIXTURE"
    std::string sweep_fixture;
    std::vector<std::string> args;
    int status = 0;
    std::string stdout_fixture;  // "-": must be empty
    std::vector<FileCheck> files;
    // Largest file size in bytes the child may write; unset means no limit is imposed.
    std::optional<unsigned long long> fsize;
    std::string stdout_path;  // non-empty: child's stdout goes there, unchecked
    // Says whether standard error must be non-empty or must be empty; its text is not compared.
    bool want_stderr = false;
    // Created in this order and without missing parents, so a nested directory must come after the
    // one that holds it.
    std::vector<std::string> mkdirs;
    std::string stdin_fixture;
    bool cwd_readonly = false;
    bool posix_only = false;  // skipped when the binary runs through a --prefix
};

void parse_options(Case& c, const std::string& field) {
    for (const std::string& opt : split_ws(field)) {
        // Without '=' eq is npos and key becomes the whole word. The flags below are compared with
        // opt and not key, so "stderr=1" is refused and not taken for the flag; "mkdir=" with no
        // value is refused too.
        size_t eq = opt.find('=');
        std::string key = opt.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : opt.substr(eq + 1);
        bool has_value = eq != std::string::npos && !value.empty();
        if (key == "fsize" && has_value && parse_number(value)) c.fsize = parse_number(value);
        else if (key == "stdout" && has_value) c.stdout_path = value;
        else if (key == "mkdir" && has_value) c.mkdirs.push_back(value);
        else if (key == "stdin" && has_value) c.stdin_fixture = value;
        else if (opt == "stderr") c.want_stderr = true;
        else if (opt == "cwd-readonly") c.cwd_readonly = true;
        else if (opt == "posix-only") c.posix_only = true;
        else throw ConfigError("bad option '" + opt + "'");
    }
}

// Fields are name, arguments, exit status, stdout fixture, file checks and options. For example
// "dump | -dx a.bnt | 0 | a.txt | a.bnt=same" expects status 0, output equal to a.txt and an
// unchanged a.bnt.
Case parse_case_line(const std::string& text) {
    std::vector<std::string> f = split_char(text, '|');
    if (f.size() < 4 || f.size() > 6) throw ConfigError("expected 4 to 6 fields separated by '|'");
    for (std::string& s : f) s = trim(s);
    // Adds empty strings for the optional last two fields, so f[4] and f[5] can be read below and
    // simply yield nothing.
    f.resize(6);
    Case c;
    c.name = f[0];
    if (c.name.empty()) throw ConfigError("empty case name");
    // Arguments are split at blanks with no quoting, so an argument holding a blank cannot be
    // written here.
    for (const std::string& t : split_ws(f[1])) c.args.push_back(t == "{empty}" ? "" : t);
    std::optional<unsigned long long> status = parse_number(f[2]);
    // A parent sees only the low eight bits of an exit status, so a larger number could never
    // match.
    if (!status || *status > 255) throw ConfigError("bad exit status '" + f[2] + "'");
    c.status = static_cast<int>(*status);
    if (f[3].empty()) throw ConfigError("empty stdout field (use - for no output)");
    c.stdout_fixture = f[3];
    for (const std::string& pair : split_ws(f[4])) {
        // Splits at the first '=', so the file name cannot contain one; both sides must be
        // non-empty.
        size_t eq = pair.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == pair.size())
            throw ConfigError("bad file check '" + pair + "' (want NAME=FIXTURE)");
        c.files.push_back({pair.substr(0, eq), pair.substr(eq + 1)});
    }
    parse_options(c, f[5]);
    // Output sent to a file by stdout= does not reach the capture pipe, so a fixture named here
    // would have nothing to be compared with.
    if (!c.stdout_path.empty() && c.stdout_fixture != "-")
        throw ConfigError("stdout= option needs - in the stdout field");
    return c;
}

std::vector<Case> parse_case_file(const fs::path& path) {
    Bytes text;
    if (!read_file(path, text)) throw ConfigError("cannot read " + path.string());
    std::vector<Case> cases;
    std::set<std::string> names;
    int line_no = 0;
    for (const std::string& raw : split_char(text, '\n')) {
        ++line_no;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        // The parsers below know nothing of lines; their errors are caught and thrown again with
        // the file and line number in front.
        try {
            Case c;
            // Matches the prefix only, so a word such as "@sweeps" also comes here and gets the
            // message about the sweep syntax.
            if (line.rfind("@sweep", 0) == 0) {
                std::vector<std::string> w = split_ws(line);
                if (w.size() != 2 || w[0] != "@sweep") throw ConfigError("expected '@sweep FIXTURE'");
                c.sweep = true;
                c.sweep_fixture = w[1];
                c.name = "sweep " + w[1];
            } else if (line[0] == '@') {
                throw ConfigError("unknown directive");
            } else {
                c = parse_case_line(line);
            }
            // Sweeps take part under the name "sweep FIXTURE", so sweeping one fixture twice is a
            // duplicate too.
            if (!names.insert(c.name).second) throw ConfigError("duplicate case name '" + c.name + "'");
            c.line = line_no;
            cases.push_back(c);
        } catch (const ConfigError& e) {
            throw ConfigError(path.string() + ":" + std::to_string(line_no) + ": " + e.what());
        }
    }
    return cases;
}

// ---------------------------------------------------------- running a child

struct Invocation {
    std::vector<std::string> argv;  // program arguments after the binary
    fs::path cwd;
    // A child that reads input without a stdin fixture gets end of file at once instead of waiting
    // on the runner's own input.
    std::string stdin_path = "/dev/null";
    std::string stdout_path;  // empty: capture
    std::optional<unsigned long long> fsize;
};

struct RunResult {
    enum { Exited, Signaled, TimedOut } how = Exited;
    // Stays 0 after a timeout, so how must be looked at before code means anything.
    int code = 0;  // exit status or signal number
    Bytes out, err;
};

// Runs one child at a time and waits for it. The command is the same for every case; what differs
// from run to run comes in the Invocation.
struct Runner {
    std::vector<std::string> command;  // prefix words, then the absolute binary
    int timeout_seconds = 10;
    RunResult run(const Invocation& job) const;
};

// Runs in the forked child, where throwing would unwind into a second copy of the runner. It uses
// _exit so that buffers copied from the parent are not written again.
[[noreturn]] void child_fail(const char* what) {
    // Taken before the first write, which may change errno.
    const char* msg = std::strerror(errno);
    auto put = [](const char* s) { ssize_t r = write(2, s, std::strlen(s)); (void)r; };
    put("run_cases: ");
    put(what);
    put(": ");
    put(msg);
    put("\n");
    _exit(127);
}

// In the forked child: set up descriptors and limits, then exec.
[[noreturn]] void exec_child(const Invocation& job, char** argv, int out_fd, int err_fd) {
    // The child leads its own process group, so a timeout can kill its descendants with it. The
    // parent makes the same call, so the group is set up whichever process runs first.
    setpgid(0, 0);
    // Must come before the opens below: a relative stdout path, as given by the stdout= option,
    // then lands in the case's directory.
    if (chdir(job.cwd.c_str()) != 0) child_fail("chdir");
    int in = open(job.stdin_path.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0) child_fail("stdin");
    close(in);
    if (!job.stdout_path.empty()) {
        out_fd = open(job.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out_fd < 0) child_fail(job.stdout_path.c_str());
    }
    // From here on, messages of child_fail go to the captured standard error and show up in the
    // case's report.
    if (dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) child_fail("dup2");
    if (!job.stdout_path.empty()) close(out_fd);
    // An ignored signal stays ignored across exec, so both signals are set explicitly and the
    // child does not depend on how the runner was started.
    signal(SIGPIPE, SIG_DFL);
    // Going over the file size limit normally kills the process with SIGXFSZ. With the signal
    // ignored the write fails with EFBIG instead, so the binary gets to handle the error itself.
    signal(SIGXFSZ, job.fsize ? SIG_IGN : SIG_DFL);
    if (job.fsize) {
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*job.fsize);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) child_fail("setrlimit");
    }
    // Looks in PATH for a word without a slash, so a prefix can be a bare command name. It returns
    // only on failure.
    execvp(argv[0], argv);
    child_fail(argv[0]);
}

// Reads whatever fd has; closes it and sets it to -1 at end of file.
void drain(int& fd, Bytes& into) {
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
        into.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fd);
        fd = -1;
    }
}

RunResult Runner::run(const Invocation& job) const {
    std::vector<std::string> words = command;
    words.insert(words.end(), job.argv.begin(), job.argv.end());
    std::vector<char*> argv;
    // The pointers refer to the strings in words, so words must not be changed or destroyed before
    // the fork.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw CaseError("pipe failed");
    // The child's copies on descriptors 1 and 2 come from dup2, which does not carry this flag
    // over; they survive exec while the four originals close.
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Puts out pending report lines before fork duplicates the buffer that holds them.
    std::cout.flush();
    pid_t pid = fork();
    if (pid < 0) throw CaseError("fork failed");
    if (pid == 0) exec_child(job, argv.data(), out_pipe[1], err_pipe[1]);
    setpgid(pid, pid);
    // While the parent still held a write end, the read end would never report end of file.
    close(out_pipe[1]);
    close(err_pipe[1]);

    RunResult result;
    int fds[2] = {out_pipe[0], err_pipe[0]};
    Bytes* sinks[2] = {&result.out, &result.err};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    bool exited = false;
    for (;;) {
        // WNOHANG keeps the loop going while the child runs. Once the child is reaped, exited
        // stops further waits for its pid.
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
        if (exited && fds[0] < 0 && fds[1] < 0) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // The negative pid addresses the whole group; the second call reaches the child even
            // if it did not get a group of its own.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this wait is short, and it leaves no zombie behind.
            if (!exited) waitpid(pid, &status, 0);
            result.how = RunResult::TimedOut;
            break;
        }
        // Both pipes are watched together. Reading one to its end first could hang: a child
        // blocked on the other, full pipe would never finish.
        pollfd p[2];
        nfds_t n = 0;
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0) p[n++] = {fds[i], POLLIN, 0};
        // The child closed both outputs but still runs, so there is nothing to poll; a short sleep
        // avoids spinning until it exits or the deadline passes.
        if (n == 0) {
            usleep(1000);
            continue;
        }
        // While the child runs, waking at least every 50 ms lets the loop notice its exit and the
        // deadline. After the exit only data already in the pipes is collected, with no waiting.
        int ready = poll(p, n, exited ? 0 : 50);
        if (ready == 0 && exited) break;  // child gone; someone else holds the pipe
        for (nfds_t k = 0; k < n && ready > 0; ++k) {
            if (p[k].revents == 0) continue;
            // Entries in p are packed, so with stdout closed p[0] is stderr; the descriptor number
            // leads back to the right sink.
            for (int i = 0; i < 2; ++i)
                if (fds[i] == p[k].fd) drain(fds[i], *sinks[i]);
        }
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
    if (result.how != RunResult::TimedOut) {
        if (WIFSIGNALED(status)) {
            result.how = RunResult::Signaled;
            result.code = WTERMSIG(status);
        } else {
            result.code = WEXITSTATUS(status);
        }
    }
    return result;
}

// "" if the run ended with want, else what happened instead.
std::string check_status(const RunResult& r, int want, int timeout) {
    // Tested first, because a run that timed out still has code 0 and would otherwise pass for a
    // clean exit.
    if (r.how == RunResult::TimedOut)
        return "hang: still running after " + std::to_string(timeout) + " s, killed";
    if (r.how == RunResult::Signaled)
        return "killed by signal " + std::to_string(r.code) + " (" + strsignal(r.code) + ")";
    if (r.code != want)
        return "exit status " + std::to_string(r.code) + ", expected " + std::to_string(want);
    return "";
}

// ------------------------------------------------------------ running cases

struct Outcome {
    // Empty together with skipped means the case passed.
    std::vector<std::string> problems;
    Bytes err;  // the case's standard error, shown if it failed
    std::string skipped;  // non-empty: why the case was skipped
};

// Shared by all cases of a run; run_all changes only scratch from one case to the next.
struct Context {
    Runner runner;
    Fixtures fixtures;
    fs::path scratch;  // a fresh directory for this case
    bool prefixed = false;  // --prefix given (e.g. a Windows binary under wine)
};

// Everything in the work dir (and one level into each of dirs) not in expected.
void check_contents(const fs::path& work, const std::set<std::string>& expected,
                    const std::vector<std::string>& dirs, std::vector<std::string>& problems) {
    // The empty root stands for the work directory itself. Names found deeper get their directory
    // in front, such as "out/a.txt", to match the form used in expected.
    std::vector<std::string> roots = {""};
    roots.insert(roots.end(), dirs.begin(), dirs.end());
    for (const std::string& root : roots) {
        std::error_code ec;
        for (fs::directory_iterator it(work / root, ec), end; !ec && it != end; it.increment(ec)) {
            std::string rel = (root.empty() ? "" : root + "/") + it->path().filename().string();
            if (expected.count(rel)) continue;
            std::string kind = it->is_directory(ec) ? "directory" : "file";
            problems.push_back("leftover " + kind + " '" + rel + "' in the working directory");
        }
    }
}

// The text line of b that holds offset at.
Bytes line_at(const Bytes& b, size_t at) {
    // Searches from the byte before at, so a newline counts as part of the line it ends. In
    // "ab\ncd\n" offset 4 gives begin 3 and end 6, the line "cd\n".
    size_t begin = at == 0 ? 0 : b.rfind('\n', at - 1);
    begin = begin == std::string::npos || at == 0 ? 0 : begin + 1;
    size_t end = b.find('\n', at);
    end = end == std::string::npos ? b.size() : end + 1;
    // Cuts a long line to its first 160 bytes to keep the report readable.
    return b.substr(begin, std::min<size_t>(end - begin, 160));
}

// For text, as_text also shows the line where want and got part.
void check_bytes(const std::string& what, const Bytes& want, const Bytes& got,
                 std::vector<std::string>& problems, bool as_text = false) {
    std::string diff = describe_difference(want, got);
    if (diff.empty()) return;
    if (as_text) {
        // The search stops at the shorter length, so got is not read past its end; at may then
        // equal that length, which line_at accepts.
        size_t at = std::mismatch(want.begin(), want.begin() + std::min(want.size(), got.size()),
                                  got.begin()).first - want.begin();
        diff += "\n    expected line:" + indented(line_at(want, at)) +
                "\n    actual line:" + indented(line_at(got, at));
    }
    problems.push_back(what + " differs: " + diff);
}

void check_files(const Case& c, const fs::path& work, const std::set<std::string>& materialised,
                 const Context& ctx, std::vector<std::string>& problems) {
    for (const FileCheck& f : c.files) {
        std::error_code ec;
        // Looks at the entry itself and does not follow links, so a dangling symlink still counts
        // as existing.
        bool exists = fs::symlink_status(work / f.name, ec).type() != fs::file_type::not_found;
        if (f.want == "absent") {
            if (exists) problems.push_back("file '" + f.name + "' exists, expected absent");
            continue;
        }
        Bytes want, got;
        if (f.want == "same") {
            // "same" compares with the fixture the file was copied from, so it makes sense only
            // for a name run_case copied in as an argument.
            if (!materialised.count(f.name))
                throw CaseError(f.name + "=same, but " + f.name + " is no fixture");
            want = ctx.fixtures.load(f.name);
        } else {
            want = ctx.fixtures.load(f.want);
        }
        // A directory in place of the file, or a file that cannot be read, is reported as missing
        // too.
        if (!exists || !fs::is_regular_file(work / f.name, ec) || !read_file(work / f.name, got))
            problems.push_back("file '" + f.name + "' is missing");
        else
            check_bytes("file '" + f.name + "'", want, got, problems);
    }
}

Outcome run_case(const Case& c, const Context& ctx) {
    Outcome o;
    // Permission bits do not stop root from creating files, so the case would not test what it is
    // meant to.
    if (c.cwd_readonly && geteuid() == 0) {
        o.skipped = "cwd-readonly has no effect for root";
        return o;
    }
    if (c.posix_only && ctx.prefixed) {
        o.skipped = "posix-only, and the binary runs through --prefix";
        return o;
    }
    // One level below scratch, which leaves room for the stdin copy outside the directory that is
    // checked for leftovers.
    fs::path work = ctx.scratch / "work";
    fs::create_directory(work);
    std::set<std::string> expected, materialised;  // expected: fixtures and mkdirs
    // Directories come before fixtures, so an argument such as "in/a.bnt" finds its directory when
    // it is copied. A directory that already exists is an error, which catches a repeated mkdir=.
    for (const std::string& d : c.mkdirs) {
        if (!fs::create_directory(work / d)) throw CaseError("cannot create directory " + d);
        expected.insert(d);
    }
    for (const std::string& arg : c.args) {
        // Any argument that happens to name a fixture is copied in under that name; others, such
        // as options and output names, pass through untouched. A repeated argument is copied once.
        if (!ctx.fixtures.has(arg) || materialised.count(arg)) continue;
        write_file(work / arg, ctx.fixtures.load(arg));
        materialised.insert(arg);
        expected.insert(arg);
    }
    Invocation job;
    job.argv = c.args;
    job.cwd = work;
    job.stdout_path = c.stdout_path;
    job.fsize = c.fsize;
    if (!c.stdin_fixture.empty()) {
        job.stdin_path = (ctx.scratch / "stdin").string();
        write_file(job.stdin_path, ctx.fixtures.load(c.stdin_fixture));
    }
    // Loaded before the child starts, so a missing fixture ends the case without a run.
    Bytes want_out = c.stdout_fixture == "-" ? Bytes() : ctx.fixtures.load(c.stdout_fixture);

    // Done after all inputs are in place, since nothing can be created in the directory from here
    // until the mode is restored.
    if (c.cwd_readonly) chmod(work.c_str(), 0555);
    RunResult r = ctx.runner.run(job);
    if (c.cwd_readonly) chmod(work.c_str(), 0755);
    o.err = r.err;

    std::string status = check_status(r, c.status, ctx.runner.timeout_seconds);
    if (!status.empty()) o.problems.push_back(status);
    // With stdout= the output went to a file, so there is no captured text to compare; such a file
    // can be checked through the file checks.
    if (c.stdout_path.empty()) check_bytes("stdout", want_out, r.out, o.problems, true);
    if (c.want_stderr && r.err.empty()) o.problems.push_back("expected output on stderr, got none");
    if (!c.want_stderr && !r.err.empty()) o.problems.push_back("unexpected output on stderr");
    check_files(c, work, materialised, ctx, o.problems);

    // Inputs and directories must survive; names in files were checked above.
    for (const FileCheck& f : c.files) expected.erase(f.name);
    std::error_code ec;
    for (const std::string& name : expected)
        if (fs::symlink_status(work / name, ec).type() == fs::file_type::not_found)
            o.problems.push_back("'" + name + "' was removed from the working directory");
    // Puts all checked names back, even those expected absent: check_files has already reported
    // such a file, and it should not be reported again as a leftover.
    for (const FileCheck& f : c.files) expected.insert(f.name);
    check_contents(work, expected, c.mkdirs, o.problems);
    return o;
}

// The last bytes of a child's stdout, in hex and as text, for a report.
std::string tail_of(const Bytes& out) {
    if (out.empty()) return "\n    stdout empty";
    // At most the last 40 bytes, where the closing error message of a dump would stand.
    size_t start = out.size() > 40 ? out.size() - 40 : 0;
    return "\n    stdout (" + std::to_string(out.size()) + " bytes) ends:" +
           hex_bytes(out, start, out.size() - start, out.size()) + indented(out.substr(start));
}

// Dump-undump round trip of a good table, then dumps of every truncation of it.
Outcome run_sweep(const Case& c, const Context& ctx) {
    Outcome o;
    fs::path work = ctx.scratch / "work";
    fs::create_directory(work);
    // The checks run in a fixed order, since each step feeds the next: dump the table, turn the
    // dump back into a table, compare, then cut the original.
    const std::string& name = c.sweep_fixture;
    Bytes table = ctx.fixtures.load(name);
    write_file(work / name, table);

    Invocation job;
    job.cwd = work;
    job.argv = {"-dx", name};
    RunResult dump = ctx.runner.run(job);
    std::string st = check_status(dump, 0, ctx.runner.timeout_seconds);
    if (!st.empty()) o.problems.push_back("-dx " + name + ": " + st + indented(dump.out + dump.err));
    // Written even after a failed dump, so the second half still runs and reports its own
    // problems.
    write_file(work / "t.txt", dump.out);
    job.argv = {"-ux", "t.txt", "back.bnt"};
    RunResult undump = ctx.runner.run(job);
    st = check_status(undump, 0, ctx.runner.timeout_seconds);
    if (!st.empty())
        o.problems.push_back("-ux t.txt back.bnt: " + st + indented(undump.out + undump.err));
    Bytes back;
    if (!read_file(work / "back.bnt", back)) o.problems.push_back("round trip wrote no back.bnt");
    else check_bytes("round trip back.bnt", table, back, o.problems);
    check_contents(work, {name, "t.txt", "back.bnt"}, {}, o.problems);

    int failures = 0;
    job.argv = {"-dx", "cut.bnt"};
    // Goes from the full length down to 0. The test happens before the decrement, so a 3-byte
    // table gives 3, 2, 1, 0 and the unsigned len does not wrap inside the loop.
    for (size_t len = table.size() + 1; len-- > 0;) {
        write_file(work / "cut.bnt", table.substr(0, len));
        RunResult r = ctx.runner.run(job);
        // A cut table may still dump with status 0; otherwise the one accepted result is status 1
        // with the corrupt-table message as the very end of stdout.
        std::string why = check_status(r, 0, ctx.runner.timeout_seconds);
        if (why.empty()) continue;
        if (r.how == RunResult::Exited && r.code == 1) {
            bool corrupt = r.out.size() >= kCorruptMessage.size() &&
                           r.out.compare(r.out.size() - kCorruptMessage.size(), std::string::npos,
                                         kCorruptMessage) == 0;
            if (corrupt) continue;
            why = "status 1 without the corrupt-table message at the end of stdout";
        } else if (r.how == RunResult::Exited) {
            why = "exit status " + std::to_string(r.code) + ", expected 0 or 1";
        }
        // Details are given for the first five failures only; the total follows after the loop if
        // there are more.
        if (++failures <= 5)
            o.problems.push_back("first " + std::to_string(len) + " of " + std::to_string(table.size()) +
                                 " bytes: " + why + tail_of(r.out) +
                                 (r.err.empty() ? "" : "\n    stderr:" + indented(r.err)));
        // Each further hang would cost a full timeout, so one ends the sweep.
        if (r.how == RunResult::TimedOut) {
            o.problems.push_back("truncation sweep stopped at the hang");
            break;
        }
    }
    if (failures > 5)
        o.problems.push_back(std::to_string(failures) + " truncated lengths failed in all");
    check_contents(work, {name, "t.txt", "back.bnt", "cut.bnt"}, {}, o.problems);
    return o;
}

// Makes the tree under dir removable and removes it.
void remove_tree(const fs::path& dir) {
    std::error_code ec;
    // The iterator enters a directory on the increment after visiting it, so the chmod comes in
    // time to make it readable. Symlinks are left out because chmod would follow them out of the
    // tree. Errors are ignored, so a failed cleanup does not fail the run.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
    fs::remove_all(dir, ec);
}

// --------------------------------------------------------------------- main

struct Options {
    std::vector<std::string> prefix;
    bool sweeps = true;
    bool verbose = false;
    int timeout = 10;
    std::string binary, casedir;
};

Options parse_command_line(int argc, char** argv) {
    Options opt;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // If the value is missing because the option is the last word, this test fails and the
        // word ends up as an unknown option below.
        if ((a == "--prefix" || a == "--timeout") && i + 1 < argc) {
            std::string value = argv[++i];
            if (a == "--prefix") {
                opt.prefix.push_back(value);
            } else {
                std::optional<unsigned long long> t = parse_number(value);
                // Zero would make every run time out at once, so the range is 1 to 3600 seconds.
                if (!t || *t == 0 || *t > 3600) throw UsageError("bad --timeout " + value);
                opt.timeout = static_cast<int>(*t);
            }
        } else if (a == "--no-sweeps") {
            opt.sweeps = false;
        } else if (a == "-v") {
            opt.verbose = true;
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else {
            rest.push_back(a);
        }
    }
    if (rest.size() != 2) throw UsageError("expected BINARY and CASEDIR");
    // Made absolute because the child changes directory before exec, where a relative path would
    // no longer lead to the binary.
    opt.binary = fs::absolute(rest[0]).lexically_normal().string();
    opt.casedir = rest[1];
    // Tests only that the file exists, not that it may be executed; a binary started through a
    // prefix need not have that permission.
    if (access(opt.binary.c_str(), F_OK) != 0) throw UsageError("no such binary: " + opt.binary);
    return opt;
}

void report(const Case& c, const Outcome& o) {
    for (const std::string& p : o.problems) std::cout << "FAIL " << c.name << ": " << p << "\n";
    // Standard error is shown only next to a failure. Sweeps leave err empty and put it into their
    // problem texts instead.
    if (!o.problems.empty() && !o.err.empty()) std::cout << "    stderr:" << indented(o.err) << "\n";
}

int run_all(const Options& opt) {
    // The whole file is parsed before the first run, so a mistake on its last line stops
    // everything before any case has started.
    std::vector<Case> cases = parse_case_file(fs::path(opt.casedir) / "cases.txt");
    if (cases.empty()) throw ConfigError("no cases in " + opt.casedir + "/cases.txt");

    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the XXXXXX in place, so templ holds the
    // real directory name afterwards.
    std::string templ = std::string(tmp && *tmp ? tmp : P_tmpdir) + "/rkconv-e2e.XXXXXX";
    if (!mkdtemp(templ.data()))
        throw ConfigError("mkdtemp failed: " + std::string(std::strerror(errno)));
    fs::path root = templ;

    Context ctx{Runner{}, Fixtures(fs::path(opt.casedir) / "fixtures"), {}};
    ctx.runner.command = opt.prefix;
    ctx.prefixed = !opt.prefix.empty();
    // Must follow the prefix words, because the first word of command is the program that gets
    // executed.
    ctx.runner.command.push_back(opt.binary);
    ctx.runner.timeout_seconds = opt.timeout;

    int passed = 0, failed = 0, skipped = 0, index = 0;
    for (const Case& c : cases) {
        // Directories are numbered, not named after cases, since case names may hold characters
        // that are awkward in a path.
        ctx.scratch = root / std::to_string(++index);
        fs::create_directory(ctx.scratch);
        Outcome o;
        if (c.sweep && !opt.sweeps) {
            o.skipped = "--no-sweeps";
        } else {
            try {
                // An exception leaves o as it was, empty, so problems found earlier in that case
                // are lost and the message of the exception is the one reported. The remaining
                // cases still run.
                o = c.sweep ? run_sweep(c, ctx) : run_case(c, ctx);
            } catch (const std::exception& e) {  // CaseError, filesystem_error
                o.problems.push_back(std::string("cannot run case (cases.txt line ") +
                                     std::to_string(c.line) + "): " + e.what());
            }
        }
        // Done for failed cases as well, so their files are gone once the report is printed.
        remove_tree(ctx.scratch);
        if (!o.skipped.empty()) {
            ++skipped;
            if (opt.verbose) std::cout << "skip " << c.name << ": " << o.skipped << "\n";
        } else if (!o.problems.empty()) {
            ++failed;
            report(c, o);
        } else {
            ++passed;
            if (opt.verbose) std::cout << "ok   " << c.name << "\n";
        }
    }
    remove_tree(root);
    std::cout << passed << " passed, " << failed << " failed";
    if (skipped) std::cout << ", " << skipped << " skipped";
    std::cout << std::endl;
    // Skipped cases do not affect the status: a run with some skipped and none failed returns 0.
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // UsageError derives from ConfigError, so its handler has to stay first; in the other
        // order the usage text would never be printed.
        return run_all(parse_command_line(argc, argv));
    } catch (const UsageError& e) {
        std::cerr << "run_cases: " << e.what() << "\nusage: run_cases [--prefix CMD]... "
                     "[--no-sweeps] [--timeout SEC] [-v] BINARY CASEDIR\n";
        return 2;
    } catch (const ConfigError& e) {
        std::cerr << "run_cases: " << e.what() << "\n";
        return 2;
    }
}
