// What the window tests share beyond the common test support: archive plans from a few
// parameters, files as Qt reads them, settings kept in a temporary folder, and modal prompts
// that answer from a script instead of a person.
#pragma once

#include <deque>
#include <optional>

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include "gui/widgets/modal_prompts.h"
#include "image/archive_builder.h"
#include "image/logger_image.h"
#include "support/emulator_process.h"
#include "support/file_contents.h"
#include "support/image_fixtures.h"

namespace vs::gui::test {

using namespace vs::test;

inline ArchivePlan Deployment(std::uint16_t number, const char* description) {
    ArchivePlan plan;
    plan.deployment = number;
    plan.description = description;
    return plan;
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes a saved archive must hold: the image's first UsedLength.
inline QByteArray ImageBytes(const LoggerImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.Data()),
                      static_cast<qsizetype>(image.UsedLength()));
}

// What a rich-text tooltip reads as.
inline QString PlainText(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText();
}

// Redirects the per-user settings into a fresh folder for the life of the object.
class TemporarySettings {
public:
    TemporarySettings() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
    }
    QString Folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

// Answers the save dialogs with the paths queued in `savePaths` (nothing: cancel), the folder
// questions with those in `folders`, the retry questions with the answers queued in `retries`
// (none left: No), and the unsaved-archives question with `unsavedAnswers`; records what was
// asked and shown.
class ScriptedPrompts : public ModalPrompts {
public:
    std::deque<std::optional<QString>> savePaths;
    std::deque<bool> retries;

    QStringList offeredNames;
    QStringList offeredFolders;                  // where each save dialog opened
    std::deque<std::optional<QString>> folders;  // answers to the folder question
    QStringList folderTitles;
    // Answers to the question before unsaved archives go (none left: Discard), and the
    // questions asked.
    std::deque<UnsavedAnswer> unsavedAnswers;
    QStringList unsavedTexts;
    QStringList retryTexts;
    QStringList retryReasons;
    QStringList fileErrors;
    int lengthProblems = 0;

    std::optional<QString> ChooseSavePath(QWidget*, const QString& folder,
                                          const QString& fileName) override {
        offeredNames << fileName;
        offeredFolders << folder;
        if (savePaths.empty()) {
            return std::nullopt;
        }
        const bool cancelled = !savePaths.front().has_value();
        const QString path = savePaths.front().value_or(QString());
        savePaths.pop_front();
        if (cancelled) {
            return std::nullopt;
        }
        return path;
    }
    std::optional<QString> ChooseFolder(QWidget*, const QString& folder,
                                        const QString& title) override {
        offeredFolders << folder;
        folderTitles << title;
        if (folders.empty()) {
            return std::nullopt;
        }
        const std::optional<QString> answer = folders.front();
        folders.pop_front();
        return answer;
    }
    bool AskRetry(QWidget*, const QString& text, const QString& reason) override {
        retryTexts << text;
        retryReasons << reason;
        if (retries.empty()) {
            return false;
        }
        const bool again = retries.front();
        retries.pop_front();
        return again;
    }
    void ShowFileError(QWidget*, const QString& text) override { fileErrors << text; }
    void ShowLengthProblem(QWidget*) override { ++lengthProblems; }
    UnsavedAnswer AskUnsaved(QWidget*, const QString& text) override {
        unsavedTexts << text;
        if (unsavedAnswers.empty()) {
            return UnsavedAnswer::kDiscard;
        }
        const UnsavedAnswer answer = unsavedAnswers.front();
        unsavedAnswers.pop_front();
        return answer;
    }

    std::deque<std::optional<QString>> libraryFiles;  // answers to the library question
    std::optional<QString> ChooseLibraryFile(QWidget*, const QString&) override {
        if (libraryFiles.empty()) {
            return std::nullopt;
        }
        const std::optional<QString> answer = libraryFiles.front();
        libraryFiles.pop_front();
        return answer;
    }
};

}  // namespace vs::gui::test
