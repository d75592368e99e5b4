// byte_source.cpp - bytes in memory as a source.
#include "byte_source.h"

#include <cstring>

long MemorySource::read(char* buffer, std::size_t size) {
  std::size_t n = bytes_.size() - pos_ < size ? bytes_.size() - pos_ : size;
  if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  return static_cast<long>(n);
}
