// table_file_test.cpp - replacing the table file: the new bytes arrive whole
// or not at all, an old table survives every failure, and no temporary file
// stays behind, whether the caller commits, fails or just goes away.
#include "table_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "platform.h"
#include "process_state.h"

namespace {

const std::string OLD_TABLE = "old table bytes, not to be touched\n";

// 1188 bytes of every value, as large as a table of the built-in entries.
std::string new_table() {
  std::string bytes(1188, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

TEST(TableFile, CommitPutsTheWholeFileInPlace) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an old table" : "new file");
    TempDir dir;
    const std::string target = dir.path("out.bnt");
    if (existing) write_file(target, OLD_TABLE);
    const std::string bytes = new_table();
    TableFile file;
    ASSERT_TRUE(file.open(target.c_str()));
    ASSERT_TRUE(file.write(bytes.data(), 800));
    ASSERT_TRUE(file.write(bytes.data() + 800, bytes.size() - 800));
    // Until the commit, the target is what it was.
    EXPECT_EQ(existing ? OLD_TABLE : "", read_file(target));
    EXPECT_EQ(existing ? 2u : 1u, dir.names().size()) << "the temporary file sits beside the target";
    ASSERT_EQ(CommitOutcome::committed, file.commit());
    EXPECT_TRUE(read_file(target) == bytes);
    EXPECT_EQ(std::vector<std::string>{"out.bnt"}, dir.names());
  }
}

TEST(TableFile, WithoutCommitTheTemporaryFileGoes) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an old table" : "new file");
    TempDir dir;
    const std::string target = dir.path("out.bnt");
    if (existing) write_file(target, OLD_TABLE);
    {
      TableFile file;
      ASSERT_TRUE(file.open(target.c_str()));
      ASSERT_TRUE(file.write("partial", 7));
    }
    EXPECT_EQ(existing ? std::vector<std::string>{"out.bnt"} : std::vector<std::string>{},
              dir.names());
    if (existing) {
      EXPECT_EQ(OLD_TABLE, read_file(target));
    }
  }
}

TEST(TableFile, NoPlaceToCreateIt) {
  TempDir dir;
  std::filesystem::create_directory(dir.path("sub"));
  write_file(dir.path("plain"), OLD_TABLE);
  for (const std::string& name : {dir.path("missing/out.bnt"), dir.path("sub"),
                                  dir.path("sub/"), dir.path("plain/out.bnt")}) {
    TableFile file;
    EXPECT_FALSE(file.open(name.c_str())) << name;
    EXPECT_FALSE(file.write("x", 1)) << name;
    EXPECT_EQ(CommitOutcome::failed, file.commit()) << name;
  }
  EXPECT_EQ((std::vector<std::string>{"plain", "sub"}), dir.names());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("sub")));
}

// A file-size limit makes a write fall short, as a full disk would: the
// header alone cut (nothing after it arrives), or the table after a whole
// header. The process ignores the signal the limit sends, as main does.
TEST(TableFile, ShortWriteKeepsTheOldTable) {
  ignore_file_size_signal();
  const std::string bytes = new_table();
  for (rlim_t limit : {rlim_t{0}, rlim_t{500}, rlim_t{800}, rlim_t{1187}}) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << (existing ? ", old table" : ""));
      TempDir dir;
      const std::string target = dir.path("out.bnt");
      if (existing) write_file(target, OLD_TABLE);
      for (bool commit_anyway : {false, true}) {
        if (existing) write_file(target, OLD_TABLE);
        bool written;
        {
          FileSizeLimit cap(limit);
          TableFile file;
          ASSERT_TRUE(file.open(target.c_str()));
          // As undump does it, no commit after a failed write: the object
          // abandons the temporary file when it goes. A caller that commits
          // all the same must not get the short file in place either.
          written = file.write(bytes.data(), 800);
          written = file.write(bytes.data() + 800, bytes.size() - 800) && written;
          if (written || commit_anyway) written = file.commit() == CommitOutcome::committed && written;
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(existing ? std::vector<std::string>{"out.bnt"} : std::vector<std::string>{},
                  dir.names());
        if (existing) {
          EXPECT_EQ(OLD_TABLE, read_file(target));
        }
      }
    }
  }
  // At the limit exactly, the table goes through.
  TempDir dir;
  const std::string target = dir.path("out.bnt");
  FileSizeLimit cap(bytes.size());
  TableFile file;
  ASSERT_TRUE(file.open(target.c_str()));
  EXPECT_TRUE(file.write(bytes.data(), bytes.size()));
  EXPECT_EQ(CommitOutcome::committed, file.commit());
  EXPECT_TRUE(read_file(target) == bytes);
}

TEST(TableFile, DeviceIsWrittenInPlace) {
  struct stat st;
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  const std::string bytes = new_table();
  {
    TableFile file;
    ASSERT_TRUE(file.open("/dev/full"));
    EXPECT_FALSE(file.write(bytes.data(), bytes.size()));
    file.commit();
  }
  ASSERT_EQ(0, ::stat("/dev/full", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full was replaced";
  TableFile null;
  ASSERT_TRUE(null.open("/dev/null"));
  EXPECT_TRUE(null.write(bytes.data(), bytes.size()));
  EXPECT_EQ(CommitOutcome::committed, null.commit());
  ASSERT_EQ(0, ::stat("/dev/null", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null was replaced";
}

}  // namespace
