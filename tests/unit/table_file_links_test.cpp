// table_file_links_test.cpp - a table name that leads through symbolic links
// in a shared directory (world-writable, with the sticky bit, as /tmp),
// through both programs run as real processes: rkconv -u and each -o of
// rktab (build, import, show, export). A link another user put there is
// never followed, whoever runs the program, root included: nothing is
// written and the file it names stays as it was, or is not made. The user's
// own links there, those of the directory's owner and any link of an
// ordinary directory are followed, as the system follows them, and a name
// that another user swaps for a link while the programs run never leads a
// write out of the shared directory. Planting another user's link takes
// root (lchown); the tests skip otherwise.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "expected_text.h"
#include "files.h"
#include "hex.h"
#include "messages.h"
#include "other_user.h"
#include "table_bytes.h"

namespace {

// Users of no account: only the owners of links and directories.
constexpr long PLANTER = 61001;
constexpr long SHARER = 61002;  // the owner of a shared directory
constexpr long NOBODY = 65534;
// The owner of a link in a case: these stand for the user who runs the
// program and the owner of the directory the link lies in.
constexpr long USER = -1;
constexpr long DIRECTORY_OWNER = -2;

const std::string OLD = "the user's private file\n";
const char* const TABLE_MAGIC = "KOV_RK  05000000";

// What a program writes.
enum class Output { table, text, tsv };

struct Program {
  const char* what;
  const char* binary;
  const char* input;  // its name, and what it holds
  std::string input_bytes;
  std::vector<std::string> (*args)(const std::string& output);
  Output output;
};

const Program PROGRAMS[] = {
    {"rkconv -u", RKCONV_BINARY, "in.txt", "a = x\n",
     [](const std::string& out) { return std::vector<std::string>{"-ux", "in.txt", out}; }, Output::table},
    {"rktab build -o", RKTAB_BINARY, "in.txt", "a = x\n",
     [](const std::string& out) { return std::vector<std::string>{"build", "-o", out, "in.txt"}; },
     Output::table},
    {"rktab import -o", RKTAB_BINARY, "in.tsv", "a\t\xe3\x81\x82\n",
     [](const std::string& out) { return std::vector<std::string>{"import", "-o", out, "in.tsv"}; },
     Output::text},
    {"rktab show -o", RKTAB_BINARY, "in.bnt", build_table({{"a", 0, {"x"}}}),
     [](const std::string& out) { return std::vector<std::string>{"show", "-o", out, "in.bnt"}; },
     Output::text},
    {"rktab export -o", RKTAB_BINARY, "in.txt", "a = x\n",
     [](const std::string& out) { return std::vector<std::string>{"export", "-o", out, "in.txt"}; },
     Output::tsv},
};

// What each program says when it refuses name.
std::string refusal(const Program& p, const std::string& name) {
  if (std::string(p.binary) == RKCONV_BINARY) return as_printed(TXT_ERR_CREATE, name.c_str());
  return "rktab: cannot create " + name +
         ": it leads through a symbolic link that another user made in a shared sticky directory; "
         "name the link's target directly\n";
}

// True when bytes are what the program writes for its input.
bool written_by(const Program& p, const std::string& bytes) {
  if (p.output == Output::text) return !bytes.empty() && bytes[0] == ';' && bytes.back() == '\n';
  if (p.output == Output::tsv) return bytes.compare(0, 4, "a\tx\n") == 0 && bytes.back() == '\n';
  // The header, 'a = x' and its group.
  return bytes.size() == 815 && bytes.compare(0, 16, TABLE_MAGIC) == 0;
}

long owner_of(const std::filesystem::path& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 ? static_cast<long>(st.st_uid) : -1;
}

void plant(const std::string& path, const std::string& text, long owner) {
  std::filesystem::create_symlink(text, path);
  ASSERT_EQ(0, ::lchown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(owner)))
      << path;
}

