// file_source.cpp - reads and seeks of an open file.
#include "file_source.h"

#include "platform.h"

long FileSource::read(char* buffer, std::size_t size) { return read_some(fd_, buffer, size); }

bool FileSource::rewind() { return seek_to(fd_, 0); }
