// output_file.cpp - a buffer in front of standard output or a TableFile.
#include "rktab/output_file.h"

#include "rktab/input_file.h"
#include "rktab/system.h"

namespace {

// Writes go out in blocks of this size or more.
constexpr std::size_t BUFFER_SIZE = 1 << 16;

}  // namespace

bool OutputFile::open(const char* name, const FileIdentity& source, bool text) {
  standard_ = is_standard_stream(name);
  text_ = text;
  if (standard_) return true;
  return file_.open(name, source);
}

bool OutputFile::write(std::string_view bytes) {
  if (failed_) return false;
  buffer_.append(bytes);
  if (buffer_.size() >= BUFFER_SIZE) return flush();
  return true;
}

bool OutputFile::flush() {
  if (!failed_ && !buffer_.empty()) {
    bool ok = !standard_ ? file_.write(buffer_.data(), buffer_.size())
              : text_    ? write_stdout_text(buffer_)
                         : write_all(1, buffer_.data(), buffer_.size());
    if (!ok) failed_ = true;
  }
  buffer_.clear();
  return !failed_;
}

CommitOutcome OutputFile::commit() {
  bool ok = flush();
  if (standard_) return ok ? CommitOutcome::committed : CommitOutcome::failed;
  // A failed write makes the commit abandon the temporary file.
  CommitOutcome outcome = file_.commit();
  return ok ? outcome : CommitOutcome::failed;
}
