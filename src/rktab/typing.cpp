// typing.cpp - the table's model of typing, a step at a time.
#include "rktab/typing.h"

#include <algorithm>

#include "format.h"

namespace {

// std::string compares its bytes as unsigned char: the entries sort as
// the table sorts them by byte value.
bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TableTyping::TableTyping(const Table& table) {
  std::copy(std::begin(table.char_attr_table), std::end(table.char_attr_table), attr_.begin());
  entries_.reserve(table.entry_count());
  for (std::size_t i = 0; i < table.entry_count(); ++i) {
    Table::EntryView e = table.entry(i);
    if (e.roma_length == 0) continue;  // no key ever reaches it
    Entry entry;
    entry.roma.assign(e.roma, e.roma_length);
    // The candidate block: each candidate ends in a NUL, and one more NUL
    // ends the block.
    entry.has_candidate = e.candidates_size > 1 && e.candidates[0] != '\0';
    if (entry.has_candidate) entry.first.assign(e.candidates);
    longest_ = std::max(longest_, entry.roma.size());
    entries_.push_back(std::move(entry));
  }
  // The first of two entries with one roma-ji string is the one found.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.roma < b.roma; });
  entries_.erase(std::unique(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.roma == b.roma; }),
                 entries_.end());
}

bool TableTyping::proper_prefix(std::string_view buffer) const {
  auto at = std::upper_bound(entries_.begin(), entries_.end(), buffer,
                             [](std::string_view b, const Entry& e) { return b < std::string_view(e.roma); });
  // The first roma-ji string after buffer: when any longer one begins with
  // buffer, this one does.
  return at != entries_.end() && starts_with(at->roma, buffer);
}

const TableTyping::Entry* TableTyping::find(std::string_view roma) const {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), roma,
                             [](const Entry& e, std::string_view r) { return std::string_view(e.roma) < r; });
  return at != entries_.end() && at->roma == roma ? &*at : nullptr;
}

TableTyped TableTyping::type(std::string_view keys, bool with_steps) const {
  TableTyped out;
  std::string buffer;
  auto emit = [&](TableStepKind kind, std::size_t length, std::string_view output, unsigned char next,
                  bool at_end) {
    out.kana.append(output);
    if (with_steps) out.steps.push_back({kind, buffer.substr(0, length), std::string(output), next, at_end});
    buffer.erase(0, length);
  };
  auto convert = [&](bool at_end) {
    while (!buffer.empty()) {
      if (!at_end && proper_prefix(buffer)) return;
      const Entry* entry = nullptr;
      for (std::size_t length = std::min(buffer.size(), longest_); length > 0 && entry == nullptr; --length)
        entry = find(std::string_view(buffer).substr(0, length));
      if (entry != nullptr) {
        emit(entry->has_candidate ? TABLE_STEP_ENTRY : TABLE_STEP_NO_CANDIDATE, entry->roma.size(), entry->first,
             0, at_end);
        continue;
      }
      auto c = static_cast<unsigned char>(buffer[0]);
      std::uint8_t a = attr_[c];
      if (buffer.size() == 1) {
        if (!at_end && (a & (CHAR_ATTR_T | CHAR_ATTR_M | CHAR_ATTR_N)) != 0) return;
        if (a & CHAR_ATTR_N)
          emit(TABLE_STEP_N, 1, SJIS_N_KANA, 0, at_end);
        else
          emit(TABLE_STEP_AS_TYPED, 1, buffer.substr(0, 1), 0, at_end);
        continue;
      }
      auto d = static_cast<unsigned char>(buffer[1]);
      if ((a & CHAR_ATTR_T) && d == c)
        emit(TABLE_STEP_DOUBLED, 1, SJIS_SOKUON, d, at_end);
      else if ((a & CHAR_ATTR_M) && (attr_[d] & CHAR_ATTR_B))
        emit(TABLE_STEP_M_BEFORE_B, 1, SJIS_N_KANA, d, at_end);
      else if (a & CHAR_ATTR_N)
        emit(TABLE_STEP_N, 1, SJIS_N_KANA, d, at_end);
      else
        emit(TABLE_STEP_AS_TYPED, 1, buffer.substr(0, 1), 0, at_end);
    }
  };
  for (char key : keys) {
    buffer += key;
    convert(false);
  }
  convert(true);
  return out;
}

TableTyped type_with_table(const Table& table, std::string_view keys, bool with_steps) {
  return TableTyping(table).type(keys, with_steps);
}
