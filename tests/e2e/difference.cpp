// difference.cpp - failure reports that point at the byte.
#include "difference.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace e2e {
namespace {

std::string hex_byte(unsigned char c) {
  static const char digits[] = "0123456789abcdef";
  // The parameter is unsigned so that a byte such as 0x83 indexes with 8 and 3; a negative char
  // would index before the array.
  return {digits[c >> 4], digits[c & 15]};
}

std::string hex_offset(size_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%zx", n);
  return buf;
}

// Decoded text, with control bytes (but for LF and tab) and bytes iconv does
// not take shown as \xNN, and the CR of each CR LF dropped.
std::string display_text(const std::string& raw, ShowAs how) {
  std::string utf8;
  // The value -1 is what iconv_open returns on failure, so Binary and a converter that cannot be
  // opened share the byte-by-byte path below. UTF-8 to UTF-8 is not a no-op: it finds the
  // malformed bytes.
  iconv_t cd = how == ShowAs::Binary
                   ? reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))
                   : iconv_open("UTF-8", how == ShowAs::ShiftJisText ? "CP932" : "UTF-8");
  bool have_iconv = cd != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
  char* in = const_cast<char*>(raw.data());
  size_t in_left = raw.size();
  while (in_left > 0) {
    char buf[512];
    char* out = buf;
    size_t out_left = sizeof buf;
    size_t r = have_iconv ? iconv(cd, &in, &in_left, &out, &out_left) : static_cast<size_t>(-1);
    for (const char* p = buf; p < out; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      // When the CR is the last byte converted in this round, its LF is still unread, so the next
      // raw input byte is looked at instead.
      bool crlf = c == '\r' && (p + 1 < out ? p[1] == '\n' : in_left > 0 && *in == '\n');
      if (crlf) continue;
      if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)
        utf8 += "\\x" + hex_byte(c);
      else
        utf8 += *p;
    }
    // E2BIG only means buf is full, and the next round goes on from there. After another error,
    // one input byte is shown and skipped, which keeps the loop moving even on a character cut off
    // at the end.
    if (r == static_cast<size_t>(-1) && (!have_iconv || errno != E2BIG)) {
      unsigned char c = static_cast<unsigned char>(*in);
      bool plain = !have_iconv && c >= 0x20 && c < 0x7f;
      utf8 += plain ? std::string(1, *in) : "\\x" + hex_byte(c);
      ++in;
      --in_left;
    }
  }
  if (have_iconv) iconv_close(cd);
  return utf8;
}

// The line of b that holds offset at, at most 160 bytes of it.
std::string line_at(const std::string& b, size_t at) {
  // The search starts before at, so an LF at that offset counts as the end of its own line: in
  // "ab\ncd", offset 2 gives "ab\n". Offset 0 is set apart because at - 1 would wrap around.
  size_t begin = at == 0 ? std::string::npos : b.rfind('\n', at - 1);
  begin = begin == std::string::npos ? 0 : begin + 1;
  size_t end = b.find('\n', at);
  end = end == std::string::npos ? b.size() : end + 1;
  return b.substr(begin, std::min<size_t>(end - begin, 160));
}

}  // namespace

std::string hex_run(const std::string& b, size_t start, size_t count, size_t mark) {
  std::string out;
  for (size_t i = start; i < start + count; ++i) {
    if (i >= b.size()) {
      out += (i == mark) ? " [end]" : " end";
      break;
    }
    std::string h = hex_byte(static_cast<unsigned char>(b[i]));
    out += (i == mark) ? " [" + h + "]" : " " + h;
  }
  return out;
}

std::string indented(const std::string& raw, ShowAs how, size_t limit) {
  // The limit counts raw bytes, so the cut can split a character, whose first byte then shows as
  // \xNN.
  std::string text = display_text(raw.substr(0, limit), how);
  if (raw.size() > limit) text += "\n... (" + std::to_string(raw.size() - limit) + " more bytes)";
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      if (start < text.size()) out += "\n      " + text.substr(start);
      break;
    }
    out += "\n      " + text.substr(start, nl - start);
    start = nl + 1;
  }
  return out;
}

std::string difference(const std::string& want, const std::string& got, ShowAs how) {
  if (want == got) return "";
  // If one side is a prefix of the other, this is the shorter size, and hex_run marks that side's
  // end.
  size_t at =
      std::mismatch(want.begin(), want.begin() + std::min(want.size(), got.size()), got.begin())
          .first -
      want.begin();
  // At offset 20 the window is bytes 12 to 27; below offset 8 it starts at 0.
  size_t start = at >= 8 ? at - 8 : 0;
  std::string d = "first difference at offset " + std::to_string(at) + " (" + hex_offset(at) +
                  "); expected " + std::to_string(want.size()) + " bytes, got " +
                  std::to_string(got.size()) + "\n    expected @" + hex_offset(start) + ":" +
                  hex_run(want, start, 16, at) + "\n    actual   @" + hex_offset(start) + ":" +
                  hex_run(got, start, 16, at);
  if (how != ShowAs::Binary)
    d += "\n    expected line:" + indented(line_at(want, at), how) +
         "\n    actual line:" + indented(line_at(got, at), how);
  return d;
}

}  // namespace e2e
