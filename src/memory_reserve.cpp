// memory_reserve.cpp - the reserve and its new-handler.
#include "memory_reserve.h"

#include <cstdlib>
#include <new>

namespace {

// Each failure gives back one piece: enough for the exception and for what
// the run does on its way out, and room for many failed lines. Few pieces:
// setting each aside writes to a page of memory, which a short run pays for.
constexpr int PIECES = 8;
constexpr std::size_t PIECE_SIZE = 32 * 1024;
void* pieces[PIECES];
int pieces_left = 0;

void give_back_and_throw() {
  if (pieces_left > 0) std::free(pieces[--pieces_left]);
  throw std::bad_alloc();
}

}  // namespace

bool reserve_memory_for_errors() {
  while (pieces_left < PIECES) {
    void* p = std::malloc(PIECE_SIZE);
    if (p == nullptr) return false;
    pieces[pieces_left++] = p;
  }
  std::set_new_handler(give_back_and_throw);
  return true;
}
