// tsv_typing.cpp - the tab-separated side's model of typing.
#include "rktab/tsv_typing.h"

#include <algorithm>
#include <set>

namespace {

// Models typing on strings of keys, in which a character keeps its UTF-8 bytes and a special key
// becomes a three-byte token. add turns each rule into this form and files it by input; type moves
// the typed keys through a buffer, matches its beginning against those inputs and puts pending
// parts back; shown turns tokens into names again. Token numbers belong to the object that gave
// them out, so key strings cannot be shared between objects. type changes no member, so one call
// leaves nothing behind for the next.
constexpr unsigned char SPECIAL_KEY = 0xFF;
// Rules fired in a row without a new key, and bytes of buffer beyond the
// longest input and pending part, past which a pending part counts as
// feeding the buffer without end.
constexpr std::size_t RUN_LIMIT = 4096;

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Judges by the first byte alone and needs pos inside keys. The result is at least 1, so loops
// that step by it end, and it is cut at the end of keys: 0xE3 gives 3, but 2 when only two bytes
// are left.
std::size_t tsv_key_length(std::string_view keys, std::size_t pos) {
  auto b = static_cast<unsigned char>(keys[pos]);
  std::size_t length = b == SPECIAL_KEY ? 3 : b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  return std::min(length, keys.size() - pos);
}

TsvTyping::TsvTyping(const std::vector<TsvRule>& rules) {
  for (const TsvRule& r : rules) add(r);
}

std::string TsvTyping::keys_of(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw[i] != '{') {
      out += raw[i++];
      continue;
    }
    // Has to come before the search for a closing brace, which would take "{{}" for a special key.
    if (raw.substr(i, 3) == "{{}") {
      out += '{';
      i += 3;
      continue;
    }
    std::size_t close = raw.find('}', i + 1);
    // A brace that is never closed is an ordinary character.
    if (close == std::string_view::npos) {
      out += raw[i++];
      continue;
    }
    std::string name(raw.substr(i, close + 1 - i));
    auto known = special_numbers_.find(name);
    if (known == special_numbers_.end()) {
      // Two bytes hold the numbers 0 to 65535, so names beyond that share the last one. Number 258
      // is stored as the bytes 1 and 2, and shown computes 1 * 256 + 2 again.
      std::size_t number = std::min<std::size_t>(special_names_.size(), 0xFFFF);
      std::string token{static_cast<char>(SPECIAL_KEY), static_cast<char>(number >> 8),
                        static_cast<char>(number & 0xFF)};
      if (number == special_names_.size()) special_names_.push_back(name);
      known = special_numbers_.emplace(name, token).first;
    }
    out += known->second;
    i = close + 1;
  }
  return out;
}

void TsvTyping::add(const TsvRule& rule) {
  if (rule.cut || rule.utf8_fault != std::string::npos) return;
  std::string input = keys_of(rule.field(0));
  if (input.empty()) return;
  Rule r{std::string(rule.field(1)), keys_of(rule.field(2)), rule.line};
  longest_input_ = std::max(longest_input_, input.size());
  longest_pending_ = std::max(longest_pending_, r.pending.size());
  // Replaces an earlier rule with the same input. The two maxima are not lowered for it, which is
  // enough since they serve only as upper bounds.
  rules_[std::move(input)] = std::move(r);
}

std::string TsvTyping::shown(std::string_view keys) const {
  std::string out;
  for (std::size_t pos = 0; pos < keys.size();) {
    std::size_t length = tsv_key_length(keys, pos);
    if (static_cast<unsigned char>(keys[pos]) == SPECIAL_KEY && length == 3) {
      std::size_t number = static_cast<unsigned char>(keys[pos + 1]) << 8 | static_cast<unsigned char>(keys[pos + 2]);
      out += special_names_[number];
    } else {
      out.append(keys.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

bool TsvTyping::proper_prefix(const std::string& buffer) const {
  // Inputs that begin with buffer sort directly after it, so looking at one is enough. With inputs
  // "k", "ka" and "n", the buffer "k" finds "ka" and waits, while "ka" finds "n" and does not.
  auto at = rules_.upper_bound(buffer);
  return at != rules_.end() && starts_with(at->first, buffer);
}

TsvTyped TsvTyping::type(std::string_view keys, bool with_steps) const {
  TsvTyped out;
  std::string buffer;
  const std::size_t buffer_limit = RUN_LIMIT + longest_input_ + longest_pending_;
  // The keys that leave the buffer as typed: characters as they are, a
  // special key as nothing.
  auto as_typed = [](std::string_view k) {
    std::string text;
    for (std::size_t pos = 0; pos < k.size();) {
      std::size_t length = tsv_key_length(k, pos);
      if (static_cast<unsigned char>(k[pos]) != SPECIAL_KEY) text.append(k.substr(pos, length));
      pos += length;
    }
    return text;
  };
  auto convert = [&](bool at_end) {
    // The buffers since the last key: the first, and each a pending part
    // left. One that comes back would come back for ever.
    std::set<std::string> seen{buffer};
    std::size_t fired = 0;
    while (!buffer.empty()) {
      if (!at_end && proper_prefix(buffer)) return;
      std::size_t length = 0;
      const Rule* rule = nullptr;
      // Grows by whole keys, so no character or token is split, and the last match found is the
      // longest.
      for (std::size_t end = 0; end < buffer.size() && end < longest_input_;) {
        end += tsv_key_length(buffer, end);
        auto found = rules_.find(buffer.substr(0, end));
        if (found != rules_.end()) {
          length = end;
          rule = &found->second;
        }
      }
      if (rule == nullptr) {
        std::size_t first = tsv_key_length(buffer, 0);
        std::string text = as_typed(std::string_view(buffer).substr(0, first));
        out.text += text;
        if (with_steps) out.steps.push_back({TSV_STEP_AS_TYPED, shown(buffer.substr(0, first)), text, {}, 0, at_end});
        buffer.erase(0, first);
        continue;
      }
      out.text += rule->output;
      if (with_steps)
        out.steps.push_back(
            {TSV_STEP_RULE, shown(buffer.substr(0, length)), rule->output, shown(rule->pending), rule->line, at_end});
      // With "tt" giving "っ" and pending "t", and "ta" giving "た", the keys "tta" leave "t" here
      // after the second key, and the third completes "ta".
      buffer = rule->pending + buffer.substr(length);
      // Without a pending part the buffer has become shorter, so such a rule cannot run on without
      // end and is not counted.
      if (rule->pending.empty()) continue;
      ++fired;
      // A rule "a" with pending "a" brings back the first buffer and stops at once. With pending
      // "aa" the buffer is new each time, and the count ends it at firing 4097.
      if (seen.insert(buffer).second && buffer.size() <= buffer_limit && fired <= RUN_LIMIT) continue;
      // Without end: what the buffer holds stands as typed.
      std::string text = as_typed(buffer);
      out.text += text;
      // Added at each stop, so a line can appear more than once.
      out.stopped_lines.push_back(rule->line);
      if (with_steps) out.steps.push_back({TSV_STEP_STOPPED, shown(buffer), text, {}, rule->line, at_end});
      buffer.clear();
    }
  };
  for (std::size_t pos = 0; pos < keys.size();) {
    std::size_t length = tsv_key_length(keys, pos);
    buffer.append(keys.substr(pos, length));
    pos += length;
    convert(false);
  }
  convert(true);
  return out;
}
