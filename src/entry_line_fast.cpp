// entry_line_fast.cpp - the fast writer of entry lines: the escaping of
// text_form.h for the common record, 16 bytes at a time, over a run of the
// entries of a block, so that a dump of millions of entries runs near the
// speed of its reads and writes. Every entry it does not take goes back to
// its caller, for the exact writer.
#include "entry_line.h"

#include <cstring>

#include "text_form.h"

#if defined(RKCONV_SSE2)
namespace {

// What a line shows between the roma string and the candidates: " /" and
// the letters of a conversion attribute byte (none for 0), then " =", taken
// whole by one 16-byte copy.
struct AttrText {
  char text[15];
  std::uint8_t size;  // copied along with the text, past its end
};
struct alignas(16) AttrTexts {
  AttrText of[256];
};
constexpr AttrTexts make_attr_texts() {
  AttrTexts t{};
  for (int a = 0; a < 256; ++a) {
    AttrText& x = t.of[a];
    if (a != 0) {
      x.text[x.size++] = ' ';
      x.text[x.size++] = '/';
      for (const AttributeLetter& l : CONV_ATTR_LETTERS)
        if (a & l.bit) x.text[x.size++] = l.letter;
    }
    x.text[x.size++] = ' ';
    x.text[x.size++] = '=';
  }
  return t;
}
constexpr AttrTexts attr_texts = make_attr_texts();

inline __m128i load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store16(char* q, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(q), v); }

// Bit i set when byte i is below 0x21, ';' or a backslash: a superset of the
// bytes that may need a backslash or end the line.
inline unsigned special16(__m128i v) {
  __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x20)), v);
  __m128i semicolon = _mm_cmpeq_epi8(v, _mm_set1_epi8(';'));
  __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(semicolon, backslash))));
}

// Bit i set when byte i is a lead byte, 0x81 to 0x9F or 0xE0 to 0xFC. Bit 5
// flipped, the two ranges make one, 0xA1 to 0xDC, which moved to the bottom
// of the signed bytes is a single comparison.
inline unsigned lead16(__m128i v) {
  __m128i moved = _mm_add_epi8(_mm_xor_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8(-0x21));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpgt_epi8(_mm_set1_epi8(-128 + 0xDC - 0xA1 + 1), moved)));
}

// The bits of the first n (1 to 16) bytes of a 16-bit mask, moved to the top
// of the word: byte n - 1 at bit 31, the bytes past n gone. One shift, where
// a mask of the first n bits takes three instructions.
inline unsigned first_bytes_at_top(unsigned mask, std::size_t n) {
  return mask << ((0u - static_cast<unsigned>(n)) & 31);
}

// Non-zero when the candidate of k bytes (1 to 16) in v needs the exact
// rule: a byte below 0x21, ';' or a backslash, or a lone lead byte at its
// end, which gets a backslash. The last byte is such one when the run of
// lead bytes it ends is odd: the bytes before a run of lead bytes end a
// character, whatever they are, and within the run the bytes pair up from
// its start. With the run at the top of the word, its length is the count
// of leading ones; the word's low 16 bits are clear, so it ends.
inline unsigned candidate_special(__m128i v, std::size_t k) {
  unsigned special = first_bytes_at_top(special16(v), k);
  unsigned lead = first_bytes_at_top(lead16(v), k);
  return special | (static_cast<unsigned>(__builtin_clz(~lead)) & 1);
}

// Bit i set when byte i is one the writer escapes: blank, ';' or backslash.
inline unsigned escaped16(__m128i v) {
  __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
  __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(';')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blank, other)));
}

inline unsigned line_feeds16(__m128i v) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
}

// Bit i set when byte i is a second byte: it follows a run of lead bytes of
// odd length (within a run the bytes pair up from its start, so a run of even
// length ends a character, and so does the byte before a run). Bit i may be
// past the bytes of lead, by one. A run's first bit added to it carries to
// the bit after it; the run is odd when that bit's place differs from the
// first bit's in evenness. Runs starting on even and on odd places are
// carried separately so that a carry never starts at the wrong bit.
inline unsigned second_bytes(unsigned lead) {
  constexpr unsigned EVEN = 0x55555555u;
  unsigned starts = lead & ~(lead << 1);
  unsigned after_even_runs = (lead + (starts & EVEN)) & ~lead;
  unsigned after_odd_runs = (lead + (starts & ~EVEN)) & ~lead;
  return (after_even_runs & ~EVEN) | (after_odd_runs & EVEN);
}

