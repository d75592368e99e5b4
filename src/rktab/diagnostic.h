// diagnostic.h - one finding about a line of an input text, and its printed
// form: FILE:LINE:COLUMN: error: MESSAGE, as compilers print theirs, so that
// editors can jump to it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "rktab/language.h"

enum Severity { SEVERITY_ERROR, SEVERITY_WARNING, SEVERITY_NOTE };

struct Diagnostic {
  long line;           // from 1; 0: the file as a whole
  std::size_t column;  // in characters of the line as written, from 1; 0: the whole line
  Severity severity;
  std::string message;  // in the language of the run, without a line end
};

// "FILE:LINE:COLUMN: error: MESSAGE\n", the severity word in the language
// (error, warning, note); "FILE:LINE: " without a column, "FILE: " without a
// line.
std::string format_diagnostic(const std::string& file, const Diagnostic& d, Language language);

// Where the diagnostics of a reading go, in line order, each note right
// after what it is about.
class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;
  virtual void diagnostic(const Diagnostic& d) = 0;
};

// The diagnostics kept, for the in-memory forms of the readings.
class KeptDiagnostics final : public DiagnosticSink {
 public:
  explicit KeptDiagnostics(std::vector<Diagnostic>& kept) : kept_(kept) {}
  void diagnostic(const Diagnostic& d) override { kept_.push_back(d); }

 private:
  std::vector<Diagnostic>& kept_;
};
