// table_reader.cpp - the block reader and the walk over groups and entries.
#include "table_reader.h"

#include <algorithm>
#include <cstring>


namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 16;

// A scan may load bytes past a record's end, up to RECORD_SLACK of them, and
// masks their values off: they decide nothing. They are cleared all the
// same, after the bytes of each block and after each record copied into a
// spare buffer, so that every byte a scan loads holds a value (memcheck
// would report them).
inline void clear_slack(std::uint8_t* after) { std::memset(after, 0, RECORD_SLACK); }
// The entry_length word allows 65535, so the largest record is 65533 bytes:
// this holds any record whole when it does not lie whole in the block.
constexpr std::size_t RECORD_BUFFER_SIZE = 1 << 16;

}  // namespace

TableReader::TableReader(ByteSource& source)
    : source_(source), block_(new std::uint8_t[BLOCK_SIZE + RECORD_SLACK]) {}

const std::uint8_t* TableReader::view_copied(std::size_t size, std::uint8_t* spare) {
  if (read_exact(spare, size) != Read::Ok) return nullptr;
  clear_slack(spare + size);
  return spare;
}

Read TableReader::read_exact(void* buffer, std::size_t size) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (size > 0) {
    if (pos_ == end_ && !refill()) return failed_ ? Read::Failed : Read::Short;
    std::size_t n = std::min(size, end_ - pos_);
    if (out != nullptr) {
      std::memcpy(out, block_.get() + pos_, n);
      out += n;
    }
    pos_ += n;
    size -= n;
  }
  return Read::Ok;
}

bool TableReader::seek_back(std::uint64_t offset) {
  pos_ = end_ = 0;
  consumed_ = 0;
  if (!source_.rewind()) {
    failed_ = true;
    return false;
  }
  return read_exact(nullptr, offset) != Read::Failed;
}

bool TableReader::refill() {
  pos_ = 0;
  end_ = 0;
  long n = source_.read(reinterpret_cast<char*>(block_.get()), BLOCK_SIZE);
  if (n < 0) {
    failed_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(n);
  consumed_ += end_;
  clear_slack(block_.get() + end_);
  return end_ > 0;
}

Read read_table_header(TableReader& reader, TableHeader& header) {
  std::uint8_t bytes[TABLE_HEADER_SIZE];
  Read got = reader.read_exact(bytes, sizeof bytes);
  if (got == Read::Ok) header = header_from_bytes(bytes);
  return got;
}

namespace table_reader_detail {

bool move_to_table(TableReader& reader, std::uint16_t table_offset) {
  if (table_offset < TABLE_HEADER_SIZE) return reader.seek_back(table_offset);
  return reader.read_exact(nullptr, table_offset - TABLE_HEADER_SIZE) != Read::Failed;
}

std::unique_ptr<std::uint8_t[]> make_spare() {
  // TableReader::view clears the slack after each record it copies here.
  return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[RECORD_BUFFER_SIZE + RECORD_SLACK]);
}

}  // namespace table_reader_detail

namespace {

// Each record checked, then handed to the visitor; no runs.
class CheckedEntries {
 public:
  explicit CheckedEntries(EntryVisitor& visitor) : visitor_(visitor) {}
  Visit run(const std::uint8_t*&, std::size_t&, int&) { return Visit::Next; }
  Visit entry(const std::uint8_t* record, std::size_t size) {
    RecordFields fields;
    if (!check_record(record, size, fields)) return Visit::Corrupt;
    return visitor_.entry(record, fields) ? Visit::Next : Visit::Stop;
  }

 private:
  EntryVisitor& visitor_;
};

}  // namespace

Section walk_conversion_section(TableReader& reader, std::uint16_t table_offset, EntryVisitor& visitor) {
  CheckedEntries checked(visitor);
  return walk_record_runs(reader, table_offset, checked);
}
