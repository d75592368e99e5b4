// text_source.h - an input's bytes as the UTF-8 that rktab's readers of text
// take. A text that opens with a UTF-16 byte-order mark (FF FE little-endian,
// FE FF big-endian: what some Windows input methods export) is decoded, and
// comes out as a UTF-8 byte-order mark and the same characters in UTF-8, so
// that every reader after it sees a UTF-8 text; a Shift-JIS text is decoded
// when asked. Anything else passes as it is. Read in blocks, never held
// whole, and read again from the start as its source can be.
#pragma once

#include <cstddef>
#include <string>

#include "byte_source.h"

enum TextForm { TEXT_FORM_BYTES, TEXT_FORM_UTF16LE, TEXT_FORM_UTF16BE, TEXT_FORM_SHIFT_JIS };

class TextSource final : public ByteSource {
 public:
  explicit TextSource(ByteSource& raw) : raw_(raw) {}

  // A code unit that is no character (a lone surrogate, an odd byte at the
  // end) and, decoding Shift-JIS, bytes that are no character come out as
  // U+FFFD, which code page 932 lacks: the line that holds it is never taken
  // for what it is not.
  long read(char* buffer, std::size_t size) override;
  bool rewind() override;

  // What the source's first bytes say: UTF-16 with its mark, or bytes. Reads
  // them the first time (the source then stands after them until rewind).
  // TEXT_FORM_BYTES when a read failed (failed()).
  TextForm form();
  bool utf16() { return form() == TEXT_FORM_UTF16LE || form() == TEXT_FORM_UTF16BE; }
  // Bytes that are not UTF-16 are Shift-JIS to decode, from the first byte
  // on: the source is read again from its start.
  bool decode_shift_jis();
  bool failed() const { return failed_; }

 private:
  bool fill();
  void decode(const unsigned char* p, std::size_t n, bool at_end);

  ByteSource& raw_;
  bool started_ = false;
  bool shift_jis_ = false;
  bool failed_ = false;
  bool ended_ = false;
  TextForm form_ = TEXT_FORM_BYTES;
  std::string out_;        // decoded, not yet handed out
  std::size_t out_pos_ = 0;
  std::string held_;       // raw bytes of a character cut by a block's end
  char16_t high_ = 0;      // a high surrogate waiting for its low half
};
