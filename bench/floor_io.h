/* floor_io.h - the least input and output a run of rkconv must do, done with
 * plain system calls: the yardstick that bench/ measures rkconv against.
 * Written in the common subset of C and C++, so that the C floor and the C++
 * bare program share it. */
#ifndef FLOOR_IO_H
#define FLOOR_IO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* argv: MODE INPUT STDOUT_BYTES [TABLE_BYTES TARGET]
 *
 * Reads INPUT to its end with read(2) in 64 KiB blocks and writes
 * STDOUT_BYTES bytes to standard output with write(2) in 64 KiB blocks
 * (the last one short). MODE "interleaved" writes each block as soon as the
 * input read so far accounts for it, as a streaming program must; MODE
 * "read-write" reads everything first, then writes. With TABLE_BYTES and
 * TARGET it then writes TABLE_BYTES bytes to a new temporary file beside
 * TARGET, flushes it with fsync, renames it over TARGET and flushes the
 * directory. Returns 0, or 2 after a message on standard error. */
int floor_io(int argc, char** argv);

/* Writes size bytes at p to fd with write(2), going on after partial writes
 * and interruptions: 0, or -1 on an error. */
int write_all(int fd, const void* p, size_t size);

#ifdef __cplusplus
}
#endif

#endif
