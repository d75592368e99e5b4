// platform_posix.cpp - Linux and other POSIX systems.
#include "platform.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

void use_binary_stdout() {}

bool occupy_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The wrong way round on purpose: a read of a closed input and a write
    // to a closed output fail (EBADF) instead of finding nothing or taking
    // everything.
    int null;
    do {
      null = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    } while (null < 0 && errno == EINTR);
    if (null < 0) return false;
    // The lowest free number: fd itself, since those below it are taken.
    if (null != fd) {
      bool moved = ::dup2(null, fd) == fd;
      ::close(null);
      if (!moved) return false;
    }
  }
  return true;
}

bool user_wants_utf8() {
  // The first of these that is set names the locale of the character set.
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  if (locale == nullptr) return false;
  // "ja_JP.UTF-8", "C.utf8", "en_US.UTF-8@euro".
  const char* dot = std::strchr(locale, '.');
  if (dot == nullptr) return false;
  std::string charset;
  for (const char* p = dot + 1; *p != '\0' && *p != '@'; ++p)
    if (*p != '-' && *p != '_') charset += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return charset == "utf8";
}

namespace {

// A descriptor that would block (O_NONBLOCK, from the shell or a parent) is
// waited for: giving up would lose output or end a read early.
bool wait_for(int fd, short events) {
  struct pollfd p = {fd, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, -1);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

}  // namespace

namespace {

int descriptor_named(const std::string& path);

// Opening /dev/stdin, /dev/stdout or their kin opens the descriptor's file
// anew, whichever way the descriptor itself was opened: the null device main
// put in the place of a closed one would read as empty or take a whole
// table. Such a name is used only the way its descriptor allows.
bool descriptor_forbids(const std::string& path, int access) {
  int fd = descriptor_named(path);
  if (fd < 0 || fd > 2) return false;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;  // closed: opening the name fails by itself
  int mode = flags & O_ACCMODE;
  if (mode == O_RDWR || mode == access) return false;
  errno = EBADF;
  return true;
}

}  // namespace

int open_for_reading(const char* name) {
  if (descriptor_forbids(name, O_RDONLY)) return -1;
  for (;;) {
    int fd = ::open(name, O_RDONLY);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

long read_some(int fd, void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLIN)) continue;
    return -1;
  }
}

bool seek_to(int fd, long offset) { return ::lseek(fd, offset, SEEK_SET) == offset; }

long rereadable_offset(int fd) {
  struct stat st;
  // A terminal may seek without complaint, and reads on where it is.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long>(::lseek(fd, 0, SEEK_CUR));
}

bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLOUT)) continue;
      return false;
    }
    if (n == 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Linux closes the descriptor even when close is interrupted: never retry.
bool close_file(int fd) { return ::close(fd) == 0 || errno == EINTR; }

namespace {

FileIdentity identity_from(const struct stat& st) {
  FileIdentity id;
  id.known = true;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.file = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

}  // namespace

FileIdentity identity_of(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0) return identity_from(st);
  FileIdentity id;
  id.failed = true;
  return id;
}

FileIdentity identity_of(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return identity_from(st);
  FileIdentity id;
  id.failed = errno != ENOENT && errno != ENOTDIR;
  return id;
}

std::size_t directory_length(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

namespace {

std::string directory_of(const std::string& path) {
  std::size_t dir = directory_length(path);
  if (dir == 0) return ".";
  if (dir == 1) return "/";
  return path.substr(0, dir - 1);
}

// Follows symbolic links from path to the name that is finally written, so
// that the link itself survives the rename.
std::string resolve_links(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), &link[0], link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) break;
    link.resize(static_cast<std::size_t>(n));
    path = link[0] == '/' ? link : directory_of(path) + "/" + link;
  }
  return path;
}

}  // namespace

Target classify_target(const char* name) {
  Target t;
  t.path = name;
  struct stat st;
  if (::stat(name, &st) != 0) {
    // A dangling link is a name not yet taken: the file it names is made.
    if (errno == ENOENT) {
      t.kind = TargetKind::missing;
      t.path = resolve_links(name);
    }
    return t;
  }
  if (S_ISDIR(st.st_mode)) {
    t.kind = TargetKind::directory;
  } else if (S_ISREG(st.st_mode)) {
    t.kind = TargetKind::disk_file;
    t.path = resolve_links(name);
  } else {
    // Written through the name as given: /dev/stdout leads to a pipe that
    // has no name of its own to follow.
    t.kind = TargetKind::device;
  }
  return t;
}

bool name_fits(const std::string& path) {
  std::size_t dir = directory_length(path);
  std::size_t base = path.size() - dir;
  if (base == 0) return false;
  long limit = ::pathconf(directory_of(path).c_str(), _PC_NAME_MAX);
  if (limit < 0) limit = NAME_MAX;
  return base <= static_cast<std::size_t>(limit) && path.size() < PATH_MAX;
}

