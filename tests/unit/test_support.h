// test_support.h - what every unit test needs: the program state as at start,
// the output layer caught in a temporary file, byte strings written as hex,
// and temporary files and directories that clean up after themselves.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "command_line.h"
#include "entry_list.h"
#include "format.h"
#include "output.h"

// The globals as they are when the program starts.
inline void reset_program_state() {
  reset_run_options();
  reset_table_header();
  clear_entry_list();
}

// Points the output layer at a std::tmpfile() for as long as it lives, then
// back at stdout. bytes() flushes the layer and returns everything written
// since the capture began, exactly as it reached the stream.
class CapturedOutput {
 public:
  CapturedOutput() : file_(std::tmpfile()) {
    if (file_ == nullptr) ADD_FAILURE() << "std::tmpfile() failed";
    set_output(file_ != nullptr ? file_ : stdout);
  }
  ~CapturedOutput() {
    set_output(stdout);
    if (file_ != nullptr) std::fclose(file_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::string bytes() {
    if (file_ == nullptr) return {};
    EXPECT_TRUE(out_flush()) << "the output layer reported a failed write";
    std::string all;
    std::rewind(file_);
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file_)) > 0) all.append(block, got);
    std::fseek(file_, 0, SEEK_END);
    return all;
  }

 private:
  std::FILE* file_;
};

// Bytes from hex pairs separated by white space: "0c 00 01 61". "hh*N" stands
// for N bytes hh ("00*512"), and '#' starts a note that runs to the line end.
inline std::vector<std::uint8_t> hex_bytes(const char* hex) {
  std::vector<std::uint8_t> out;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  const char* p = hex;
  while (*p != '\0') {
    if (std::isspace(static_cast<unsigned char>(*p))) {
      ++p;
    } else if (*p == '#') {
      while (*p != '\0' && *p != '\n') ++p;
    } else {
      int hi = digit(p[0]);
      int lo = hi < 0 ? -1 : digit(p[1]);
      if (lo < 0) {
        ADD_FAILURE() << "bad hex at \"" << p << "\"";
        return out;
      }
      p += 2;
      std::size_t repeat = 1;
      if (*p == '*') {
        ++p;
        repeat = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) repeat = repeat * 10 + (*p++ - '0');
      }
      out.insert(out.end(), repeat, static_cast<std::uint8_t>(hi * 16 + lo));
    }
  }
  return out;
}

// The same bytes as a string, to compare with captured output.
inline std::string hex_text(const char* hex) {
  std::vector<std::uint8_t> b = hex_bytes(hex);
  return std::string(b.begin(), b.end());
}

// Shows a byte string as hex, for failure messages on Shift-JIS text.
inline std::string as_hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

inline std::string as_hex(const std::vector<std::uint8_t>& bytes) {
  return as_hex(std::string(bytes.begin(), bytes.end()));
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) ADD_FAILURE() << "cannot write " << path;
}
inline void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  write_file(path, std::string(bytes.begin(), bytes.end()));
}

// A fresh directory under the system's temporary directory, removed with all
// it holds when the object goes. enter() makes it the working directory until
// then, so that tests can use short relative names that show in the output.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rkconv-unit-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!saved_cwd_.empty()) std::filesystem::current_path(saved_cwd_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  void enter() {
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  std::string path(const std::string& name) const { return (path_ / name).string(); }
  std::string dir() const { return path_.string(); }

  // The names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path saved_cwd_;
};

// One temporary file holding bytes; removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes, const std::string& name = "table.bnt")
      : path_(dir_.path(name)) {
    write_file(path_, bytes);
  }
  explicit TempFile(const std::vector<std::uint8_t>& bytes, const std::string& name = "table.bnt")
      : TempFile(std::string(bytes.begin(), bytes.end()), name) {}
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
};
