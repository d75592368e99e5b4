// fuzz_support.h - what only the fuzz targets need beside tests/support: a
// check that ends the run so that libFuzzer keeps the input, the private
// directory for the files a run reads and writes, and the CR LF rule.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "files.h"
#include "fuzz_check.h"

// A directory of this process alone, in memory when /dev/shm is there,
// removed with its files when the process ends. It holds files only, no
// state of the program: each input starts from fresh objects.
inline const TempDir& fuzz_dir() {
  static const TempDir dir(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "");
  return dir;
}

// Every line feed the program prints follows a carriage return.
inline bool lines_end_in_crlf(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return true;
}
