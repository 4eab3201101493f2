/*
 * Builds file names for archives and stores images under them without losing what is already
 * there. NameFieldsOf collects an image's values, ExpandNameTemplate puts them into the user's
 * pattern, and SafeNamePart cleans the free-text description on the way. StoreArchive then tries
 * the name and its numbered variants until one already holds the same bytes or can be written,
 * leaving the writing itself to WriteFileAtomically.
 */
#include "workflow/file_naming.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include <utf8.h>

#include "workflow/folder_files.h"
#include "workflow/iso_time.h"
#include "workflow/text_encoding.h"

namespace vs {

namespace {

// The characters a file name made from a description must not carry: they mean something to
// a file system or a shell.
constexpr std::string_view kReplacedCharacters = " \"*+,./:;<=>?[\\]|";

std::string StartText(std::time_t start) {
    std::tm local{};
    if (!CivilTime(start, TimeBase::kLocal, local))
        return "00000000-000000";
    char text[80];
    // tm counts years from 1900 and months from 0: 124, 2 and 5 print as 20240305.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// lstat does not follow links, so a dangling link counts as a taken name.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A regular file, or a link to one: the only things a save may replace (--force).
bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// NAME.dtf, NAME-1.dtf, NAME-2.dtf, ...
std::string Candidate(const std::string& name, int n) {
    if (n == 0)
        return name;
    // The number goes before the last dot: "a.b.dtf" with 2 gives "a.b-2.dtf". A name whose only
    // dot is its first character gets it at the end.
    const auto dot = name.rfind('.');
    const std::string suffix = "-" + std::to_string(n);
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

}  // namespace

std::string DefaultFileName(std::string_view description) {
    const std::string name = SafeNamePart(description);
    auto end = name.begin();
    // Counts code points, not bytes, so a multi-byte character is never cut in half; shorter names
    // stop at their end.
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
    // SampleTime demands this output, but the name has no use for it.
    std::uint8_t half = 0;
    image.SampleTime(0, fields.start, half);
    return fields;
}

std::string SafeNamePart(std::string_view text) {
    // Text ends at the first NUL; without one, find returns npos and substr takes everything.
    const std::string utf8 = TextToUtf8(text.substr(0, text.find('\0')));
    std::string safe;
    for (auto next = utf8.begin(); next != utf8.end();) {
        const auto character = next;
        const char32_t code = utf8::unchecked::next(next);
        // The range test must come before the cast: U+012A cut down to a char would be 0x2A, the
        // '*' of the list.
        const bool special =
            code < 0x80 && kReplacedCharacters.find(static_cast<char>(code)) != std::string_view::npos;
        // A leading '-' would make the name an option to the next command it is given to.
        if (IsControlCharacter(code) || special || (safe.empty() && code == '-')) {
            // One underscore per character: "-a/b" becomes "_a_b". The dash test holds only while
            // nothing has been written, so later dashes survive.
            safe += '_';
        } else {
            safe.append(character, next);
        }
    }
    return safe.empty() ? "untitled" : safe;
}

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
        // Continues after the closing brace. Inserted values go straight to the output, so braces
        // inside a description are not expanded.
        i = close;
    }
    // Checked on the finished name, because slashes and dots can come from the pattern's literal
    // text, which is copied unfiltered.
    if (out.empty() || out == "." || out == ".." || out.find('/') != std::string::npos) {
        error = "the name template must give a plain file name, not \"" + out + "\"";
        return false;
    }
    return true;
}

StoreOutcome StoreArchive(const LoggerImage& image, const std::string& folder,
                          const std::string& name, bool force) {
    StoreOutcome outcome;
    const std::uint8_t* bytes = image.Data();
    const std::size_t length = image.UsedLength();
    if (bytes == nullptr || length > image.DataSize()) {
        outcome.path = folder + "/" + name;
        outcome.save.error = FileError::kInvalidFile;
        outcome.save.systemError = EBADF;
        return outcome;
    }
    for (int n = 0; n < 10000; ++n) {
        outcome.path = folder + "/" + Candidate(name, n);
        // Comes before the force test, so storing the same archive again writes nothing and makes
        // no numbered duplicate.
        if (Exists(outcome.path) && HoldsExactly(outcome.path, bytes, length)) {
            outcome.status = StoreStatus::kUnchanged;
            return outcome;
        }
        // Even with force, a directory or device under this name is not replaced; the other branch
        // moves on to the next number.
        if (force && (!Exists(outcome.path) || IsRegularFile(outcome.path))) {
            outcome.save = WriteFileAtomically(outcome.path, bytes, length, Overwrite::kReplace);
        } else {
            if (Exists(outcome.path))
                continue;
            // kNever covers the moment between the look above and the write: a file created in it
            // gives EEXIST, and the next number is tried.
            outcome.save = WriteFileAtomically(outcome.path, bytes, length, Overwrite::kNever);
            if (outcome.save.systemError == EEXIST)
                continue;  // appeared meanwhile
        }
        outcome.status = outcome.save.Ok() ? StoreStatus::kSaved : StoreStatus::kFailed;
        return outcome;
    }
    outcome.status = StoreStatus::kFailed;
    // Reached when the plain name and numbers 1 to 9999 are all taken.
    outcome.save.error = FileError::kDirectoryFull;
    return outcome;
}

}  // namespace vs
