// The main window's save commands. "Save" writes the selected archives one by one, each
// through a save dialog of its own. "Save All..." and "Save Selected to Folder..." ask for a
// folder once and store the archives there as the command line's download does
// (folder_store.h): the default file-name template, a file that already holds the archive left
// alone, a file with other content never replaced (the archive takes the next free name). Every
// save dialog and folder question opens in the folder saved to last. A line under the list says
// what was saved where, and which rows were not saved and why; the rows saved get their mark.
// Every file saved is recorded in the archive library; a library that cannot be opened or
// written leaves the file saved and the line says so.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "archive/archive_saving.h"
#include "archive/file_naming.h"
#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui/main_window/save_summary.h"
#include "gui/main_window/viewer_launcher.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/logger_text.h"
#include "gui/widgets/modal_prompts.h"
#include "gui/widgets/window_settings.h"
#include "library/archive_library.h"
#include "workflow/archive_recording.h"
#include "workflow/folder_store.h"

namespace vs::gui {

namespace {

QString FromPath(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

// Why a row holds nothing to save: its error, as the row shows it, or that it was not read.
QString NothingToSave(const ArchiveSlot& slot) {
    return slot.NotRead()
               ? QStringLiteral("not read")
               : QString::asprintf("Error: %lu", static_cast<unsigned long>(slot.result));
}

// The status line, and the first file the library did not record.
QString WithLibraryProblem(QString summary, const std::string& problem) {
    if (problem.empty()) {
        return summary;
    }
    return summary + QStringLiteral(" The archive library was not updated: ") +
           QString::fromStdString(problem) + u'.';
}

}  // namespace

ArchiveLibrary* RetrievalDialog::Library(std::string& problem) {
    if (!library_) {
        library_ = OpenLibrary(QFile::encodeName(libraryPath_).toStdString(), problem);
    }
    return library_.get();
}

void RetrievalDialog::ChooseLibrary() {
    if (Running()) {
        return;
    }
    const std::optional<QString> chosen = prompts_->ChooseLibraryFile(this, libraryPath_);
    if (!chosen) {
        return;
    }
    libraryPath_ = *chosen;
    StoreLibraryPath(*OpenSettings(), libraryPath_);
    library_.reset();  // the next save opens the one chosen
}

void RetrievalDialog::UpdateSaveButtons() {
    bool anySelected = false;
    bool anyArchive = false;
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        anySelected = anySelected || list_->IsSelected(static_cast<int>(k));
        anyArchive = anyArchive || slots_[k].Readable();
    }
    save_->setEnabled(anySelected);
    saveSelected_->setEnabled(anySelected);
    saveAll_->setEnabled(anyArchive);
    readFailedAgain_->setEnabled(!RowsToReadAgain().empty());
}

void RetrievalDialog::RecordSaved(std::size_t row, const QString& path) {
    const LoggerImage& image = *slots_[row].image;
    saved_->Record(image, QFile::encodeName(path).toStdString());
    viewers_->ArchiveSaved(image, path);
}

void RetrievalDialog::OnSave() {
    if (Running()) {
        return;
    }
    SaveReport report;
    std::string libraryProblem;
    ArchiveLibrary* library = nullptr;
    const auto finish = [&] {
        saveStatus_->SetText(WithLibraryProblem(SaveSummary(report), libraryProblem));
        RefreshRowMarks();
    };
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const ArchiveSlot& slot = slots_[k];
        const int row = static_cast<int>(k);
        if (!list_->IsSelected(row)) {
            continue;
        }
        // A selected row of a failed archive gets no dialog; the status line names it.
        if (!slot.Readable()) {
            report.NotSaved(row, NothingToSave(slot));
            continue;
        }
        const QString name = FromLogger(DefaultFileName(slot.image->Description()));
        const std::optional<QString> path = prompts_->ChooseSavePath(this, saveFolder_, name);
        if (!path) {
            report.NotSaved(row, QStringLiteral("no file chosen"));
            continue;
        }
        // The next dialog, of this command or a later one, opens where this one ended.
        saveFolder_ = QFileInfo(*path).absolutePath();
        StoreSaveFolder(*OpenSettings(), saveFolder_);
        if (library == nullptr && libraryProblem.empty()) {
            library = Library(libraryProblem);
        }
        const RowSave saving =
            SaveRowAs(library, slots_, k, QFile::encodeName(*path).toStdString());
        const SaveResult& result = saving.save;
        if (library != nullptr && libraryProblem.empty()) {
            libraryProblem = saving.libraryProblem;
        }
        if (result.error != FileError::kNone) {
            // The rows after this one are not saved; those before it stay saved.
            report.NotSaved(row, QStringLiteral("could not be written"));
            for (std::size_t after = k + 1; after < kArchiveSlotCount; ++after) {
                if (list_->IsSelected(static_cast<int>(after))) {
                    report.NotSaved(static_cast<int>(after),
                                    QStringLiteral("not tried after that"));
                }
            }
            finish();
            prompts_->ShowFileError(
                this, QString::fromStdString(FileErrorText(result.error, path->toStdString())));
            return;
        }
        if (result.lengthMismatch) {
            report.NotSaved(row, QStringLiteral("written with the wrong length"));
            prompts_->ShowLengthProblem(this);
            continue;
        }
        report.saved << *path;
        RecordSaved(k, *path);
    }
    finish();
}