// The place of a run: the programs, and a work directory holding the input,
//   shared/   01777, root's: as /tmp
//   common/   01777, SHARER's: a shared directory of another owner
//   group/    01775, root's: sticky, but not everyone may write it
//   open/     0777 without the sticky bit
//   private/  0700, the user's, holding t.bnt (OLD, 0600)
class Links : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's symbolic link takes root (lchown)";
  }

  // Makes the place for a run as victim (-1: root itself); false when that
  // user cannot reach it, and the test is then marked skipped at its end
  // with the reason, whatever else of it ran.
  bool make_place(long victim) {
    victim_ = victim;
    place_ = std::make_unique<OtherUserPlace>(victim < 0 ? 0 : victim, victim < 0 ? 0 : victim,
                                              std::vector<std::string>{RKCONV_BINARY, RKTAB_BINARY});
    if (!place_->unusable().empty()) {
      not_run_ += (not_run_.empty() ? "" : "; ") + place_->unusable();
      return false;
    }
    work_ = place_->make_directory("work", 0755);
    return true;
  }

  // A fresh work directory for one run.
  void reset() {
    std::filesystem::remove_all(work_);
    work_ = place_->make_directory("work", 0755);
    place_->make_directory("work/shared", 01777);
    place_->make_directory("work/common", 01777, SHARER);
    place_->make_directory("work/group", 01775);
    place_->make_directory("work/open", 0777);
    place_->make_directory("work/private", 0700, owner());
    write_file(path("private/t.bnt"), OLD);
    ASSERT_EQ(0, ::chmod(path("private/t.bnt").c_str(), 0600));
    ASSERT_EQ(0, ::chown(path("private/t.bnt").c_str(), static_cast<uid_t>(owner()), static_cast<gid_t>(owner())));
  }

  long owner() const { return victim_ < 0 ? 0 : victim_; }
  std::string path(const std::string& name) const { return work_ + "/" + name; }

  ChildResult run(const Program& p, const std::string& output) {
    write_file(path(p.input), p.input_bytes);
    ChildSetup setup;
    setup.directory = work_;
    setup.environment = {"LC_ALL=C"};
    setup.timeout_seconds = 20;
    if (victim_ >= 0) {
      setup.user = victim_;
      setup.group = victim_;
    }
    return run_child(place_->program(p.binary), p.args(output), setup);
  }

  long victim_ = -1;
  std::string not_run_;  // why a part of the test did not run
  std::unique_ptr<OtherUserPlace> place_;
  std::string work_;
};

struct Link {
  const char* name;  // in the work directory
  const char* text;
  long owner;  // a uid, USER or DIRECTORY_OWNER
};

struct Case {
  const char* what;
  std::vector<Link> links;  // made in this order
  const char* given;        // the output's name on the command line
  const char* target;       // where the links lead
  bool followed;
};

