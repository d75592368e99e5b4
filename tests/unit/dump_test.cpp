// dump_test.cpp - dump_table run in process on small tables written here as
// hex or laid out by the tests' own table builder. Every expectation is the
// whole output: the comment block, the [Attribute] section, the [Conversion]
// section, and the message that ends a refused or corrupt file. Messages are
// the catalogue's (their bytes are pinned in messages_test).
#include "dump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "captured_output.h"
#include "command_line.h"
#include "expected_text.h"
#include "files.h"
#include "format.h"
#include "hex.h"
#include "messages.h"
#include "output.h"
#include "table_bytes.h"

namespace {

// Expected text of the message for a table found corrupt. It stands alone when the file is shorter
// than its header, and follows the lines already printed when the damage lies in an entry.
const std::string CORRUPT = as_printed(TXT_ERR_CORRUPT);
// Expected as the whole output when the magic does not match, with no comment block before it.
const std::string WRONG_VERSION = as_printed(TXT_ERR_VERSION);

// Expected lines for the template's attribute table. Lines follow byte value, so the capitals
// (from 0x42) come before the small letters (from 0x62). Vowels are absent because their attribute
// is 0, and a zero attribute prints no line.
const std::string DEFAULT_ATTRIBUTES =
    "[Attribute]\r\n"
    "B = BT\r\nC = T\r\nD = T\r\nF = T\r\nG = T\r\nH = T\r\nJ = T\r\nK = T\r\nL = T\r\n"
    "M = BMT\r\nN = NT\r\nP = BT\r\nQ = T\r\nR = T\r\nS = T\r\nT = T\r\nV = T\r\nW = T\r\n"
    "X = T\r\nY = T\r\nZ = T\r\n"
    "b = BT\r\nc = T\r\nd = T\r\nf = T\r\ng = T\r\nh = T\r\nj = T\r\nk = T\r\nl = T\r\n"
    "m = BMT\r\nn = NT\r\np = BT\r\nq = T\r\nr = T\r\ns = T\r\nt = T\r\nv = T\r\nw = T\r\n"
    "x = T\r\ny = T\r\nz = T\r\n";
const std::string NO_ATTRIBUTES = "[Attribute]\r\n";
// Starts with the empty line that parts the two sections, so an expectation can join it directly
// to the last attribute line.
const std::string CONVERSION = "\r\n[Conversion]\r\n";

// The entries of the worked example: 'a = あ' and 'ka = か'.
const char* const ENTRY_A = " 0c 00 01 61 00 00 01 00 02 82 a0 00 ";
// entry_length counts its own two bytes. Here 0x0d = 13: 2 for the length, 1 for the roma length,
// 2 for "ka", 1 terminator, 1 attribute, 2 for the candidate count, then 1 + 2 + 1 for the
// candidate's length, bytes and terminator.
const char* const ENTRY_KA = " 0d 00 02 6b 61 00 00 01 00 02 82 a9 00 ";
const std::string LINE_A = "a = \x82\xa0\r\n";
const std::string LINE_KA = "ka = \x82\xa9\r\n";

// The 29 comment lines and the empty line. Line 4 names the program, the
// mode option (-dx under -x, else -d, whatever else was given) and the table
// exactly as given; the version is the program's, 1.0.
std::string comment_block(bool hidden = false, const std::string& name = "two.bnt") {
  return as_printed(TXT_COMMENT, "rkconv", "1.0", "rkconv", hidden ? "-dx" : "-d", name.c_str(),
                    "[Attribute]", "[Conversion]");
}

// Builds the 800 header bytes; what a test appends therefore starts at file offset 800. With empty
// attrs the tests expect no attribute lines, and with an empty group_area the index area reads as
// zero words.
std::string header(std::uint16_t table_offset, const std::string& attrs = "",
                   const std::string& magic = "KOV_RK  05000000",
                   const std::string& group_area = "") {
  return table_header_bytes(table_offset, attrs, magic, group_area);
}

std::string default_attrs() {
  // The length is given because the table holds zero bytes. Its very first byte, the attribute of
  // byte value 0, is zero, so building the string from a bare pointer would give an empty one.
  return std::string(reinterpret_cast<const char*>(header_template.char_attr_table), 256);
}

// Fixture for running dump_table in process. A test builds a file's bytes, run() writes and dumps
// them, and the test compares the returned status and output() with the expected text. googletest
// makes a new fixture object for each test, so neither the directory nor the captured text carries
// over.
class Dump : public ::testing::Test {
 protected:
  void SetUp() override { dir_.enter(); }

