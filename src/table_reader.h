// table_reader.h - reading a binary table file strictly forward: the header,
// then group by group, one record at a time, each record checked in full
// before its entry is used, so that a corrupt file never yields half an entry.
// The dumper and rktab both read tables through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "byte_source.h"
#include "format.h"

enum class Read { Ok, Short, Failed };

// Every record the reader hands out is followed by at least this many bytes
// that may be read (their values mean nothing), so that a scan may load 16
// or 32 bytes at a time near a record's end, or a string that may not be
// there at all (the dumper reads a second candidate whatever the count).
constexpr std::size_t RECORD_SLACK = 64;

// Reads the table file forward in large blocks: a large table has millions of
// small records, and a library call for each would cost more than the dump.
class TableReader {
 public:
  // Reads source from where it stands; a move back goes through its
  // rewind.
  explicit TableReader(ByteSource& source);

  // Reads exactly size bytes into buffer, or passes over them when buffer is
  // null; Short when the file ends first.
  Read read_exact(void* buffer, std::size_t size);
  // A little-endian word.
  Read read_word(std::uint16_t& word) {
    if (end_ - pos_ >= 2) {
      word = read_le16(block_.get() + pos_);
      pos_ += 2;
      return Read::Ok;
    }
    std::uint8_t bytes[2];
    Read got = read_exact(bytes, 2);
    if (got == Read::Ok) word = read_le16(bytes);
    return got;
  }
  // The next size bytes, read: inside the block when they lie there whole,
  // else copied into spare (of size bytes, and RECORD_SLACK more for a
  // caller that scans past the record). Null when the file ends first
  // (failed() tells whether a read error ended it).
  const std::uint8_t* view(std::size_t size, std::uint8_t* spare) {
    if (end_ - pos_ >= size) {
      const std::uint8_t* p = block_.get() + pos_;
      pos_ += size;
      return p;
    }
    return view_copied(size, spare);
  }
  // True when the next size bytes lie whole in the block.
  bool in_block(std::size_t size) const { return end_ - pos_ >= size; }
  // The unread bytes of the block, for a loop that takes many records from it
  // with local pointers (a store through a byte pointer could change the
  // reader's members, so a loop on them would read them again after each);
  // skip() moves past what it took.
  const std::uint8_t* unread() const { return block_.get() + pos_; }
  const std::uint8_t* block_end() const { return block_.get() + end_; }
  void skip(const std::uint8_t* to) { pos_ = static_cast<std::size_t>(to - block_.get()); }
  bool failed() const { return failed_; }
  // Moves to an offset before the one read so far: the source read again
  // from its start, the block dropped. False when it cannot be read again.
  bool seek_back(std::uint64_t offset);
  // Bytes of the file read so far, counted from its start.
  std::uint64_t position() const { return consumed_ - (end_ - pos_); }

 private:
  bool refill();
  const std::uint8_t* view_copied(std::size_t size, std::uint8_t* spare);

  ByteSource& source_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::uint64_t consumed_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool failed_ = false;
};

// The header: Ok, Short (the file is shorter than a header), Failed (a read
// error, as a directory gives).
Read read_table_header(TableReader& reader, TableHeader& header);

// How the conversion section ended: at a count word 0xFFFF or when the
// visitor stopped (Done), at the end of the file, or at a fault.
enum class Section { Done, EndOfFile, Corrupt, ReadFailed };

// Called for each entry, in file order, with its sound record (the entry
// without its entry_length word). False stops the walk.
class EntryVisitor {
 public:
  virtual ~EntryVisitor() = default;
  virtual bool entry(const std::uint8_t* record, const RecordFields& fields) = 0;
};

// Moves to table_offset and walks the conversion section: groups until the
// end of the file or a count word 0xFFFF, a negative count holding no
// entries. Forward offsets are read past rather than sought, so that a pipe
// can be dumped too; an offset past the end leaves an empty section.
Section walk_conversion_section(TableReader& reader, std::uint16_t table_offset, EntryVisitor& visitor);