// Copies the n bytes at c to q and puts a backslash before each of them
// whose bit is set in before (bits of the first n): 16 bytes at a time,
// each store writing up to 16 past its bytes. The end.
inline char* copy_with_backslashes(char* q, const std::uint8_t* c, std::size_t n, unsigned before) {
  std::size_t from = 0;
  for (; before != 0; before &= before - 1) {
    std::size_t at = static_cast<std::size_t>(__builtin_ctz(before));
    store16(q, load16(c + from));
    q += at - from;
    *q++ = '\\';
    from = at;
  }
  store16(q, load16(c + from));
  return q + (n - from);
}

// The n bytes (1 to 16) at c, already copied to q, with a backslash before
// each byte whose bit is set in before. No branch for none or one backslash,
// the common cases, whose order follows no pattern: a backslash at byte n,
// past the string, and the 16 bytes after it, are written either way and do
// no harm; q and c may be written and read 33 bytes on. The end.
inline char* insert_backslashes(char* q, const std::uint8_t* c, std::size_t n, unsigned before) {
  if ((before & (before - 1)) != 0) return copy_with_backslashes(q, c, n, before);
  std::size_t at = static_cast<std::size_t>(__builtin_ctz(before | (1u << n)));
  q[at] = '\\';
  store16(q + at + 1, load16(c + at));
  return q + n + (before != 0);
}

// The roma string of r bytes (1 to 16) in v, at roma, already copied to q,
// the exact way: a backslash before every escaped byte. Null when it holds a
// line feed.
inline char* short_roma_escaped(char* q, const std::uint8_t* roma, std::size_t r, __m128i v) {
  unsigned in = (1u << r) - 1;
  if ((line_feeds16(v) & in) != 0) return nullptr;
  return insert_backslashes(q, roma, r, escaped16(v) & in);
}

// A candidate of k bytes (1 to 16) in v, at c, already copied to q, the exact
// way: an escaped byte gets a backslash unless it is a second byte, and so
// does a lead byte at the end that starts a character (its run is odd: the
// byte after it would be a second byte). Null when it holds a line feed.
inline char* short_candidate_escaped(char* q, const std::uint8_t* c, std::size_t k, __m128i v) {
  unsigned in = (1u << k) - 1;
  if ((line_feeds16(v) & in) != 0) return nullptr;
  unsigned second = second_bytes(lead16(v) & in);
  unsigned before = (escaped16(v) & in & ~second) | (((second >> k) & 1) << (k - 1));
  return insert_backslashes(q, c, k, before);
}

// The exact way for a longer candidate that lies inside its record; null
// when it holds a line feed, which the caller's line cannot take.
RKCONV_NOINLINE char* exact_candidate(char* q, const std::uint8_t* candidate, std::size_t length) {
  if (length != 0 && std::memchr(candidate, '\n', length) != nullptr) return nullptr;
  return append_candidate(q, candidate, length);
}

// The n candidates from the length byte at rec[pos] on, each after its
// blank, written at q the way append_entry_line_escaped writes them: the end,
// or null as it gives null.
inline char* append_candidates_fast(char* q, const std::uint8_t* rec, std::size_t size,
                                    std::size_t pos, unsigned n);
// The same out of line, for the plain writer, which comes here for the rest
// of a line from a candidate that may need the exact rule on: after the
// call, which is the last thing it does, it needs no registers but the ones
// its loop keeps.
RKCONV_NOINLINE char* candidates_in_place(char* q, const std::uint8_t* rec, std::size_t size,
                                          std::size_t pos, unsigned n);

// A candidate of plain_candidate_at: its length, and whether it needs more
// than a copy (or more than 16 bytes), as a non-zero word.
struct PlainCandidate {
  std::size_t length;
  unsigned special;
};

