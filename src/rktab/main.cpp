// main.cpp - rktab's main(): parse the command line, run one command, end
// with its status. Only main ends the process.
#include <new>

#include "memory_reserve.h"
#include "platform.h"
#include "rktab/arguments.h"
#include "rktab/commands.h"
#include "rktab/reporter.h"
#include "rktab/system.h"

namespace {

constexpr int STATUS_USAGE = 2;

// Memory that runs out inside a command ends it here, for all five: what it
// was writing is abandoned on the way out, and no output is put in place.
int run(const Arguments& arguments, Reporter& reporter) {
  try {
    switch (arguments.command) {
      case COMMAND_SHOW: return show_command(arguments, reporter);
      case COMMAND_BUILD: return build_command(arguments, reporter);
      case COMMAND_CHECK: return check_command(arguments, reporter);
      case COMMAND_IMPORT: return import_command(arguments, reporter);
      case COMMAND_EXPORT: return export_command(arguments, reporter);
    }
  } catch (const std::bad_alloc&) {
    reporter.say_as_is(RKT_ERR_NO_MEMORY);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  ignore_file_size_signal();
  // Before anything is opened: a file of ours on descriptor 1 would take
  // what is printed, on descriptor 2 the messages. Where even the null
  // device cannot be opened, no file of ours is safe: end before any.
  if (!occupy_standard_descriptors()) return 1;
  use_binary_stdout();
  use_binary_stdin();
  Reporter reporter(system_language());
  if (!reserve_memory_for_errors()) {
    reporter.say_as_is(RKT_ERR_NO_MEMORY);
    return 1;
  }
  ParsedArguments parsed = parse_arguments(argc, argv);
  switch (parsed.action) {
    case ACTION_HELP: {
      std::string help = reporter.format(RKT_HELP, reporter.text(RKT_USAGE));
      if (!write_stdout_text(help)) {
        reporter.say(RKT_ERR_STDOUT);
        return 1;
      }
      return 0;
    }
    case ACTION_VERSION: {
      std::string version = reporter.format(RKT_VERSION, RKTAB_VERSION);
      if (!write_stdout_text(version)) {
        reporter.say(RKT_ERR_STDOUT);
        return 1;
      }
      return 0;
    }
    case ACTION_USAGE:
      if (parsed.problem != nullptr)
        reporter.say(*parsed.problem, parsed.first.c_str(), parsed.second.c_str());
      reporter.say(RKT_USAGE);
      reporter.say(RKT_TRY_HELP);
      return STATUS_USAGE;
    case ACTION_RUN: break;
  }
  return run(parsed.arguments, reporter);
}