const Case CASES[] = {
    {"another user's link in a shared directory, to the user's file",
     {{"shared/t.bnt", "../private/t.bnt", PLANTER}}, "shared/t.bnt", "private/t.bnt", false},
    {"another user's dangling link in a shared directory",
     {{"shared/t.bnt", "../private/new.bnt", PLANTER}}, "shared/t.bnt", "private/new.bnt", false},
    {"another user's link by an absolute text",
     {{"common/t.bnt", "", PLANTER}}, "common/t.bnt", "private/t.bnt", false},
    {"the user's own link in another owner's shared directory",
     {{"common/t.bnt", "../private/t.bnt", USER}}, "common/t.bnt", "private/t.bnt", true},
    {"the user's own dangling link there: its target is made",
     {{"common/t.bnt", "../private/new.bnt", USER}}, "common/t.bnt", "private/new.bnt", true},
    {"the directory owner's link",
     {{"common/t.bnt", "../private/t.bnt", DIRECTORY_OWNER}}, "common/t.bnt", "private/t.bnt", true},
    {"another user's link in a directory without the sticky bit",
     {{"open/t.bnt", "../private/t.bnt", PLANTER}}, "open/t.bnt", "private/t.bnt", true},
    {"another user's link in a sticky directory not everyone may write",
     {{"group/t.bnt", "../private/t.bnt", PLANTER}}, "group/t.bnt", "private/t.bnt", true},
    {"a chain: the user's link, then another user's in a shared directory",
     {{"mine.bnt", "common/t.bnt", USER}, {"common/t.bnt", "../private/t.bnt", PLANTER}}, "mine.bnt",
     "private/t.bnt", false},
    {"a chain in one shared directory: the user's link, then another user's",
     {{"common/a.bnt", "b.bnt", USER}, {"common/b.bnt", "../private/new.bnt", PLANTER}}, "common/a.bnt",
     "private/new.bnt", false},
    {"another user's link to a directory on the way, in a shared directory",
     {{"shared/d", "../private", PLANTER}}, "shared/d/t.bnt", "private/t.bnt", false},
    {"another user's link to a directory on the way, to a name not yet taken",
     {{"shared/d", "../private", PLANTER}}, "shared/d/new.bnt", "private/new.bnt", false},
    {"the user's own link to a directory on the way",
     {{"common/d", "../private", USER}}, "common/d/t.bnt", "private/t.bnt", true},
    {"another user's link on the way of the user's own link's text",
     {{"mine.bnt", "shared/d/t.bnt", USER}, {"shared/d", "../private", PLANTER}}, "mine.bnt",
     "private/t.bnt", false},
    {"a chain of followed links",
     {{"mine.bnt", "common/t.bnt", USER}, {"common/t.bnt", "../open/t.bnt", DIRECTORY_OWNER},
      {"open/t.bnt", "../private/t.bnt", PLANTER}},
     "mine.bnt", "private/t.bnt", true},
};

TEST_F(Links, AnotherUsersLinkInASharedDirectoryIsNotFollowed) {
  for (long victim : {-1L, NOBODY}) {
    SCOPED_TRACE(victim < 0 ? "run by root" : "run by nobody");
    if (!make_place(victim)) continue;
    for (const Program& p : PROGRAMS) {
      for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(p.what) + ": " + c.what);
        reset();
        std::vector<std::string> private_before = names_in(path("private"));
        for (const Link& l : c.links) {
          const long uid = l.owner == USER              ? owner()
                           : l.owner == DIRECTORY_OWNER ? owner_of(std::filesystem::path(path(l.name)).parent_path())
                                                        : l.owner;
          // An empty text: the target's absolute name.
          const std::string text = *l.text != '\0' ? l.text : path(c.target);
          plant(path(l.name), text, uid);
        }
        const bool existed = std::filesystem::exists(path(c.target));
        ChildResult r = run(p, c.given);
        ASSERT_TRUE(r.started);
        const std::string target = read_file(path(c.target));
        if (c.followed) {
          EXPECT_EQ(0, r.status) << r.out << r.err;
          EXPECT_TRUE(written_by(p, target)) << as_hex(target);
        } else {
          EXPECT_EQ(1, r.status);
          const std::string expected = refusal(p, c.given);
          EXPECT_EQ(as_hex(expected), as_hex(p.binary == std::string(RKCONV_BINARY) ? r.out : r.err));
          EXPECT_EQ("", p.binary == std::string(RKCONV_BINARY) ? r.err : r.out);
          EXPECT_EQ(existed ? OLD : "", target);
          EXPECT_EQ(existed, std::filesystem::exists(path(c.target)));
          EXPECT_EQ(private_before, names_in(path("private")));
        }
        // The links are as they were, and no temporary file is left anywhere.
        for (const Link& l : c.links) EXPECT_TRUE(std::filesystem::is_symlink(path(l.name))) << l.name;
        for (const char* dir : {"shared", "common", "group", "open", "private", "."})
          for (const std::string& name : names_in(path(dir)))
            EXPECT_NE(0u, name.rfind(".rkconv-", 0)) << dir << "/" << name;
      }
    }
  }
  if (!not_run_.empty()) GTEST_SKIP() << not_run_;
}

