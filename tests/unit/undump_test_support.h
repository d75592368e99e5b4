// undump_test_support.h - helpers shared by the undump tests: resetting the
// program state, bytes from hex text, capturing what the program prints,
// candidate blocks, and a scratch directory that is removed afterwards.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "command_line.h"
#include "entry_list.h"
#include "format.h"
#include "output.h"

namespace undump_test {

// The state of a fresh process: options, header and entry list.
inline void reset_undump_state() {
  reset_run_options();
  reset_table_header();
  clear_entry_list();
}

// Bytes from hex text: pairs of hex digits, blanks and line ends between
// them; '#' starts a comment that runs to the end of its line.
inline std::string hex(const char* text) {
  std::string out;
  int high = -1;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '#') {
      while (*p != '\0' && *p != '\n') ++p;
      if (*p == '\0') break;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(*p))) continue;
    int digit = std::isdigit(static_cast<unsigned char>(*p))
                    ? *p - '0'
                    : std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10;
    if (digit < 0 || digit > 15) throw std::invalid_argument("bad hex digit");
    if (high < 0) {
      high = digit;
    } else {
      out += static_cast<char>(high * 16 + digit);
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return out;
}

// Bytes as "41 82 a0" for failure messages.
inline std::string to_hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

inline std::string to_hex(const std::vector<std::uint8_t>& bytes) {
  return to_hex(std::string(bytes.begin(), bytes.end()));
}

// The candidate block of these candidates: each with its NUL, then one more.
inline std::string candidate_block(const std::vector<std::string>& candidates) {
  std::string block;
  for (const std::string& c : candidates) {
    block += c;
    block += '\0';
  }
  block += '\0';
  return block;
}

// The candidates of a block, for readable failure messages.
inline std::vector<std::string> split_block(const std::string& block) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < block.size() && block[pos] != '\0') {
    std::size_t end = block.find('\0', pos);
    if (end == std::string::npos) end = block.size();
    out.push_back(block.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// Everything the program prints while one of these lives goes to a temporary
// file; text() hands it back.
class CapturedOutput {
 public:
  CapturedOutput() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("tmpfile failed");
    set_output(file_);
  }
  ~CapturedOutput() {
    out_flush();
    set_output(stdout);
    std::fclose(file_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // All bytes printed so far.
  std::string text() {
    out_flush();
    std::string out;
    std::rewind(file_);
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file_)) > 0) out.append(block, n);
    std::fseek(file_, 0, SEEK_END);
    return out;
  }

 private:
  std::FILE* file_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A new empty directory under the system's temporary directory, removed with
// all it holds when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rkconv-unit-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // The names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
};

}  // namespace undump_test