// Writes a blank and the candidate whose length byte is at rec[pos] (pos at
// most 33 past the record's size) as it stands, whatever the record holds
// there.
inline PlainCandidate plain_candidate_at(char* q, const std::uint8_t* rec, std::size_t pos) {
  const std::size_t k = rec[pos];
  *q = ' ';
  __m128i v = load16(rec + pos + 1);
  store16(q + 1, v);
  return {k, candidate_special(v, k) | (static_cast<unsigned>(k - 1) >> 4)};
}

// Each candidate's length byte lies inside the record, so the 16 bytes read
// after it (and the 16 after those) lie at worst in the slack.
inline char* append_candidates_fast(char* q, const std::uint8_t* rec, std::size_t size,
                                    std::size_t pos, unsigned n) {
  for (; n != 0; --n) {
    if (pos >= size) return nullptr;
    const std::size_t k = rec[pos];
    const std::uint8_t* c = rec + pos + 1;
    pos += k + 2;
    *q++ = ' ';
    if (k - 1 < 16) {
      __m128i v = load16(c);
      store16(q, v);
      q = candidate_special(v, k) == 0 ? q + k : short_candidate_escaped(q, c, k, v);
    } else {
      // The exact way reads the whole candidate: it must lie in the record.
      if (pos > size) return nullptr;
      q = exact_candidate(q, c, k);
    }
    if (q == nullptr) return nullptr;
  }
  // The last candidate ends inside the record too: the record is sound.
  if (pos > size) return nullptr;
  return q;
}

char* candidates_in_place(char* q, const std::uint8_t* rec, std::size_t size, std::size_t pos,
                          unsigned n) {
  return append_candidates_fast(q, rec, size, pos, n);
}

// The plain writer's candidates after the first two, which most entries do
// not have, each copied, or from one that may need the exact rule on, the
// rest out of line; then the end of the record checked.
RKCONV_ALWAYS_INLINE char* plain_candidates_after_two(char* q, const std::uint8_t* rec,
                                                      std::size_t size, std::size_t pos,
                                                      unsigned n) {
  for (unsigned i = 2; i < n; ++i) {
    if (pos >= size) return nullptr;
    PlainCandidate next = plain_candidate_at(q, rec, pos);
    if (RKCONV_UNLIKELY(next.special != 0)) return candidates_in_place(q, rec, size, pos, n - i);
    q += next.length + 1;
    pos += next.length + 2;
  }
  // The last candidate ends inside the record: the record is sound.
  if (pos > size) return nullptr;
  return q;
}

// The start of an entry's line, as both writers make it: the record's
// fields before its candidates (the roma string's length r, 1 to 16, or the
// record is for the exact way; the candidate count n; the attribute byte),
// and the roma string's 16 bytes, copied to q as they stand. False when r is
// out of that range or the record is too short to hold those fields.
struct EntryStart {
  std::size_t r;
  unsigned n;
  std::uint8_t attr;
  __m128i roma;
  // Non-zero when the roma string holds a byte that may need the exact rule.
  unsigned special;
};
inline bool start_entry_line(char* q, const std::uint8_t* rec, std::size_t size,
                             EntryStart& start) {
  start.r = rec[0];
  if (start.r - 1 >= 16 || start.r + 5 > size) return false;
  start.n = read_le16(rec + start.r + 3);
  start.attr = rec[start.r + 2];
  start.roma = load16(rec + 1);
  store16(q, start.roma);
  start.special = first_bytes_at_top(special16(start.roma), start.r);
  return true;
}

// " /", the letters of attr and " =" at q, by one 16-byte copy: the end.
inline char* append_attr_text(char* q, std::uint8_t attr) {
  const AttrText* text = attr_texts.of + attr;
  store16(q, _mm_load_si128(reinterpret_cast<const __m128i*>(text)));
  return q + text->size;
}

