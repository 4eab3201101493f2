// The image walk's broken invariants as test failures: the case fails where the check is, and
// the walk stops there (BrokenInvariant), since what it reads next may rest on the check.
#include "broken_invariant.h"

#include <gtest/gtest.h>

#include "fuzz_check.h"

namespace vs::fuzz {

void BreakInvariant(const char* file, int line, const char* condition) {
    ADD_FAILURE_AT(file, line) << "invariant broken: " << condition;
    throw test::BrokenInvariant{};
}

}  // namespace vs::fuzz
