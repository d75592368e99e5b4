// text_form_fast.h - the dumper's fast path for entry lines: the escaping of
// text_form.h for the common record, inline and 16 bytes at a time, so that
// a dump of millions of entries runs near the speed of its reads and writes.
// Every record it does not take goes the exact way of text_form.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "format.h"
#include "text_form.h"

#if defined(__SSE2__) && defined(__GNUC__) && !defined(RKCONV_NO_SIMD)
#include <emmintrin.h>
#define RKCONV_SSE2 1
#endif

// For the few functions of the dumper's loop that the compiler would keep
// apart for their size, at a cost of a call and saved registers per entry.
#if defined(__GNUC__)
#define RKCONV_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define RKCONV_ALWAYS_INLINE inline
#endif

namespace text_form_detail {

// " /" and the letters of a conversion attribute byte, nothing for 0: what a
// dumped line shows of it, taken whole.
struct AttrText {
  char text[7];
  std::uint8_t size;  // copied along with the text, past its end
};
struct AttrTexts {
  AttrText of[256];
};
extern const AttrTexts attr_texts;

}  // namespace text_form_detail

// The line of an entry (without its line end), written as append_entry_line
// writes it, when its record is sound (check_record's test, made on the way),
// its roma string has 1 to 16 bytes, and the line holds no line feed: the
// line's end, with fields filled in. Null for any other record, of which
// nothing is said: the caller checks it and writes its line the exact way.
// q has entry_line_room(size) bytes and may be written past the line's end;
// the record is followed by RECORD_SLACK readable bytes.
inline char* append_entry_line_fast(char* q, const std::uint8_t* record, std::size_t size,
                                     RecordFields& fields);

// Implementation ----------------------------------------------------------------

#if defined(RKCONV_SSE2)
namespace text_form_detail {

inline __m128i load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Bit i set when byte i is below 0x21, ';' or a backslash.
inline unsigned special16(__m128i v) {
  __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x20)), v);
  __m128i semicolon = _mm_cmpeq_epi8(v, _mm_set1_epi8(';'));
  __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(semicolon, backslash))));
}

// Bit i set when byte i is a lead byte, 0x81 to 0x9F or 0xE0 to 0xFC: each
// range moved to the bottom of the signed bytes and compared once.
inline unsigned lead16(__m128i v) {
  __m128i first = _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 0x1F), _mm_add_epi8(v, _mm_set1_epi8(-1)));
  __m128i second =
      _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 0x1D), _mm_add_epi8(v, _mm_set1_epi8(-0x60)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(first, second)));
}

// The candidate of k bytes (1 to 16) at c, copied to q. special is non-zero
// when it needs the exact rule: a byte below 0x21, ';' or a backslash, or a
// lone lead byte at its end, which gets a backslash. The last byte is such
// one when the run of lead bytes it ends is odd: the bytes before a run of
// lead bytes end a character, whatever they are, and within the run the
// bytes pair up from its start. Rare as that is, the test only decides
// whether the candidate goes the exact way; the next candidate's store need
// not wait for it.
inline void short_candidate(char* q, const std::uint8_t* c, std::size_t k, unsigned& special) {
  __m128i v = load16(c);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q), v);
  unsigned in = (1u << k) - 1;
  unsigned not_lead = ~lead16(v) & in;
  // The highest byte that is no lead byte, counted from 1; 0 for none.
  unsigned after = 31 - static_cast<unsigned>(__builtin_clz((not_lead << 1) | 1));
  special = (special16(v) & in) | ((static_cast<unsigned>(k) - after) & 1);
}

// The exact way for one string that lies inside its record; null when it
// holds a line feed, which the caller's line cannot take.
char* exact_roma(char* q, const std::uint8_t* roma, std::size_t length);
char* exact_candidate(char* q, const std::uint8_t* candidate, std::size_t length);

}  // namespace text_form_detail

RKCONV_ALWAYS_INLINE char* append_entry_line_fast(char* q, const std::uint8_t* rec,
                                                   std::size_t size, RecordFields& fields) {
  using namespace text_form_detail;
  const std::size_t r = rec[0];
  if (r - 1 >= 16 || r + 5 > size) return nullptr;
  const unsigned n = read_le16(rec + r + 3);
  const std::uint8_t attr = rec[r + 2];

  __m128i roma = load16(rec + 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q), roma);
  if ((special16(roma) & ((1u << r) - 1)) == 0) {
    q += r;
  } else {
    q = exact_roma(q, rec + 1, r);
    if (q == nullptr) return nullptr;
  }
  const AttrText& text = attr_texts.of[attr];
  std::memcpy(q, &text, sizeof text);
  q += text.size;
  q[0] = ' ';
  q[1] = '=';
  q += 2;

  std::size_t pos = r + 5;
  for (unsigned i = 0; i < n; ++i) {
    // Each candidate's length byte lies inside the record, so the 16 bytes
    // read after it lie at worst in the slack.
    if (pos >= size) return nullptr;
    const std::size_t k = rec[pos];
    const std::uint8_t* c = rec + pos + 1;
    pos += k + 2;
    *q++ = ' ';
    unsigned special = 1;
    if (k - 1 < 16) short_candidate(q, c, k, special);
    if (special == 0) {
      q += k;
    } else {
      // The exact way reads the whole candidate: it must lie in the record.
      if (pos > size) return nullptr;
      q = exact_candidate(q, c, k);
      if (q == nullptr) return nullptr;
    }
  }
  // The last candidate ends inside the record too: the record is sound.
  if (pos > size) return nullptr;
  fields.roma_length = r;
  fields.conv_attr = attr;
  fields.candidate_count = n;
  return q;
}

#else

inline char* append_entry_line_fast(char*, const std::uint8_t*, std::size_t, RecordFields&) {
  return nullptr;
}

#endif
