// main.cpp - rktab's main(): the process set up, then the program run. Only
// main ends the process.
#include "platform.h"
#include "rktab/program.h"
#include "rktab/system.h"

int main(int argc, char** argv) {
  ignore_file_size_signal();
  // Before anything is opened: a file of ours on descriptor 1 would take
  // what is printed, on descriptor 2 the messages. Where even the null
  // device cannot be opened, no file of ours is safe: end before any.
  if (!occupy_standard_descriptors()) return 1;
  use_binary_stdout();
  use_binary_stdin();
  return run_program(argc, argv);
}
