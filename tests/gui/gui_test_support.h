// What the window tests share: archive images built from a few parameters, settings kept in
// a temporary folder, and modal prompts that answer from a script instead of a person.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "gui/modal_prompts.h"
#include "gui/port_settings.h"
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

// vaultscan-emulator on its pseudo-terminal for the life of the object.
class EmulatorProcess {
public:
    static QString Program() { return QStringLiteral(VAULTSCAN_BIN_DIR "/vaultscan-emulator"); }
    static bool Built() { return QFile::exists(Program()); }

    // Starts it and waits for the first line it prints, the path of its terminal.
    bool Start(const QStringList& arguments) {
        process_.start(Program(), arguments);
        if (!process_.waitForStarted())
            return false;
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(10000))
                return false;
        }
        device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
        return device_.startsWith(QStringLiteral("/dev/"));
    }
    ~EmulatorProcess() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    const QString& Device() const { return device_; }

    // Makes COM1 open the emulator's terminal and chooses it in the settings.
    void ChooseAsCom1() const {
        const auto settings = OpenSettings();
        settings->setValue(QStringLiteral("PortTable/COM1"), device_);
        settings->setValue(QStringLiteral("ComSettings/Port"), 0);
    }

private:
    QProcess process_;
    QString device_;
};

// Answers the save dialogs with the paths queued in `savePaths` (nothing: cancel) and the
// retry questions with the answers queued in `retries` (none left: No); records what was
// asked and shown.
class ScriptedPrompts : public ModalPrompts {
public:
    std::deque<std::optional<QString>> savePaths;
    std::deque<bool> retries;

    QStringList offeredNames;
    QStringList retryTexts;
    QStringList retryReasons;
    QStringList fileErrors;
    int lengthProblems = 0;

    std::optional<QString> ChooseSavePath(QWidget*, const QString& fileName) override {
        offeredNames << fileName;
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
};

}  // namespace vs::gui::test
