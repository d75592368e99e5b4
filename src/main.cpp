// main.cpp - parse the command line, run one mode, end with its status. Only
// main ends the process; the modes and the parser report back to it.
#include <csignal>
#include <cstdio>

#include "command_line.h"
#include "dump.h"
#include "messages.h"
#include "output.h"
#include "platform.h"
#include "undump.h"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // Under a file-size limit, a write past it must fail like any other failed
  // write (the table is abandoned, the message printed, status 1), not kill
  // the process by default.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  use_binary_stdout();
  set_output(stdout);
  int status = 0;
  if (!parse_command_line(argc, argv)) {
    usage();
  } else if (run_options & MODE_DUMP) {
    status = dump_table(bntfile);
  } else {
    status = undump_table(txtfile, bntfile);
  }
  // Lost output (a full disk, a closed pipe) must not pass for success.
  if (!out_flush()) {
    std::fputs(TXT_ERR_STDOUT, stderr);
    status = 1;
  }
  return status;
}
