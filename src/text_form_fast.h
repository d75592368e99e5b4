// text_form_fast.h - the dumper's fast path for entry lines: the escaping of
// text_form.h for the common record, inline and 16 bytes at a time, so that
// a dump of millions of entries runs near the speed of its reads and writes.
// Every record it does not take goes the exact way of text_form.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "compiler.h"
#include "format.h"
#include "text_form.h"

namespace text_form_detail {

// What a dumped line shows between the roma string and the candidates: " /"
// and the letters of a conversion attribute byte (none for 0), then " =",
// taken whole by one 16-byte copy.
struct AttrText {
  char text[15];
  std::uint8_t size;  // copied along with the text, past its end
};
struct alignas(16) AttrTexts {
  AttrText of[256];
};
extern const AttrTexts attr_texts;

}  // namespace text_form_detail

// The line of an entry (without its line end), written as append_entry_line
// writes it, when its record is sound (check_record's test, made on the way),
// its roma string and each candidate hold 1 to 16 bytes, and the line holds
// no line feed: the line's end, with conv_attr set to the record's attribute
// byte. Null for any other record, of which nothing is said: the caller
// checks it and writes its line the exact way. q has entry_line_room(size)
// bytes and may be written past the line's end; the record is followed by
// RECORD_SLACK readable bytes.
inline char* append_entry_line_fast(char* q, const std::uint8_t* record, std::size_t size,
                                    std::uint8_t& conv_attr);
// The same for the commonest records, inline, for the dumper's loop: null
// also when the roma string needs a backslash or holds a byte below 0x21,
// or the entry has no candidate; append_entry_line_fast takes those.
inline char* append_entry_line_plain(char* q, const std::uint8_t* record, std::size_t size,
                                     std::uint8_t& conv_attr);
// False where both are built without vector instructions and give null for
// every record: the caller may then go the exact way at once.
#if defined(RKCONV_SSE2)
constexpr bool FAST_ENTRY_LINES = true;
#else
constexpr bool FAST_ENTRY_LINES = false;
#endif

// Implementation ----------------------------------------------------------------

#if defined(RKCONV_SSE2)
namespace text_form_detail {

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
char* exact_candidate(char* q, const std::uint8_t* candidate, std::size_t length);

// The n candidates from the length byte at rec[pos] on, each after its
// blank, written at q the way append_entry_line_fast writes them: the end,
// or null as it gives null.
inline char* append_candidates_fast(char* q, const std::uint8_t* rec, std::size_t size,
                                    std::size_t pos, unsigned n);
// The same out of line, for the plain writer, which comes here for the rest
// of a line from a candidate that may need the exact rule on: after the
// call, which is the last thing it does, it needs no registers but the ones
// its loop keeps.
char* candidates_in_place(char* q, const std::uint8_t* rec, std::size_t size, std::size_t pos,
                          unsigned n);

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

}  // namespace text_form_detail

RKCONV_ALWAYS_INLINE char* append_entry_line_plain(char* q, const std::uint8_t* rec,
                                                    std::size_t size, std::uint8_t& conv_attr) {
  using namespace text_form_detail;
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

RKCONV_ALWAYS_INLINE char* append_entry_line_fast(char* q, const std::uint8_t* rec,
                                                   std::size_t size, std::uint8_t& conv_attr) {
  using namespace text_form_detail;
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

#else

inline char* append_entry_line_plain(char*, const std::uint8_t*, std::size_t, std::uint8_t&) {
  return nullptr;
}
inline char* append_entry_line_fast(char*, const std::uint8_t*, std::size_t, std::uint8_t&) {
  return nullptr;
}

#endif
