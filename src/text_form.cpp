// text_form.cpp - escaping and unescaping, and the lines both sides share.
#include "text_form.h"

#include <cstring>
#include <iterator>

#include "messages.h"
#include "text_form_fast.h"

namespace {

char* append_letters(char* q, std::uint8_t attr, const AttributeLetter* letters,
                     std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (attr & letters[i].bit) *q++ = letters[i].letter;
  return q;
}

// What the writer does with each byte value, looked up once per byte: a large
// dump spends most of its time here.
constexpr std::uint8_t BYTE_PLAIN = 0;
constexpr std::uint8_t BYTE_ESCAPED = 1;
constexpr std::uint8_t BYTE_LEAD = 2;
constexpr ByteTable byte_classes = make_byte_table([](unsigned char b) {
  return is_escaped_byte(b) ? BYTE_ESCAPED : is_lead_byte(b) ? BYTE_LEAD : BYTE_PLAIN;
});

inline unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

}  // namespace

char* append_char_attr_letters(char* q, std::uint8_t attr) {
  return append_letters(q, attr, CHAR_ATTR_LETTERS, std::size(CHAR_ATTR_LETTERS));
}
char* append_conv_attr_letters(char* q, std::uint8_t attr) {
  return append_letters(q, attr, CONV_ATTR_LETTERS, std::size(CONV_ATTR_LETTERS));
}

char* append_escaped(char* q, unsigned char c) {
  if (byte_classes.of[c] == BYTE_ESCAPED) *q++ = '\\';
  *q++ = static_cast<char>(c);
  return q;
}

char* append_roma(char* q, const std::uint8_t* roma, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) q = append_escaped(q, roma[i]);
  return q;
}

char* append_candidate(char* q, const std::uint8_t* cand, std::size_t k) {
  for (std::size_t i = 0; i < k; ++i) {
    unsigned char c = cand[i];
    switch (byte_classes.of[c]) {
      case BYTE_PLAIN:
        *q++ = static_cast<char>(c);
        break;
      case BYTE_ESCAPED:
        *q++ = '\\';
        *q++ = static_cast<char>(c);
        break;
      default:  // BYTE_LEAD
        if (i + 1 < k) {
          *q++ = static_cast<char>(c);
          *q++ = static_cast<char>(cand[++i]);
        } else {
          *q++ = '\\';
          *q++ = static_cast<char>(c);
        }
    }
  }
  return q;
}

char* append_attribute_line(char* q, unsigned char c, std::uint8_t attr) {
  q = append_escaped(q, c);
  *q++ = ' ';
  *q++ = '=';
  *q++ = ' ';
  return append_char_attr_letters(q, attr);
}

char* append_entry_line(char* q, const std::uint8_t* rec, const RecordFields& f) {
  q = append_roma(q, rec + 1, f.roma_length);
  if (f.conv_attr != 0) {
    *q++ = ' ';
    *q++ = '/';
    q = append_conv_attr_letters(q, f.conv_attr);
  }
  *q++ = ' ';
  *q++ = '=';
  std::size_t pos = f.roma_length + 5;
  for (unsigned i = 0; i < f.candidate_count; ++i) {
    std::size_t k = rec[pos];
    *q++ = ' ';
    q = append_candidate(q, rec + pos + 1, k);
    pos += k + 2;
  }
  return q;
}

namespace text_form_detail {

namespace {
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
}  // namespace

// Declared extern in the header, so it has external linkage.
constexpr AttrTexts attr_texts = make_attr_texts();

char* exact_candidate(char* q, const std::uint8_t* candidate, std::size_t length) {
  if (length != 0 && std::memchr(candidate, '\n', length) != nullptr) return nullptr;
  return append_candidate(q, candidate, length);
}

#if defined(RKCONV_SSE2)
char* candidates_in_place(char* q, const std::uint8_t* rec, std::size_t size, std::size_t pos,
                          unsigned n) {
  return append_candidates_fast(q, rec, size, pos, n);
}
#endif

}  // namespace text_form_detail

namespace {

#if defined(RKCONV_SSE2)
using text_form_detail::load16;
using text_form_detail::special16;

// Copies length bytes 16 at a time (writing up to 15 past them); true when
// none of them needs the exact rule.
inline bool copy_plain(char* q, const std::uint8_t* p, std::size_t length) {
  unsigned any = 0;
  std::size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    __m128i v = load16(p + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i), v);
    any |= special16(v);
  }
  if (i < length) {
    __m128i v = load16(p + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q + i), v);
    any |= special16(v) & ((1u << (length - i)) - 1);
  }
  return any == 0;
}

