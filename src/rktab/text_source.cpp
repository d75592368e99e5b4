// text_source.cpp - UTF-16 and Shift-JIS decoded a block at a time; a
// character cut by the end of a block waits for the next one.
#include "rktab/text_source.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "rktab/cp932.h"
#include "rktab/utf8.h"
#include "text_form.h"  // is_lead_byte

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 16;
constexpr char32_t REPLACEMENT = 0xFFFD;

}  // namespace

// Looks at the first bytes once; later calls return the kept answer until rewind. The bytes it
// consumes are not lost: they go to out_, as a UTF-8 mark, decoded, or as they are, and read hands
// them out first.
TextForm TextSource::form() {
  if (started_) return form_;
  started_ = true;
  // Two bytes tell UTF-16; a second read is needed only when the first
  // gave one byte that may begin a mark.
  unsigned char head[2];
  std::size_t got = 0;
  while (got < sizeof head) {
    long n = raw_.read(reinterpret_cast<char*>(head) + got, sizeof head - got);
    if (n < 0) failed_ = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (head[0] != 0xFF && head[0] != 0xFE) break;
  }
  if (got == 2 && head[0] == 0xFF && head[1] == 0xFE) form_ = TEXT_FORM_UTF16LE;
  else if (got == 2 && head[0] == 0xFE && head[1] == 0xFF) form_ = TEXT_FORM_UTF16BE;
  else form_ = shift_jis_ ? TEXT_FORM_SHIFT_JIS : TEXT_FORM_BYTES;
  if (form_ == TEXT_FORM_UTF16LE || form_ == TEXT_FORM_UTF16BE) {
    out_ = "\xEF\xBB\xBF";
  } else if (form_ == TEXT_FORM_SHIFT_JIS) {
    // With at_end false, a lead byte in second place waits in held_ for the first block.
    decode(head, got, false);
  } else {
    out_.assign(reinterpret_cast<const char*>(head), got);
  }
  if (failed_) ended_ = true;
  return form_;
}

// shift_jis_ outlasts rewind, so later passes decode too. A UTF-16 mark still wins, since form
// tests for it first.
bool TextSource::decode_shift_jis() {
  shift_jis_ = true;
  return rewind();
}

// All decoding state goes, or a leftover held_ or high_ would be joined to the first bytes of the
// next pass. form_ may stay: with started_ false it is set anew before use.
bool TextSource::rewind() {
  started_ = false;
  ended_ = false;
  failed_ = false;
  out_.clear();
  out_pos_ = 0;
  held_.clear();
  high_ = 0;
  return raw_.rewind();
}

// size must be above 0, since a result of 0 means the end. Decoded bytes go out before failed_ is
// tested, so what came before a failure still reaches the caller.
long TextSource::read(char* buffer, std::size_t size) {
  form();
  for (;;) {
    if (out_pos_ < out_.size()) {
      std::size_t n = out_.size() - out_pos_ < size ? out_.size() - out_pos_ : size;
      std::memcpy(buffer, out_.data() + out_pos_, n);
      out_pos_ += n;
      return static_cast<long>(n);
    }
    if (failed_) return -1;
    if (ended_) return 0;
    if (form_ == TEXT_FORM_BYTES) {
      long n = raw_.read(buffer, size);
      if (n < 0) failed_ = true;
      if (n == 0) ended_ = true;
      return n;
    }
    // A fill can leave out_ empty (a block of one byte that only goes to held_), and the last one
    // can return false yet leave a U+FFFD there. Hence the loop goes round again instead of
    // returning here.
    if (!fill() && failed_) return -1;
  }
}

// The next block decoded into out_; false at the end or when the read failed.
bool TextSource::fill() {
  out_.clear();
  out_pos_ = 0;
  std::unique_ptr<unsigned char[]> block(new unsigned char[BLOCK_SIZE]);
  long n = raw_.read(reinterpret_cast<char*>(block.get()), BLOCK_SIZE);
  if (n < 0) {
    failed_ = true;
    return false;
  }
  if (n == 0) ended_ = true;
  // Decoding also runs on the empty last block, to flush what held_ and high_ still keep.
  decode(block.get(), static_cast<std::size_t>(n), n == 0);
  return n > 0;
}

void TextSource::decode(const unsigned char* p, std::size_t n, bool at_end) {
  std::string bytes = held_;
  bytes.append(reinterpret_cast<const char*>(p), n);
  held_.clear();
  std::size_t pos = 0;
  if (form_ == TEXT_FORM_SHIFT_JIS) {
    const std::string_view view(bytes);
    while (pos < bytes.size()) {
      auto b = static_cast<unsigned char>(bytes[pos]);
      if (b < 0x80) {
        out_ += static_cast<char>(b);
        ++pos;
        continue;
      }
      // A lead byte at the end of the block may have its second byte in
      // the next one.
      if (is_lead_byte(b) && pos + 1 == bytes.size() && !at_end) break;
      Cp932Char c = cp932_decode_at(view, pos);
      if (c.length == 0) {
        utf8_append(out_, REPLACEMENT);
        pos += cp932_span(view, pos);
        continue;
      }
      utf8_append(out_, c.code);
      pos += static_cast<std::size_t>(c.length);
    }
    held_ = bytes.substr(pos);
    return;
  }
  const bool little = form_ == TEXT_FORM_UTF16LE;
  for (; pos + 2 <= bytes.size(); pos += 2) {
    auto b0 = static_cast<unsigned char>(bytes[pos]), b1 = static_cast<unsigned char>(bytes[pos + 1]);
    auto unit = static_cast<char16_t>(little ? b0 | b1 << 8 : b0 << 8 | b1);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high_ != 0) {
      if (low) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        utf8_append(out_, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00));
        high_ = 0;
        continue;
      }
      // Only the waiting half is replaced; the current unit is still handled below. D83D 0041
      // gives U+FFFD and then A.
      utf8_append(out_, REPLACEMENT);
      high_ = 0;
    }
    if (high) high_ = unit;
    else utf8_append(out_, low ? REPLACEMENT : static_cast<char32_t>(unit));
  }
  held_ = bytes.substr(pos);
  // A waiting high surrogate and an odd last byte each give their own U+FFFD.
  if (at_end) {
    if (high_ != 0) utf8_append(out_, REPLACEMENT);
    if (!held_.empty()) utf8_append(out_, REPLACEMENT);
    high_ = 0;
    held_.clear();
  }
}
