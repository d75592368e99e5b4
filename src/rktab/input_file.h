// input_file.h - a whole input file read into memory: a text, a
// tab-separated table, or (for export) whatever it turns out to be.
#pragma once

#include <string>

#include "platform.h"

enum InputStatus { INPUT_OK, INPUT_CANNOT_OPEN, INPUT_CANNOT_READ, INPUT_NO_MEMORY };

struct InputFile {
  InputStatus status = INPUT_OK;
  std::string bytes;
  // Which file it was, so that no output replaces it.
  FileIdentity identity;
};

// name "-" is standard input.
InputFile read_input(const char* name);

// True when name stands for standard input.
inline bool is_standard_stream(const char* name) { return name[0] == '-' && name[1] == '\0'; }
