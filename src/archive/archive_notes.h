// What is odd about an archive that is read all the same, in words for every reader: the
// command line prints these notes beside what it reads, the viewer shows them, and JSON
// descriptions carry them. An archive as the logger writes it has none.
#pragma once

#include <string>
#include <vector>

#include "image/logger_image.h"

namespace vs {

std::vector<std::string> ArchiveNotes(const LoggerImage& image);

}  // namespace vs
