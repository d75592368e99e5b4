// platform_windows.cpp - Windows (MinGW-w64 and other Win32 compilers).
//
// File names go to the narrow ("A") functions as the bytes the user typed;
// Windows reads them in the system code page, so a separator is only looked
// for outside double-byte characters (the second byte of a Shift-JIS
// character may be 0x5C, the backslash).
#include "platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Windows has no file-size signal.
void ignore_file_size_signal() {}

namespace {

// Asking about a descriptor that is not open is an invalid parameter to the
// C runtime, which may end the process for it unless told to go on.
void go_on(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, std::uintptr_t) {}

// True when the C runtime holds nothing at fd, so that the next file it
// opens could be given that number.
bool descriptor_free(int fd) {
  _invalid_parameter_handler previous = _set_invalid_parameter_handler(go_on);
  errno = 0;
  bool free = _get_osfhandle(fd) == -1 && errno == EBADF;
  _set_invalid_parameter_handler(previous);
  return free;
}

}  // namespace

// The C runtime marks 0, 1 and 2 open when the process starts, even when it
// was started without the standard handle: the descriptor then holds no
// handle (_get_osfhandle gives -2), a read or write of it fails (EBADF), and
// no file opened later is given its number. So a process never starts with
// one of them free as a closed one is on POSIX, and a missing handle needs
// nothing done; one found free all the same (closed by the program) is
// filled as there.
bool occupy_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (!descriptor_free(fd)) continue;
    int null = _open("NUL", (fd == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
    if (null < 0) return false;
    if (null != fd) {
      bool moved = _dup2(null, fd) == 0;
      _close(null);
      if (!moved) return false;
    }
  }
  return true;
}

void use_binary_stdout() {
  // The output layer writes CR LF itself; a text-mode stream would turn it
  // into CR CR LF. Standard error too, so that both carry the same bytes as
  // on every other system.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// The console of a Japanese Windows shows Shift-JIS.
bool user_wants_utf8() { return false; }

int open_for_reading(const char* name) { return _open(name, _O_RDONLY | _O_BINARY); }

long read_some(int fd, void* buffer, std::size_t size) {
  unsigned int chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(size);
  for (;;) {
    int n = _read(fd, buffer, chunk);
    if (n >= 0) return n;
    if (errno != EINTR) return -1;
  }
}

bool seek_to(int fd, long offset) { return _lseek(fd, offset, SEEK_SET) == offset; }

long rereadable_offset(int fd) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  // A console or a pipe reads on where it is.
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return -1;
  return _lseek(fd, 0, SEEK_CUR);
}

bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    unsigned int chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(size);
    int n = _write(fd, p, chunk);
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

bool close_file(int fd) { return _close(fd) == 0; }

namespace {

// The volume's serial number and the file's number on it: the 128-bit one
// where the file system has it (on ReFS the 64-bit index need not tell two
// files apart), else the 64-bit index. NTFS's 128-bit number is its 64-bit
// index widened, and the serial is the same 32-bit one either way, so a file
// has one identity whichever way it was asked.
FileIdentity identity_of_handle(HANDLE h) {
  FileIdentity id;
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return id;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    id.failed = true;
    return id;
  }
  id.known = true;
  id.device = info.dwVolumeSerialNumber;
  FILE_ID_INFO wide;
  if (GetFileInformationByHandleEx(h, FileIdInfo, &wide, sizeof wide)) {
    // The identifier's bytes run from the lowest.
    for (int i = 7; i >= 0; --i) {
      id.file = (id.file << 8) | wide.FileId.Identifier[i];
      id.file_high = (id.file_high << 8) | wide.FileId.Identifier[i + 8];
    }
  } else {
    id.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  return id;
}

HANDLE open_existing(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

FileIdentity identity_of(int fd) {
  return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

FileIdentity identity_of(const std::string& path) {
  HANDLE h = open_existing(path, 0);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    FileIdentity id;
    id.failed = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    return id;
  }
  FileIdentity id = identity_of_handle(h);
  CloseHandle(h);
  return id;
}

namespace {

// "C:b.bnt": a drive's current directory.
bool has_drive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

// "" -> 0, "a\\b.bnt" -> 2, "C:b.bnt" -> 2, stepping over double-byte
// characters. A colon after a drive's is no separator: "a.bnt:x" is the
// stream x of a.bnt, in the same directory.
std::size_t directory_length(const std::string& path) {
  std::size_t length = has_drive(path) ? 2 : 0;
  for (std::size_t i = length; i < path.size(); ++i) {
    char c = path[i];
    if (c == '\\' || c == '/') {
      length = i + 1;
    } else if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < path.size()) {
      ++i;
    }
  }
  return length;
}

namespace {

// A handle without access rights is enough to ask, so a table that may not be
// read is still seen as a file; the console only opens for reading or
// writing. A symbolic link on a disk is followed: the path then becomes the
// name it leads to.
Target classify_path(const char* name) {
  Target t;
  t.kind = TargetKind::missing;
  t.path = name;
  HANDLE h = open_existing(t.path, 0);
  if (h == INVALID_HANDLE_VALUE) h = open_existing(t.path, GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) {
    // Held open by another program, say: its attributes still tell.
    DWORD attributes = GetFileAttributesA(t.path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      t.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TargetKind::directory
                                                        : TargetKind::disk_file;
    } else {
      // Only a name that is not there is missing; one that cannot even be
      // looked at (access denied, a file being deleted) may be any file.
      DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        t.kind = TargetKind::unusable;
    }
    return t;
  }
  t.kind = TargetKind::device;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)) {
    t.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? TargetKind::directory
                                                                 : TargetKind::disk_file;
    DWORD attributes = GetFileAttributesA(t.path.c_str());
    if (t.kind == TargetKind::disk_file && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      char final_name[MAX_PATH * 4];
      DWORD n = GetFinalPathNameByHandleA(h, final_name, sizeof final_name, VOLUME_NAME_DOS);
      if (n > 0 && n < sizeof final_name) t.path.assign(final_name, n);
    }
  }
  CloseHandle(h);
  return t;
}

// The name written beside the target's.
std::string beside(const Target& target, const std::string& name) {
  return target.name.substr(0, directory_length(target.name)) + name;
}

}  // namespace