bool may_write(const std::string& path) {
  // The effective user, as open would check it.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

unsigned long random_seed() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<unsigned long>(::getpid()) * 2654435761UL ^
         static_cast<unsigned long>(now.tv_sec) * 40503UL ^ static_cast<unsigned long>(now.tv_nsec);
}

// Removal on a signal -------------------------------------------------------------

namespace {

// The handler may use only what is safe in a signal handler: the name is kept
// in a fixed buffer, written while the signals are blocked.
char armed_name[PATH_MAX + 1];
volatile std::sig_atomic_t armed = 0;

// The signals a user or the system sends to end the process, whose default
// action ends it: Ctrl-C and Ctrl-\, kill's TERM and the user signals, a
// closed terminal or pipe, the timers, the CPU limit, a refused system call,
// and the real-time signals, which are numbers only at run time. Not KILL and STOP (they cannot be caught), not XFSZ (the
// program ignores it, so that a size limit is a failed write), and not those
// of a fault in the program itself (SEGV, BUS, FPE, ILL, ABRT, TRAP), which
// debuggers and sanitizers own.
sigset_t cleanup_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                  SIGPROF, SIGXCPU, SIGSYS})
    sigaddset(&set, sig);
  // Where SIGPOLL exists its default ends the process; the BSDs' SIGIO is
  // ignored by default and stays out.
#ifdef SIGPOLL
  sigaddset(&set, SIGPOLL);
#endif
#ifdef SIGSTKFLT
  sigaddset(&set, SIGSTKFLT);
#endif
#ifdef SIGPWR
  sigaddset(&set, SIGPWR);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  // Those below SIGRTMIN are the C library's own.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
#endif
  return set;
}

extern "C" void remove_and_end(int sig) {
  if (armed) ::unlink(armed_name);
  // The signal is blocked while its handler runs: raised again with the
  // default action, it ends the process once the handler returns.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// Blocks the cleanup signals for as long as it lives, so that the handler
// never sees a half-written name or a file that has just been renamed.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set = cleanup_signal_set();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const sigset_t set = cleanup_signal_set();
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&set, sig) != 1) continue;
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (old.sa_handler != SIG_DFL) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = remove_and_end;
    action.sa_mask = set;
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, nullptr);
  }
}

}  // namespace

// Without it, a power loss can take back a replacement that was reported done.
bool flush_directory_of(const std::string& path) {
  // A directory this process may not open (no read permission) cannot be
  // flushed by it: the rename stands as the system keeps it.
  int fd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  bool ok = true;
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // A file system that cannot flush a directory has nothing to flush.
    ok = errno == EINVAL || errno == ENOTSUP || errno == EROFS;
    break;
  }
  ::close(fd);
  return ok;
}

int create_temporary(const std::string& name) {
  if (name.size() > PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  install_handlers();
  SignalsHeld held;
  // 0644 less the umask, like any new file.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    std::memcpy(armed_name, name.c_str(), name.size() + 1);
    armed = 1;
  }
  return fd;
}

bool name_taken() { return errno == EEXIST; }

bool close_temporary(int fd) { return close_file(fd); }

bool replace_file(const std::string& temporary, const std::string& target) {
  SignalsHeld held;
  if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
  armed = 0;
  return true;
}

void remove_temporary(const std::string& temporary) {
  SignalsHeld held;
  ::unlink(temporary.c_str());
  armed = 0;
}

namespace {

// /dev/stdout, /dev/fd/N and /proc/self/fd/N name a descriptor this process
// already has; a socket can only be reached that way.
int descriptor_named(const std::string& path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    std::size_t n = std::strlen(prefix);
    if (path.compare(0, n, prefix) != 0 || path.size() == n || path.size() > n + 9) continue;
    int fd = 0;
    for (std::size_t i = n; i < path.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(path[i]))) return -1;
      fd = fd * 10 + (path[i] - '0');
    }
    return fd;
  }
  return -1;
}

}  // namespace

int open_in_place(const std::string& path) {
  if (descriptor_forbids(path, O_WRONLY)) return -1;
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ENXIO) {
    int named = descriptor_named(path);
    if (named >= 0) fd = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
  }
  return fd;
}

bool copy_metadata(int fd, const std::string& target) {
  struct stat old_file, new_file;
  if (::stat(target.c_str(), &old_file) != 0 || ::fstat(fd, &new_file) != 0) return false;
  if (old_file.st_uid != new_file.st_uid || old_file.st_gid != new_file.st_gid) {
    // Only a process that may give files away can keep another user's
    // table his; anyone else's new table is his own, as with any editor.
    if (::fchown(fd, old_file.st_uid, old_file.st_gid) != 0) {
      if (::geteuid() == 0) return false;
      // The group, at least, where the user belongs to it.
      if (::fchown(fd, static_cast<uid_t>(-1), old_file.st_gid) != 0) {
      }
    }
  }
  // After the owner: a change of owner clears the set-id bits.
  return ::fchmod(fd, old_file.st_mode & 07777) == 0;
}

bool flush_to_disk(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}
