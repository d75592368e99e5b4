// text_table.cpp - the reading for any LineSink, and the builder that takes
// its lines one at a time.
#include "text_table.h"

using text_table_detail::ReadState;

TextResult read_text_table(Table& table, TextReader& reader, const TextOptions& options,
                           LineSink& sink) {
  return read_text_table_to(table, reader, options, sink);
}

// The options are the builder's own: a caller's may not outlive it.
struct TextTableBuilder::State {
  TextOptions options;
  ReadState<LineSink> read;
  State(Table& table, const TextOptions& o, LineSink& sink) : options(o), read(table, sink, options) {}
};

TextTableBuilder::TextTableBuilder(Table& table, const TextOptions& options, LineSink& sink)
    : state_(new State(table, options, sink)) {
  text_table_detail::read_builtins(state_->read);
}

TextTableBuilder::~TextTableBuilder() = default;

LineKind TextTableBuilder::kind_of(const char* line, const char*& item) const {
  return line_kind(line, state_->read.in_attribute_section, item);
}

void TextTableBuilder::line(const char* line) {
  ++state_->read.line_number;
  text_table_detail::handle_line(state_->read, line);
}

void TextTableBuilder::line_too_long() {
  ++state_->read.line_number;
  text_table_detail::line_too_long(state_->read);
}

TextResult TextTableBuilder::finish() { return state_->read.result; }
