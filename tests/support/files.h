// files.h - whole-file reads and writes, and temporary directories that clean
// up after themselves.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The bytes of a regular file; empty for anything else or nothing.
std::string read_file(const std::string& path);
// Writes bytes to path, replacing it; throws std::runtime_error on failure.
void write_file(const std::string& path, const std::string& bytes);

// The names in directory dir, hidden ones included, sorted; empty when it
// cannot be read.
std::vector<std::string> names_in(const std::string& dir);

// A fresh directory under base (empty: the system's temporary directory),
// removed with all it holds when the object goes. enter() makes it the working
// directory until then, so that a test can use short relative names that show
// in the output.
class TempDir {
 public:
  explicit TempDir(const std::string& base = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  void enter();
  std::string path(const std::string& name) const { return (path_ / name).string(); }
  std::string dir() const { return path_.string(); }
  // The names in the directory, hidden ones included, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
  std::filesystem::path saved_cwd_;
};
