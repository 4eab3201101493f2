#include "workflow/folder_store.h"

#include <filesystem>
#include <utility>

#include "archive/archive_saving.h"
#include "archive/file_naming.h"

namespace vs {

std::string WithoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

FolderStore::FolderStore(std::string folder, std::string nameTemplate, bool force)
    : folder_(WithoutTrailingSlash(std::move(folder))),
      nameTemplate_(std::move(nameTemplate)),
      force_(force) {}

RowOutcome FolderStore::Store(std::size_t row, const ArchiveSlots& slots) {
    const LoggerImage& image = *slots[row].image;
    RowOutcome outcome;
    const NameFields fields = NameFieldsOf(image, row, slots.ArchiveNumberOfRow(row).value_or(0));
    std::string name;
    if (!ExpandNameTemplate(nameTemplate_, fields, name, outcome.error)) {
        outcome.status = RowStatus::kNotSaved;
        return outcome;
    }
    // A forced store replaces files of earlier runs, never one it has just written under the
    // same name.
    const bool force = force_ && !written_.contains(name);
    const StoreOutcome stored = StoreArchive(image, folder_, name, force);
    written_.insert(name);
    written_.insert(std::filesystem::path(stored.path).filename().string());
    outcome.path = stored.path;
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
            outcome.path.clear();
            break;
    }
    return outcome;
}

}  // namespace vs
