// diagnostic.cpp - the printed form of a diagnostic.
#include "rktab/diagnostic.h"

#include "rktab/reporter.h"

// Joins file, position, severity word and message into one line; only the severity word is looked
// up by language.
std::string format_diagnostic(const std::string& file, const Diagnostic& d, Language language) {
  std::string out = file;
  if (d.line > 0) {
    out += format_string(":%ld", d.line);
    if (d.column > 0) out += format_string(":%lu", static_cast<unsigned long>(d.column));
  }
  const RktabText& word = d.severity == SEVERITY_ERROR     ? RKT_SEVERITY_ERROR
                          : d.severity == SEVERITY_WARNING ? RKT_SEVERITY_WARNING
                                                           : RKT_SEVERITY_NOTE;
  out += ": ";
  out += text_in(word, language);
  out += ": ";
  out += d.message;
  out += '\n';
  return out;
}