  // Writes bytes as the file name and dumps it.
  int run(const std::string& bytes, bool hidden = false, const std::string& name = "two.bnt",
          bool verbose = false) {
    write_file(name, bytes);
    return dump(name, hidden, verbose);
  }
  // Kept apart from run() so that a test can dump a name for which no file was written. Each call
  // replaces output_, so a test that compares two dumps must copy the first result.
  int dump(const std::string& name, bool hidden = false, bool verbose = false) {
    Options options;
    options.mode = MODE_DUMP;
    options.hidden = hidden;
    options.verbose = verbose;
    // bntfile is pointed at the caller's string, which outlives the dump_table call because name
    // is a reference to it.
    options.bntfile = name.c_str();
    // Must exist before dump_table runs, or the output would not be caught. It is local, so one
    // capture covers one dump.
    CapturedOutput out;
    int status = dump_table(options);
    output_ = out.bytes();
    // A non-fatal check, so a failed flush is reported and the status still reaches the caller.
    EXPECT_TRUE(out.flushed());
    return status;
  }
  const std::string& output() const { return output_; }

 private:
  TempDir dir_;
  std::string output_;
};

TEST_F(Dump, WorkedExamplePrintsTheWholeTextForm) {
  // Group counts and entries in file order: an empty group, a group of one with 'a', a group of
  // one with 'ka'. No separator stands between groups; the reader finds the next count only by
  // having consumed the previous entries exactly.
  std::string file = header(800, default_attrs()) +
                     hex_text("00 00  01 00") + hex_text(ENTRY_A) + hex_text("01 00") +
                     hex_text(ENTRY_KA);
  // 800 header bytes + 2 + 2 for the first two counts + 12 for 'a' + 2 for the third count + 13
  // for 'ka' = 831. A slip in the hand-written hex stops the test here instead of showing up as a
  // puzzling difference in the text.
  ASSERT_EQ(831u, file.size());
  EXPECT_EQ(0, run(file));
  EXPECT_EQ(comment_block() + DEFAULT_ATTRIBUTES + CONVERSION + LINE_A + LINE_KA, output());
}

TEST_F(Dump, CommentLineFourNamesTheOptionAndTheFileAsGiven) {
  // The name "sub/../sub/t.bnt" resolves only if sub exists. It is spelled in a roundabout way to
  // show that the path is not normalised before it is printed.
  std::filesystem::create_directory("sub");
  const struct {
    bool hidden, verbose;
    std::string name;
  } cases[] = {
      {false, false, "two.bnt"},
      {true, false, "two.bnt"},
      {false, true, "two.bnt"},
      {true, true, "two.bnt"},
      {false, false, "sub/../sub/t.bnt"},
      // A name holding ソ (83 5c) is printed as it stands.
      {false, false, "\x83\x5c.bnt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(as_hex(c.name) + (c.hidden ? " -x" : "") + (c.verbose ? " -v" : ""));
    EXPECT_EQ(0, run(header(800) + hex_text("00 00"), c.hidden, c.name, c.verbose));
    // Compared as hex because one name holds Shift_JIS bytes, which a failure message would not
    // show clearly as text.
    EXPECT_EQ(as_hex(comment_block(c.hidden, c.name) + NO_ATTRIBUTES + CONVERSION), as_hex(output()));
  }
}

TEST_F(Dump, AttributeLinesEscapeTheCharacterAndPrintKnownBitsOnly) {
  const struct {
    unsigned char byte;
    std::uint8_t attr;
    // A std::string and not a char pointer, because the last case starts with a zero byte: its 5
    // bytes are NUL, space, '=', space, 'T'.
    std::string line;
  } cases[] = {
      {'b', 0x09, "b = BT"},
      {'a', 0x0F, "a = BMNT"},
      {'a', 0x06, "a = MN"},
      // Bits 0x10 to 0x80 have no letter.
      {'a', 0xF0, "a = "},
      {'a', 0x10, "a = "},
      {'a', 0x80, "a = "},
      {'a', 0xFF, "a = BMNT"},
      {'a', 0x81, "a = T"},
      // The escape set: space, tab, ';' and backslash.
      {' ', 0x01, "\\  = T"},
      {'\t', 0x02, "\\\t = N"},
      {';', 0x08, "\\; = B"},
      {'\\', 0x04, "\\\\ = M"},
      // Bytes from 0x80 up are printed alone, lead bytes included.
      {0x81, 0x01, "\x81 = T"},
      {0xB6, 0x01, "\xb6 = T"},
      {0xFF, 0x01, "\xff = T"},
      {'=', 0x01, "= = T"},
      {0x00, 0x01, std::string("\0 = T", 5)},
  };
  // Letters come from the high bit down: 0x08 B, 0x04 M, 0x02 N, 0x01 T. So 0x06 prints "MN", and
  // 0x81 prints "T" because 0x80 adds nothing. A line appears whenever the attribute is not zero,
  // even if no letter follows, as 0x10 shows with "a = ".
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte) << " attr 0x" << int(c.attr));
    // The other 255 attributes stay zero, so exactly one line is expected and a stray one would
    // fail the comparison.
    std::string attrs(256, '\0');
    attrs[c.byte] = static_cast<char>(c.attr);
    EXPECT_EQ(0, run(header(800, attrs) + hex_text("00 00")));
    EXPECT_EQ(comment_block() + NO_ATTRIBUTES + c.line + "\r\n" + CONVERSION, output());
  }
}

