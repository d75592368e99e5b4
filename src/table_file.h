// table_file.h - writing the binary table file without ever losing the old
// one. A disk file (or a name not yet taken) is written to a new temporary
// file beside its target and put in its place only once complete; a device
// or FIFO is written in place.
#pragma once

#include <cstddef>
#include <string>

class TableFile {
 public:
  TableFile() = default;
  // Abandons the temporary file unless commit() succeeded: the target stays
  // as it was on every path that does not commit.
  ~TableFile();
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  // False when no output can be created for name: a missing directory, one
  // that may not be written, a directory as the name.
  bool open(const char* name);
  // False when a write failed or fell short.
  bool write(const void* data, std::size_t size);
  // Flushes the data to disk, closes, and puts the new file in place of the
  // target. False when any of this failed; the temporary file is gone then.
  bool commit();

 private:
  void abandon();

  int fd_ = -1;
  std::string target_;
  std::string temporary_;  // empty when writing in place
};
