// table_file.cpp - the temporary file's name, its creation, commit and
// abandon. The system calls are platform.h's.
#include "table_file.h"

#include <cstdio>

#include "platform.h"

namespace {

constexpr int CREATE_ATTEMPTS = 100;

}  // namespace

TableFile::~TableFile() { abandon(); }

bool TableFile::open(const char* name) {
  abandon();
  Target target = classify_target(name);
  target_ = target.path;
  if (target.kind == TargetKind::directory) return false;
  if (target.kind == TargetKind::device) {
    // Nothing to replace: write it where it is.
    fd_ = open_in_place(target_);
    return fd_ >= 0;
  }
  // ".NAME.xxxxxx.tmp" in the target's directory: hidden, and on the same
  // file system, so that the rename is one step.
  std::size_t dir = directory_length(target_);
  std::string stem = target_.substr(0, dir) + "." + target_.substr(dir) + ".";
  unsigned long seed = random_seed();
  for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%06lx.tmp", (seed + attempt * 7919UL) & 0xFFFFFFUL);
    std::string name = stem + suffix;
    int fd = create_exclusive(name);
    if (fd >= 0) {
      if (target.kind == TargetKind::disk_file) copy_permissions(fd, target_);
      fd_ = fd;
      temporary_ = name;
      return true;
    }
    if (!name_taken()) return false;
  }
  return false;
}

bool TableFile::write(const void* data, std::size_t size) {
  return fd_ >= 0 && write_all(fd_, data, size);
}

bool TableFile::commit() {
  if (fd_ < 0) return false;
  bool ok = temporary_.empty() || flush_to_disk(fd_);
  if (!close_file(fd_)) ok = false;
  fd_ = -1;
  if (temporary_.empty()) return ok;
  // The directory is not flushed: should the rename be lost in a crash, the
  // old table is still there, whole.
  if (ok && !replace_file(temporary_, target_)) ok = false;
  if (!ok) remove_file(temporary_);
  temporary_.clear();
  return ok;
}

void TableFile::abandon() {
  if (fd_ >= 0) close_file(fd_);
  fd_ = -1;
  if (!temporary_.empty()) remove_file(temporary_);
  temporary_.clear();
}
