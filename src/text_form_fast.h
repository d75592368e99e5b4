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

// Bit i set when byte i is one the writer escapes: blank, ';' or backslash.
inline unsigned escaped16(__m128i v) {
  __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
  __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(';')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(blank, other)));
}

inline unsigned line_feeds16(__m128i v) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
}

// Copies the n bytes at c to q and puts a backslash before each of them
// whose bit is set in before (bits of the first n): 16 bytes at a time,
// each store writing up to 16 past its bytes. The end.
inline char* copy_with_backslashes(char* q, const std::uint8_t* c, std::size_t n, unsigned before) {
  std::size_t from = 0;
  for (; before != 0; before &= before - 1) {
    std::size_t at = static_cast<std::size_t>(__builtin_ctz(before));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), load16(c + from));
    q += at - from;
    *q++ = '\\';
    from = at;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q), load16(c + from));
  return q + (n - from);
}

// A roma string of 1 to 16 bytes the exact way: a backslash before every
// escaped byte. Null when it holds a line feed.
inline char* short_roma_escaped(char* q, const std::uint8_t* roma, std::size_t r) {
  __m128i v = load16(roma);
  unsigned in = (1u << r) - 1;
  if ((line_feeds16(v) & in) != 0) return nullptr;
  return copy_with_backslashes(q, roma, r, escaped16(v) & in);
}

// A candidate of 1 to 16 bytes the exact way. A byte starts a character when
// the run of lead bytes right before it is even (the bytes before a run end
// a character, within it they pair up); an escaped byte that starts one gets
// a backslash, and so does a lead byte at the end that starts one. Null
// when it holds a line feed.
inline char* short_candidate_escaped(char* q, const std::uint8_t* c, std::size_t k) {
  __m128i v = load16(c);
  unsigned in = (1u << k) - 1;
  if ((line_feeds16(v) & in) != 0) return nullptr;
  unsigned lead = lead16(v) & in;
  // Bit j + 1: byte j is no lead byte; bit 0: the boundary before byte 0.
  unsigned boundaries = ((~lead & in) << 1) | 1;
  auto starts_character = [boundaries](unsigned at) {
    unsigned last = 31 - static_cast<unsigned>(__builtin_clz(boundaries & ((2u << at) - 1)));
    return ((at - last) & 1) == 0;
  };
  unsigned before = 0;
  for (unsigned e = escaped16(v) & in; e != 0; e &= e - 1) {
    unsigned at = static_cast<unsigned>(__builtin_ctz(e));
    if (starts_character(at)) before |= 1u << at;
  }
  unsigned last = static_cast<unsigned>(k) - 1;
  if ((lead >> last) & 1 && starts_character(last)) before |= 1u << last;
  return copy_with_backslashes(q, c, k, before);
}

// The exact way for a longer candidate that lies inside its record; null
// when it holds a line feed, which the caller's line cannot take.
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
    q = short_roma_escaped(q, rec + 1, r);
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
    if (k - 1 < 16) {
      unsigned special;
      short_candidate(q, c, k, special);
      if (special == 0) {
        q += k;
        continue;
      }
      q = short_candidate_escaped(q, c, k);
    } else {
      // The exact way reads the whole candidate: it must lie in the record.
      if (pos > size) return nullptr;
      q = exact_candidate(q, c, k);
    }
    if (q == nullptr) return nullptr;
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
