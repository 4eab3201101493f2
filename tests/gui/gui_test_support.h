// What the window tests share: archive images built from a few parameters, settings kept in
// a temporary folder, and modal prompts that answer from a script instead of a person.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "gui/widgets/modal_prompts.h"
#include "image/archive_builder.h"
#include "image/logger_image.h"

namespace vs::gui::test {

inline std::unique_ptr<LoggerImage> MakeImage(const ArchivePlan& plan) {
    const BuiltArchive built = BuildArchive(plan);
    const std::vector<std::uint8_t> file = built.File();
    auto image = std::make_unique<LoggerImage>();
    if (image->LoadImage(file.data(), file.size()) != rc::kOk) {
        return nullptr;
    }
    return image;
}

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

// The logger emulator in the background on its pseudo-terminal, stopped with the object.
class EmulatorProcess {
public:
    // False when the emulator is not built or printed no device path.
    bool Start(const QStringList& arguments) {
        const QString program = QStringLiteral(VAULTSCAN_BIN_DIR "/vaultscan-emulator");
        if (!QFile::exists(program)) {
            return false;
        }
        process_.start(program, arguments);
        if (!process_.waitForStarted()) {
            return false;
        }
        // Its first line is the pseudo-terminal's path.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000)) {
                return false;
            }
        }
        device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
        return device_.startsWith(QStringLiteral("/dev/"));
    }
    ~EmulatorProcess() {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    QString Device() const { return device_; }

private:
    QProcess process_;
    QString device_;
};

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
// questions with those in `folders`, and the retry questions with the answers queued in
// `retries` (none left: No); records what was asked and shown.
class ScriptedPrompts : public ModalPrompts {
public:
    std::deque<std::optional<QString>> savePaths;
    std::deque<bool> retries;

    QStringList offeredNames;
    QStringList offeredFolders;                  // where each save dialog opened
    std::deque<std::optional<QString>> folders;  // answers to the folder question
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
    std::optional<QString> ChooseFolder(QWidget*, const QString& folder) override {
        offeredFolders << folder;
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
