// platform.h - the system primitives under the output layer, the readers and
// the table file, one implementation per system (platform_posix.cpp,
// platform_windows.cpp). Policy (names, retries, checks, commit and abandon)
// is the callers'; these only do what they say. Every read and write goes on
// after interruptions and short transfers, and waits on a file that would
// block rather than give up on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Process -------------------------------------------------------------------------

// Each of standard input, output and error that is closed gets the null
// device, opened the other way round (input for writing, output and error
// for reading): no file the program opens later can take their numbers, and
// what it prints to a closed output fails as a lost output does. False when
// the null device cannot be opened; main then ends at once. main calls it
// before it opens anything.
bool occupy_standard_descriptors();

// A write past the user's file-size limit fails (and is reported) instead of
// ending the process with a signal. main calls it first.
void ignore_file_size_signal();
// Standard output and standard error take bytes as they are (the output
// layer makes CR LF itself).
void use_binary_stdout();
// True when messages for a person (standard error) should be UTF-8: the
// locale's character set is UTF-8. False: Shift-JIS.
bool user_wants_utf8();

// Reading and writing ---------------------------------------------------------------

// -1 when name cannot be opened for reading.
int open_for_reading(const char* name);
// Up to size bytes; 0 at the end of the file, -1 on an error.
long read_some(int fd, void* buffer, std::size_t size);
// Moves to an absolute offset; false when the file cannot seek.
bool seek_to(int fd, long offset);
// Where fd stands, when it is a disk file that can be read again from
// there; -1 for a pipe, a terminal, a socket or a device.
long rereadable_offset(int fd);
// Writes all size bytes; false when a write fails.
bool write_all(int fd, const void* data, std::size_t size);
bool close_file(int fd);

// Which file an open descriptor or a name is, whatever the spelling or link:
// its device and its number there (file_high: the upper half of a 128-bit
// number where the file system has them, else 0). Not known for a name that
// is not there, for anything but a disk file on Windows, and where the system
// could not tell: failed then, for it may be any file.
struct FileIdentity {
  bool known = false;
  bool failed = false;
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t file_high = 0;
};
FileIdentity identity_of(int fd);
FileIdentity identity_of(const std::string& path);
inline bool same_file(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.file == b.file &&
         a.file_high == b.file_high;
}

// The table file -------------------------------------------------------------------

// What a table name leads to, and where it is written. The directory of the
// name is opened first and everything after is looked up in it, so that a
// name swapped for another file or link after this look changes nothing of
// what is checked and written. Symbolic links, in the directory part as in
// the last name and in the text of each link followed, are followed one at a
// time, each in the directory that holds it, as the system lets this user
// follow them: one that lies in a world-writable sticky directory only when
// its owner is the user or the directory's owner (the rule of Linux's
// protected symlinks, kept whatever the system's own setting); any other
// makes the name a foreign_link, and nothing is followed further. A
// dangling link is a name not yet taken: the file it names is made.
enum class TargetKind { missing, directory, disk_file, device, foreign_link, unusable };
struct Target {
  TargetKind kind = TargetKind::unusable;
  std::string path;  // the name as given
  // The directory that holds the file written, open (-1 where the system
  // has no such handle: name is then a path), and the file's name in it: the
  // last of the links followed, so that a link survives the rename.
  int directory = -1;
  std::string name;
  FileIdentity identity;  // the file there now; not known when missing
  int error = 0;          // unusable: the system's reason (an errno value), 0 when none is known
};
Target classify_target(const char* name);
// Closes what classify_target opened; the target is unusable then.
void release_target(Target& target);

// The directory part of path with its separator ("" for a bare name), found
// by the system's separator rules.
std::size_t directory_length(const std::string& path);
// True when a file of the target's name could be made in its directory as
// far as the name goes: not empty, within the file system's limits of a name,
// and (on Windows) no ':' in its last part, which would name a stream of
// another file.
// False sets errno to the reason (0 for a name Windows refuses by its rules).
bool name_fits(const Target& target);
// True when the user may write the target's existing file (as opening it
// for writing would allow), and it is still the file classify_target saw.
bool may_write(const Target& target);

// A number that differs from run to run, for temporary names.
unsigned long random_seed();
// Creates name (a bare name, in the target's directory), which must not
// exist, for writing raw bytes, and arms its removal on a signal: while it
// exists, every signal sent to end the process (SIGINT, SIGTERM, SIGHUP,
// SIGPIPE, SIGQUIT, the user, timer and real-time signals and the like;
// Ctrl-C and the console closing, on Windows) removes it before the process
// ends as the signal would end it. -1 when the creation fails; name_taken()
// then tells whether it failed only because the name exists.
int create_temporary(const Target& target, const std::string& name);
bool name_taken();
// Closes the temporary file's descriptor (it stays armed until replaced or
// removed).
bool close_temporary(int fd);
// Puts the file temporary (beside the target) in place of the target in one
// step; the removal on a signal ends with it.
bool replace_file(const Target& target, const std::string& temporary);
// Hands the directory entry of the target to the disk, where the system does
// not do so with the rename itself.
bool flush_directory_of(const Target& target);
// Removes the temporary file beside the target; the removal on a signal
// ends with it.
void remove_temporary(const Target& target, const std::string& temporary);
// Opens a device, FIFO, pipe, socket or terminal for writing in place; -1
// unless what opens is the file classify_target saw.
int open_in_place(const Target& target);
// Gives the new file at fd the owner, group and permission bits of the
// target's file, as far as the system has them; false when that fails where
// it must not (the bits, or the owner when the process may set any owner),
// or when the target's name no longer leads to the file classify_target saw.
bool copy_metadata(int fd, const Target& target);
// Hands the file's data to the disk; false when that fails.
bool flush_to_disk(int fd);
