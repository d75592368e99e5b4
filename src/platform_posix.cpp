// platform_posix.cpp - Linux and other POSIX systems.
#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

void use_binary_stdout() {}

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

namespace {

std::string directory_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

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
    path = link[0] == '/' ? link : directory_of(path) + "/" + link;
  }
  return path;
}

std::string base_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool open_output_file(const char* bntfile, OutputFile& out) {
  out = OutputFile{};
  out.target = resolve_links(bntfile);
  struct stat st;
  bool exists = ::stat(out.target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return false;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or FIFO cannot be replaced: write it where it is.
    out.fd = ::open(out.target.c_str(), O_WRONLY | O_TRUNC);
    return out.fd >= 0;
  }
  std::string stem = directory_of(out.target) + "/." + base_of(out.target) + ".";
  unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761UL ^
                       static_cast<unsigned long>(std::time(nullptr));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%06lx.tmp", (seed + attempt * 7919UL) & 0xFFFFFFUL);
    std::string name = stem + suffix;
    // 0644 less the umask, like any new file; an old table's bits carry over.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0) {
      if (exists) ::fchmod(fd, st.st_mode & 07777);
      out.fd = fd;
      out.temporary = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool commit_output_file(OutputFile& out) {
  bool ok = true;
  if (!out.temporary.empty() && ::fsync(out.fd) != 0) ok = false;
  if (::close(out.fd) != 0) ok = false;
  out.fd = -1;
  if (out.temporary.empty()) return ok;
  if (ok && ::rename(out.temporary.c_str(), out.target.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(out.temporary.c_str());
    out.temporary.clear();
    return false;
  }
  // The directory is not synced: should the rename be lost in a crash, the
  // old table is still there, whole, which is all that is promised.
  out.temporary.clear();
  return true;
}

void abandon_output_file(OutputFile& out) {
  if (out.fd >= 0) ::close(out.fd);
  out.fd = -1;
  if (!out.temporary.empty()) ::unlink(out.temporary.c_str());
  out.temporary.clear();
}
