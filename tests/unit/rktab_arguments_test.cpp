// rktab_arguments_test.cpp - the command line as data: what each argument
// vector runs, or which mistake it is and what the mistake names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rktab/arguments.h"

namespace {

// Runs the parser as a program start would: the name goes in front, so {"show", "t.bnt"} is passed
// as three words. Unlike main's argv, no null pointer follows the last word, so the count alone
// marks the end. The vector dies on return, but its strings are literals that outlive it, so the
// file names and output in the result can still be read.
ParsedArguments parse(std::vector<const char*> words) {
  // Must come before size() is taken below, or the last word would be cut off. The vector is a
  // copy, so the caller's row stays as written.
  words.insert(words.begin(), "rktab");
  return parse_arguments(static_cast<int>(words.size()), words.data());
}

// Joins the files in order with one space between them, so that a row can state them as one
// string: "a.txt", "-", "b.txt" give "a.txt - b.txt". A name with a space in it would look like
// two, so rows avoid such names.
std::string files_of(const Arguments& a) {
  std::string out;
  for (const char* f : a.files) out += std::string(out.empty() ? "" : " ") + f;
  return out;
}

TEST(RktabArguments, WhatRuns) {
  const struct {
    // Without the program name, which parse adds.
    std::vector<const char*> words;
    Command command;
    // In the form files_of gives; for type this is the table followed by the words.
    const char* files;
    const char* output;  // null: none
    bool builtins, keep_going;
    // An int so that -1 can stand for an empty optional.
    int encoding;  // -1: detected
  } cases[] = {
      {{"show", "t.bnt"}, COMMAND_SHOW, "t.bnt", nullptr, false, false, -1},
      {{"show", "-o", "t.txt", "t.bnt"}, COMMAND_SHOW, "t.bnt", "t.txt", false, false, -1},
      {{"show", "t.bnt", "-ot.txt"}, COMMAND_SHOW, "t.bnt", "t.txt", false, false, -1},
      {{"show", "--output=t.txt", "t.bnt"}, COMMAND_SHOW, "t.bnt", "t.txt", false, false, -1},
      {{"show", "t.bnt", "--output", "-"}, COMMAND_SHOW, "t.bnt", "-", false, false, -1},
      {{"show", "-"}, COMMAND_SHOW, "-", nullptr, false, false, -1},
      {{"build", "--keep-going", "t.txt", "--builtins"}, COMMAND_BUILD, "t.txt", nullptr, true, true, -1},
      {{"build", "--encoding=UTF8", "t.txt"}, COMMAND_BUILD, "t.txt", nullptr, false, false, ENCODING_UTF8},
      {{"build", "t.txt", "--encoding", "sjis"}, COMMAND_BUILD, "t.txt", nullptr, false, false,
       ENCODING_SHIFT_JIS},
      {{"build", "-o", "x.bnt", "-"}, COMMAND_BUILD, "-", "x.bnt", false, false, -1},
      // After "--" everything is a file, "--builtins" too.
      {{"check", "--", "-a.txt", "--builtins"}, COMMAND_CHECK, "-a.txt --builtins", nullptr, false, false, -1},
      {{"check", "a.txt", "-", "b.txt"}, COMMAND_CHECK, "a.txt - b.txt", nullptr, false, false, -1},
      {{"import", "t.tsv", "-o", "t.txt"}, COMMAND_IMPORT, "t.tsv", "t.txt", false, false, -1},
      {{"import", "--encoding=cp932", "t.tsv"}, COMMAND_IMPORT, "t.tsv", nullptr, false, false, ENCODING_SHIFT_JIS},
      {{"export", "--encoding=shift_jis", "t.txt"}, COMMAND_EXPORT, "t.txt", nullptr, false, false,
       ENCODING_SHIFT_JIS},
      // -o takes the next word, whatever it looks like.
      {{"export", "t.bnt", "-o", "--weird"}, COMMAND_EXPORT, "t.bnt", "--weird", false, false, -1},
      // type: the table, then the words; a word "-" is a word, and the
      // table may come from standard input when words are given.
      {{"type", "t.bnt", "ka", "-", "--steps", "--", "-n"}, COMMAND_TYPE, "t.bnt ka - -n", nullptr, false, false, -1},
      {{"type", "-", "ka"}, COMMAND_TYPE, "- ka", nullptr, false, false, -1},
      {{"type", "--encoding=sjis", "t.txt"}, COMMAND_TYPE, "t.txt", nullptr, false, false, ENCODING_SHIFT_JIS},
  };
  for (const auto& c : cases) {
    ParsedArguments p = parse(c.words);
    std::string shown;
    for (const char* w : c.words) shown += std::string(" ") + w;
    // An assertion, since the arguments are worth comparing only for a command line that runs; the
    // first row to fail here ends the test.
    ASSERT_EQ(ACTION_RUN, p.action) << shown;
    const Arguments& a = p.arguments;
    EXPECT_EQ(c.command, a.command) << shown;
    EXPECT_EQ(c.files, files_of(a)) << shown;
    // Null and a name are told apart first; the texts are compared only when both are there.
    EXPECT_EQ(c.output == nullptr, a.output == nullptr) << shown;
    if (c.output != nullptr && a.output != nullptr) {
      EXPECT_STREQ(c.output, a.output) << shown;
    }
    EXPECT_EQ(c.builtins, a.builtins) << shown;
    EXPECT_EQ(c.keep_going, a.keep_going) << shown;
    // The optional is read only when it holds a value; otherwise -1 matches the rows with no
    // encoding given.
    EXPECT_EQ(c.encoding, a.encoding ? static_cast<int>(*a.encoding) : -1) << shown;
  }
}

// Either word wins over an unknown command or option around it, and of the two the earlier one
// wins: "--version --help" gives the version. After "--" both are plain file names.
TEST(RktabArguments, HelpAndVersionWinBeforeTheEndOfOptions) {
  const struct {
    std::vector<const char*> words;
    Action action;
  } cases[] = {
      {{"--help"}, ACTION_HELP},
      {{"-h"}, ACTION_HELP},
      {{"--version"}, ACTION_VERSION},
      {{"build", "--frobnicate", "-h"}, ACTION_HELP},
      {{"nonsense", "--version"}, ACTION_VERSION},
      {{"--version", "--help"}, ACTION_VERSION},
      // A file of that name after "--".
      {{"check", "--", "--help"}, ACTION_RUN},
  };
  // The last word labels a failing row, so each row needs at least one word.
  for (const auto& c : cases) EXPECT_EQ(c.action, parse(c.words).action) << c.words.back();
}

TEST(RktabArguments, MistakesSayWhatIsWrong) {
  const struct {
    std::vector<const char*> words;
    // Compared by address, so the result must point at the very text object, not at a copy of it.
    const RktabText* problem;  // null: the usage alone
    // What the message names first: the command, or the option or value at fault. An option is
    // named without its value, "--output=" as "--output", but an unknown one is kept whole, as
    // "--out=t.txt".
    const char* first;
    // Filled when the message needs a command and something else: "build" with "b.txt", the file
    // too many, or "check" with "-o", cut from "-ox". Otherwise empty.
    const char* second;
  } cases[] = {
      {{}, nullptr, "", ""},
      {{"dump", "t.bnt"}, &RKT_USAGE_UNKNOWN_COMMAND, "dump", ""},
      {{"-o", "x", "show"}, &RKT_USAGE_UNKNOWN_COMMAND, "-o", ""},
      {{"Show", "t.bnt"}, &RKT_USAGE_UNKNOWN_COMMAND, "Show", ""},
      {{"show", "-x", "t.bnt"}, &RKT_USAGE_UNKNOWN_OPTION, "-x", ""},
      {{"show", "--out=t.txt", "t.bnt"}, &RKT_USAGE_UNKNOWN_OPTION, "--out=t.txt", ""},
      {{"show", "--builtins", "t.bnt"}, &RKT_USAGE_OPTION_NOT_FOR, "show", "--builtins"},
      {{"check", "-ox", "t.txt"}, &RKT_USAGE_OPTION_NOT_FOR, "check", "-o"},
      {{"import", "--builtins", "t.tsv"}, &RKT_USAGE_OPTION_NOT_FOR, "import", "--builtins"},
      {{"build", "--keep-going=1", "t.txt"}, &RKT_USAGE_NO_VALUE_TAKEN, "--keep-going", ""},
      {{"show", "--standard-codes=yes", "t.bnt"}, &RKT_USAGE_NO_VALUE_TAKEN, "--standard-codes", ""},
      {{"export", "--standard-codes", "t.bnt"}, &RKT_USAGE_OPTION_NOT_FOR, "export", "--standard-codes"},
      {{"build", "t.txt", "-o"}, &RKT_USAGE_VALUE_MISSING, "-o", ""},
      {{"build", "t.txt", "--encoding"}, &RKT_USAGE_VALUE_MISSING, "--encoding", ""},
      {{"build", "t.txt", "--output="}, &RKT_USAGE_VALUE_MISSING, "--output", ""},
      {{"build", "-o", "a", "-o", "b", "t.txt"}, &RKT_USAGE_OPTION_TWICE, "-o", ""},
      {{"check", "--encoding=utf-8", "--encoding=utf-8", "t.txt"}, &RKT_USAGE_OPTION_TWICE, "--encoding", ""},
      {{"check", "--encoding=latin1", "t.txt"}, &RKT_USAGE_BAD_ENCODING, "latin1", ""},
      {{"export"}, &RKT_USAGE_NO_FILE, "export", ""},
      {{"check", "--builtins"}, &RKT_USAGE_NO_FILE, "check", ""},
      {{"build", "a.txt", "b.txt"}, &RKT_USAGE_TOO_MANY_FILES, "build", "b.txt"},
      {{"check", "-", "-"}, &RKT_USAGE_STDIN_TWICE, "check", ""},
      {{"build", "-"}, &RKT_USAGE_BUILD_NEEDS_OUTPUT, "build", ""},
      {{"type"}, &RKT_USAGE_NO_FILE, "type", ""},
      {{"type", "-"}, &RKT_USAGE_STDIN_TWICE, "type", ""},
      {{"type", "t.bnt", "-o", "x"}, &RKT_USAGE_OPTION_NOT_FOR, "type", "-o"},
      {{"type", "t.bnt", "--steps=1"}, &RKT_USAGE_NO_VALUE_TAKEN, "--steps", ""},
      {{"show", "--steps", "t.bnt"}, &RKT_USAGE_OPTION_NOT_FOR, "show", "--steps"},
  };
  for (const auto& c : cases) {
    // The row with no words passes the program name alone, which gives the usage with no problem
    // set.
    ParsedArguments p = parse(c.words);
    std::string shown;
    for (const char* w : c.words) shown += std::string(" ") + w;
    EXPECT_EQ(ACTION_USAGE, p.action) << shown;
    EXPECT_EQ(c.problem, p.problem) << shown;
    EXPECT_EQ(c.first, p.first) << shown;
    EXPECT_EQ(c.second, p.second) << shown;
  }
}

}  // namespace
