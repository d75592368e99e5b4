// commands.h - rktab's six commands. Each reads its files, writes its
// output (standard output or the file of -o, put in place only once
// complete) and says what there is to say on standard error through the
// reporter; it returns the exit status, 0 or 1, or throws std::bad_alloc
// when memory runs out (main says so). Only main ends the process.
#pragma once

#include "rktab/arguments.h"
#include "rktab/reporter.h"

int show_command(const Arguments& arguments, Reporter& reporter);
int build_command(const Arguments& arguments, Reporter& reporter);
int check_command(const Arguments& arguments, Reporter& reporter);
int import_command(const Arguments& arguments, Reporter& reporter);
int export_command(const Arguments& arguments, Reporter& reporter);
int type_command(const Arguments& arguments, Reporter& reporter);
