// output_file.h - where rktab's output goes: standard output, written as it
// comes, or a file, written through TableFile (a temporary file beside it,
// put in its place only once complete, never the input under any name).
#pragma once

#include <string>
#include <string_view>

#include "byte_sink.h"
#include "platform.h"
#include "table_file.h"

class OutputFile final : public ByteSink {
 public:
  // name "-": standard output. False when no output can be made for name
  // (TableFile::open refuses it), the input source among them. text: UTF-8
  // text, which a Windows console is given as characters (always whole
  // lines at a time); otherwise bytes.
  bool open(const char* name, const FileIdentity& source, bool text = true);
  // Why open refused the file.
  Refusal refusal() const { return file_.refusal(); }
  // False once a write failed; every later one fails too.
  bool write(std::string_view bytes) override;
  // Everything written is in place: the buffer handed over, the file put
  // where its name says (TableFile::commit). Standard output is committed
  // or failed.
  CommitOutcome commit();
  bool to_standard_output() const { return standard_; }
  // The system's reason (an errno value) why open, a write or the commit of a
  // file failed; 0 when it gave none, and for standard output.
  int error() const { return standard_ ? 0 : file_.error(); }

 private:
  bool flush();

  bool standard_ = false;
  bool text_ = true;
  bool failed_ = false;
  std::string buffer_;
  TableFile file_;
};
