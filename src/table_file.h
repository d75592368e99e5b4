// table_file.h - writing the binary table file without ever losing the old
// one. A disk file (or a name not yet taken) is written to a new temporary
// file beside its target and put in its place only once complete; a device,
// FIFO, pipe or terminal is written in place.
#pragma once

#include <cstddef>
#include <string>

#include "platform.h"

// The name of every temporary file begins with this, so that one left by a
// killed run tells what it is; a random part follows.
constexpr char TEMPORARY_PREFIX[] = ".rkconv-";

class TableFile {
 public:
  TableFile() = default;
  // Abandons the temporary file unless commit() succeeded: the target stays
  // as it was on every path that does not commit.
  ~TableFile();
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  // False when no output can be created for name: empty, too long for the
  // file system, in a missing or unwritable directory, a directory, an
  // existing file the user may not write, the file source (the text being
  // read) under whatever name or an existing file that cannot be told apart
  // from it, or one whose owner and permission bits cannot be carried over.
  // Nothing is written then.
  bool open(const char* name, const FileIdentity& source = FileIdentity());
  // False when a write failed or fell short; every later write and the
  // commit then fail too.
  bool write(const void* data, std::size_t size);
  // Flushes the data to disk, closes, puts the new file in place of the
  // target and flushes its directory. False when any of this failed, or a
  // write did; the temporary file is gone then, and the target is as it was
  // unless only the directory's flush failed.
  bool commit();

 private:
  void abandon();

  int fd_ = -1;
  bool write_failed_ = false;
  std::string target_;
  std::string temporary_;  // empty when writing in place
};
