// table_reader.cpp - the block reader and the walk over groups and entries.
#include "table_reader.h"

#include <algorithm>
#include <cstring>

#include "platform.h"

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 16;
// The entry_length word allows 65535, so the largest record is 65533 bytes:
// this holds any record whole when it does not lie whole in the block.
constexpr std::size_t RECORD_BUFFER_SIZE = 1 << 16;

}  // namespace

TableReader::TableReader(int fd) : fd_(fd), block_(new std::uint8_t[BLOCK_SIZE]) {}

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

const std::uint8_t* TableReader::view(std::size_t size, std::uint8_t* spare) {
  if (end_ - pos_ >= size) {
    const std::uint8_t* p = block_.get() + pos_;
    pos_ += size;
    return p;
  }
  return read_exact(spare, size) == Read::Ok ? spare : nullptr;
}

bool TableReader::seek(long offset) {
  pos_ = end_ = 0;
  consumed_ = static_cast<std::uint64_t>(offset);
  return seek_to(fd_, offset);
}

bool TableReader::refill() {
  pos_ = 0;
  end_ = 0;
  long n = read_some(fd_, block_.get(), BLOCK_SIZE);
  if (n < 0) {
    failed_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(n);
  consumed_ += end_;
  return end_ > 0;
}

Read read_table_header(TableReader& reader, TableHeader& header) {
  std::uint8_t bytes[TABLE_HEADER_SIZE];
  Read got = reader.read_exact(bytes, sizeof bytes);
  if (got == Read::Ok) header = header_from_bytes(bytes);
  return got;
}

Section walk_conversion_section(TableReader& reader, std::uint16_t table_offset, EntryVisitor& visitor) {
  if (table_offset < TABLE_HEADER_SIZE) {
    if (!reader.seek(table_offset)) return Section::ReadFailed;
  } else if (reader.read_exact(nullptr, table_offset - TABLE_HEADER_SIZE) == Read::Failed) {
    return Section::ReadFailed;
  }
  std::unique_ptr<std::uint8_t[]> spare(new std::uint8_t[RECORD_BUFFER_SIZE]);
  for (;;) {
    std::uint8_t word[2];
    Read got = reader.read_exact(word, 2);
    // A file that ends here, even with one byte left, ends the section.
    if (got == Read::Failed) return Section::ReadFailed;
    if (got == Read::Short) return Section::EndOfFile;
    std::uint16_t count_word = read_le16(word);
    if (count_word == 0xFFFF) return Section::Done;
    auto group_entry_count = static_cast<std::int16_t>(count_word);
    for (int i = 0; i < group_entry_count; ++i) {
      got = reader.read_exact(word, 2);
      if (got != Read::Ok) return got == Read::Failed ? Section::ReadFailed : Section::Corrupt;
      std::size_t entry_length = read_le16(word);
      if (entry_length < ENTRY_FIXED_SIZE) return Section::Corrupt;
      std::size_t size = entry_length - 2;
      const std::uint8_t* record = reader.view(size, spare.get());
      if (record == nullptr) return reader.failed() ? Section::ReadFailed : Section::Corrupt;
      RecordFields fields;
      if (!check_record(record, size, fields)) return Section::Corrupt;
      if (!visitor.entry(record, fields)) return Section::Done;
    }
  }
}
