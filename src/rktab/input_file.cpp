// input_file.cpp - a descriptor read from its start, or standard input's
// copy.
#include "rktab/input_file.h"

#include <cerrno>
#include <memory>

namespace {

constexpr std::size_t COPY_BLOCK = 1 << 16;

}  // namespace

InputFile::~InputFile() {
  if (spill_ != nullptr) std::fclose(spill_);
  else if (own_) close_file(fd_);
}

InputStatus InputFile::open(const char* name) {
  bool standard = is_standard_stream(name);
  int fd = standard ? 0 : open_for_reading(name);
  if (fd < 0) {
    error_ = errno;
    return INPUT_CANNOT_OPEN;
  }
  fd_ = fd;
  own_ = !standard;
  identity_ = identity_of(fd);
  // Standard input may have been read in part before: its first byte is
  // where it stands now.
  long here = rereadable_offset(fd);
  if (here >= 0) {
    start_ = here;
    return INPUT_OK;
  }
  // A named pipe is read once, like standard input.
  return copy_to_spill(fd) ? INPUT_OK : INPUT_CANNOT_READ;
}

bool InputFile::copy_to_spill(int from) {
  spill_ = std::tmpfile();
  if (spill_ == nullptr) {
    error_ = errno;
    return false;
  }
  std::unique_ptr<char[]> block(new char[COPY_BLOCK]);
  const int to = fileno(spill_);
  for (;;) {
    long n = read_some(from, block.get(), COPY_BLOCK);
    if (n == 0) break;
    if (n < 0 || !write_all(to, block.get(), static_cast<std::size_t>(n))) {
      error_ = errno;
      return false;
    }
  }
  if (own_) close_file(from);
  own_ = false;
  fd_ = to;
  start_ = 0;
  return seek_to(fd_, 0);
}

long InputFile::read(char* buffer, std::size_t size) {
  long n = read_some(fd_, buffer, size);
  if (n < 0) error_ = errno;
  return n;
}

bool InputFile::rewind() { return seek_to(fd_, start_); }
