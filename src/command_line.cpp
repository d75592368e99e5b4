// command_line.cpp - option clusters and file arguments. A file argument's
// role is fixed when it is met, from the mode in force at that moment, so the
// order of options and names matters ("a.bnt -u b.txt" writes a.bnt).
#include "command_line.h"

#include "messages.h"
#include "output.h"

RunOptions run_options = MODE_DUMP;
const char* bntfile = nullptr;
const char* txtfile = nullptr;

const char* const program_name = "rkconv";
const char* const program_version = "1.0";
const char* const program_date = "1996/09/22";

void reset_run_options() {
  run_options = MODE_DUMP;
  bntfile = nullptr;
  txtfile = nullptr;
}

namespace {

void set_mode(RunOptions mode) {
  run_options = static_cast<RunOptions>((run_options & ~MODE_MASK) | mode);
}

// Handles the letters after the '-'; false at the first byte that is not one.
bool parse_option_cluster(const char* letters) {
  for (const char* p = letters; *p != '\0'; ++p) {
    switch (*p) {
      case 'd': set_mode(MODE_DUMP); break;
      case 'u': set_mode(MODE_UNDUMP); break;
      case 'v': run_options |= OPT_VERBOSE; break;
      case 'x': run_options |= OPT_HIDDEN; break;
      default: return false;
    }
  }
  return true;
}

bool assign_file_argument(const char* name) {
  if ((run_options & MODE_UNDUMP) && txtfile == nullptr) {
    txtfile = name;
  } else if (bntfile == nullptr) {
    bntfile = name;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool parse_command_line(int argc, const char* const* argv) {
  reset_run_options();
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    bool ok = arg[0] == '-' ? parse_option_cluster(arg + 1) : assign_file_argument(arg);
    if (!ok) return false;
  }
  if (bntfile == nullptr) return false;
  // A txtfile met in undump mode is ignored when a later d switched back.
  if ((run_options & MODE_UNDUMP) && txtfile == nullptr) return false;
  return true;
}

void print_banner() {
  out_printf(TXT_BANNER_1, program_version, program_date);
  out_text(TXT_BANNER_2);
}

void usage() {
  if (run_options & OPT_VERBOSE) print_banner();
  out_printf(TXT_USAGE_1, program_name);
  out_text(TXT_USAGE_2);
  out_text(TXT_USAGE_3);
  out_text(TXT_USAGE_4);
  out_text(TXT_USAGE_5);
  out_text(TXT_USAGE_6);
  out_text(TXT_USAGE_7);
  out_text(TXT_USAGE_8);
  out_text(TXT_USAGE_9);
  out_text(TXT_USAGE_10);
  out_printf(TXT_USAGE_11, program_name);
  out_text(TXT_USAGE_12);
  out_printf(TXT_USAGE_13, program_name);
}
