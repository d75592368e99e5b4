// table_reader.h - reading a binary table file strictly forward: the header,
// then group by group, one record at a time, each record checked in full
// before it is handed on, so that a corrupt file never yields half an entry.
// The dumper and rktab both read tables through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "format.h"

enum class Read { Ok, Short, Failed };

// Reads the table file forward in large blocks: a large table has millions of
// small records, and a library call for each would cost more than the dump.
class TableReader {
 public:
  // Reads the open file fd (not closed here).
  explicit TableReader(int fd);

  // Reads exactly size bytes into buffer, or passes over them when buffer is
  // null; Short when the file ends first.
  Read read_exact(void* buffer, std::size_t size);
  // The next size bytes, read: inside the block when they lie there whole,
  // else copied into spare. Null when the file ends first (failed() tells
  // whether a read error ended it).
  const std::uint8_t* view(std::size_t size, std::uint8_t* spare);
  bool failed() const { return failed_; }
  // Moves to an absolute offset by seeking; the block is dropped.
  bool seek(long offset);
  // Bytes of the file read so far, counted from its start.
  std::uint64_t position() const { return consumed_ - (end_ - pos_); }

 private:
  bool refill();

  int fd_;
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

// The bytes of the conversion table that the file holds, after a walk that
// ended at the end of the file: less than the header's table_size when the
// file was cut short.
inline std::uint64_t table_bytes_present(const TableReader& reader, const TableHeader& header) {
  std::uint64_t end = reader.position();
  return end > header.table_offset ? end - header.table_offset : 0;
}
