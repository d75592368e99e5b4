// input_file.cpp - reading to the end, in blocks.
#include "rktab/input_file.h"

#include <new>

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 16;

}  // namespace

InputFile read_input(const char* name) {
  InputFile in;
  bool standard = is_standard_stream(name);
  int fd = standard ? 0 : open_for_reading(name);
  if (fd < 0) {
    in.status = INPUT_CANNOT_OPEN;
    return in;
  }
  // Taken from the open descriptor, so it belongs to the very file that is read, and is set even
  // if reading then fails.
  in.identity = identity_of(fd);
  try {
    for (;;) {
      std::size_t used = in.bytes.size();
      // Grows by a full block and is then cut back to what arrived, so short reads, as from a
      // pipe, leave no gap.
      in.bytes.resize(used + BLOCK_SIZE);
      long n = read_some(fd, &in.bytes[used], BLOCK_SIZE);
      in.bytes.resize(used + (n > 0 ? static_cast<std::size_t>(n) : 0));
      if (n == 0) break;
      if (n < 0) {
        // A directory opens but cannot be read.
        in.status = INPUT_CANNOT_READ;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    in.status = INPUT_NO_MEMORY;
  }
  if (!standard) close_file(fd);
  // A caller gets the whole input or no bytes, never the part read before a failure.
  if (in.status != INPUT_OK) in.bytes.clear();
  return in;
}
