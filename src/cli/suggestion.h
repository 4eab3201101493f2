// "did you mean 'get'?": the known name nearest to one that was mistyped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vs::cli {

// The name of `known` that is fewest edits (insertions, deletions, substitutions, swaps of
// neighbours) away from `typed`, if it is near enough to be what was meant: at most two edits,
// and fewer than half the typed length. Empty when none is.
std::string NearestName(std::string_view typed, const std::vector<std::string>& known);

}  // namespace vs::cli
