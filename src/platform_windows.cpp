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
#include <cstdio>

void use_binary_stdout() {
  // The output layer writes CR LF itself; a text-mode stream would turn it
  // into CR CR LF. Standard error too, so that both carry the same bytes as
  // on every other system.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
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

namespace {

// Length of the directory part of path, separator included ("" -> 0,
// "a\\b.bnt" -> 2, "C:b.bnt" -> 2), stepping over double-byte characters.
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

enum class Target { missing, directory, disk_file, device };

HANDLE open_existing(const std::string& path, DWORD access) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What path names now. A handle without access rights is enough to ask, so a
// table that may not be read is still seen as a file; the console only opens
// for reading or writing. A symbolic link on a disk is followed: path then
// becomes the name it leads to, so that the link survives the rename.
Target classify(std::string& path) {
  HANDLE h = open_existing(path, 0);
  if (h == INVALID_HANDLE_VALUE) h = open_existing(path, GENERIC_WRITE);
  if (h == INVALID_HANDLE_VALUE) {
    // Held open by another program, say: its attributes still tell.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Target::missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Target::directory : Target::disk_file;
  }
  Target kind = Target::device;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)) {
    kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Target::directory
                                                               : Target::disk_file;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (kind == Target::disk_file && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      char final_name[MAX_PATH * 4];
      DWORD n = GetFinalPathNameByHandleA(h, final_name, sizeof final_name, VOLUME_NAME_DOS);
      if (n > 0 && n < sizeof final_name) path.assign(final_name, n);
    }
  }
  CloseHandle(h);
  return kind;
}

// The attributes of an old table that the new one takes over.
const DWORD kept_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Moves temporary over target. A read-only table is replaced like any other
// and stays read-only (as a rename does elsewhere); hidden and system carry
// over too. On failure the target keeps its attributes.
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

}  // namespace

bool open_output_file(const char* bntfile, OutputFile& out) {
  out = OutputFile{};
  out.target = bntfile;
  Target kind = classify(out.target);
  if (kind == Target::directory) return false;
  if (kind == Target::device) {
    // NUL, CON, a pipe: nothing to replace, write it where it is.
    out.fd = _open(out.target.c_str(), _O_WRONLY | _O_BINARY);
    return out.fd >= 0;
  }
  std::string stem = out.target.substr(0, directory_length(out.target));
  stem += "." + out.target.substr(stem.size()) + ".";
  unsigned long seed = static_cast<unsigned long>(GetCurrentProcessId()) * 2654435761UL ^
                       static_cast<unsigned long>(GetTickCount());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%06lx.tmp", (seed + attempt * 7919UL) & 0xFFFFFFUL);
    std::string name = stem + suffix;
    int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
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
  if (!out.temporary.empty() && _commit(out.fd) != 0) ok = false;
  if (_close(out.fd) != 0) ok = false;
  out.fd = -1;
  if (out.temporary.empty()) return ok;
  if (ok && !replace_file(out.temporary, out.target)) ok = false;
  if (!ok) DeleteFileA(out.temporary.c_str());
  out.temporary.clear();
  return ok;
}

void abandon_output_file(OutputFile& out) {
  if (out.fd >= 0) _close(out.fd);
  out.fd = -1;
  if (!out.temporary.empty()) DeleteFileA(out.temporary.c_str());
  out.temporary.clear();
}