// The line of an entry (without its line end), written as append_entry_line
// writes it, for the commonest records, inline in the loop: when the record
// is sound (check_record's test, made on the way), its roma string holds 1
// to 16 bytes that need no backslash and none below 0x21, it has a
// candidate, and each candidate holds 1 to 16 bytes and the line no line
// feed. The line's end, with conv_attr set to the record's attribute byte;
// null for any other record, of which nothing is said. q has
// entry_line_room(size) bytes and may be written past the line's end; the
// record is followed by RECORD_SLACK readable bytes.
RKCONV_ALWAYS_INLINE char* append_entry_line_plain(char* q, const std::uint8_t* rec,
                                                    std::size_t size, std::uint8_t& conv_attr) {
  EntryStart start;
  if (!start_entry_line(q, rec, size, start) || start.special != 0) return nullptr;
  const std::size_t r = start.r;
  const unsigned n = start.n;
  q = append_attr_text(q + r, start.attr);

  // Most entries have one or two candidates, in no order a branch could
  // learn: the second is written whatever the count, from where the first
  // ends (a first of more than 16 bytes is no plain candidate, so the bytes
  // of the second lie at worst in the slack, and what is written stays in
  // the room), and the count only picks how much of it counts. From a
  // candidate that may need the exact rule on (one entry in a few, in no
  // order a branch could learn: one mispredicted branch each), the rest of
  // the line goes out of line, and the line ends there.
  if (n == 0) return nullptr;
  std::size_t pos = r + 5;
  PlainCandidate first = plain_candidate_at(q, rec, pos);
  if (RKCONV_UNLIKELY(first.special != 0)) {
    q = candidates_in_place(q, rec, size, pos, n);
  } else {
    q += first.length + 1;
    pos += first.length + 2;
    PlainCandidate second = plain_candidate_at(q, rec, pos);
    // A mask, which the compiler must not turn back into a branch on the
    // count at each use.
    std::size_t two = n >= 2 ? ~std::size_t{0} : 0;
    RKCONV_OPAQUE(two);
    if (RKCONV_UNLIKELY((second.special & static_cast<unsigned>(two)) != 0)) {
      q = candidates_in_place(q, rec, size, pos, n - 1);
    } else {
      q += two & (second.length + 1);
      pos += two & (second.length + 2);
      q = plain_candidates_after_two(q, rec, size, pos, n);
    }
  }
  if (q == nullptr) return nullptr;
  conv_attr = start.attr;
  return q;
}

// The same for the records the plain writer leaves: a roma string that needs
// backslashes, candidates of any length, none at all. Out of line, so that
// the loop over the common records keeps its registers.
RKCONV_NOINLINE char* append_entry_line_escaped(char* q, const std::uint8_t* rec, std::size_t size,
                                                std::uint8_t& conv_attr) {
  EntryStart start;
  if (!start_entry_line(q, rec, size, start)) return nullptr;
  const std::size_t r = start.r;
  if (start.special == 0) {
    q += r;
  } else {
    q = short_roma_escaped(q, rec + 1, r, start.roma);
    if (q == nullptr) return nullptr;
  }
  q = append_attr_text(q, start.attr);
  q = append_candidates_fast(q, rec, size, r + 5, start.n);
  if (q == nullptr) return nullptr;
  conv_attr = start.attr;
  return q;
}

}  // namespace

void append_entry_lines_fast(EntryRun& run, const char* out_end, std::uint8_t hidden_attr) {
  // Local copies: a store through a char pointer could change the run's
  // members, which would keep them in memory for every line.
  const std::uint8_t* p = run.next;
  std::size_t unread = run.unread;
  unsigned left = run.left;
  char* q = run.out;
  while (left != 0 && unread >= 2 && q < out_end) {
    const std::size_t entry_length = read_le16(p);
    // One not whole in the block, or too short to be an entry, is the
    // caller's, and so is one whose line could pass the room.
    if (entry_length > unread || entry_length < ENTRY_FIXED_SIZE) break;
    const std::size_t size = entry_length - 2;
    if (size > FAST_RECORD_LIMIT) break;
    const std::uint8_t* rec = p + 2;
    std::uint8_t attr;
    char* end = append_entry_line_plain(q, rec, size, attr);
    if (RKCONV_UNLIKELY(end == nullptr)) {
      end = append_entry_line_escaped(q, rec, size, attr);
      if (end == nullptr) break;
    }
    // A hidden entry's line is written all the same, and left over.
    end[0] = '\r';
    end[1] = '\n';
    if ((attr & hidden_attr) == 0) q = end + 2;
    p += entry_length;
    unread -= entry_length;
    --left;
  }
  run = EntryRun{p, unread, left, q};
}

#else

void append_entry_lines_fast(EntryRun&, const char*, std::uint8_t) {}

#endif
