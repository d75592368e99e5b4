// rktab_pieces_test.cpp - rktab reads its inputs block by block: whatever
// the blocks, a text's check and a tab-separated table's import come out as
// from one block holding it all. A source handing out a few bytes at a time
// cuts every line end, CR LF pair, UTF-8 character and byte-order mark
// somewhere.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

#include "rktab/text_check.h"
#include "rktab/tsv_import.h"
#include "rktab_test_support.h"

namespace {

// Keeps each diagnostic as one string, in the order reported, so that two runs compare as plain
// vectors. It only ever adds, so every run needs a fresh one.
class KeptDiagnostics final : public DiagnosticSink {
 public:
  void diagnostic(const Diagnostic& d) override {
    lines.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + ":" +
                    std::to_string(d.severity) + ":" + d.message);
  }
  std::vector<std::string> lines;
};

// The table as comparable strings: its entries in order, then the whole attribute table as one
// string. The explicit size keeps the zero bytes, where a C string would stop at the first.
std::vector<std::string> table_of(const Table& table) {
  std::vector<std::string> out;
  for (const ConvEntry& e : table.entries())
    out.push_back(e.roma + "/" + std::to_string(e.conv_attr) + "=" + e.candidates);
  out.push_back(std::string(reinterpret_cast<const char*>(table.char_attr_table), sizeof table.char_attr_table));
  return out;
}

// Longer than the largest step of the check test, 4096, so that a single line spans reads there
// too. It must stay above TEXTS, which is built from it at start-up.
const std::string LONG_RUN(5000, 'a');

// Texts with every kind of place a block may cut.
const std::vector<std::string> TEXTS = {
    "\xEF\xBB\xBF[Conversion]\r\nka = か\r\nki = き\r\n",
    "[Attribute]\nk = T\n[Conversion]\nkk = っ\nvu = ゔ\nka = か\nka = カ\n",
    "[Conversion]\rka = か\rki = き\r",
    std::string("[Conversion]\nka = か\0き\nki = \xE3\x81\n", 34),
    "[Conversion]\nz = " + LONG_RUN + "\nka = か\n" + LONG_RUN + "ゔ\nki = き\r\r\n",
    "[Conversion]\nka = \x82\xa9\nki = \x82\xab\n\x1a" "ku = \x82\xad\n",
    "[Conversion]\nka = か\nki = \x82\xab\n",
    "\xEF\xBB\xBF",
    "ka",
};

TEST(RktabPieces, ACheckIsTheSameWhateverTheBlocks) {
  for (const std::string& text : TEXTS) {
    for (bool builtins : {false, true}) {
      CheckOptions options;
      options.builtins = builtins;
      // A step one past the size lets a single read hold the whole text.
      MemorySource whole(text, text.size() + 1);
      KeptDiagnostics expected;
      TextCheck want = check_text(whole, options, expected);
      // A step of 2 cuts the byte-order mark as EF BB, BF. At 4096 the cut falls inside the first
      // long run of TEXTS[4], which starts at byte 17 and ends at 5017.
      for (std::size_t step : {1, 2, 3, 5, 4095, 4096}) {
        // The index comes from the address, so the loop must take text by reference; a copy would
        // lie outside the vector.
        SCOPED_TRACE("text " + std::to_string(&text - TEXTS.data()) + ", " + std::to_string(step) +
                     " bytes a read");
        MemorySource trickle(text, step);
        KeptDiagnostics got;
        TextCheck have = check_text(trickle, options, got);
        EXPECT_EQ(expected.lines, got.lines);
        EXPECT_EQ(want.errors, have.errors);
        EXPECT_EQ(want.warnings, have.warnings);
        EXPECT_EQ(want.unreadable, have.unreadable);
        EXPECT_EQ(table_of(want.table), table_of(have.table));
      }
    }
  }
}

// Goes over the same source twice, first for the conversions and attributes, then for the
// warnings, which need the finished import. The source must therefore give its bytes again from
// the start.
std::vector<std::string> import_of(ByteSource& source) {
  bool failed = false;
  TsvImport im = import_tsv(source, failed);
  // An ASSERT cannot stand here, as it returns no value and this function must return one.
  EXPECT_FALSE(failed);
  std::vector<std::string> out;
  for (const TsvConversion& c : im.conversions)
    out.push_back(std::to_string(c.line) + ":" + c.input + "=" + c.output);
  out.push_back(std::string(im.char_attr.begin(), im.char_attr.end()));
  EXPECT_TRUE(each_tsv_warning(source, im, [&out](const TsvWarning& w) {
    out.push_back(std::to_string(w.line) + ":" + std::to_string(w.reason) + ":" + std::to_string(w.column) + ":" +
                  std::to_string(w.code) + ":" + std::to_string(w.other_line) + ":" + w.pending);
  }));
  return out;
}

