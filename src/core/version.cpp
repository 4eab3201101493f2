/*
 * Joins the version number and the git description, both fixed when the program is built, into the
 * text it prints; without a git description the brackets are left out too.
 */
#include "core/version.h"

#include "core/git_description.h"  // generated on every build, see cmake/git_description.cmake

namespace vs {

std::string_view ProductVersion() {
    return VAULTSCAN_VERSION;
}

std::string_view GitDescription() {
    return VAULTSCAN_GIT_DESCRIPTION;
}

std::string FullVersion() {
    std::string version(ProductVersion());
    if (!GitDescription().empty())
        version += " (git " + std::string(GitDescription()) + ")";
    return version;
}

std::string VersionLine(std::string_view program) {
    return std::string(program) + " " + FullVersion();
}

}  // namespace vs
