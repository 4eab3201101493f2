/*
 * Saves archives to files and enters the saved copies in the archive library, which it can also
 * open and search. SaveRowAs writes the file first and records it only if that succeeded. Library
 * trouble is passed back as text beside the file's result, so it never turns a good save into a
 * failed one.
 */
#include "workflow/archive_recording.h"

#include <algorithm>
#include <filesystem>

#include "archive/archive_saving.h"
#include "library/library_location.h"

namespace vs {

std::string RecordSavedRow(ArchiveLibrary* library, const ArchiveSlots& slots, std::size_t row,
                           const std::string& path) {
    if (library == nullptr || !library->IsOpen())
        return "the archive library is not open";
    // Dereferences the row's image without a test, so the caller must pass a row that holds one.
    ArchiveRecord record = RecordOfSavedCopy(*slots[row].image, path, slots[row].read);
    return library->Save(record).message;
}

std::vector<ArchiveRecord> CopiesSavedWhileCurrent(ArchiveLibrary& library,
                                                   const std::string& folder,
                                                   const LoggerImage& image) {
    std::vector<ArchiveRecord> partial;
    if (!library
             .SavedWhileCurrent(image.SerialNumber(), image.DeploymentNumber(),
                                image.RawStartTime(), partial)
             .Ok())
        return {};
    // Only files directly in the folder stay: for /data, a copy at /data/a.bin is kept and one at
    // /data/old/a.bin is dropped. The library's order is preserved.
    const std::filesystem::path place = LibraryPathOf(folder);
    std::erase_if(partial, [&place](const ArchiveRecord& record) {
        return std::filesystem::path(record.path).parent_path() != place;
    });
    return partial;
}

std::unique_ptr<ArchiveLibrary> OpenLibrary(const std::string& path, std::string& problem) {
    auto library = std::make_unique<ArchiveLibrary>();
    // On failure the opened object is discarded and the caller gets null, a value RecordSavedRow
    // accepts and answers with a message.
    const LibraryStatus status = library->Open(path.empty() ? DefaultLibraryPath() : path);
    if (!status.Ok()) {
        problem = status.message;
        return nullptr;
    }
    problem.clear();
    return library;
}

RowSave SaveRowAs(ArchiveLibrary* library, const ArchiveSlots& slots, std::size_t row,
                  const std::string& path) {
    RowSave out;
    out.save = SaveArchive(*slots[row].image, path);
    // After a failed save libraryProblem stays empty too, so it means "recorded" only when save
    // itself is Ok.
    if (out.save.Ok())
        out.libraryProblem = RecordSavedRow(library, slots, row, path);
    return out;
}

}  // namespace vs
