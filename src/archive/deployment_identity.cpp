/*
 * Compares two launch headers in two ranges around the one byte at kUsedBlocks and stops before
 * kWrapCount, so nothing from there on counts.
 */
#include "archive/deployment_identity.h"

#include <algorithm>

#include "image/header_layout.h"

namespace vs {

bool SameDeployment(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    using namespace header;
    // A span too short for the header matches nothing, not even itself.
    if (a.size() < kLaunchHeaderSize || b.size() < kLaunchHeaderSize)
        return false;
    const auto equal = [&](std::size_t from, std::size_t to) {
        return std::equal(a.begin() + from, a.begin() + to, b.begin() + from);
    };
    return equal(0, kUsedBlocks) && equal(kUsedBlocks + 1, kWrapCount);
}

}  // namespace vs
