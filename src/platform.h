// platform.h - the system primitives under the output layer and the table
// file, one implementation per system (platform_posix.cpp,
// platform_windows.cpp). Policy (names, retries, commit and abandon) is
// table_file.cpp's; these only do what they say.
#pragma once

#include <cstddef>
#include <string>

// Standard output and standard error take bytes as they are (the output
// layer makes CR LF itself).
void use_binary_stdout();

// A write past the user's file-size limit fails (and is reported) instead of
// ending the process with a signal. main calls it first.
void ignore_file_size_signal();

// Writes all size bytes to fd, going on after partial writes and
// interruptions; false when a write fails.
bool write_all(int fd, const void* data, std::size_t size);

// What a table name leads to. For a disk file, path is the name finally
// written (symbolic links followed, so that a link survives the rename).
enum class TargetKind { missing, directory, disk_file, device };
struct Target {
  TargetKind kind;
  std::string path;
};
Target classify_target(const char* name);

// The directory part of path with its separator ("" for a bare name), found
// by the system's separator rules.
std::size_t directory_length(const std::string& path);

// A number that differs from run to run, for temporary names.
unsigned long random_seed();

// Creates name, which must not exist, for writing raw bytes. -1 when that
// fails; name_taken() then tells whether it failed only because the name
// exists.
int create_exclusive(const std::string& name);
bool name_taken();
// Opens an existing device or FIFO for writing in place; -1 on failure.
int open_in_place(const std::string& path);
// Gives the new file at fd the permission bits of the file at target, when
// there is one and the system has such bits.
void copy_permissions(int fd, const std::string& target);
// Hands the file's data to the disk; false when that fails.
bool flush_to_disk(int fd);
bool close_file(int fd);
// Puts the file temporary in place of target, in one step.
bool replace_file(const std::string& temporary, const std::string& target);
void remove_file(const std::string& name);
