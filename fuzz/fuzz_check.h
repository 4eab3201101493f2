// Invariants the fuzzers hold the code to. A broken one is a finding like a crash: the
// fuzzers print what failed and abort, so libFuzzer keeps the input (broken_invariant.cpp).
// The image tests walk images with the same checks; there a broken one fails the case.
#pragma once

namespace vs::fuzz {

// Reports `condition` at `file`:`line` as broken; never returns to the check.
[[noreturn]] void BreakInvariant(const char* file, int line, const char* condition);

}  // namespace vs::fuzz

#define FUZZ_CHECK(condition)                                           \
    do {                                                                \
        if (!(condition))                                               \
            ::vs::fuzz::BreakInvariant(__FILE__, __LINE__, #condition); \
    } while (false)