void RetrievalDialog::OnSaveAll() {
    SaveToFolder(false);
}

void RetrievalDialog::OnSaveSelectedToFolder() {
    SaveToFolder(true);
}

void RetrievalDialog::SaveToFolder(bool selectedOnly) {
    if (Running()) {
        return;
    }
    const std::optional<QString> chosen =
        prompts_->ChooseFolder(this, saveFolder_,
                               selectedOnly ? QStringLiteral("Save Selected Archives to Folder")
                                            : QStringLiteral("Save All Archives to Folder"));
    if (!chosen) {
        return;
    }
    saveFolder_ = QDir(*chosen).absolutePath();
    StoreSaveFolder(*OpenSettings(), saveFolder_);
    const std::string folder = QFile::encodeName(saveFolder_).toStdString();

    SaveReport report;
    std::string libraryProblem;
    const auto finish = [&] {
        saveStatus_->SetText(WithLibraryProblem(SaveSummary(report), libraryProblem));
        RefreshRowMarks();
    };
    FolderStore store(folder, std::string(kDefaultNameTemplate), false, Library(libraryProblem));
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const ArchiveSlot& slot = slots_[k];
        const int row = static_cast<int>(k);
        if (selectedOnly && !list_->IsSelected(row)) {
            continue;
        }
        if (!slot.Readable()) {
            report.NotSaved(row, NothingToSave(slot));
            continue;
        }
        const RowOutcome stored = store.Store(k, slots_);
        if (stored.status == RowStatus::kNotSaved && stored.save.lengthMismatch) {
            report.NotSaved(row, QStringLiteral("written with the wrong length"));
            prompts_->ShowLengthProblem(this);  // as Save does: the next archive still goes
            continue;
        }
        if (stored.status == RowStatus::kNotSaved) {
            report.NotSaved(row, QStringLiteral("could not be written"));
            for (std::size_t after = k + 1; after < kArchiveSlotCount; ++after) {
                if (slots_[after].Readable() &&
                    (!selectedOnly || list_->IsSelected(static_cast<int>(after)))) {
                    report.NotSaved(static_cast<int>(after),
                                    QStringLiteral("not tried after that"));
                }
            }
            finish();
            prompts_->ShowFileError(this, QString::fromStdString(stored.error));
            return;
        }
        if (libraryProblem.empty()) {
            libraryProblem = stored.libraryProblem;
        }
        const QString path = FromPath(stored.path);
        (stored.status == RowStatus::kSaved ? report.saved : report.unchanged) << path;
        if (stored.renamed) {
            report.renamed << path;
        }
        RecordSaved(k, path);
    }
    finish();
}

QString RetrievalDialog::SaveStatus() const {
    return saveStatus_->text();
}

}  // namespace vs::gui
