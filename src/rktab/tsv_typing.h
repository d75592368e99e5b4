// tsv_typing.h - how keys become text with the rules of a tab-separated
// roma-ji table, as current input methods type them: the keys are
// characters; a buffer holds those not yet converted, and while it is not
// empty:
//   1. it is a proper prefix of some rule's input: wait for the next key;
//   2. else the rule of the longest input that begins the buffer gives its
//      output, its input leaves the buffer and its pending part is put back
//      in front of what is left;
//   3. else the first key stands as typed and leaves.
// At the end of the input the buffer is flushed by 2 and 3 without waiting.
// Of two rules with one input the later is the rule. "{{}" is a literal
// "{"; any other {name} is a special key, which typed text never holds: a
// rule with one in its input is reached only through a pending part that
// puts the key back, and a special key that stands as typed gives nothing.
// A rule whose pending part would feed the buffer forever, a state coming
// back or the buffer growing without end before the next key, is stopped:
// what the buffer holds then stands as typed, and the rule is named.
// Rules with an empty input, lines that are not UTF-8 and lines cut for
// their length are never reached; the fourth field changes nothing.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rktab/tsv_reader.h"

enum TsvStepKind {
  TSV_STEP_RULE,      // step 2
  TSV_STEP_AS_TYPED,  // step 3
  TSV_STEP_STOPPED,   // a rule that feeds itself: the buffer as typed
};

struct TsvStep {
  TsvStepKind kind;
  std::string keys;     // UTF-8, a special key as {name}
  std::string output;   // UTF-8
  std::string pending;  // RULE: what was put back, as keys is shown
  long line;            // RULE, STOPPED: the rule's line
  bool at_end;          // made while the buffer was flushed at the end
};

struct TsvTyped {
  std::string text;                // UTF-8
  std::vector<TsvStep> steps;      // only when asked for
  std::vector<long> stopped_lines; // the rules stopped, in the order met
};

class TsvTyping {
 public:
  TsvTyping() = default;
  // Every rule of the table, in file order.
  explicit TsvTyping(const std::vector<TsvRule>& rules);
  // The next rule of the file.
  void add(const TsvRule& rule);

  // keys: valid UTF-8, each character one key.
  TsvTyped type(std::string_view keys, bool with_steps = false) const;

 private:
  struct Rule {
    std::string output, pending;  // pending as keys
    long line;
  };
  // A rule's input or pending field as keys: each character as it is, each
  // special key as a byte 0xFF (never in UTF-8) and two bytes of its number.
  std::string keys_of(std::string_view field);
  std::string shown(std::string_view keys) const;
  bool proper_prefix(const std::string& buffer) const;

  std::map<std::string, Rule> rules_;  // by input as keys
  std::map<std::string, std::string> special_numbers_;  // {name} -> its 3 bytes
  std::vector<std::string> special_names_;
  std::size_t longest_input_ = 0, longest_pending_ = 0;
};

// The bytes of the key that begins keys at pos.
std::size_t tsv_key_length(std::string_view keys, std::size_t pos);
