/*
 * Puts one archive of a run into the folder and reports what became of it. Store first expands the
 * name template, then looks for a shorter copy of the same deployment to replace under that copy's
 * own name, and only without one goes through StoreArchive with the template's name. Both ways
 * feed the set of written names, which lasts from row to row and turns force off for a name
 * already used in this run. With a library, a row that ended in the folder is recorded there.
 */
#include "workflow/folder_store.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "archive/archive_file.h"
#include "archive/archive_saving.h"
#include "archive/copy_extension.h"
#include "archive/file_naming.h"
#include "archive/folder_files.h"
#include "library/file_digest.h"
#include "workflow/archive_recording.h"

namespace vs {

std::string WithoutTrailingSlash(std::string folder) {
    // A lone "/" stays as it is, while "out//" becomes "out".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

FolderStore::FolderStore(std::string folder, std::string nameTemplate, bool force,
                         ArchiveLibrary* library)
    : folder_(WithoutTrailingSlash(std::move(folder))),
      nameTemplate_(std::move(nameTemplate)),
      force_(force),
      library_(library) {}

// True means the row is settled, even when the write failed, so Store does not go on to save it
// under another name. The tests that reject a candidate come before outcome is touched, so false
// leaves it as it was.
bool FolderStore::ReplaceOutgrownCopy(std::size_t row, const ArchiveSlots& slots,
                                      RowOutcome& outcome) {
    if (library_ == nullptr || !library_->IsOpen())
        return false;
    const LoggerImage& image = *slots[row].image;
    const std::vector<ArchiveRecord> partial = CopiesSavedWhileCurrent(*library_, folder_, image);
    const std::uint8_t* bytes = image.Data();
    const std::size_t length = image.UsedLength();
    for (const ArchiveRecord& record : partial) {
        const std::filesystem::path recorded = record.path;
        // Only the very bytes the library saw, read once: they are what is compared.
        std::vector<std::uint8_t> old;
        std::uint64_t size = 0;
        // The limit is one byte above the longest archive, so that a file that is too long shows
        // as such. A file changed since it was recorded fails the digest test and is passed over.
        if (!ReadRegularFile(record.path, kMaxArchiveFile + 1, old, size) ||
            old.size() > kMaxArchiveFile || Sha256Text(old) != record.sha256)
            continue;
        LoggerImage copy;
        if (copy.LoadImage(old.data(), old.size()) != rc::kOk || !ExtendsCopy(copy, image))
            continue;
        const std::string name = recorded.filename().string();
        outcome.path = folder_ + "/" + name;
        // Entered before the write, so that the name counts as used even if the write fails.
        written_.insert(name);
        if (old.size() == length && std::equal(old.begin(), old.end(), bytes)) {
            outcome.status = RowStatus::kUnchanged;
            return true;
        }
        const SaveResult saved =
            WriteFileAtomically(outcome.path, bytes, length, Overwrite::kReplace);
        if (!saved.Ok()) {
            outcome.status = RowStatus::kNotSaved;
            outcome.save = saved;
            outcome.error = FileErrorText(saved.error, outcome.path);
            outcome.path.clear();
            return true;
        }
        outcome.status = RowStatus::kSaved;
        outcome.outgrewCopy = true;
        return true;
    }
    return false;
}

RowOutcome FolderStore::Store(std::size_t row, const ArchiveSlots& slots) {
    const LoggerImage& image = *slots[row].image;
    RowOutcome outcome;
    // An archive number the slots cannot give becomes 0 in the name fields.
    const NameFields fields = NameFieldsOf(image, row, slots.ArchiveNumberOfRow(row).value_or(0));
    std::string name;
    if (!ExpandNameTemplate(nameTemplate_, fields, name, outcome.error)) {
        outcome.status = RowStatus::kNotSaved;
        return outcome;
    }
    // Tried before the ordinary store, which, unless forced, would keep the shorter copy as a file
    // with other content and put the longer one beside it.
    if (ReplaceOutgrownCopy(row, slots, outcome)) {
        if (outcome.status != RowStatus::kNotSaved)
            outcome.libraryProblem = RecordSavedRow(library_, slots, row, outcome.path);
        return outcome;
    }
    // A forced store replaces files of earlier runs, never one it has just written under the
    // same name.
    const bool force = force_ && !written_.contains(name);
    const StoreOutcome stored = StoreArchive(image, folder_, name, force);
    // Both names count as used: if A.dtf was taken and the archive went to A-1.dtf, force is off
    // for a later row whose name comes out as either.
    written_.insert(name);
    written_.insert(std::filesystem::path(stored.path).filename().string());
    outcome.path = stored.path;
    if (stored.status != StoreStatus::kFailed && library_ != nullptr)
        outcome.libraryProblem = RecordSavedRow(library_, slots, row, outcome.path);
    switch (stored.status) {
        case StoreStatus::kSaved:
            outcome.status = RowStatus::kSaved;
            outcome.renamed = std::filesystem::path(stored.path).filename() != name;
            break;
        case StoreStatus::kUnchanged:
            outcome.status = RowStatus::kUnchanged;
            break;
        case StoreStatus::kFailed:
            outcome.status = RowStatus::kNotSaved;
            outcome.save = stored.save;
            outcome.error = stored.save.lengthMismatch
                                ? std::string(kLengthProblemText) + ": " + stored.path
                                : FileErrorText(stored.save.error, stored.path);
            // Cleared only after the error text has used it; an empty path tells the caller that
            // no file holds the archive.
            outcome.path.clear();
            break;
    }
    return outcome;
}

}  // namespace vs
