/*
 * Prints the failed condition with its file and line, then aborts the process.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"

namespace vs::fuzz {

void BreakInvariant(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}

}  // namespace vs::fuzz
