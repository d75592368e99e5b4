// table_file.cpp - the temporary file's name, the checks before anything is
// written, commit and abandon. The system calls are platform.h's.
#include "table_file.h"

#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

constexpr int CREATE_ATTEMPTS = 100;

}  // namespace

TableFile::~TableFile() { abandon(); }

bool TableFile::open(const char* name, const FileIdentity& source) {
  abandon();
  error_ = 0;
  target_ = classify_target(name);
  // Writing over the text being read would lose it. Where the system cannot
  // tell which file the text or an existing target is, either might be the
  // other under another name.
  if (same_file(target_.identity, source)) return refuse(Refusal::is_source, 0);
  if (target_.kind == TargetKind::disk_file && (source.failed || (source.known && !target_.identity.known)))
    return refuse(Refusal::cannot_create, 0);
  switch (target_.kind) {
    case TargetKind::foreign_link:
      // Another user's link in a shared directory may lead anywhere the
      // user may write; only the name of its target says the user means it.
      return refuse(Refusal::foreign_link, 0);
    case TargetKind::directory:
      return refuse(Refusal::cannot_create, EISDIR);
    case TargetKind::unusable:
      return refuse(Refusal::cannot_create, target_.error);
    case TargetKind::device:
      // Nothing to replace: write it where it is.
      fd_ = open_in_place(target_);
      return fd_ >= 0 || refuse(Refusal::cannot_create, errno);
    case TargetKind::disk_file:
      // The rename would replace a file that opening it would refuse.
      if (!may_write(target_)) return refuse(Refusal::cannot_create, EACCES);
      break;
    case TargetKind::missing:
      break;
  }
  // A name the file system cannot hold would only fail at the rename.
  if (!name_fits(target_)) return refuse(Refusal::cannot_create, errno);
  // A short name of fixed length in the target's directory, whatever the
  // length of the target's name: on the same file system, so that the
  // rename is one step, and hidden.
  unsigned long seed = random_seed();
  for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%08lx.tmp",
                  (seed + attempt * 2654435761UL) & 0xFFFFFFFFUL);
    std::string name_tried = std::string(TEMPORARY_PREFIX) + suffix;
    int fd = create_temporary(target_, name_tried);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = std::move(name_tried);  // a move: nothing to allocate now
      if (target_.kind == TargetKind::disk_file && !copy_metadata(fd_, target_))
        return refuse(Refusal::cannot_create, errno);
      return true;
    }
    // A file left by a killed run, or another run's: try another name.
    if (!name_taken()) return refuse(Refusal::cannot_create, errno);
  }
  return refuse(Refusal::cannot_create, EEXIST);
}

bool TableFile::refuse(Refusal why, int error) {
  abandon();
  refusal_ = why;
  error_ = error;
  return false;
}

bool TableFile::write(const void* data, std::size_t size) {
  if (fd_ < 0 || write_failed_) {
    write_failed_ = true;
  } else if (!write_all(fd_, data, size)) {
    write_failed_ = true;
    error_ = errno;
  }
  return !write_failed_;
}

CommitOutcome TableFile::commit() {
  if (fd_ < 0) return CommitOutcome::failed;
  // A short file must never replace the old table.
  if (write_failed_) {
    abandon();
    return CommitOutcome::failed;
  }
  if (temporary_.empty()) {
    bool ok = close_file(fd_);
    fd_ = -1;
    return ok ? CommitOutcome::committed : CommitOutcome::failed;
  }
  bool ok = flush_to_disk(fd_);
  if (!ok) error_ = errno;
  if (!close_temporary(fd_) && ok) {
    ok = false;
    error_ = errno;
  }
  fd_ = -1;
  if (ok && !replace_file(target_, temporary_)) {
    ok = false;
    error_ = errno;
  }
  if (!ok) {
    remove_temporary(target_, temporary_);
    temporary_.clear();
    return CommitOutcome::failed;
  }
  temporary_.clear();
  // The new table is in place; a failure here means it may not stay there
  // after a power loss, and the run must neither claim a lasting success nor
  // say that the old table was kept.
  return flush_directory_of(target_) ? CommitOutcome::committed : CommitOutcome::unconfirmed;
}

void TableFile::abandon() {
  write_failed_ = false;
  refusal_ = Refusal::none;
  if (fd_ >= 0) {
    if (temporary_.empty())
      close_file(fd_);
    else
      close_temporary(fd_);
  }
  fd_ = -1;
  if (!temporary_.empty()) remove_temporary(target_, temporary_);
  temporary_.clear();
  release_target(target_);
}
