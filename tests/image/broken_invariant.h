// What the image walk throws in the tests when one of its invariants is broken.
#pragma once

#include "image/logger_image.h"
#include "image_walk.h"

namespace vs::test {

struct BrokenInvariant {};

// Walks the image as the fuzzers do; false when an invariant is broken (the case has failed
// at the check then).
inline bool WalkHolds(const LoggerImage& image) {
    try {
        fuzz::WalkImage(image);
        return true;
    } catch (const BrokenInvariant&) {
        return false;
    }
}

}  // namespace vs::test
