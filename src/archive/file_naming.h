// File names for saved archives: the name the save dialog proposes and the command line's
// template with fields taken from the archive.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "image/logger_image.h"

namespace vs {

// Up to 8 characters of SafeNamePart of the description, then ".dtf".
std::string DefaultFileName(std::string_view description);

inline constexpr std::string_view kDefaultNameTemplate = "{serial}-{deployment}.dtf";

struct NameFields {
    std::uint32_t serial = 0;
    std::uint16_t deployment = 0;
    std::size_t row = 0;
    std::uint16_t archive = 0;
    std::string description;
    std::time_t start = 0;
};
NameFields NameFieldsOf(const LoggerImage& image, std::size_t row, std::uint16_t archive);

// A logger text made safe for a file name: read as every table shows it (TextToUtf8), so the
// name is valid UTF-8; the 17 characters that mean something to a file system or a shell
// and every control and direction control replaced by '_', and a leading '-' too, so that the name
// never starts with '-' or '.'. An empty text gives "untitled".
std::string SafeNamePart(std::string_view text);

// Expands {serial}, {deployment}, {row}, {archive}, {description} and {start}
// (YYYYMMDD-HHMMSS, local time). False, with `error` set, for an unknown field or a template
// that would leave the output folder (a '/' in it, or a name of "." or "..").
bool ExpandNameTemplate(std::string_view pattern, const NameFields& fields, std::string& out,
                        std::string& error);

}  // namespace vs
