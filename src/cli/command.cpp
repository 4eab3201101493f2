/*
 * Adds the --tz option, whose value must be a name that IsKnownTimeZone accepts.
 */
#include "cli/command.h"

#include <CLI/CLI.hpp>

#include "core/time_zone.h"

namespace vs::cli {

void AddZoneOption(CLI::App& command, std::string& zone, const char* help) {
    command.add_option("--tz", zone, help)
        ->type_name("ZONE")
        ->check(CLI::Validator(
            [](const std::string& name) {
                // CLI11 takes an empty string as valid and any other text as the error to show.
                return IsKnownTimeZone(name) ? std::string() : UnknownTimeZoneText(name);
            },
            "ZONE"));
}

}  // namespace vs::cli