// True when the last of length bytes is a lead byte that starts a
// character, so that nothing follows to pair it with. The bytes before a run
// of lead bytes end a character, whatever they are, and within the run the
// bytes pair up from its start: the last one starts a character when the run
// is odd.
inline bool ends_in_lone_lead(const std::uint8_t* p, std::size_t length) {
  if (length == 0 || byte_classes.of[p[length - 1]] != BYTE_LEAD) return false;
  std::size_t start = length - 1;
  while (start > 0 && byte_classes.of[p[start - 1]] == BYTE_LEAD) --start;
  return ((length - start) & 1) != 0;
}
#endif

inline bool has_line_feed(const std::uint8_t* p, std::size_t length) {
  return length != 0 && std::memchr(p, '\n', length) != nullptr;
}

inline char* roma_in_room(char* q, const std::uint8_t* roma, std::size_t length, bool& line_feed) {
#if defined(RKCONV_SSE2)
  if (copy_plain(q, roma, length)) return q + length;
#endif
  line_feed |= has_line_feed(roma, length);
  return append_roma(q, roma, length);
}

inline char* candidate_in_room(char* q, const std::uint8_t* cand, std::size_t length,
                               bool& line_feed) {
#if defined(RKCONV_SSE2)
  if (copy_plain(q, cand, length)) {
    // With no escaped byte in it, a candidate differs from its bytes only by
    // the backslash before a lone lead byte at its end.
    if (ends_in_lone_lead(cand, length)) {
      q[length - 1] = '\\';
      q[length] = static_cast<char>(cand[length - 1]);
      return q + length + 1;
    }
    return q + length;
  }
#endif
  line_feed |= has_line_feed(cand, length);
  return append_candidate(q, cand, length);
}

}  // namespace

char* append_entry_line_in_room(char* q, const std::uint8_t* rec, const RecordFields& f,
                                bool& line_feed) {
  q = roma_in_room(q, rec + 1, f.roma_length, line_feed);
  const text_form_detail::AttrText& attr = text_form_detail::attr_texts.of[f.conv_attr];
  std::memcpy(q, &attr, sizeof attr);
  q += attr.size;
  std::size_t pos = f.roma_length + 5;
  for (unsigned i = 0; i < f.candidate_count; ++i) {
    std::size_t k = rec[pos];
    *q++ = ' ';
    q = candidate_in_room(q, rec + pos + 1, k, line_feed);
    pos += k + 2;
  }
  return q;
}

const char* read_roma(const char* p, char* out, std::size_t& length) {
  char* q = out;
  while (*p != '\0' && !is_white_space(byte_at(p))) {
    if (*p == '\\' && p[1] != '\0') ++p;
    *q++ = *p++;
  }
  length = static_cast<std::size_t>(q - out);
  return p;
}

const char* read_candidate(const char* p, char* out, std::size_t& length) {
  char* q = out;
  while (*p != '\0' && !is_white_space(byte_at(p))) {
    if (*p == '\\' && p[1] != '\0') {
      *q++ = p[1];
      p += 2;
    } else if (is_lead_byte(byte_at(p)) && p[1] != '\0') {
      *q++ = p[0];
      *q++ = p[1];
      p += 2;
    } else {
      *q++ = *p++;
    }
  }
  length = static_cast<std::size_t>(q - out);
  return p;
}

const char* const builtin_hidden_entries[BUILTIN_HIDDEN_COUNT] = {
    TXT_HIDDEN_1,  TXT_HIDDEN_2,  TXT_HIDDEN_3,  TXT_HIDDEN_4,  TXT_HIDDEN_5,  TXT_HIDDEN_6,
    TXT_HIDDEN_7,  TXT_HIDDEN_8,  TXT_HIDDEN_9,  TXT_HIDDEN_10, TXT_HIDDEN_11, TXT_HIDDEN_12,
    TXT_HIDDEN_13, TXT_HIDDEN_14, TXT_HIDDEN_15, TXT_HIDDEN_16, TXT_HIDDEN_17, TXT_HIDDEN_18,
    TXT_HIDDEN_19, TXT_HIDDEN_20, TXT_HIDDEN_21, TXT_HIDDEN_22, TXT_HIDDEN_23, TXT_HIDDEN_24,
    TXT_HIDDEN_25, TXT_HIDDEN_26};