TEST_F(Dump, AttributeLinesComeInByteOrder) {
  // The attributes are set out of order; the lines must still come as 0x20, 0x41, 0x5C, 0x7A,
  // 0xE0. 0xE0 matters most here: walked as a signed char it would be negative and come first.
  std::string attrs(256, '\0');
  attrs[0xE0] = 1;
  attrs['z'] = 2;
  attrs['A'] = 4;
  attrs['\\'] = 8;
  attrs[' '] = 1;
  EXPECT_EQ(0, run(header(800, attrs) + hex_text("00 00")));
  EXPECT_EQ(comment_block() + NO_ATTRIBUTES + "\\  = T\r\nA = M\r\n\\\\ = B\r\nz = N\r\n\xe0 = T\r\n" +
                CONVERSION,
            output());
}

TEST_F(Dump, EntryLines) {
  // Cases that must end with status 0. They cover the attribute letters, the hidden flag, roma
  // escaping and the ways a section may end. Where an entry is followed by ENTRY_A or ENTRY_KA,
  // the second line shows that the first record was stepped over by its full length.
  const struct {
    const char* name;
    bool hidden;
    // Held as std::string because the bytes include zeros, at which a C string would end.
    std::string table;  // what follows the header at 800
    // A space goes before each candidate, so no candidates gives "a =" and one empty candidate
    // gives "a = ". A nonzero attribute adds " /" even when none of its bits has a letter, as with
    // 0x04, 0x40 and 0x80. The letters are K 0x01, F 0x02, H 0x08, O 0x10 and C 0x20, printed in
    // the order KFHOC, so 0x3b gives all five.
    std::string lines;  // what follows "[Conversion]"
  } cases[] = {
      {"no entries", false, hex_text("00 00"), ""},
      {"nothing after the header", false, "", ""},
      {"one byte after the header", false, "\x01", ""},
      {"no candidates", false, hex_text("00 00 01 00 08 00 01 61 00 00 00 00"), "a =\r\n"},
      {"shortest record: empty roma, nothing else", false, hex_text("01 00 07 00 00 00 00 00 00"),
       " =\r\n"},
      {"empty candidate", false, hex_text("01 00 0a 00 01 61 00 00 01 00 00 00"), "a = \r\n"},
      {"attribute 0x04 only", false, hex_text("01 00 08 00 01 61 00 04 00 00"), "a / =\r\n"},
      {"every letter in order", true, hex_text("01 00 08 00 01 61 00 3b 00 00"), "a /KFHOC =\r\n"},
      {"every bit", true, hex_text("01 00 08 00 01 61 00 ff 00 00"), "a /KFHOC =\r\n"},
      {"every bit but H, without -x", false, hex_text("01 00 08 00 01 61 00 f7 00 00"),
       "a /KFOC =\r\n"},
      {"one bit each", false,
       hex_text("06 00  08 00 01 61 00 01 00 00  08 00 01 62 00 02 00 00  08 00 01 63 00 10 00 00"
                "       08 00 01 64 00 20 00 00  08 00 01 65 00 40 00 00  08 00 01 66 00 80 00 00"),
       "a /K =\r\nb /F =\r\nc /O =\r\nd /C =\r\ne / =\r\nf / =\r\n"},
      {"hidden entry left out, the next one read", false,
       hex_text("02 00  0d 00 02 b6 de 00 09 01 00 02 82 aa 00") + hex_text(ENTRY_A), LINE_A},
      {"H alone is hidden", false, hex_text("02 00  08 00 01 62 00 08 00 00") + hex_text(ENTRY_A),
       LINE_A},
      {"hidden entry under -x", true,
       hex_text("02 00  0d 00 02 b6 de 00 09 01 00 02 82 aa 00") + hex_text(ENTRY_A),
       "\xb6\xde /KH = \x82\xaa\r\n" + LINE_A},
      {"two entries in a group, two candidates", false,
       hex_text("02 00  0f 00 01 61 00 00 02 00 01 78 00 02 82 a0 00") + hex_text(ENTRY_KA),
       "a = x \x82\xa0\r\n" + LINE_KA},
      {"roma escapes byte by byte", false,
       hex_text("03 00  0a 00 03 61 3b 62 00 00 00 00  0a 00 03 20 09 5c 00 00 00 00"
                "       09 00 02 83 5c 00 00 00 00"),
       "a\\;b =\r\n\\ \\\t\\\\ =\r\n\x83\\\x5c =\r\n"},
      {"negative group count processes none", false,
       hex_text("00 80  01 00") + hex_text(ENTRY_A), LINE_A},
      {"0xFFFF ends the section", false,
       hex_text("01 00") + hex_text(ENTRY_A) + hex_text("ff ff 01 00") + hex_text(ENTRY_KA), LINE_A},
      {"0xFFFF ends it before a corrupt group", false,
       hex_text("01 00") + hex_text(ENTRY_A) + hex_text("ff ff 01 00 06 00"), LINE_A},
      {"a lone last byte ends the section", false, hex_text("01 00") + hex_text(ENTRY_A) + "\x01",
       LINE_A},
      {"slack after the last candidate is skipped", false,
       hex_text("01 00  0e 00 01 61 00 00 01 00 02 82 a0 00 5c 0a  01 00") + hex_text(ENTRY_KA),
       LINE_A + LINE_KA},
  };
  // Group counts are signed 16-bit words. 00 80 reads as 0x8000, which is negative, so no entry
  // follows and the next word is another count. ff ff is the exception: it ends the section, and
  // whatever comes after it, even a corrupt group, is not looked at.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, run(header(800) + c.table, c.hidden));
    EXPECT_EQ(comment_block(c.hidden) + NO_ATTRIBUTES + CONVERSION + c.lines, output())
        << as_hex(output().substr(comment_block().size()));
  }
}

