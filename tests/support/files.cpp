// files.cpp - file helpers of the tests.
#include "files.h"

#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

std::string read_file(const std::string& path) {
  std::error_code ignored;
  // The error_code overload returns false for a missing path instead of throwing, so a missing
  // file, a directory and an empty file all give "".
  if (!std::filesystem::is_regular_file(path, ignored)) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings a failed write to light while it can still throw; the stream's destructor
  // would swallow it. A failed open is caught here too.
  if (!f.flush()) throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir(const std::string& base) {
  std::filesystem::path parent =
      base.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(base);
  std::string pattern = (parent / "rkconv-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern must be writable and afterwards holds the
  // real name.
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Empty unless enter() ran. Errors go to ec, since a destructor must not throw.
  if (!saved_cwd_.empty()) std::filesystem::current_path(saved_cwd_, ec);
  // A test may have taken the write permission away.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::enter() {
  // Saved before the change; the working directory is shared by the whole process.
  saved_cwd_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // A directory that cannot be opened gives the end iterator, so the loop does not run.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> TempDir::names() const { return names_in(path_.string()); }
