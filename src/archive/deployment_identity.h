// Which saved copies hold the same deployment. A copy read while the logger was still
// recording differs from a later one in the used-block count, and a copy of a ring that has
// gone round again in the wrap count; every other byte of the launch header stays as the
// launch wrote it, so that the two agree on everything else.
#pragma once

#include <cstdint>
#include <span>

namespace vs {

// Whether two launch headers (offsets 0 to 243) are of one deployment.
bool SameDeployment(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace vs
