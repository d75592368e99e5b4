// undump_test.cpp - what an undump does to the files around it, where a case
// file cannot show it: symbolic links, devices, FIFOs, permission bits,
// owners, names of every length, the text itself as the table, a table the
// user may not write. The texts and tables themselves are the end-to-end
// cases' (tests/e2e/cases/undump-*.test).
#include "undump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "captured_output.h"
#include "child_process.h"
#include "command_line.h"
#include "expected_text.h"
#include "files.h"
#include "hex.h"
#include "messages.h"
#include "mode_options.h"
#include "other_user.h"
#include "platform.h"
#include "process_state.h"
#include "table_bytes.h"

namespace {

// The options of a run besides the mode: -x and -v.
constexpr int X = 1;
constexpr int V = 2;

struct Outcome {
  int status = -1;
  std::string printed;
  std::string table;  // the bytes of bntfile afterwards
};

class Undump : public ::testing::Test {
 protected:
  // Undumps txtfile into bntfile with the options given.
  Outcome run(int flags, const std::string& txtfile, const std::string& bntfile) {
    const Options options = undump_options(txtfile, bntfile, (flags & X) != 0, (flags & V) != 0);
    Outcome r;
    {
      CapturedOutput output;
      r.status = undump_table(options);
      r.printed = output.bytes();
    }
    r.table = read_file(bntfile);
    return r;
  }

  // Writes text as in.txt and undumps it into out.bnt.
  Outcome run_text(const std::string& text, int flags = X) {
    write_file(txt, text);
    return run(flags, txt, bnt);
  }