// Candidates are escaped by character, unlike roma strings, where the same 83 5c comes out with a
// backslash before the 5c. The cases take both ends of the Shift_JIS lead byte ranges, 81 to 9f
// and e0 to fc, and their neighbours 80, a0, df and fd, which are not lead bytes.
TEST_F(Dump, CandidatesKeepTwoByteCharactersWhole) {
  // The candidate's bytes, and what its line prints after "a = ".
  const struct {
    std::string candidate;
    std::string printed;
  } cases[] = {
      {"\x83\x5c", "\x83\x5c"},                  // ソ
      {"\x95\x5c", "\x95\x5c"},                  // 表
      {"a\x83\x5c", "a\x83\x5c"},                // ソ last
      {"\x95\x5c ", "\x95\x5c\\ "},              // 表, then an escaped space
      {"\x95\x5c\\", "\x95\x5c\\\\"},            // 表, then a backslash
      {"\x83\x5c\x83\x5c", "\x83\x5c\x83\x5c"},  // ソソ
      {"\x81\x81\x5c", "\x81\x81\\\x5c"},        // a pair, then a lone 5c
      {"\x9f\x5c\xe0\x5c\xfc\x5c", "\x9f\x5c\xe0\x5c\xfc\x5c"},
      {"\x81;", "\x81;"},                        // the byte after a lead byte is never escaped
      {"\x81 ", "\x81 "},
      // A lead byte that ends its candidate gets a backslash.
      {"\x82", "\\\x82"},
      {"a\x82", "a\\\x82"},
      {"\x83\x5c\x83", "\x83\x5c\\\x83"},
      // Not lead bytes: escaped byte by byte.
      {"\x80\x5c", "\x80\\\x5c"},
      {"\xa0\x5c", "\xa0\\\x5c"},
      {"\xdf\x5c", "\xdf\\\x5c"},
      {"\xfd\x5c", "\xfd\\\x5c"},
      {"\xb6\xde", "\xb6\xde"},                  // ｶﾞ
      {"; \t\\", "\\;\\ \\\t\\\\"},
  };
  // A pair is consumed as two bytes, and the scan goes on after it. In 81 81 5c the second 81 is
  // used up as a trail byte, so the 5c stands alone and gets its backslash; a check that only
  // looked at the preceding byte would leave it bare.
  for (const auto& c : cases) {
    SCOPED_TRACE(as_hex(c.candidate));
    EXPECT_EQ(0, run(header(800) + group_bytes(1) + entry_bytes("a", 0, {c.candidate})));
    EXPECT_EQ(comment_block() + NO_ATTRIBUTES + CONVERSION + "a = " + c.printed + "\r\n", output())
        << as_hex(output().substr(comment_block().size()));
  }
  // Each candidate on its own: a lead byte last in the first one is not
  // paired with the space that separates it from the next.
  EXPECT_EQ(0, run(header(800) + group_bytes(1) + entry_bytes("a", 0, {"\x82", "\x5c", "\x83\x5c"})));
  EXPECT_EQ(comment_block() + NO_ATTRIBUTES + CONVERSION + "a = \\\x82 \\\x5c \x83\x5c\r\n", output());
}

