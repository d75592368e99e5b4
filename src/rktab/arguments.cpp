// arguments.cpp - one table of options and the commands each applies to.
#include "rktab/arguments.h"

#include <cstring>

namespace {

constexpr unsigned ON_SHOW = 1u << COMMAND_SHOW;
constexpr unsigned ON_BUILD = 1u << COMMAND_BUILD;
constexpr unsigned ON_CHECK = 1u << COMMAND_CHECK;
constexpr unsigned ON_IMPORT = 1u << COMMAND_IMPORT;
constexpr unsigned ON_EXPORT = 1u << COMMAND_EXPORT;
constexpr unsigned ON_TYPE = 1u << COMMAND_TYPE;

enum OptionId { OPT_OUTPUT, OPT_BUILTINS, OPT_KEEP_GOING, OPT_ENCODING, OPT_COLUMNS, OPT_STEPS, OPT_STANDARD_CODES,
                OPT_VERBOSE };

struct OptionRule {
  OptionId id;
  const char* long_name;  // "--output"
  char short_name;        // 'o', or 0
  bool takes_value;
  unsigned commands;
};

constexpr OptionRule OPTIONS[] = {
    {OPT_OUTPUT, "--output", 'o', true, ON_SHOW | ON_BUILD | ON_IMPORT | ON_EXPORT},
    {OPT_BUILTINS, "--builtins", 0, false, ON_BUILD | ON_CHECK},
    {OPT_KEEP_GOING, "--keep-going", 0, false, ON_BUILD},
    {OPT_ENCODING, "--encoding", 0, true, ON_BUILD | ON_CHECK | ON_IMPORT | ON_EXPORT | ON_TYPE},
    {OPT_COLUMNS, "--columns", 0, true, ON_BUILD | ON_CHECK | ON_IMPORT | ON_EXPORT | ON_TYPE},
    {OPT_STEPS, "--steps", 0, false, ON_TYPE},
    {OPT_STANDARD_CODES, "--standard-codes", 0, false, ON_SHOW},
    {OPT_VERBOSE, "--verbose", 0, false, ON_BUILD | ON_CHECK | ON_IMPORT | ON_EXPORT | ON_TYPE},
};

constexpr const char* COMMAND_NAMES[] = {"show", "build", "check", "import", "export", "type"};

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The names an encoding goes by, in any letter case.
std::optional<TextEncoding> encoding_named(const char* name) {
  std::string n;
  for (const char* p = name; *p != '\0'; ++p)
    n += (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
  if (n == "utf-8" || n == "utf8") return ENCODING_UTF8;
  if (n == "shift_jis" || n == "shift-jis" || n == "sjis" || n == "cp932") return ENCODING_SHIFT_JIS;
  return std::nullopt;
}

std::optional<ColumnMode> columns_named(const char* name) {
  if (same(name, "display")) return COLUMNS_DISPLAY;
  if (same(name, "chars")) return COLUMNS_CHARS;
  if (same(name, "bytes")) return COLUMNS_BYTES;
  return std::nullopt;
}

// Starts from a fresh result, so arguments gathered before the problem are dropped. Only the
// address of text is kept: it must outlive the result.
ParsedArguments problem(const RktabText& text, std::string first = "", std::string second = "") {
  ParsedArguments p;
  p.action = ACTION_USAGE;
  p.problem = &text;
  p.first = std::move(first);
  p.second = std::move(second);
  return p;
}

}  // namespace

const char* command_name(Command command) { return COMMAND_NAMES[command]; }

ParsedArguments parse_arguments(int argc, const char* const* argv) {
  // Help and version win wherever they stand before "--".
  for (int i = 1; i < argc; ++i) {
    if (same(argv[i], "--")) break;
    if (same(argv[i], "--help") || same(argv[i], "-h")) {
      ParsedArguments p;
      p.action = ACTION_HELP;
      return p;
    }
    if (same(argv[i], "--version")) {
      ParsedArguments p;
      p.action = ACTION_VERSION;
      return p;
    }
    // As every option that takes no value says so when given one.
    for (const char* flag : {"--help", "--version"}) {
      std::size_t n = std::strlen(flag);
      if (std::strncmp(argv[i], flag, n) == 0 && argv[i][n] == '=') return problem(RKT_USAGE_NO_VALUE_TAKEN, flag);
    }
  }
  if (argc < 2) return ParsedArguments{};

  ParsedArguments p;
  Arguments& a = p.arguments;
  bool known = false;
  for (int c = COMMAND_SHOW; c <= COMMAND_TYPE; ++c)
    if (same(argv[1], COMMAND_NAMES[c])) {
      a.command = static_cast<Command>(c);
      known = true;
    }
  if (!known) return problem(RKT_USAGE_UNKNOWN_COMMAND, argv[1]);
  const char* name = argv[1];

  bool options_end = false;
  bool columns_given = false;
  for (int i = 2; i < argc; ++i) {
    const char* arg = argv[i];
    if (options_end || arg[0] != '-' || same(arg, "-")) {
      a.files.push_back(arg);
      a.file_places.push_back(i);
      continue;
    }
    if (same(arg, "--")) {
      options_end = true;
      continue;
    }
    // --name, --name=value, -o value, -ovalue.
    const OptionRule* rule = nullptr;
    const char* value = nullptr;
    bool long_form = arg[1] == '-';
    for (const OptionRule& o : OPTIONS) {
      if (long_form) {
        std::size_t n = std::strlen(o.long_name);
        if (std::strncmp(arg, o.long_name, n) == 0 && (arg[n] == '\0' || arg[n] == '=')) {
          rule = &o;
          if (arg[n] == '=') value = arg + n + 1;
        }
      } else if (o.short_name != 0 && arg[1] == o.short_name) {
        rule = &o;
        if (arg[2] != '\0') value = arg + 2;
      }
    }
    if (rule == nullptr) return problem(RKT_USAGE_UNKNOWN_OPTION, arg);
    std::string shown = long_form ? std::string(rule->long_name) : std::string(arg, 2);
    if (!(rule->commands & (1u << a.command))) return problem(RKT_USAGE_OPTION_NOT_FOR, name, shown);
    if (!rule->takes_value && value != nullptr) return problem(RKT_USAGE_NO_VALUE_TAKEN, shown);
    if (rule->takes_value && value == nullptr) {
      if (i + 1 >= argc) return problem(RKT_USAGE_VALUE_MISSING, shown);
      value = argv[++i];
    }
    switch (rule->id) {
      case OPT_OUTPUT:
        if (a.output != nullptr) return problem(RKT_USAGE_OPTION_TWICE, shown);
        if (*value == '\0') return problem(RKT_USAGE_VALUE_MISSING, shown);
        a.output = value;
        break;
      case OPT_BUILTINS: a.builtins = true; break;
      case OPT_KEEP_GOING: a.keep_going = true; break;
      case OPT_STEPS: a.steps = true; break;
      case OPT_STANDARD_CODES: a.standard_codes = true; break;
      case OPT_VERBOSE: a.verbose = true; break;
      case OPT_ENCODING:
        if (a.encoding) return problem(RKT_USAGE_OPTION_TWICE, shown);
        a.encoding = encoding_named(value);
        if (!a.encoding) return problem(RKT_USAGE_BAD_ENCODING, value);
        break;
      case OPT_COLUMNS: {
        if (columns_given) return problem(RKT_USAGE_OPTION_TWICE, shown);
        columns_given = true;
        std::optional<ColumnMode> mode = columns_named(value);
        if (!mode) return problem(RKT_USAGE_BAD_COLUMNS, value);
        a.columns = *mode;
        break;
      }
    }
  }

  if (a.files.empty()) return problem(RKT_USAGE_NO_FILE, name);
  if (a.command != COMMAND_CHECK && a.command != COMMAND_TYPE && a.files.size() > 1)
    return problem(RKT_USAGE_TOO_MANY_FILES, name, a.files[1]);
  int standard = 0;
  for (const char* f : a.files)
    if (same(f, "-")) ++standard;
  // type reads its table and, without words, the words: a word "-" is one.
  if (a.command == COMMAND_TYPE) standard = same(a.files[0], "-") ? (a.files.size() == 1 ? 2 : 1) : 0;
  if (standard > 1) return problem(RKT_USAGE_STDIN_TWICE, name);
  // A table built from standard input has no name to take its own from.
  if (a.command == COMMAND_BUILD && a.output == nullptr && same(a.files[0], "-"))
    return problem(RKT_USAGE_BUILD_NEEDS_OUTPUT, name);
  p.action = ACTION_RUN;
  return p;
}
