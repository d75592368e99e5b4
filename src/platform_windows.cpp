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

void use_binary_stdout() {
  // The output layer writes CR LF itself; a text-mode stream would turn it
  // into CR CR LF. Standard error too, so that both carry the same bytes as
  // on every other system.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// Windows has no file-size signal.
void ignore_file_size_signal() {}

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

// "" -> 0, "a\\b.bnt" -> 2, "C:b.bnt" -> 2, stepping over double-byte
// characters.
std::size_t directory_length(const std::string& path) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '\\' || c == '/' || c == ':') {
      length = i + 1;
    } else if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < path.size()) {
      ++i;
    }
  }
  return length;
}

namespace {

HANDLE open_existing(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The attributes of an old table that the new one takes over.
const DWORD kept_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

}  // namespace

// A handle without access rights is enough to ask, so a table that may not be
// read is still seen as a file; the console only opens for reading or
// writing. A symbolic link on a disk is followed: the path then becomes the
// name it leads to.
Target classify_target(const char* name) {
  Target t{TargetKind::missing, name};
  HANDLE h = open_existing(t.path, 0);
  if (h == INVALID_HANDLE_VALUE) h = open_existing(t.path, GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) {
    // Held open by another program, say: its attributes still tell.
    DWORD attributes = GetFileAttributesA(t.path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      t.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TargetKind::directory
                                                        : TargetKind::disk_file;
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

unsigned long random_seed() {
  return static_cast<unsigned long>(GetCurrentProcessId()) * 2654435761UL ^
         static_cast<unsigned long>(GetTickCount());
}

int create_exclusive(const std::string& name) {
  return _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
}

bool name_taken() { return errno == EEXIST; }

int open_in_place(const std::string& path) {
  // NUL, CON, a pipe.
  return _open(path.c_str(), _O_WRONLY | _O_BINARY);
}

// The read-only, hidden and system attributes carry over in replace_file.
void copy_permissions(int, const std::string&) {}

bool flush_to_disk(int fd) { return _commit(fd) == 0; }

bool close_file(int fd) { return _close(fd) == 0; }

// A read-only table is replaced like any other and stays read-only (as a
// rename does elsewhere); hidden and system carry over too. On failure the
// target keeps its attributes.
bool replace_file(const std::string& temporary, const std::string& target) {
  DWORD old = GetFileAttributesA(target.c_str());
  DWORD keep = old == INVALID_FILE_ATTRIBUTES ? 0 : old & kept_attributes;
  if (keep & FILE_ATTRIBUTE_READONLY) {
    DWORD writable = old & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(target.c_str(), writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL);
  }
  // Write-through: the call returns once the new name is on the disk.
  if (!MoveFileExA(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    if (keep & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(target.c_str(), old);
    return false;
  }
  if (keep != 0) SetFileAttributesA(target.c_str(), keep | FILE_ATTRIBUTE_ARCHIVE);
  return true;
}

void remove_file(const std::string& name) { DeleteFileA(name.c_str()); }