// The file may end only where a group count is due, as EntryLines shows. Once a count has
// announced an entry, running out of bytes is corruption. An entry_length under 7 is refused too,
// since 7 bytes are needed even with an empty roma string and no candidates.
TEST_F(Dump, CorruptTableStopsWithTheMessage) {
  // lines: what is printed before the message; never half a line.
  const struct {
    const char* name;
    bool hidden;
    std::string table;
    // Empty even where the first candidate of the bad record is sound, as in "second candidate
    // past the record". That holds only if a record is checked to its end before its first byte is
    // printed. Lines of earlier entries remain.
    std::string lines;
  } cases[] = {
      {"group announces an entry, file ends", false, hex_text("01 00"), ""},
      {"file ends inside entry_length", false, hex_text("01 00 0c"), ""},
      {"file ends after entry_length", false, hex_text("01 00 0c 00"), ""},
      {"record one byte short", false, hex_text("01 00 0c 00 01 61 00 00 01 00 02 82 a0"), ""},
      {"second entry of a group missing", false, hex_text("02 00") + hex_text(ENTRY_A), LINE_A},
      {"later group cut short", false,
       hex_text("01 00") + hex_text(ENTRY_A) + hex_text("03 00") + hex_text(ENTRY_KA),
       LINE_A + LINE_KA},
      {"entry_length 0", false, hex_text("01 00 00 00 01 61 00 00 00 00"), ""},
      {"entry_length 2", false, hex_text("01 00 02 00 01 61 00 00 00 00"), ""},
      {"entry_length 6", false, hex_text("01 00 06 00 00 00 00 00 00 00"), ""},
      {"fixed fields past the record", false, hex_text("01 00 08 00 02 61 62 00 00 00"), ""},
      {"roma length 255 in a short record", false, hex_text("01 00 0c 00 ff 61 00 00 01 00 02 82 a0 00"),
       ""},
      {"candidate length byte past the record", false, hex_text("01 00 08 00 01 61 00 00 01 00"), ""},
      {"candidate bytes past the record", false, hex_text("01 00 0c 00 01 61 00 00 01 00 05 82 a0 00"),
       ""},
      {"candidate terminator past the record", false,
       hex_text("01 00 0b 00 01 61 00 00 01 00 02 82 a0"), ""},
      {"second candidate past the record", false,
       hex_text("01 00 0e 00 01 61 00 00 02 00 02 82 a0 00 01 61"), ""},
      {"candidate count 0xFFFF", false, hex_text("01 00 0c 00 01 61 00 00 ff ff 02 82 a0 00"), ""},
      {"corrupt hidden entry, without -x", false,
       hex_text("01 00") + hex_text(ENTRY_A) + hex_text("01 00 0a 00 01 62 00 09 01 00 05 61"), LINE_A},
      {"corrupt hidden entry, with -x", true,
       hex_text("01 00") + hex_text(ENTRY_A) + hex_text("01 00 0a 00 01 62 00 09 01 00 05 61"), LINE_A},
      {"after a negative group count", false, hex_text("ff 80 01 00 05 00 01 61 00"), ""},
  };
  // A hidden entry is checked before it is left out, so the same corrupt record must fail with and
  // without -x. Its candidate claims 5 bytes, which would need a record of 15, while entry_length
  // says 10.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Status 1 although part of the text may already be out. The message follows the last whole
    // line, so the test compares the two as one stream.
    EXPECT_EQ(1, run(header(800) + c.table, c.hidden));
    EXPECT_EQ(comment_block(c.hidden) + NO_ATTRIBUTES + CONVERSION + c.lines + CORRUPT, output())
        << as_hex(output().substr(comment_block().size()));
  }
}