// Windows has no directory handle to work in: the target is the path its
// links lead to, and its links are followed as the system follows them.
Target classify_target(const char* name) {
  Target t = classify_path(name);
  t.name = t.path;
  t.path = name;
  t.identity = identity_of(t.name);
  return t;
}

void release_target(Target& target) { target.kind = TargetKind::unusable; }

// A colon in the last part would make the file a stream of another one (of
// "a.bnt" for "a.bnt:x"), which no rename puts in place of the name.
bool name_fits(const Target& target) {
  const std::string& path = target.name;
  std::size_t directory = directory_length(path);
  for (std::size_t i = directory; i < path.size(); ++i) {
    if (path[i] == ':') {
      errno = 0;  // no reason of the system's: a rule of names
      return false;
    }
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size()) ++i;
  }
  std::size_t base = path.size() - directory;
  if (base > 0 && base <= 255 && path.size() < MAX_PATH) return true;
  errno = base == 0 ? ENOENT : ENAMETOOLONG;
  return false;
}

// The read-only attribute refuses, as opening the file for writing would.
bool may_write(const Target& target) {
  DWORD attributes = GetFileAttributesA(target.name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

unsigned long random_seed() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<unsigned long>(GetCurrentProcessId()) * 2654435761UL ^
         static_cast<unsigned long>(now.QuadPart);
}

// Removal on Ctrl-C and the console closing ---------------------------------------

namespace {

char armed_name[MAX_PATH * 4];
volatile LONG armed = 0;
CRITICAL_SECTION armed_lock;

// Runs on a thread of its own while the main thread may still be writing:
// the lock keeps it from seeing a half-made name or a renamed file. It
// removes the file by its name and leaves the main thread's handle alone
// (closing it under a write would let the write go to whatever file takes
// the number next): the file was opened to allow its removal while open, so
// the name goes now, or at the latest when the process ends and the handle
// closes. A rename the main thread tries after it fails.
BOOL WINAPI remove_on_control(DWORD) {
  EnterCriticalSection(&armed_lock);
  if (armed) {
    DeleteFileA(armed_name);
    armed = 0;
  }
  LeaveCriticalSection(&armed_lock);
  return FALSE;  // the default handler then ends the process
}

void install_handler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  InitializeCriticalSection(&armed_lock);
  SetConsoleCtrlHandler(remove_on_control, TRUE);
}

}  // namespace

int create_temporary(const Target& target, const std::string& base) {
  const std::string name = beside(target, base);
  if (name.size() >= sizeof armed_name) {
    errno = ENAMETOOLONG;
    return -1;
  }
  install_handler();
  EnterCriticalSection(&armed_lock);
  // Shared for deletion, unlike what _open makes, so that the handler can
  // remove it while it is open.
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  int fd = -1;
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    errno = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
  } else {
    fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      DeleteFileA(name.c_str());
      errno = EMFILE;
    } else {
      std::memcpy(armed_name, name.c_str(), name.size() + 1);
      armed = 1;
    }
  }
  LeaveCriticalSection(&armed_lock);
  return fd;
}

bool name_taken() { return errno == EEXIST; }

// The handler never touches the descriptor: no lock needed.
bool close_temporary(int fd) { return _close(fd) == 0; }

int open_in_place(const Target& target) {
  // NUL, CON, a pipe.
  return _open(target.path.c_str(), _O_WRONLY | _O_BINARY);
}

namespace {

// The attributes of an old table that the new one takes over.
const DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

}  // namespace

// The hidden and system attributes carry over in replace_file; Windows has
// no owner or permission bits to copy here.
bool copy_metadata(int, const Target&) { return true; }

bool flush_to_disk(int fd) { return _commit(fd) == 0; }

// Write-through: the call returns once the new name is on the disk.
bool replace_file(const Target& destination, const std::string& base) {
  const std::string temporary = beside(destination, base);
  const std::string& target = destination.name;
  DWORD old = GetFileAttributesA(target.c_str());
  DWORD keep = old == INVALID_FILE_ATTRIBUTES ? 0 : old & kept_attributes;
  EnterCriticalSection(&armed_lock);
  BOOL moved = MoveFileExA(temporary.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (moved) armed = 0;
  LeaveCriticalSection(&armed_lock);
  if (!moved) return false;
  if (keep != 0) SetFileAttributesA(target.c_str(), keep | FILE_ATTRIBUTE_ARCHIVE);
  return true;
}

// MoveFileEx with MOVEFILE_WRITE_THROUGH has done it.
bool flush_directory_of(const Target&) { return true; }

void remove_temporary(const Target& target, const std::string& temporary) {
  EnterCriticalSection(&armed_lock);
  DeleteFileA(beside(target, temporary).c_str());
  armed = 0;
  LeaveCriticalSection(&armed_lock);
}
