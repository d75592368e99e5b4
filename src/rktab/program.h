// program.h - rktab from its command line to its exit status, in process:
// main() is this and the process's own set-up.
#pragma once

// Parses the command line, runs the one command it names and returns the
// status the process ends with. Memory that runs out anywhere on the way,
// the command line and the help among them, is reported and gives status 1.
int run_program(int argc, char** argv);