TEST_F(Dump, LongRecordsAreReadWhole) {
  // entry_length, roma length, candidate length; as many candidates as fit,
  // the rest slack. Another entry follows, so a record read short or long
  // would throw the next one off.
  const struct { std::size_t length, roma, candidate; } cases[] = {
      {4098, 1, 1}, {4099, 1, 1}, {4100, 1, 1}, {6146, 1, 1}, {6147, 3, 9},
      {40000, 255, 255}, {65534, 255, 255}, {65535, 255, 255}, {65535, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "entry_length " << c.length);
    std::string roma;
    // The roma string and the candidates use plain letters only, so nothing is escaped and the
    // expected line can be built by simple joining.
    for (std::size_t i = 0; i < c.roma; ++i) roma += static_cast<char>('a' + i % 26);
    // 7 is the cost of the fixed fields: entry_length 2, roma length 1, roma terminator 1,
    // attribute 1, candidate count 2. Each candidate costs its bytes plus a length byte and a
    // terminator. For 6147 with roma 3 and candidate 9: 6137 / 11 = 557 candidates, and 10 bytes
    // of slack.
    std::size_t count = (c.length - 7 - c.roma) / (c.candidate + 2);
    std::size_t slack = (c.length - 7 - c.roma) % (c.candidate + 2);
    std::vector<std::string> candidates;
    std::string line = roma + " =";
    for (std::size_t i = 0; i < count; ++i) {
      // The letter changes from one candidate to the next, so a dropped or repeated candidate
      // alters the line.
      candidates.emplace_back(c.candidate, static_cast<char>('A' + i % 26));
      line += " " + candidates.back();
    }
    std::string long_entry = entry_bytes(roma, 0, candidates, slack);
    // Makes sure the builder hit the intended size; otherwise the test could pass without having
    // tried that length.
    ASSERT_EQ(c.length, long_entry.size());
    EXPECT_EQ(0, run(header(800) + group_bytes(1) + long_entry + hex_text("01 00") + hex_text(ENTRY_KA)));
    EXPECT_EQ(comment_block() + NO_ATTRIBUTES + CONVERSION + line + "\r\n" + LINE_KA, output());
  }
}

TEST_F(Dump, TableIsReadFromWhereTableOffsetPoints) {
  // The 31 bytes of table from the worked example, which the cases place at different offsets.
  const std::string worked = hex_text("00 00 01 00") + hex_text(ENTRY_A) + hex_text("01 00") +
                             hex_text(ENTRY_KA);
  // Fills the 512-byte group index area exactly: 2 for the count, 12 for the entry, 2 for the ff
  // ff that ends the section, and 496 filler bytes. If the end mark were missed, the filler would
  // be read as further groups.
  std::string table_in_group_area =
      hex_text("01 00") + hex_text(ENTRY_A) + hex_text("ff ff") + std::string(512 - 16, '\x77');
  const struct {
    const char* name;
    std::uint16_t offset;
    std::string group_area;
    std::string after_header;
    std::string lines;
  } cases[] = {
      {"after a gap", 900, "", std::string(100, '\xff') + worked, LINE_A + LINE_KA},
      {"at an odd offset", 801, "", "\x05" + worked, LINE_A + LINE_KA},
      {"inside the header, its group index area", 288, table_in_group_area, worked, LINE_A},
      // 256 zero words are empty groups; the table at 800 is read on from there.
      {"inside the header, read on into the table", 288, "", worked, LINE_A + LINE_KA},
      {"at the end of the file", 831, "", worked, ""},
      {"past the end of the file", 1000, "", worked, ""},
      {"at the top of the 16-bit range", 0xFFFF, "", worked, ""},
      {"a file of the header alone", 800, "", "", ""},
  };
  // In the two gap cases the bytes skipped are ones that would spoil the result if read: ff ff
  // would end the section at once, and a stray 05 would shift the counts by a byte. An offset at
  // or past the end of the file is no error; it gives an empty section and status 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, run(header(c.offset, "", "KOV_RK  05000000", c.group_area) + c.after_header));
    EXPECT_EQ(comment_block() + NO_ATTRIBUTES + CONVERSION + c.lines, output())
        << as_hex(output().substr(comment_block().size()));
  }
}

