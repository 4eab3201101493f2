/*
 * Gives the commands that read .dtf files their common options and one way to report a file that
 * can't be used. ReadArchiveOrReport prints either the error or the archive's notes, and also
 * records a failure in the exit status and the JSON array.
 */
#include "cli/file_inputs.h"

#include <algorithm>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "archive/archive_notes.h"
#include "archive/text_encoding.h"
#include "cli/command.h"

namespace vs::cli {

namespace {

nlohmann::ordered_json FailedFileJson(const std::string& path, const ArchiveFile& file) {
    // A path may hold any bytes, but nlohmann's dump throws by default on invalid UTF-8, so it is
    // converted first.
    nlohmann::ordered_json failed{{"file", TextToUtf8(path)}};
    if (file.error == ArchiveFileError::kNotArchive) {
        // Only a file that was read and refused has a result code worth giving; otherwise the key
        // stays, with null.
        failed["result"] = file.result;
    } else {
        failed["result"] = nullptr;
    }
    failed["error"] = PrintableText(file.message);
    return failed;
}

}  // namespace

void AddFileInputs(CLI::App& command, FileInputs& inputs, const char* fileHelp, bool json) {
    command.add_option("FILE", inputs.files, fileHelp)->required();
    if (json) {
        command.add_flag("--json", inputs.json, "A JSON array with one object per file");
    }
    AddZoneOption(command, inputs.zone);
    command.add_flag("--utc", inputs.utc,
                     "Show times in UTC (with a Z) instead of the zone's local time");
}

void PrintArchiveNotes(const std::string& path, const LoggerImage& image) {
    for (const std::string& note : ArchiveNotes(image))
        std::fprintf(stderr, "vaultscan: %s: %s\n", PrintableText(path).c_str(), note.c_str());
}

ArchiveFile ReadArchiveOrReport(const std::string& path, bool json, nlohmann::ordered_json& objects,
                                ExitStatus& worst) {
    ArchiveFile file = ReadArchiveFile(path);
    if (file.error != ArchiveFileError::kNone) {
        std::fprintf(stderr, "vaultscan: %s\n", PrintableText(file.message).c_str());
        // Only ever rises: after a 5, a later 4 leaves it at 5.
        worst = std::max(worst, ExitStatusOf(file.error));
        if (json)
            objects.push_back(FailedFileJson(path, file));
    } else {
        // The image is dereferenced only here, where the read succeeded; callers must test `error`
        // before they do the same.
        PrintArchiveNotes(path, *file.image);
    }
    return file;
}

}  // namespace vs::cli
