// The modal questions and messages of the main window's commands, behind one small
// interface so that the commands can run without a person in front of them (tests, the
// screenshot run).
#pragma once

#include <optional>

#include <QString>

class QMessageBox;
class QWidget;

namespace vs::gui {

// The answer to the question before archives saved nowhere would go.
enum class UnsavedAnswer { kSaveAll, kDiscard, kCancel };

class ModalPrompts {
public:
    virtual ~ModalPrompts() = default;

    // The save dialog for one archive, opening in `folder` and proposing `fileName`; the
    // chosen full path, or nothing when the user cancels.
    virtual std::optional<QString> ChooseSavePath(QWidget* owner, const QString& folder,
                                                  const QString& fileName) = 0;
    // The folder to save several archives in, starting at `folder`, in a dialog called
    // `title`; nothing when cancelled.
    virtual std::optional<QString> ChooseFolder(QWidget* owner, const QString& folder,
                                                const QString& title) = 0;
    // The retry question after a failed run; `reason` says in words what went wrong (may be
    // empty). True for Yes.
    virtual bool AskRetry(QWidget* owner, const QString& text, const QString& reason) = 0;
    // A file that could not be written: stop icon, the application's name as caption.
    virtual void ShowFileError(QWidget* owner, const QString& text) = 0;
    // A written file whose length is not the archive's.
    virtual void ShowLengthProblem(QWidget* owner) = 0;
    // Archives saved nowhere are about to go: `text` asks what to do. Save All is the
    // default, Cancel (and Esc) keeps everything as it is.
    virtual UnsavedAnswer AskUnsaved(QWidget* owner, const QString& text) = 0;
    // The archive library's file (an existing library or a new one), starting at `current`;
    // nothing when cancelled.
    virtual std::optional<QString> ChooseLibraryFile(QWidget* owner, const QString& current) {
        (void)owner;
        (void)current;
        return std::nullopt;
    }
};

// The real dialogs.
class QtModalPrompts : public ModalPrompts {
public:
    std::optional<QString> ChooseSavePath(QWidget* owner, const QString& folder,
                                          const QString& fileName) override;
    std::optional<QString> ChooseFolder(QWidget* owner, const QString& folder,
                                        const QString& title) override;
    bool AskRetry(QWidget* owner, const QString& text, const QString& reason) override;
    void ShowFileError(QWidget* owner, const QString& text) override;
    void ShowLengthProblem(QWidget* owner) override;
    UnsavedAnswer AskUnsaved(QWidget* owner, const QString& text) override;
    std::optional<QString> ChooseLibraryFile(QWidget* owner, const QString& current) override;
};

// Makes the plain texts of `box` break between words only, never inside a path or a
// device name; call once its text and informative text are set.
void KeepWordsWhole(QMessageBox& box);
// `text` as it is shown there: lines may break at its spaces only.
QString UnbrokenWords(const QString& text);

}  // namespace vs::gui
