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

// Why TableFile::open refused a name, for a message that says so.
enum class Refusal {
  none,
  cannot_create,  // any reason of the list at open() but the two below
  is_source,      // the file being read, under whatever name
  foreign_link,   // a symbolic link on the way lies in a shared sticky
                  // directory and is neither the user's nor its owner's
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
  // from it, one whose owner and permission bits cannot be carried over, or
  // a name that leads through a symbolic link the system would not let the
  // user follow (classify_target). Nothing is written then, and refusal()
  // says why.
  bool open(const char* name, const FileIdentity& source = FileIdentity());
  Refusal refusal() const { return refusal_; }
  // Why open, a write or the commit failed, as the system said it (an errno
  // value); 0 when it gave no reason.
  int error() const { return error_; }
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
  bool refuse(Refusal why, int error);

  int fd_ = -1;
  bool write_failed_ = false;
  Refusal refusal_ = Refusal::none;
  int error_ = 0;
  Target target_;          // its directory stays open until the end
  std::string temporary_;  // a name beside the target; empty when writing in place
};
