/* floor.c - the floor of a large case: a C program that does rkconv's reads
 * and writes and nothing else (floor_io.h). */
#include "floor_io.h"

int main(int argc, char** argv) { return floor_io(argc - 1, argv + 1); }
