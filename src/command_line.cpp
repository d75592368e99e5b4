// command_line.cpp - option clusters and file arguments. A file argument's
// role is fixed when it is met, from the mode in force at that moment, so the
// order of options and names matters ("a.bnt -u b.txt" writes a.bnt).
#include "command_line.h"

#include "messages.h"
#include "output.h"

const char* const program_name = "rkconv";
const char* const program_version = "1.0";
const char* const program_date = "1996/09/22";

namespace {

// Handles the letters after the '-'; false at the first byte that is not one.
bool parse_option_cluster(Options& o, const char* letters) {
  for (const char* p = letters; *p != '\0'; ++p) {
    switch (*p) {
      case 'd': o.mode = MODE_DUMP; break;
      case 'u': o.mode = MODE_UNDUMP; break;
      case 'v': o.verbose = true; break;
      case 'x': o.hidden = true; break;
      default: return false;
    }
  }
  return true;
}

bool assign_file_argument(Options& o, const char* name) {
  if (o.mode == MODE_UNDUMP && o.txtfile == nullptr) {
    o.txtfile = name;
  } else if (o.bntfile == nullptr) {
    o.bntfile = name;
  } else {
    return false;
  }
  return true;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine c;
  Options& o = c.options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    bool ok = arg[0] == '-' ? parse_option_cluster(o, arg + 1) : assign_file_argument(o, arg);
    if (!ok) {
      c.usage_due = true;
      return c;
    }
  }
  // A txtfile met in undump mode is ignored when a later d switched back.
  c.usage_due = o.bntfile == nullptr || (o.mode == MODE_UNDUMP && o.txtfile == nullptr);
  return c;
}

void usage(bool banner) {
  if (banner) out_printf(TXT_BANNER, program_version, program_date);
  out_printf(TXT_USAGE, program_name, program_name, program_name);
}
