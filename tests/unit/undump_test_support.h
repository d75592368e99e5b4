// undump_test_support.h - what the undump tests need beyond test_support.h:
// candidate blocks, reading a written table back by hand, reading files, and
// limits on file size and the umask.
#pragma once

#include <algorithm>
#include <array>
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
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "command_line.h"
#include "entry_list.h"
#include "format.h"
#include "output.h"
#include "test_support.h"

namespace undump_test {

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

// The bytes of a regular file; empty for anything else or nothing.
inline std::string read_file(const std::string& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A binary table file read back by hand, independently of the program's
// reader: header fields, the groups in file order and their entries.
struct TableEntry {
  std::string roma;
  int conv_attr = 0;
  std::vector<std::string> candidates;
};

struct DecodedTable {
  std::string error;  // empty when the file is sound
  int table_size = 0;
  std::array<int, 256> char_attr{};
  std::array<int, 256> group_index{};
  std::vector<TableEntry> entries;  // in file order
  int groups = 0;
};

inline DecodedTable decode_table(const std::string& file) {
  DecodedTable t;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(file[i]); };
  auto word = [&](std::size_t i) { return byte(i) | (byte(i + 1) << 8); };
  auto fail = [&](const char* why) {
    t.error = why;
    return t;
  };
  if (file.size() < 802) {
    t.error = "shorter than 802 bytes";
    return t;
  }
  if (file.compare(0, 16, "KOV_RK  05000000") != 0) t.error = "magic";
  t.table_size = word(26);
  for (int b = 0; b < 256; ++b) {
    t.char_attr[b] = byte(32 + b);
    t.group_index[b] = word(288 + 2 * b);
  }
  if (!t.error.empty()) return t;
  if (word(24) != 800) t.error = "table_offset";
  if (file.size() != 800u + t.table_size) t.error = "file size is not 800 + table_size";
  if (word(800) != 0) t.error = "leading group not empty";
  if (!t.error.empty()) return t;
  const std::size_t end = file.size();
  std::size_t pos = 802;
  int last_first = -1;
  std::array<bool, 256> seen{};
  while (pos < end) {
    if (pos + 2 > end) return fail("group word cut off");
    const std::size_t group_at = pos - 800;
    const int count = word(pos);
    pos += 2;
    ++t.groups;
    if (count == 0) return fail("empty group");
    for (int i = 0; i < count; ++i) {
      const std::size_t start = pos;
      if (pos + 7 > end) return fail("entry cut off");
      const std::size_t length = word(pos);
      if (start + length > end) return fail("entry_length past the end");
      const std::size_t r = byte(pos + 2);
      if (pos + 7 + r > end) return fail("roma cut off");
      TableEntry e;
      e.roma = file.substr(pos + 3, r);
      if (byte(pos + 3 + r) != 0) return fail("roma without NUL");
      e.conv_attr = byte(pos + 4 + r);
      const int candidates = word(pos + 5 + r);
      std::size_t p = pos + 7 + r;
      for (int j = 0; j < candidates; ++j) {
        if (p + 2 > end) return fail("candidate cut off");
        const std::size_t k = byte(p);
        if (p + 2 + k > end || byte(p + 1 + k) != 0) return fail("candidate without NUL");
        e.candidates.push_back(file.substr(p + 1, k));
        p += k + 2;
      }
      if (p != start + length) return fail("entry_length differs from its fields");
      if (e.roma.empty()) return fail("empty roma string");
      const int first = static_cast<unsigned char>(e.roma[0]);
      if (i == 0) {
        if (first <= last_first) return fail("groups out of order");
        if (t.group_index[first] != static_cast<int>(group_at))
          return fail("group_index does not point at its group");
        seen[first] = true;
        last_first = first;
      } else if (first != last_first) {
        return fail("entry in the wrong group");
      }
      t.entries.push_back(e);
      pos = p;
    }
  }
  for (int b = 0; b < 256; ++b)
    if (!seen[b] && t.group_index[b] != 0) return fail("group_index set for a byte without entries");
  return t;
}

inline std::string describe(const TableEntry& e) {
  std::string out = "roma [" + as_hex(e.roma) + "] attr " + std::to_string(e.conv_attr) + " candidates";
  for (const std::string& c : e.candidates) out += " [" + as_hex(c) + "]";
  return out;
}

// The character attributes a new table has: T for the 21 consonants in both
// cases, B also for b, m and p, M also for m, N also for n.
inline std::array<int, 256> default_char_attr() {
  std::array<int, 256> a{};
  for (const char* p = "bcdfghjklmnpqrstvwxyz"; *p != '\0'; ++p) {
    int v = 0x01;
    if (*p == 'b' || *p == 'm' || *p == 'p') v |= 0x08;
    if (*p == 'm') v |= 0x04;
    if (*p == 'n') v |= 0x02;
    a[static_cast<unsigned char>(*p)] = v;
    a[static_cast<unsigned char>(*p - 'a' + 'A')] = v;
  }
  return a;
}

// Files written by this process stop at bytes bytes while one of these lives
// (the write that crosses the limit falls short, and SIGXFSZ is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// The process's umask, set for as long as one of these lives.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

}  // namespace undump_test
