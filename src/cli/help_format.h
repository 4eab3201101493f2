// How --help lays out an option: its names and the name of its value ("--retries N",
// "--format csv|json", "FILE ..."), then its description, with the range of a number, and
// what it needs or excludes, said in words at the end ("(0 to 100)", "(not with --delay)").
// The parser's own type words ("INT:INT in [0 - 100]", "TEXT", "REQUIRED") stay out of it; the
// man pages are made from this help, and read the same.
#pragma once

#include <CLI/CLI.hpp>

namespace vs::cli {

class HelpFormat : public CLI::Formatter {
public:
    std::string make_option(const CLI::Option* option, bool isPositional) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
};

}  // namespace vs::cli
