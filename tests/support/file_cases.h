// file_cases.h - a parameterised test over a table of cases that each name a
// file (a member `const char* file`): each case's test is named after its
// file, and a failure message shows the file rather than the case's bytes.
//   class Corpus : public ::testing::TestWithParam<FileCase<Expected>> {};
//   INSTANTIATE_TEST_SUITE_P(Tables, Corpus, ::testing::ValuesIn(file_cases(corpus)),
//                            NameOfFile());
// GetParam() is a FileCase<Expected>, so it binds to a const Expected&. The
// one GoogleTest header of tests/support, for the unit tests alone: nothing
// in the support library includes it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

template <class Case>
struct FileCase : Case {
  friend void PrintTo(const FileCase& c, std::ostream* out) { *out << c.file; }
};

template <class Case, std::size_t N>
std::vector<FileCase<Case>> file_cases(const Case (&cases)[N]) {
  std::vector<FileCase<Case>> out;
  for (const Case& c : cases) out.push_back(FileCase<Case>{c});
  return out;
}

// The file's letters and digits up to its first '.': "libkkc-act.txt" names
// the test libkkcact.
struct NameOfFile {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (const char* p = info.param.file; *p != '.' && *p != '\0'; ++p)
      if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
  }
};
