// bare.cpp - the floor of a small case: a C++ program built and linked as
// rkconv is, so that it loads and starts the same libraries. Without
// arguments it only starts and exits; with them it also does the case's
// reads and writes (floor_io.h).
#include <memory>
#include <string>
#include <vector>

#include "floor_io.h"

int main(int argc, char** argv) {
  // Touches the C++ library as any C++ program does, so that nothing of its
  // start-up can be left out by the linker.
  auto args = std::make_unique<std::vector<std::string>>(argv, argv + argc);
  if (args->size() > 1) return floor_io(argc - 1, argv + 1);
  return 0;
}
