/* floor_io.c - the floor's reads and writes; see floor_io.h. */
#define _POSIX_C_SOURCE 200809L
#include "floor_io.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define BLOCK_SIZE 65536

/* The one buffer: every read lands here and every write is taken from here.
 * What the written bytes hold does not change what write(2) costs. */
static char block[BLOCK_SIZE];

static int fail(const char* what, const char* name) {
  fprintf(stderr, "floor: %s %s: %s\n", what, name, strerror(errno));
  return 2;
}

int write_all(int fd, const void* p, size_t size) {
  const char* bytes = (const char*)p;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += (size_t)n;
  }
  return 0;
}

/* Writes the first size bytes of the block to fd. */
static int write_block(int fd, size_t size) { return write_all(fd, block, size); }

/* Reads the input to its end; writes out_total bytes to standard output. */
static int stream(const char* input, unsigned long long out_total, int interleaved) {
  int fd = open(input, O_RDONLY);
  if (fd < 0) return fail("cannot open", input);
  struct stat st;
  if (fstat(fd, &st) != 0) return fail("cannot stat", input);
  unsigned long long in_size = (unsigned long long)st.st_size;
  unsigned long long read_total = 0;
  unsigned long long written = 0;
  for (;;) {
    ssize_t n = read(fd, block, BLOCK_SIZE);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot read", input);
    if (n == 0) break;
    read_total += (unsigned long long)n;
    if (!interleaved) continue;
    /* A streaming program has written, by now, the output of what it has
     * read: as many whole blocks as that share of the output fills. */
    unsigned long long owed = in_size > 0 ? read_total * out_total / in_size : out_total;
    if (owed > out_total) owed = out_total;
    while (owed - written >= BLOCK_SIZE) {
      if (write_block(1, BLOCK_SIZE) != 0) return fail("cannot write", "standard output");
      written += BLOCK_SIZE;
    }
  }
  close(fd);
  while (written < out_total) {
    unsigned long long rest = out_total - written;
    size_t size = rest < BLOCK_SIZE ? (size_t)rest : BLOCK_SIZE;
    if (write_block(1, size) != 0) return fail("cannot write", "standard output");
    written += size;
  }
  return 0;
}

/* Replaces target the way a careful program replaces a file: a new file
 * beside it, its data flushed to disk, renamed over it, the directory (which
 * holds the rename) flushed too. */
static int replace_file(const char* target, unsigned long long size) {
  const char* slash = strrchr(target, '/');
  char directory[4096];
  char temporary[4096 + 64];
  if (slash == NULL) {
    strcpy(directory, ".");
    snprintf(temporary, sizeof temporary, ".%s.%ld.tmp", target, (long)getpid());
  } else {
    size_t length = (size_t)(slash - target);
    if (length == 0) length = 1; /* the root directory */
    if (length >= sizeof directory) return fail("name too long:", target);
    memcpy(directory, target, length);
    directory[length] = '\0';
    snprintf(temporary, sizeof temporary, "%.*s/.%s.%ld.tmp", (int)(slash - target), target,
             slash + 1, (long)getpid());
  }
  int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return fail("cannot create", temporary);
  unsigned long long written = 0;
  while (written < size) {
    unsigned long long rest = size - written;
    size_t n = rest < BLOCK_SIZE ? (size_t)rest : BLOCK_SIZE;
    if (write_block(fd, n) != 0) return fail("cannot write", temporary);
    written += n;
  }
  if (fsync(fd) != 0) return fail("cannot flush", temporary);
  if (close(fd) != 0) return fail("cannot close", temporary);
  if (rename(temporary, target) != 0) return fail("cannot rename to", target);
  int dir = open(directory, O_RDONLY | O_DIRECTORY);
  if (dir < 0) return fail("cannot open", directory);
  if (fsync(dir) != 0) return fail("cannot flush", directory);
  close(dir);
  return 0;
}

int floor_io(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    fprintf(stderr, "usage: floor interleaved|read-write INPUT STDOUT_BYTES [TABLE_BYTES TARGET]\n");
    return 2;
  }
  int interleaved;
  if (strcmp(argv[0], "interleaved") == 0)
    interleaved = 1;
  else if (strcmp(argv[0], "read-write") == 0)
    interleaved = 0;
  else
    return floor_io(0, argv);
  int status = stream(argv[1], strtoull(argv[2], NULL, 10), interleaved);
  if (status == 0 && argc == 5) status = replace_file(argv[4], strtoull(argv[3], NULL, 10));
  return status;
}