// The same walk with the visitor inlined, for the dumper, which checks each
// record itself (with check_record, or by a fast writer that proves it
// sound). Where records lie whole in the block, visitor.run(p, unread, left)
// may first take as many of them as it likes from p on (the next entry's
// entry_length word, with unread bytes of the block from there and left
// entries of the group), moving the three past what it took; each record
// it leaves goes to visitor.entry(record, size), unchecked. Both are
// followed by RECORD_SLACK readable bytes, and both say what comes next.
enum class Visit { Next, Stop, Corrupt };
template <typename Visitor>
Section walk_record_runs(TableReader& reader, std::uint16_t table_offset, Visitor& visitor);

// The bytes of the conversion table that the file holds, after a walk that
// ended at the end of the file: less than the header's table_size when the
// file was cut short.
inline std::uint64_t table_bytes_present(const TableReader& reader, const TableHeader& header) {
  std::uint64_t end = reader.position();
  return end > header.table_offset ? end - header.table_offset : 0;
}

// Implementation of the template -----------------------------------------------

namespace table_reader_detail {
// Moves the reader to table_offset; false on a read error.
bool move_to_table(TableReader& reader, std::uint16_t table_offset);
// A buffer for a record that does not lie whole in the block: the largest
// record and the slack.
std::unique_ptr<std::uint8_t[]> make_spare();
}  // namespace table_reader_detail

template <typename Visitor>
Section walk_record_runs(TableReader& reader, std::uint16_t table_offset, Visitor& visitor) {
  if (!table_reader_detail::move_to_table(reader, table_offset)) return Section::ReadFailed;
  std::unique_ptr<std::uint8_t[]> spare;
  for (;;) {
    std::uint16_t count_word = 0;
    Read got = reader.read_word(count_word);
    // A file that ends here, even with one byte left, ends the section.
    if (got == Read::Failed) return Section::ReadFailed;
    if (got == Read::Short) return Section::EndOfFile;
    if (count_word == 0xFFFF) return Section::Done;
    int left = static_cast<std::int16_t>(count_word);
    while (left > 0) {
      // The records that lie whole in the block. The loop keeps the next
      // record's place and the bytes left after it across the visit, and no
      // end.
      const std::uint8_t* p = reader.unread();
      std::size_t unread = static_cast<std::size_t>(reader.block_end() - p);
      while (unread >= 2) {
        if (visitor.run(p, unread, left) == Visit::Stop) {
          reader.skip(p);
          return Section::Done;
        }
        if (left == 0 || unread < 2) break;
        std::size_t entry_length = read_le16(p);
        if (unread < entry_length) break;
        if (entry_length < ENTRY_FIXED_SIZE) return Section::Corrupt;
        const std::uint8_t* following = p + entry_length;
        unread -= entry_length;
        Visit next = visitor.entry(p + 2, entry_length - 2);
        p = following;
        if (next != Visit::Next) {
          reader.skip(p);
          return next == Visit::Stop ? Section::Done : Section::Corrupt;
        }
        if (--left == 0) break;
      }
      reader.skip(p);
      if (left == 0) break;
      // A record across the end of the block, or the end of the file.
      std::uint16_t entry_length = 0;
      got = reader.read_word(entry_length);
      if (got != Read::Ok) return got == Read::Failed ? Section::ReadFailed : Section::Corrupt;
      if (entry_length < ENTRY_FIXED_SIZE) return Section::Corrupt;
      std::size_t size = std::size_t{entry_length} - 2;
      if (!spare) spare = table_reader_detail::make_spare();
      const std::uint8_t* record = reader.view(size, spare.get());
      if (record == nullptr) return reader.failed() ? Section::ReadFailed : Section::Corrupt;
      Visit next = visitor.entry(record, size);
      --left;
      if (next == Visit::Stop) return Section::Done;
      if (next == Visit::Corrupt) return Section::Corrupt;
    }
  }
}
