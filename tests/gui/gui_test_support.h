// What the window tests share: archive images built from a few parameters, settings kept in
// a temporary folder, and modal prompts that answer from a script instead of a person.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "gui/modal_prompts.h"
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
