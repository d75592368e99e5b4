// mode_options.h - the Options of one run of a mode, as the command line
// would give them.
#pragma once

#include <string>

#include "command_line.h"

// The strings must outlive the options, which point at them.
inline Options undump_options(const std::string& txt, const std::string& bnt, bool hidden,
                              bool verbose = false) {
  Options o;
  o.mode = MODE_UNDUMP;
  o.hidden = hidden;
  o.verbose = verbose;
  o.txtfile = txt.c_str();
  o.bntfile = bnt.c_str();
  return o;
}

inline Options dump_options(const std::string& bnt, bool hidden) {
  Options o;
  o.mode = MODE_DUMP;
  o.hidden = hidden;
  o.bntfile = bnt.c_str();
  return o;
}
