// rktab_type_stream_test.cpp - rktab type on a long list of words on
// standard input: every line typed, in order, in flat memory; and a word
// typed before the next one is read, so that a program that writes a word
// and waits gets its line.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "files.h"
#include "sanitizers.h"

namespace {

const char TABLE[] = "[Conversion]\nkyo = きょ\nu = う\nha = は\nii = いい\nte = て\nn = ん\nki = き\nde = で\nsu = す\nne = ね\n";
const std::string WORD = "kyouhaiitenkidesune\n";
const std::string KANA = "きょうはいいてんきですね\n";

TEST(RktabTypeStream, MillionsOfWordsInFlatMemory) {
#ifdef RKCONV_UNDER_ASAN
  GTEST_SKIP() << "peak resident sizes mean nothing under AddressSanitizer";
#endif
  TempDir dir;
  write_file(dir.path("t.txt"), TABLE);
  const long words = 1000000;  // 20 MB of words, 36 MB of kana
  {
    std::FILE* f = std::fopen(dir.path("words").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::string block;
    for (int k = 0; k < 1000; ++k) block += WORD;
    for (long k = 0; k < words / 1000; ++k) std::fwrite(block.data(), 1, block.size(), f);
    ASSERT_EQ(0, std::fclose(f));
  }
  ChildSetup setup;
  setup.directory = dir.dir();
  setup.environment = {"LC_ALL=C"};
  setup.timeout_seconds = 300;
  setup.stdin_path = dir.path("words");
  long lines = 0;
  bool all_same = true;
  std::string partial;
  setup.stdout_sink = [&](const char* bytes, std::size_t size) {
    partial.append(bytes, size);
    std::size_t at = 0;
    for (std::size_t end; (end = partial.find('\n', at)) != std::string::npos; at = end + 1) {
      ++lines;
      if (partial.compare(at, end + 1 - at, KANA) != 0) all_same = false;
    }
    partial.erase(0, at);
  };
  ChildResult r = run_child(RKTAB_BINARY, {"type", "t.txt"}, setup);
  ASSERT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(words, lines);
  EXPECT_TRUE(all_same);
  EXPECT_EQ("", partial);
  EXPECT_LE(r.peak_rss_kib, 12 * 1024);
}

// A word on a pipe that stays open: its line comes before the pipe ends.
TEST(RktabTypeStream, EachLineAnsweredBeforeTheNextIsRead) {
  TempDir dir;
  write_file(dir.path("t.txt"), TABLE);
  int in[2], out[2];
  ASSERT_EQ(0, pipe(in));
  ASSERT_EQ(0, pipe(out));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execl(RKTAB_BINARY, "rktab", "type", dir.path("t.txt").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  std::string got;
  for (const char* word : {"kyou\n", "ha\n"}) {
    ASSERT_EQ(static_cast<ssize_t>(std::string(word).size()), write(in[1], word, std::string(word).size()));
    // Its line, within 10 seconds, while the pipe stays open.
    std::string line;
    while (line.empty() || line.back() != '\n') {
      pollfd p{out[0], POLLIN, 0};
      ASSERT_EQ(1, poll(&p, 1, 10000)) << "no line for " << word;
      char buffer[256];
      ssize_t n = read(out[0], buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      line.append(buffer, static_cast<std::size_t>(n));
    }
    got += line;
  }
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  EXPECT_EQ("きょう\nは\n", got);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
