// Where the archive library lives unless the user names another file: in the user's data
// folder, $XDG_DATA_HOME/vaultscan/library.sqlite, which is ~/.local/share when XDG_DATA_HOME
// is unset, empty or not an absolute path.
#pragma once

#include <string>

namespace vs {

// Empty when there is neither a data folder nor a home folder to put it in.
std::string DefaultLibraryPath();

// The same from given values of XDG_DATA_HOME and HOME (null: unset).
std::string DefaultLibraryPathFor(const char* dataHome, const char* home);

}  // namespace vs
