// main.cpp - rktab's main(): the process set up, then the program run. Only
// main ends the process.
#include "platform.h"
#include "rktab/program.h"
#include "rktab/system.h"

int main(int argc, char** argv) {
  ignore_file_size_signal();
  use_binary_stdout();
  use_binary_stdin();
  return run_program(argc, argv);
}
