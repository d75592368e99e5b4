// platform_posix.cpp - Linux and other POSIX systems.
#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

void use_binary_stdout() {}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t directory_length(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

namespace {

// Follows symbolic links from path to the name that is finally written, so
// that the link itself survives the rename.
std::string resolve_links(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), &link[0], link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) break;
    link.resize(static_cast<std::size_t>(n));
    if (link[0] == '/') {
      path = link;
    } else {
      std::size_t dir = directory_length(path);
      path = (dir == 0 ? std::string(".") : path.substr(0, dir - 1)) + "/" + link;
    }
  }
  return path;
}

}  // namespace

Target classify_target(const char* name) {
  Target t{TargetKind::missing, resolve_links(name)};
  struct stat st;
  if (::stat(t.path.c_str(), &st) == 0) {
    t.kind = S_ISDIR(st.st_mode) ? TargetKind::directory
             : S_ISREG(st.st_mode) ? TargetKind::disk_file
                                   : TargetKind::device;
  }
  return t;
}

unsigned long random_seed() {
  return static_cast<unsigned long>(::getpid()) * 2654435761UL ^
         static_cast<unsigned long>(std::time(nullptr));
}

int create_exclusive(const std::string& name) {
  // 0644 less the umask, like any new file.
  return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
}

bool name_taken() { return errno == EEXIST; }

int open_in_place(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_TRUNC); }

void copy_permissions(int fd, const std::string& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
}

bool flush_to_disk(int fd) { return ::fsync(fd) == 0; }

bool close_file(int fd) { return ::close(fd) == 0; }

bool replace_file(const std::string& temporary, const std::string& target) {
  return ::rename(temporary.c_str(), target.c_str()) == 0;
}

void remove_file(const std::string& name) { ::unlink(name.c_str()); }
