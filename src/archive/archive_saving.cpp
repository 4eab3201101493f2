/*
 * Writes the used part of an image to a given path, or stores it in a folder under the first
 * suitable name. Both ways first check that the image really holds UsedLength bytes, and both
 * leave the writing to WriteFileAtomically. StoreArchive tries numbered names in turn until one
 * holds the same bytes or can be written.
 */
#include "archive/archive_saving.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "archive/folder_files.h"

namespace vs {

namespace {

// lstat does not follow links, so a dangling link counts as a name that is taken.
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
    const auto dot = name.rfind('.');
    const std::string suffix = "-" + std::to_string(n);
    // A leading dot starts no extension: ".dtf" becomes ".dtf-1", while "a.b.dtf" becomes
    // "a.b-1.dtf".
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

}  // namespace

SaveResult SaveArchive(const LoggerImage& image, const std::string& path) {
    if (!image.HasData() || image.UsedLength() > image.DataSize()) {
        SaveResult result;
        result.error = FileError::kInvalidFile;
        result.systemError = EBADF;
        return result;
    }
    return WriteFileAtomically(path, image.Data(), image.UsedLength());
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
        // Compared before `force` is considered, so storing the same archive again writes nothing,
        // even when its copy has a numbered name.
        if (Exists(outcome.path) && HoldsExactly(outcome.path, bytes, length)) {
            outcome.status = StoreStatus::kUnchanged;
            return outcome;
        }
        // With `force`, a folder or other special file is still not replaced; the search moves on
        // to the next name.
        if (force && (!Exists(outcome.path) || IsRegularFile(outcome.path))) {
            outcome.save = WriteFileAtomically(outcome.path, bytes, length, Overwrite::kReplace);
        } else {
            if (Exists(outcome.path))
                continue;
            outcome.save = WriteFileAtomically(outcome.path, bytes, length, Overwrite::kNever);
            if (outcome.save.systemError == EEXIST)
                continue;  // appeared meanwhile
        }
        outcome.status = outcome.save.Ok() ? StoreStatus::kSaved : StoreStatus::kFailed;
        return outcome;
    }
    // All 10000 names were taken; path keeps the last one tried.
    outcome.status = StoreStatus::kFailed;
    outcome.save.error = FileError::kDirectoryFull;
    return outcome;
}

}  // namespace vs
