// The product's version. The number is set once, by project() in the top-level CMakeLists.txt;
// a build from a git checkout also knows which commit it was built from.
#pragma once

#include <string>
#include <string_view>

namespace vs {

// "1.0".
std::string_view ProductVersion();

// `git describe` of the tree that was built ("v1.0-4-g62e0d40-dirty", or the commit alone
// when no release is tagged); empty when the sources did not come from git.
std::string_view GitDescription();

// The version with the git description, when there is one: "1.0 (git 62e0d40)".
std::string FullVersion();

// The line a program prints for --version: "vaultscan 1.0 (git 62e0d40)".
std::string VersionLine(std::string_view program);

}  // namespace vs
