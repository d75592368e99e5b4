/* least_dump.c - the least work a dump of the plain 100 MB table can do: the
 * lines of its [Conversion] section (roma string, attribute text, each
 * candidate after a blank, CR LF) built straight from the records' bytes,
 * with no byte looked at for escaping and no record checked, read and written
 * in 64 KiB blocks as the floor does. Not a floor: a reference for how far
 * below it a correct dump can get on this machine. It trusts its input, the
 * bench's own plain table.
 *
 * Usage: least_dump TABLE > LINES */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "floor_io.h"

#define BLOCK_SIZE 65536
#define HEADER_SIZE 800

/* Room past the block for the 16 bytes copied from near a record's end. */
static unsigned char in[BLOCK_SIZE + 64];
/* A block of output, and room for the line that crosses its end. */
static char out[2 * BLOCK_SIZE];

/* " /", the attribute letters and " =" for each attribute byte, taken whole
 * by one 16-byte copy. */
struct attr_text {
  char text[15];
  unsigned char size;
};
static struct attr_text attr_texts[256];

static void make_attr_texts(void) {
  static const char letters[] = "KFHOC";
  static const unsigned bits[] = {0x01, 0x02, 0x08, 0x10, 0x20};
  for (int a = 0; a < 256; ++a) {
    struct attr_text* t = &attr_texts[a];
    if (a != 0) {
      t->text[t->size++] = ' ';
      t->text[t->size++] = '/';
      for (int l = 0; l < 5; ++l)
        if (a & bits[l]) t->text[t->size++] = letters[l];
    }
    t->text[t->size++] = ' ';
    t->text[t->size++] = '=';
  }
}

/* Writes the line of the record at rec (the entry without its length word)
 * at q: the end. */
static char* entry_line(char* q, const unsigned char* rec) {
  size_t r = rec[0];
  memcpy(q, rec + 1, 16);
  if (r > 16) memcpy(q, rec + 1, r);
  q += r;
  const struct attr_text* t = &attr_texts[rec[r + 2]];
  memcpy(q, t, 16);
  q += t->size;
  unsigned count = (unsigned)(rec[r + 3] | rec[r + 4] << 8);
  size_t c = r + 5;
  for (unsigned i = 0; i < count; ++i) {
    size_t k = rec[c];
    *q = ' ';
    memcpy(q + 1, rec + c + 1, 16);
    if (k > 16) memcpy(q + 1, rec + c + 1, k);
    q += k + 1;
    c += k + 2;
  }
  q[0] = '\r';
  q[1] = '\n';
  return q + 2;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: least_dump TABLE > LINES\n");
    return 2;
  }
  make_attr_texts();
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) {
    fprintf(stderr, "least_dump: cannot open %s: %s\n", argv[1], strerror(errno));
    return 2;
  }
  size_t have = 0, pos = 0;
  int in_header = 1;
  int left = 0;  /* entries left in the group */
  char* q = out;
  for (;;) {
    /* The unfinished record moves to the front; the block fills behind it. */
    memmove(in, in + pos, have - pos);
    have -= pos;
    pos = 0;
    ssize_t n = read(fd, in + have, BLOCK_SIZE - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 2;
    if (n == 0) break;
    have += (size_t)n;
    if (in_header) {
      if (have < HEADER_SIZE) continue;
      pos = HEADER_SIZE;
      in_header = 0;
    }
    while (have - pos >= 2) {
      size_t word = (size_t)(in[pos] | in[pos + 1] << 8);
      if (left == 0) {
        if (word == 0xFFFF) goto done;
        left = (int16_t)word;
        if (left < 0) left = 0; /* a group that holds no entries */
        pos += 2;
        continue;
      }
      if (have - pos < word) break;
      if (word < 7) return 3; /* no table of the bench's */
      q = entry_line(q, in + pos + 2);
      if (q >= out + BLOCK_SIZE) {
        if (write_all(1, out, BLOCK_SIZE) != 0) return 2;
        size_t over = (size_t)(q - (out + BLOCK_SIZE));
        memcpy(out, out + BLOCK_SIZE, over);
        q = out + over;
      }
      pos += word;
      --left;
    }
  }
done:
  close(fd);
  return write_all(1, out, (size_t)(q - out)) == 0 ? 0 : 2;
}