TEST(RktabPieces, AnImportIsTheSameWhateverTheBlocks) {
  const std::vector<std::string> tables = {
      "\xEF\xBB\xBFka\tか\r\nkk\tっ\tk\r\nnn\tん\r\nka\tカ\r\n",
      "a\t\xE3\x81\x82\nvu\tゔ\n# comment\n\nx\ty\tz\tw\tv\nb\t\xE3\x81\n",
      "k\t" + LONG_RUN + "\nka\tか\n" + std::string(70000, 'q') + "\tく\nki\tき",
      "n\tん\nnn\tん\nn'\tん\nxn\tん\n",
  };
  for (const std::string& text : tables) {
    MemorySource whole(text, text.size() + 1);
    const std::vector<std::string> want = import_of(whole);
    // Even 65536 cuts a line: in the third table the run of 70000 starts at byte 5010.
    for (std::size_t step : {1, 2, 3, 7, 65536}) {
      SCOPED_TRACE("table " + std::to_string(&text - tables.data()) + ", " + std::to_string(step) +
                   " bytes a read");
      MemorySource trickle(text, step);
      EXPECT_EQ(want, import_of(trickle));
    }
  }
}

// Writes bytes into the FIFO at path once a reader opens it.
class FifoWriter {
 public:
  FifoWriter(std::string path, std::string bytes)
      : path_(std::move(path)), thread_([this, bytes] {
          // This open waits until a reader opens the FIFO, hence the thread of its own.
          int fd = open(path_.c_str(), O_WRONLY);
          if (fd < 0) return;
          for (std::size_t at = 0; at < bytes.size();) {
            // A write may take only part of the bytes, so the loop goes on from where it stopped.
            ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
          }
          close(fd);
        }) {}
  // A writer still waiting for a reader is let go by one that reads nothing.
  ~FifoWriter() {
    // O_NONBLOCK makes this open return at once. A plain one would wait for a writer, and the
    // thread may already have finished.
    int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    thread_.join();
    if (fd >= 0) close(fd);
  }

 private:
  // Must stay before thread_: members are built in this order, and the thread reads the path as
  // soon as it starts.
  std::string path_;
  std::thread thread_;
};

// A FIFO (as a pipe on standard input is) can be read only once: each
// command that reads its input twice gives what it gives for a file of the
// same bytes.
TEST(RktabPieces, AFifoGivesWhatAFileGives) {
  TempDir dir;
  const std::string text = TEXTS[1] + TEXTS[4];
  const std::string tsv = "ka\tか\nkk\tっ\tk\nvu\tゔ\nka\tカ\n" + std::string(70000, 'q') + "\tく\n";
  const std::vector<std::vector<std::string>> commands{
      {"check"}, {"build", "--keep-going", "-o", "out"}, {"export", "-o", "out"}, {"import", "-o", "out"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const std::string& bytes = command[0] == "import" ? tsv : text;
    ChildSetup setup;
    setup.directory = dir.dir();
    setup.environment = {"LC_ALL=C"};
    setup.timeout_seconds = 60;
    auto run = [&](const std::string& input) {
      std::vector<std::string> args = command;
      args.push_back(input);
      // Otherwise a run that wrote nothing would be judged by the file of the run before.
      std::remove(dir.path("out").c_str());
      ChildResult r = run_child(RKTAB_BINARY, args, setup);
      std::string err = r.err;
      // The two runs differ in their input's name, so "fifo.in:3:1" becomes "NAME:3:1". The loop
      // ends because NAME contains neither name.
      for (std::size_t at; (at = err.find(input)) != std::string::npos;) err.replace(at, input.size(), "NAME");
      std::string written = read_file(dir.path("out"));
      for (std::size_t at; (at = written.find(input)) != std::string::npos;) written.replace(at, input.size(), "NAME");
      return std::vector<std::string>{std::to_string(r.status), r.out, err, written};
    };
    write_file(dir.path("plain.in"), bytes);
    const std::vector<std::string> want = run("plain.in");
    ASSERT_EQ(0, mkfifo(dir.path("fifo.in").c_str(), 0600));
    std::vector<std::string> got;
    {
      // The block ends the writer, joining its thread, before the FIFO is removed.
      FifoWriter writer(dir.path("fifo.in"), bytes);
      got = run("fifo.in");
    }
    // mkfifo fails on a name that exists, so the next command needs it gone.
    std::remove(dir.path("fifo.in").c_str());
    EXPECT_EQ(want, got);
  }
}

}  // namespace
