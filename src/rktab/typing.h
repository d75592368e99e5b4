// typing.h - how keys become kana with a table: the one model of typing
// that rktab type follows and that the manual states ("How a table types").
//
// Keys are bytes (Shift-JIS, as the table's roma-ji strings are). A buffer
// holds the keys not yet converted; after each key, while it is not empty:
//   1. it is a proper prefix of some entry's roma-ji string: wait;
//   2. else the longest entry whose roma-ji string begins the buffer gives
//      its first candidate (nothing when it has none), and its bytes leave;
//   3. else, c the buffer's first byte and d the one after it: T on c and
//      d == c gives っ; else M on c and B on d gives ん; else N on c gives ん;
//      else c stands as typed; c leaves. A buffer of c alone waits when c
//      has T, M or N.
// At the end of the input the buffer is flushed the same way without
// waiting: a lone c with N gives ん, any other lone byte stands as typed.
// Conversion attributes change nothing here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table.h"

enum TableStepKind {
  TABLE_STEP_ENTRY,         // step 2: keys are the entry's roma-ji string
  TABLE_STEP_NO_CANDIDATE,  // step 2, an entry without candidates: nothing
  TABLE_STEP_DOUBLED,       // T on c, d == c: っ
  TABLE_STEP_M_BEFORE_B,    // M on c, B on d: ん
  TABLE_STEP_N,             // N on c: ん
  TABLE_STEP_AS_TYPED,      // c as it is
};

// One piece of the output and what made it.
struct TableStep {
  TableStepKind kind;
  std::string keys;    // the bytes that left the buffer
  std::string output;  // Shift-JIS
  unsigned char next;  // DOUBLED, M_BEFORE_B: d, the byte after c
  bool at_end;         // made while the buffer was flushed at the end
};

struct TableTyped {
  std::string kana;              // Shift-JIS: the candidates and the keys as typed
  std::vector<TableStep> steps;  // only when asked for
};

// Shift-JIS っ and ん.
inline constexpr char SJIS_SOKUON[] = "\x82\xC1";
inline constexpr char SJIS_N_KANA[] = "\x82\xF1";

class TableTyping {
 public:
  // What the typing needs of table: each entry's roma-ji string and first
  // candidate, and the character attributes. The table may go afterwards.
  explicit TableTyping(const Table& table);

  TableTyped type(std::string_view keys, bool with_steps = false) const;

 private:
  struct Entry {
    std::string roma;
    std::string first;  // the first candidate, Shift-JIS
    bool has_candidate;
  };
  // Whether buffer is a proper prefix of some entry's roma-ji string.
  bool proper_prefix(std::string_view buffer) const;
  // The entry with exactly this roma-ji string, or null.
  const Entry* find(std::string_view roma) const;

  std::vector<Entry> entries_;  // ascending by roma-ji string (bytes unsigned)
  std::array<std::uint8_t, 256> attr_{};
  std::size_t longest_ = 0;
};

// The same for one string, the table read each time.
TableTyped type_with_table(const Table& table, std::string_view keys, bool with_steps = false);
