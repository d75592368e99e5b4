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

// What a commit came to.
enum class CommitOutcome {
  committed,    // the new file in place and handed to the disk
  failed,       // nothing put in place: a target on a disk is as it was
  unconfirmed,  // the new file in place, but its directory could not be flushed:
                // a power loss may still take the replacement back
};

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
  // target and flushes its directory. Unless committed, the temporary file
  // is gone afterwards; failed when a write or any step before the rename
  // failed.
  CommitOutcome commit();

 private:
  void abandon();

  int fd_ = -1;
  bool write_failed_ = false;
  std::string target_;
  std::string temporary_;  // empty when writing in place
};
