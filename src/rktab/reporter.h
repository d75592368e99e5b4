// reporter.h - rktab's messages for the person at the terminal: each text
// taken from the catalogue in the language of the run, filled in as printf
// does, and written to standard error at once (or, in a test, kept).
#pragma once

#include <string>
#include <string_view>

#include "rktab/language.h"

// printf into a std::string: format_string for a literal (its arguments
// checked by the compiler), format_text for a text of the catalogue.
std::string format_string(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string format_text(const char* format, ...);

class Reporter {
 public:
  // capture: where a test keeps what would go to standard error; null:
  // standard error itself.
  explicit Reporter(Language language, std::string* capture = nullptr)
      : language_(language), capture_(capture) {}

  Language language() const { return language_; }
  const char* text(const RktabText& t) const { return text_in(t, language_); }

  // The text filled in as printf does; nothing is written.
  template <class... Args>
  std::string format(const RktabText& t, Args... args) const {
    return format_text(text(t), args...);
  }
  // The text filled in and written.
  template <class... Args>
  void say(const RktabText& t, Args... args) {
    write(format(t, args...));
  }
  // A text without conversions, written as it stands: no string is made for
  // it, so that the message that memory ran out gets out without any.
  void say_as_is(const RktabText& t) { write(text(t)); }
  // Bytes as they are.
  void write(std::string_view bytes);

 private:
  Language language_;
  std::string* capture_;
};

