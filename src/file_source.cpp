// file_source.cpp - the platform's reads and seeks.
#include "file_source.h"

#include "platform.h"

long FileSource::read(char* buffer, std::size_t size) { return read_some(fd_, buffer, size); }

bool FileSource::rewind() { return seek_to(fd_, 0); }