  TempDir dir;
  const std::string txt = dir.path("in.txt");
  const std::string bnt = dir.path("out.bnt");
};

TEST_F(Undump, SymbolicLinkSurvivesAndItsTargetIsReplaced) {
  write_file(txt, "a = x\n");
  Outcome expected = run(X, txt, bnt);
  std::filesystem::remove(bnt);
  std::filesystem::create_directory(dir.path("sub"));
  const struct {
    const char* link_to;  // as stored in the link, and the file it names
    bool target_exists;
    std::vector<std::string> names;  // of the directory afterwards
  } cases[] = {
      {"real.bnt", true, {"in.txt", "link.bnt", "real.bnt", "sub"}},
      {"real.bnt", false, {"in.txt", "link.bnt", "real.bnt", "sub"}},  // a dangling link
      {"sub/real.bnt", true, {"in.txt", "link.bnt", "sub"}},
  };
  for (const auto& c : cases) {
    const std::string link = dir.path("link.bnt");
    const std::string target = dir.path(c.link_to);
    std::filesystem::remove(link);
    std::filesystem::remove(dir.path("real.bnt"));
    std::filesystem::remove(dir.path("sub/real.bnt"));
    if (c.target_exists) write_file(target, "old table");
    std::filesystem::create_symlink(c.link_to, link);
    Outcome r = run(X, txt, link);
    EXPECT_EQ(0, r.status) << c.link_to;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.link_to;
    EXPECT_EQ(c.link_to, std::filesystem::read_symlink(link).string());
    EXPECT_EQ(as_hex(expected.table), as_hex(read_file(target))) << c.link_to;
    EXPECT_EQ(c.names, dir.names()) << c.link_to;
    // No temporary file beside the target either.
    std::size_t in_sub = std::distance(std::filesystem::directory_iterator(dir.path("sub")),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(c.names.size() == 3 ? 1u : 0u, in_sub) << c.link_to;
  }
}

TEST_F(Undump, DeviceIsWrittenInPlaceAndKept) {
  struct stat st;
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  write_file(txt, "a = x\n");
  Outcome full = run(X, txt, "/dev/full");
  EXPECT_EQ(1, full.status);
  EXPECT_EQ(as_hex(as_printed(TXT_ERR_WRITE, "/dev/full")), as_hex(full.printed));
  ASSERT_EQ(0, ::stat("/dev/full", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  Outcome null = run(X, txt, "/dev/null");
  EXPECT_EQ(0, null.status);
  EXPECT_EQ("", null.printed);
  ASSERT_EQ(0, ::stat("/dev/null", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(Undump, FifoIsWrittenInPlaceAndKept) {
  const std::string fifo = dir.path("pipe.bnt");
  if (::mkfifo(fifo.c_str(), 0600) != 0) GTEST_SKIP() << "no FIFO";
  write_file(txt, "");
  std::string received;
  std::thread reader([&] {
    std::FILE* f = std::fopen(fifo.c_str(), "rb");
    if (f == nullptr) return;
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) received.append(block, n);
    std::fclose(f);
  });
  Outcome r = run(X, txt, fifo);
  // Should the FIFO have been replaced, the reader would wait for a writer
  // for ever: open and close it once as a writer so that the test ends.
  int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (unblock >= 0) ::close(unblock);
  reader.join();
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.printed);
  EXPECT_EQ(802u, received.size());
  EXPECT_EQ("", decode_table(received).error);
  struct stat st;
  ASSERT_EQ(0, ::lstat(fifo.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(std::vector<std::string>({"in.txt", "pipe.bnt"}), dir.names());
}

TEST_F(Undump, ModeOfTheTableFile) {
  write_file(txt, "");
  const struct {
    mode_t umask;
    int existing;  // the mode of an existing table, or -1
    mode_t mode;
  } cases[] = {
      {022, -1, 0644}, {077, -1, 0600}, {0, -1, 0644},
      {022, 0600, 0600}, {077, 0664, 0664}, {022, 0755, 0755},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(bnt);
    if (c.existing >= 0) {
      write_file(bnt, "old table");
      ::chmod(bnt.c_str(), static_cast<mode_t>(c.existing));
    }
    Outcome r;
    {
      Umask mask(c.umask);
      r = run(X, txt, bnt);
    }
    EXPECT_EQ(0, r.status);
    struct stat st;
    ASSERT_EQ(0, ::stat(bnt.c_str(), &st));
    EXPECT_EQ(c.mode, st.st_mode & 07777) << std::oct << "umask " << c.umask << " existing "
                                          << c.existing;
    EXPECT_EQ(802u, r.table.size());
  }
}

// The text is never lost to its own table, whatever name leads to it.
TEST_F(Undump, TextNamedAsTheTableIsRefused) {
  const std::string text = "[Conversion]\na = x\n";
  write_file(txt, text);
  ::link(txt.c_str(), dir.path("hard.bnt").c_str());
  std::filesystem::create_symlink("in.txt", dir.path("soft.bnt"));
  dir.enter();
  for (const char* name : {"in.txt", "./in.txt", "hard.bnt", "soft.bnt"}) {
    for (int flags : {X, 0, X | V}) {
      Outcome r = run(flags, "in.txt", name);
      SCOPED_TRACE(std::string(name) + " flags " + std::to_string(flags));
      EXPECT_EQ(1, r.status);
      // The -v summary of the reading, then the refusal.
      std::string tail = as_printed(TXT_ERR_CREATE, name);
      ASSERT_GE(r.printed.size(), tail.size());
      EXPECT_EQ(as_hex(tail), as_hex(r.printed.substr(r.printed.size() - tail.size())));
      EXPECT_EQ(text, read_file("in.txt"));
      EXPECT_EQ((std::vector<std::string>{"hard.bnt", "in.txt", "soft.bnt"}), dir.names());
    }
  }
}

// Any name the file system takes works, however long: the temporary file's
// name does not grow with it. One it cannot take is refused before anything
// is written.
TEST_F(Undump, NamesOfEveryLengthTheFileSystemTakes) {
  write_file(txt, "a = x\n");
  Outcome expected = run(X, txt, bnt);
  ASSERT_EQ(0, expected.status);
  std::filesystem::remove(bnt);
  dir.enter();
  const struct {
    std::string name;
    bool fits;
  } cases[] = {
      {"t", true},
      {std::string(250, 't'), true},
      {std::string(255, 't'), true},
      // 82 three-byte characters and 9 ASCII bytes: 255 bytes of UTF-8.
      {[] { std::string n; for (int i = 0; i < 82; ++i) n += "\xe8\xa1\xa8"; return n + "table.bnt"; }(), true},
      {"\x95\x5c.bnt", true},  // 表 in Shift-JIS: its second byte is the backslash
      {std::string(256, 't'), false},
      {"", false},
      {"missing/t.bnt", false},
      {"in.txt/t.bnt", false},  // through a file
      {".", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name of " + std::to_string(c.name.size()) + " bytes");
    Outcome r = run(X, "in.txt", c.name);
    std::vector<std::string> names = dir.names();
    if (c.fits) {
      EXPECT_EQ(0, r.status);
      EXPECT_EQ("", r.printed);
      EXPECT_EQ(as_hex(expected.table), as_hex(read_file(c.name)));
      EXPECT_EQ((std::vector<std::string>{"in.txt", c.name}), names);
      std::filesystem::remove(c.name);
    } else {
      EXPECT_EQ(1, r.status);
      EXPECT_EQ(as_hex(as_printed(TXT_ERR_CREATE, c.name.c_str())), as_hex(r.printed));
      EXPECT_EQ((std::vector<std::string>{"in.txt"}), names);
    }
  }
}

// A table name that leads to a pipe (standard output, by /dev/stdout or
// /dev/fd/1) gets the table in place.
TEST_F(Undump, StandardOutputAsTheTable) {
  write_file(txt, "a = x\n");
  Outcome expected = run(X, txt, bnt);
  ASSERT_EQ(0, expected.status);
  for (const char* name : {"/dev/stdout", "/dev/fd/1"}) {
    ChildSetup setup;
    setup.directory = dir.dir();
    ChildResult r = run_child(RKCONV_BINARY, {"-ux", "in.txt", name}, setup);
    SCOPED_TRACE(name);
    EXPECT_EQ(0, r.status) << as_hex(r.out);
    EXPECT_EQ(as_hex(expected.table), as_hex(r.out));
    EXPECT_EQ("", r.err);
  }
}

// What opening a table for writing would refuse, the rename must not do
// either: an existing table the user may not write is kept. Run as an
// unprivileged user when the tests run as root, who may write any file: in a
// place that user can reach, wherever the checkout lies.
TEST_F(Undump, TableTheUserMayNotWriteIsKept) {
  const long nobody = 65534;
  const bool as_root = ::geteuid() == 0;
  std::unique_ptr<OtherUserPlace> place;
  std::string program = RKCONV_BINARY;
  std::string work = dir.dir();
  if (as_root) {
    place = std::make_unique<OtherUserPlace>(nobody, nobody, std::vector<std::string>{RKCONV_BINARY});
    if (!place->unusable().empty()) GTEST_SKIP() << place->unusable();
    program = place->program(RKCONV_BINARY);
    work = place->make_directory("work", 0777);
  }
  std::filesystem::permissions(work, std::filesystem::perms::all);
  const std::string txt_here = work + "/in.txt";
  const std::string bnt_here = work + "/out.bnt";
  write_file(txt_here, "a = x\n");
  for (mode_t mode : {0444, 0644}) {
    const std::string old = "an old table, to be kept\n";
    write_file(bnt_here, old);
    ::chmod(bnt_here.c_str(), mode);
    ChildSetup setup;
    setup.directory = work;
    if (as_root) {
      ASSERT_EQ(0, ::chown(bnt_here.c_str(), nobody, nobody));
      setup.user = nobody;
      setup.group = nobody;
    }
    ChildResult r = run_child(program, {"-ux", "in.txt", "out.bnt"}, setup);
    SCOPED_TRACE(std::to_string(mode));
    ASSERT_TRUE(r.started);
    if (mode == 0444) {
      EXPECT_EQ(1, r.status);
      EXPECT_EQ(as_hex(as_printed(TXT_ERR_CREATE, "out.bnt")), as_hex(r.out));
      EXPECT_EQ(old, read_file(bnt_here));
    } else {
      EXPECT_EQ(0, r.status) << as_hex(r.out);
      EXPECT_EQ(815u, read_file(bnt_here).size());  // the header, 'a = x' and its group
    }
    EXPECT_EQ((std::vector<std::string>{"in.txt", "out.bnt"}), names_in(work));
    ::chmod(bnt_here.c_str(), 0644);
  }
}

// Run as root, the new table keeps the old one's owner, group and bits, as
// truncating it in place would have.
TEST_F(Undump, RootKeepsTheOwnerOfTheTable) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  write_file(txt, "a = x\n");
  write_file(bnt, "old");
  ASSERT_EQ(0, ::chown(bnt.c_str(), 65534, 65534));
  ASSERT_EQ(0, ::chmod(bnt.c_str(), 06640));
  Outcome r = run(X, txt, bnt);
  EXPECT_EQ(0, r.status);
  struct stat st;
  ASSERT_EQ(0, ::stat(bnt.c_str(), &st));
  EXPECT_EQ(65534u, st.st_uid);
  EXPECT_EQ(65534u, st.st_gid);
  EXPECT_EQ(06640u, st.st_mode & 07777);
  EXPECT_EQ(815u, r.table.size());
}

}  // namespace
