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
#include <string>
#include <vector>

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

// A directory is held only to look names up and to make them in it: one
// the user may not read takes a new file all the same.
#if defined(O_PATH)
constexpr int DIRECTORY_HANDLE = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int DIRECTORY_HANDLE = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int DIRECTORY_HANDLE = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// As the system refuses to follow a name it resolves itself: more links
// than this on the way to one file are a loop.
constexpr int MAX_LINKS = 40;

// A link that lies in a directory everyone may write, with the sticky bit
// (as /tmp), may have been put there by anyone: it is followed only when
// its owner is the user or the directory's owner, as Linux's protected
// symlinks rule it (root included), whatever the system's setting.
bool may_follow(int directory, const struct stat& link) {
  struct stat dir;
  if (::fstat(directory, &dir) != 0) return false;
  bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

void close_directory(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The text of a link, read through at and name (of the link itself);
// empty when it cannot be read.
std::string read_link(int at, const char* name, const struct stat& link) {
  std::string text(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1, '\0');
  ssize_t n = ::readlinkat(at, name, &text[0], text.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= text.size()) return "";
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// One name in a directory, not followed: what it is, and for a directory a
// handle to it, for a link its text. Where the system can open a link
// itself, all of it comes from the one entry opened, so that a name swapped
// meanwhile shows either the old entry whole or the new one whole.
struct Entry {
  struct stat st;
  int directory = -1;  // the caller's to close
  std::string text;
};

bool look_at(int directory, const char* name, Entry& e) {
#if defined(O_PATH)
  int fd;
  do {
    fd = ::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  if (::fstat(fd, &e.st) != 0) {
    ::close(fd);
    return false;
  }
  if (S_ISLNK(e.st.st_mode)) e.text = read_link(fd, "", e.st);
  if (S_ISDIR(e.st.st_mode))
    e.directory = fd;
  else
    ::close(fd);
  return true;
#else
  if (::fstatat(directory, name, &e.st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(e.st.st_mode)) e.text = read_link(directory, name, e.st);
  if (!S_ISDIR(e.st.st_mode)) return true;
  // Opened without following, and looked at again: what is held.
  do {
    e.directory = ::openat(directory, name, DIRECTORY_HANDLE | O_NOFOLLOW);
  } while (e.directory < 0 && errno == EINTR);
  if (e.directory >= 0 && ::fstat(e.directory, &e.st) == 0) return true;
  close_directory(e.directory);
  return false;
#endif
}

// Where a walk through names goes wrong.
enum class Walk { ok, failed, foreign_link };

// Opens the directory part of path ("a/b/" of "a/b/c"), looked up from at (an
// absolute one from the root), one name at a time: each link on the way is
// followed only where may_follow allows it, its text walked in the
// directory that holds it. links counts the links followed, against
// MAX_LINKS. The directory is left in fd.
Walk open_directory(int at, const std::string& path, int& links, int& fd) {
  fd = -1;
  // The names still to walk, the next one last.
  std::vector<std::string> names;
  auto push_names = [&names](const std::string& text, std::size_t end) {
    std::size_t stop = end;
    while (stop > 0) {
      std::size_t slash = text.rfind('/', stop - 1);
      std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
      if (stop > begin) names.push_back(text.substr(begin, stop - begin));
      if (slash == std::string::npos) break;
      stop = slash;
    }
  };
  auto open_start = [](int from, const std::string& text) {
    int d;
    do {
      d = ::openat(from, text[0] == '/' ? "/" : ".", DIRECTORY_HANDLE);
    } while (d < 0 && errno == EINTR);
    return d;
  };
  push_names(path, directory_length(path));
  fd = open_start(at, path);
  if (fd < 0) return Walk::failed;
  while (!names.empty()) {
    const std::string name = std::move(names.back());
    names.pop_back();
    if (name == ".") continue;
    Entry e;
    bool found = look_at(fd, name.c_str(), e);
    if (found && S_ISDIR(e.st.st_mode)) {
      close_directory(fd);
      fd = e.directory;
      continue;
    }
    // Missing, no directory, or a link too many (errno says which).
    if (!found || !S_ISLNK(e.st.st_mode) || e.text.empty() || ++links > MAX_LINKS) {
      if (found) errno = S_ISLNK(e.st.st_mode) ? ELOOP : ENOTDIR;
      close_directory(fd);
      return Walk::failed;
    }
    if (!may_follow(fd, e.st)) {
      close_directory(fd);
      return Walk::foreign_link;
    }
    push_names(e.text, e.text.size());
    if (e.text[0] == '/') {
      close_directory(fd);
      fd = open_start(AT_FDCWD, e.text);
      if (fd < 0) return Walk::failed;
    }
  }
  return Walk::ok;
}

}  // namespace

// Every link of the way, in the directory part as in the last name, is
// looked at (its owner, its text) in the directory that holds it, opened
// before, and the next name is looked up in the directory opened after it:
// no name is looked up twice, so that one swapped after the look changes
// nothing of where the walk leads.
Target classify_target(const char* name) {
  Target t;
  t.path = name;
  std::string base = t.path.substr(directory_length(t.path));
  // "sub/", "/": no name to make.
  if (base.empty()) return t;
  int links = 0;
  Walk walk = open_directory(AT_FDCWD, t.path, links, t.directory);
  // The link that led here, in the directory held before, and what it
  // leads to as the system follows it.
  int link_directory = -1;
  std::string link_name;
  struct stat followed;
  bool link_leads_somewhere = false;
  while (walk == Walk::ok) {
    Entry e;
    if (!look_at(t.directory, base.c_str(), e)) {
      if (errno != ENOENT) break;
      if (!link_leads_somewhere) {
        // A dangling link is a name not yet taken: the file it names is made.
        t.kind = TargetKind::missing;
        t.name = base;
        break;
      }
      // A link whose text names no file although it leads to one: one of
      // /proc/self/fd, which name open files ("pipe:[1234]"). Only a device,
      // FIFO, socket or terminal can be written through it, in place.
      if (!S_ISREG(followed.st_mode) && !S_ISDIR(followed.st_mode)) {
        close_directory(t.directory);
        std::swap(t.directory, link_directory);
        t.kind = TargetKind::device;
        t.name = link_name;
        t.identity = identity_from(followed);
      }
      break;
    }
    close_directory(e.directory);
    if (!S_ISLNK(e.st.st_mode)) {
      t.kind = S_ISDIR(e.st.st_mode)   ? TargetKind::directory
               : S_ISREG(e.st.st_mode) ? TargetKind::disk_file
                                       : TargetKind::device;
      t.name = base;
      t.identity = identity_from(e.st);
      break;
    }
    if (++links > MAX_LINKS) break;
    if (!may_follow(t.directory, e.st)) {
      walk = Walk::foreign_link;
      break;
    }
    std::string next_base = e.text.substr(directory_length(e.text));
    if (e.text.empty() || next_base.empty()) break;
    int next;
    walk = open_directory(t.directory, e.text, links, next);
    if (walk != Walk::ok) break;
    close_directory(link_directory);
    link_directory = t.directory;
    link_name = base;
    link_leads_somewhere = ::fstatat(link_directory, link_name.c_str(), &followed, 0) == 0;
    t.directory = next;
    base = next_base;
  }
  // Taken before anything else can change it: the call that failed last.
  const int reason = errno;
  close_directory(link_directory);
  if (walk == Walk::foreign_link) t.kind = TargetKind::foreign_link;
  if (t.kind == TargetKind::unusable) t.error = links > MAX_LINKS ? ELOOP : reason;
  if (t.kind == TargetKind::unusable || t.kind == TargetKind::foreign_link) close_directory(t.directory);
  return t;
}

void release_target(Target& target) {
  close_directory(target.directory);
  target.kind = TargetKind::unusable;
}

bool name_fits(const Target& target) {
  if (target.directory < 0 || target.name.empty()) {
    errno = ENOENT;
    return false;
  }
  long limit = ::fpathconf(target.directory, _PC_NAME_MAX);
  if (limit < 0) limit = NAME_MAX;
  if (target.name.size() <= static_cast<std::size_t>(limit)) return true;
  errno = ENAMETOOLONG;
  return false;
}

namespace {

// True while the target's name still leads to the file classify_target saw.
bool still_there(const Target& target, struct stat& st) {
  return ::fstatat(target.directory, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         same_file(identity_from(st), target.identity);
}

}  // namespace

bool may_write(const Target& target) {
  // The effective user, as open would check it.
  struct stat st;
  return ::faccessat(target.directory, target.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 &&
         still_there(target, st);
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
int armed_directory = -1;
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
  if (armed) ::unlinkat(armed_directory, armed_name, 0);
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
bool flush_directory_of(const Target& target) {
  // A directory this process may not open (no read permission) cannot be
  // flushed by it: the rename stands as the system keeps it.
  int fd = ::openat(target.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

int create_temporary(const Target& target, const std::string& name) {
  if (name.size() > PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  install_handlers();
  SignalsHeld held;
  // 0644 less the umask, like any new file.
  int fd = ::openat(target.directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd >= 0) {
    std::memcpy(armed_name, name.c_str(), name.size() + 1);
    armed_directory = target.directory;
    armed = 1;
  }
  return fd;
}

bool name_taken() { return errno == EEXIST; }

bool close_temporary(int fd) { return close_file(fd); }

// The rename never follows a link in the target's place: it replaces it.
bool replace_file(const Target& target, const std::string& temporary) {
  SignalsHeld held;
  if (::renameat(target.directory, temporary.c_str(), target.directory, target.name.c_str()) != 0)
    return false;
  armed = 0;
  return true;
}

void remove_temporary(const Target& target, const std::string& temporary) {
  SignalsHeld held;
  ::unlinkat(target.directory, temporary.c_str(), 0);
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

int open_in_place(const Target& target) {
  if (descriptor_forbids(target.path, O_WRONLY)) return -1;
  // Not truncated: should the name lead elsewhere by now, what opens is
  // closed again untouched.
  int fd;
  do {
    fd = ::openat(target.directory, target.name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  struct stat st;
  if (fd < 0 && errno == ELOOP &&
      ::fstatat(target.directory, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode) && may_follow(target.directory, st)) {
    // A link of /proc/self/fd, which only the system can follow.
    do {
      fd = ::openat(target.directory, target.name.c_str(), O_WRONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0 && errno == ENXIO) {
    int named = descriptor_named(target.path);
    if (named >= 0) fd = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
  }
  if (fd >= 0 && !same_file(identity_of(fd), target.identity)) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

bool copy_metadata(int fd, const Target& target) {
  struct stat old_file, new_file;
  if (!still_there(target, old_file) || ::fstat(fd, &new_file) != 0) return false;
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
