// program.cpp - the command line parsed, one command run, its status.
#include "rktab/program.h"

#include <new>

#include "memory_reserve.h"
#include "platform.h"
#include "rktab/arguments.h"
#include "rktab/commands.h"
#include "rktab/reporter.h"
#include "rktab/system.h"

namespace {

constexpr int STATUS_USAGE = 2;

int run_command(const Arguments& arguments, Reporter& reporter) {
  switch (arguments.command) {
    case COMMAND_SHOW: return show_command(arguments, reporter);
    case COMMAND_BUILD: return build_command(arguments, reporter);
    case COMMAND_CHECK: return check_command(arguments, reporter);
    case COMMAND_IMPORT: return import_command(arguments, reporter);
    case COMMAND_EXPORT: return export_command(arguments, reporter);
    case COMMAND_TYPE: return type_command(arguments, reporter);
  }
  return 1;
}

int write_text(const std::string& text, Reporter& reporter) {
  if (write_stdout_text(text)) return 0;
  reporter.say(RKT_ERR_STDOUT);
  return 1;
}

int parse_and_run(int argc, char** argv, Reporter& reporter) {
  ParsedArguments parsed = parse_arguments(argc, argv);
  switch (parsed.action) {
    case ACTION_HELP: return write_text(reporter.format(RKT_HELP, reporter.text(RKT_USAGE)), reporter);
    case ACTION_VERSION: return write_text(reporter.format(RKT_VERSION, RKTAB_VERSION), reporter);
    case ACTION_USAGE:
      if (parsed.problem != nullptr)
        reporter.say(*parsed.problem, parsed.first.c_str(), parsed.second.c_str());
      reporter.say(RKT_USAGE);
      reporter.say(RKT_TRY_HELP);
      return STATUS_USAGE;
    case ACTION_RUN: break;
  }
  return run_command(parsed.arguments, reporter);
}

}  // namespace

int run_program(int argc, char** argv) {
  Reporter reporter(system_language());
  if (!reserve_memory_for_errors()) {
    reporter.say_as_is(RKT_ERR_NO_MEMORY);
    return 1;
  }
  // Memory that runs out ends the run here, whatever was being made: what a
  // command was writing is abandoned on the way out, and no output is put
  // in place.
  try {
    return parse_and_run(argc, argv, reporter);
  } catch (const std::bad_alloc&) {
    reporter.say_as_is(RKT_ERR_NO_MEMORY);
  }
  return 1;
}
