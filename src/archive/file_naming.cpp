/*
 * Builds file names from a description alone or from a template filled with a deployment's fields.
 * Both ways send the description through the same cleaning step, which converts it to UTF-8 and
 * puts '_' in place of unwanted characters. The template's own text is not cleaned; the expanded
 * name is instead checked as a whole and refused if it is not a plain file name.
 */
#include "archive/file_naming.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <utf8.h>

#include "archive/folder_files.h"
#include "archive/iso_time.h"
#include "archive/text_encoding.h"

namespace vs {

namespace {

// The characters a file name made from a description must not carry: they mean something to
// a file system or a shell.
constexpr std::string_view kReplacedCharacters = " \"*+,./:;<=>?[\\]|";

// Gives 20240305-140709 for 5 March 2024, 14:07:09 local time; a time that cannot be converted
// gives zeros in the same shape.
std::string StartText(std::time_t start) {
    std::tm local{};
    if (!CivilTime(start, TimeBase::kLocal, local))
        return "00000000-000000";
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

std::string DefaultFileName(std::string_view description) {
    const std::string name = SafeNamePart(description);
    auto end = name.begin();
    // Counts characters, not bytes, so that the cut never splits a multi-byte one: "Pump 3 north"
    // becomes "Pump_3_n.dtf".
    for (int count = 0; count < 8 && end != name.end(); ++count)
        utf8::unchecked::next(end);
    return std::string(name.begin(), end) + ".dtf";
}

NameFields NameFieldsOf(const LoggerImage& image, std::size_t row, std::uint16_t archive) {
    NameFields fields;
    fields.serial = image.SerialNumber();
    fields.deployment = image.DeploymentNumber();
    fields.row = row;
    fields.archive = archive;
    fields.description = image.Description();
    // The start is the time of sample 0; its half-second part is dropped, since the name shows
    // whole seconds.
    std::uint8_t half = 0;
    image.SampleTime(0, fields.start, half);
    return fields;
}

std::string SafeNamePart(std::string_view text) {
    // Text behind the first NUL is ignored; without a NUL, find returns npos and substr takes
    // everything.
    const std::string utf8 = TextToUtf8(text.substr(0, text.find('\0')));
    std::string safe;
    for (auto next = utf8.begin(); next != utf8.end();) {
        const auto character = next;
        // Only ASCII codes are looked up, because narrowing a larger one to char could match by
        // accident: U+012F would turn into '/'.
        const char32_t code = utf8::unchecked::next(next);
        const bool special = code < 0x80 && kReplacedCharacters.find(static_cast<char>(code)) !=
                                                std::string_view::npos;
        // A leading '-' would make the name an option to the next command it is given to.
        if (IsControlCharacter(code) || IsDirectionControl(code) || special ||
            (safe.empty() && code == '-')) {
            safe += '_';
        } else {
            safe.append(character, next);
        }
    }
    return safe.empty() ? "untitled" : safe;
}

// With serial 1234 and row 2, "{serial}-{row}" gives "1234-2". After a failure `out` may hold part
// of a name or the refused one, so use it only on true.
bool ExpandNameTemplate(std::string_view pattern, const NameFields& fields, std::string& out,
                        std::string& error) {
    out.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '{') {
            out += pattern[i];
            continue;
        }
        const auto close = pattern.find('}', i);
        if (close == std::string_view::npos) {
            error = "unclosed '{' in the name template";
            return false;
        }
        const std::string_view field = pattern.substr(i + 1, close - i - 1);
        if (field == "serial")
            out += std::to_string(fields.serial);
        else if (field == "deployment")
            out += std::to_string(fields.deployment);
        else if (field == "row")
            out += std::to_string(fields.row);
        else if (field == "archive")
            out += std::to_string(fields.archive);
        else if (field == "description")
            out += SafeNamePart(fields.description);
        else if (field == "start")
            out += StartText(fields.start);
        else {
            error = "unknown field {" + std::string(field) +
                    "} in the name template (known: serial, deployment, row, archive, "
                    "description, start)";
            return false;
        }
        // Moves to the closing brace, which the loop then steps over. Inserted text is not scanned
        // again, so braces in a description stay as they are.
        i = close;
    }
    // A '/' can only come from the template's own text here, since the cleaning step replaces it
    // in descriptions.
    if (out.empty() || out == "." || out == ".." || out.find('/') != std::string::npos) {
        error = "the name template must give a plain file name, not \"" + out + "\"";
        return false;
    }
    return true;
}

}  // namespace vs
