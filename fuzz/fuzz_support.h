// fuzz_support.h - what the three fuzz targets share: a private temporary
// directory for the files a run reads and writes, whole-file reads and
// writes, and the reset of the program's state before every input.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "entry_list.h"
#include "format.h"
#include "output.h"

// A violated invariant ends the run so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                               \
  do {                                                                      \
    if (!(condition)) {                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                   #condition);                                             \
      __builtin_trap();                                                     \
    }                                                                       \
  } while (0)

inline void reset_program_state() {
  reset_run_options();
  reset_table_header();
  clear_entry_list();
}

// A directory of this process alone, in memory when /dev/shm is there; it is
// removed with its files when the process ends.
inline const std::string& fuzz_dir() {
  static const std::string dir = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = base + "/rkconv-fuzz-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) std::abort();
    return std::string(name.data());
  }();
  static const bool cleanup_registered = [] {
    std::atexit([] {
      std::string cmd = "rm -rf '" + fuzz_dir() + "'";
      if (std::system(cmd.c_str()) != 0) {
      }
    });
    return true;
  }();
  (void)cleanup_registered;
  return dir;
}

inline std::string fuzz_path(const char* name) { return fuzz_dir() + "/" + name; }

inline void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
  FUZZ_CHECK(std::fclose(f) == 0);
}

inline std::vector<std::uint8_t> read_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  FUZZ_CHECK(f != nullptr);
  std::uint8_t block[1 << 16];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
  FUZZ_CHECK(!std::ferror(f));
  std::fclose(f);
  return bytes;
}

// The program's output goes to a file of the temporary directory, emptied
// for each run; out_flush hands over what the output layer still holds.
struct CapturedOutput {
  std::string path;
  std::FILE* stream = nullptr;

  explicit CapturedOutput(const char* name) : path(fuzz_path(name)) {}
  void begin() {
    stream = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(stream != nullptr);
    set_output(stream);
  }
  std::vector<std::uint8_t> end() {
    FUZZ_CHECK(out_flush());
    FUZZ_CHECK(std::fclose(stream) == 0);
    stream = nullptr;
    set_output(stdout);
    return read_file(path);
  }
};

// Every line feed the program prints follows a carriage return.
inline bool lines_end_in_crlf(const std::vector<std::uint8_t>& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return true;
}
