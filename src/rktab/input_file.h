// input_file.h - an input file (a text, a tab-separated table, or for export
// whatever it turns out to be) as a ByteSource: read in blocks, never held
// whole, and read again from its start. Standard input that cannot seek (a
// pipe, a terminal) is copied to a temporary file of the system's first, so
// that it too can be read twice.
#pragma once

#include <cstdio>

#include "platform.h"
#include "byte_source.h"

enum InputStatus { INPUT_OK, INPUT_CANNOT_OPEN, INPUT_CANNOT_READ };

class InputFile final : public ByteSource {
 public:
  InputFile() = default;
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // name "-" is standard input. CANNOT_READ: standard input could not be
  // copied (a read failed, or no temporary file could be made).
  InputStatus open(const char* name);
  long read(char* buffer, std::size_t size) override;
  bool rewind() override;
  // Where the bytes are read from now, for a reader of descriptors (the
  // table reader): after rewind, at the first byte.
  int descriptor() const { return fd_; }
  // Which file it was, so that no output replaces it.
  const FileIdentity& identity() const { return identity_; }
  // The system's reason (an errno value) why open or the last read failed;
  // 0 when it gave none.
  int error() const { return error_; }

 private:
  bool copy_to_spill(int from);

  int fd_ = -1;
  bool own_ = false;  // fd_ is closed here
  long start_ = 0;    // the offset of the first byte
  std::FILE* spill_ = nullptr;
  FileIdentity identity_;
  int error_ = 0;
};

// True when name stands for standard input.
inline bool is_standard_stream(const char* name) { return name[0] == '-' && name[1] == '\0'; }