// A process of PLANTER's that, until it is killed (or for ten seconds at
// most), swaps each of two names in the shared directory with a link of its
// own to the user's private files, in one step each (an exchange of two
// names): shared/t.bnt is in turn its own writable file, a link to
// private/t.bnt and a dangling link to private/new.bnt; shared/d its own
// directory, open to all, and a link to private/.
class Swapper {
 public:
  explicit Swapper(const std::string& shared) {
    // Everything the child needs is made before the fork.
    const std::string t = shared + "/t.bnt", to_file = shared + "/.t", to_new = shared + "/.n";
    const std::string d = shared + "/d", to_dir = shared + "/.d";
    write_file(t, "the planter's own file\n");
    ::chmod(t.c_str(), 0666);
    std::filesystem::create_directory(d);
    ::chmod(d.c_str(), 0777);
    std::filesystem::create_symlink("../private/t.bnt", to_file);
    std::filesystem::create_symlink("../private/new.bnt", to_new);
    std::filesystem::create_symlink("../private", to_dir);
    for (const std::string* name : {&t, &d, &to_file, &to_new, &to_dir})
      if (::lchown(name->c_str(), PLANTER, PLANTER) != 0) return;
    pid_ = ::fork();
    if (pid_ != 0) return;
    // Only system calls in the child of a process that may have threads.
    if (::setgroups(0, nullptr) != 0 || ::setgid(PLANTER) != 0 || ::setuid(PLANTER) != 0) ::_exit(127);
    struct timespec start, now;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (unsigned long i = 0;; ++i) {
      ::renameat2(AT_FDCWD, t.c_str(), AT_FDCWD, (i & 1) != 0 ? to_file.c_str() : to_new.c_str(), RENAME_EXCHANGE);
      ::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, to_dir.c_str(), RENAME_EXCHANGE);
      if ((i & 1023) == 0) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 10) ::_exit(0);
      }
    }
  }
  ~Swapper() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The names are swapped while the programs run, again and again: whatever
// each run finds, it writes into the shared directory or the planter's own
// directory, or refuses, and never writes the user's private file nor makes
// one beside it.
TEST_F(Links, ANameSwappedWhileTheProgramRunsLeadsNowhereElse) {
  for (long victim : {-1L, NOBODY}) {
    SCOPED_TRACE(victim < 0 ? "run by root" : "run by nobody");
    if (!make_place(victim)) continue;
    reset();
    for (const Program& p : PROGRAMS) write_file(path(p.input), p.input_bytes);
    const std::vector<std::string> top = names_in(work_);
    Swapper swapper(path("shared"));
    ASSERT_TRUE(swapper.running());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    for (unsigned run_number = 0; std::chrono::steady_clock::now() < end; ++run_number) {
      const Program& p = PROGRAMS[run_number % std::size(PROGRAMS)];
      const std::string given = (run_number / std::size(PROGRAMS)) % 2 == 0 ? "shared/t.bnt" : "shared/d/t.bnt";
      ChildResult r = run(p, given);
      SCOPED_TRACE(std::string(p.what) + " " + given + ", run " + std::to_string(run_number));
      ASSERT_TRUE(r.started);
      ASSERT_EQ(0, r.signal);
      ASSERT_TRUE(r.status == 0 || r.status == 1) << r.status << r.out << r.err;
      ASSERT_TRUE(read_file(path("private/t.bnt")) == OLD) << "the user's private file was written";
      ASSERT_EQ(std::vector<std::string>{"t.bnt"}, names_in(path("private")));
      ASSERT_EQ(top, names_in(work_));
    }
  }
  if (!not_run_.empty()) GTEST_SKIP() << not_run_;
}

}  // namespace
