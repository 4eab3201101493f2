#include "cli/help_format.h"

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace vs::cli {

namespace {

// The option's type name as the parser keeps it, split at the first colon into the name given
// to it and what its checks add: "N" and "INT in [1 - 1000000]", "TEXT" and "{csv,json}".
struct TypeParts {
    std::string name;
    std::string checks;
};

TypeParts PartsOf(const CLI::Option* option) {
    const std::string full = option->get_type_name();
    const std::size_t colon = full.find(':');
    if (colon == std::string::npos)
        return {full, ""};
    return {full.substr(0, colon), full.substr(colon + 1)};
}

bool IsParserWord(std::string_view word) {
    for (const std::string_view parser : {"TEXT", "INT", "UINT", "FLOAT", "NUMBER", "DOUBLE"}) {
        if (word == parser)
            return true;
    }
    return false;
}

// "N" for a number, the long name in capitals for a text, else the name the option was given.
std::string ValueName(const CLI::Option* option, const TypeParts& type) {
    if (!IsParserWord(type.name))
        return type.name;
    if (type.name != "TEXT")
        return "N";
    std::string name = option->get_lnames().empty() ? option->get_name() : option->get_lnames()[0];
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

bool TakesMany(const CLI::Option* option) {
    return option->get_expected_max() == CLI::detail::expected_max_vector_size;
}

// "csv|json" from the "{csv,json}" of a choice among set values, or nothing.
std::string Choices(const TypeParts& type) {
    const std::size_t open = type.checks.find('{');
    const std::size_t close = type.checks.find('}', open);
    if (open == std::string::npos || close == std::string::npos)
        return "";
    std::string choices = type.checks.substr(open + 1, close - open - 1);
    for (char& c : choices) {
        if (c == ',')
            c = '|';
    }
    return choices;
}

std::string Names(const std::set<CLI::Option*>& options) {
    std::string text;
    for (const CLI::Option* option : options)
        text += (text.empty() ? "" : ", ") + option->get_name();
    return text;
}

}  // namespace

std::string HelpFormat::make_option(const CLI::Option* option, bool isPositional) const {
    std::string left = make_option_name(option, isPositional);
    if (isPositional) {
        if (TakesMany(option))
            left += " ...";
    } else if (option->get_type_size() != 0) {
        const TypeParts type = PartsOf(option);
        const std::string choices = Choices(type);
        left += " " + (choices.empty() ? ValueName(option, type) : choices);
        if (TakesMany(option))
            left += " ...";
    }
    std::stringstream out;
    CLI::detail::format_help(out, left, make_option_desc(option), column_width_);
    return out.str();
}

std::string HelpFormat::make_option_desc(const CLI::Option* option) const {
    std::string text = option->get_description();
    std::string notes;
    const auto note = [&notes](const std::string& more) {
        notes += (notes.empty() ? "" : "; ") + more;
    };
    // "INT in [0 - 100]" says the range.
    const std::string checks = PartsOf(option).checks;
    if (const std::size_t in = checks.find(" in ["); in != std::string::npos) {
        std::string range = checks.substr(in + 5, checks.find(']', in) - in - 5);
        if (const std::size_t dash = range.find(" - "); dash != std::string::npos)
            range.replace(dash, 3, " to ");
        note(range);
    }
    // An argument in its place on the line is required by the usage line already.
    if (option->get_required() && !option->get_positional())
        note("required");
    if (const std::set<CLI::Option*> needs = option->get_needs(); !needs.empty())
        note("needs " + Names(needs));
    if (const std::set<CLI::Option*> excludes = option->get_excludes(); !excludes.empty())
        note("not with " + Names(excludes));
    if (notes.empty())
        return text;
    // "(default: 1)" and "(0 to 3600)" become "(default: 1; 0 to 3600)".
    if (!text.empty() && text.back() == ')')
        return text.substr(0, text.size() - 1) + "; " + notes + ")";
    return text + " (" + notes + ")";
}

}  // namespace vs::cli
