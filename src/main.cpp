// main.cpp - parse the command line, run one mode, end with its status. Only
// main ends the process; the modes and the parser report back to it.
#include <new>

#include "command_line.h"
#include "dump.h"
#include "memory_reserve.h"
#include "messages.h"
#include "output.h"
#include "platform.h"
#include "undump.h"

int main(int argc, char** argv) {
  ignore_file_size_signal();
  // Before anything is opened: a file of ours on descriptor 1 would take
  // what is printed, on descriptor 2 the messages. Where even the null
  // device cannot be opened, no file of ours is safe: end before any.
  if (!occupy_standard_descriptors()) return 1;
  use_binary_stdout();
  set_output(1);
  if (!reserve_memory_for_errors()) {
    out_text(TXT_ERR_NO_MEMORY);
    out_flush();
    return 1;
  }
  CommandLine command = parse_command_line(argc, argv);
  const Options& options = command.options;
  int status = 0;
  try {
    if (command.usage_due) {
      usage(options.verbose);
    } else if (options.mode == MODE_DUMP) {
      status = dump_table(options);
    } else {
      status = undump_table(options);
    }
  } catch (const std::bad_alloc&) {
    // The modes catch their own; this is for the texts around them.
    out_text(TXT_ERR_NO_MEMORY);
    status = 1;
  }
  // Lost output (a full disk, a closed pipe) must not pass for success.
  if (!out_flush()) {
    err_printf(TXT_STDERR_LOST_OUTPUT, TXT_STDERR_LOST_OUTPUT_UTF8);
    status = 1;
  }
  return status;
}