// Each magic is a full 16 bytes and differs from the right one in version, letter case, padding or
// a single byte, so a comparison that stops early or ignores case fails. The attributes and the
// entry behind it are sound, so anything printed too soon would show up next to the message.
TEST_F(Dump, WrongMagicIsRefusedBeforeAnythingIsPrinted) {
  const std::string magics[] = {
      std::string("KOV_RK  05000001"), std::string("KOV_RK  04000000"),
      std::string("KOV_RK  0500000\0", 16), std::string("kov_rk  05000000"),
      std::string("KOV_RK 005000000"), std::string("XOV_RK  05000000"),
      std::string(16, '\0'),
  };
  for (const auto& magic : magics) {
    SCOPED_TRACE(as_hex(magic));
    EXPECT_EQ(1, run(header(800, default_attrs(), magic) + hex_text("00 00") + hex_text(ENTRY_A)));
    EXPECT_EQ(WRONG_VERSION, output()) << as_hex(output());
  }
}

// The last file has both faults, a wrong magic and only 16 + 783 = 799 bytes, and must be called
// corrupt. That fixes the order: the length is checked before the magic. The 799-byte file with
// the good magic is the longest that must fail.
TEST_F(Dump, FileShorterThanItsHeaderIsCorrupt) {
  const std::string good = header(800);
  const std::string files[] = {
      "",
      "K",
      "XX",
      good.substr(0, 16),
      good.substr(0, 799),
      "KOV_RK  04000000" + good.substr(16, 783),
  };
  for (const auto& file : files) {
    SCOPED_TRACE(testing::Message() << file.size() << " bytes");
    EXPECT_EQ(1, run(file));
    EXPECT_EQ(CORRUPT, output()) << as_hex(output());
  }
}

TEST_F(Dump, FileThatCannotBeOpenedOrRead) {
  // A directory can be opened for reading on Linux, but reading from it fails. The test expects
  // the same message for that as for a file that is not there.
  std::filesystem::create_directory("dir.bnt");
  const std::string names[] = {"missing.bnt", "dir.bnt", "nowhere/two.bnt", "\x95\x5c.bnt"};
  for (const auto& name : names) {
    SCOPED_TRACE(as_hex(name));
    // Calls dump() and not run(), which would first write the file and so remove the condition
    // being tested.
    EXPECT_EQ(1, dump(name));
    EXPECT_EQ(as_hex(as_printed(TXT_ERR_OPEN, name.c_str())), as_hex(output()));
  }
}

TEST_F(Dump, VerboseChangesNothing) {
  std::string file = header(800, default_attrs()) + hex_text("00 00 01 00") + hex_text(ENTRY_A);
  EXPECT_EQ(0, run(file));
  // Must be a copy: output() returns a reference to output_, which the next run overwrites, and
  // the final comparison would then test the text against itself.
  std::string plain = output();
  EXPECT_EQ(0, run(file, false, "two.bnt", true));
  EXPECT_EQ(plain, output());
}

TEST_F(Dump, LostOutputIsSeenAtTheFlush) {
  // On Linux, writes to /dev/full fail for lack of space, which stands in for a full disk. Where
  // the device is missing the test is skipped, not failed.
  int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  std::string file = header(800, default_attrs()) + hex_text("00 00 01 00") + hex_text(ENTRY_A);
  write_file("two.bnt", file);
  Options options;
  options.bntfile = "two.bnt";
  // The fixture's dump() is bypassed because its capture would take the output away from the full
  // device.
  set_output(full);
  // The status is not looked at; the test pins only that the loss is reported by out_flush, which
  // must be called while the output still points at full.
  dump_table(options);
  EXPECT_FALSE(out_flush());
  // Standard output is put back before full is closed, so that later output in this process does
  // not go to a closed descriptor.
  set_output(1);
  ::close(full);
}

}  // namespace
