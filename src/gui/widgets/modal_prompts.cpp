/*
 * Runs each question as a blocking Qt dialog on the stack and turns its outcome into a plain
 * return value. The three path choosers give nothing on cancel, and the questions fall back to the
 * answer that does nothing. Boxes whose text may hold paths pass through KeepWordsWhole after
 * their texts are set and before exec.
 */
#include "gui/widgets/modal_prompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "archive/file_error.h"

namespace vs::gui {

std::optional<QString> QtModalPrompts::ChooseSavePath(QWidget* owner, const QString& folder,
                                                      const QString& fileName) {
    // Qt's own dialog rather than the desktop's, so that it looks and behaves the same on
    // every desktop; it asks before replacing an existing file.
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QStringLiteral("Data Files (*.dtf)"), QStringLiteral("All Files (*.*)")});
    dialog.selectNameFilter(QStringLiteral("Data Files (*.dtf)"));
    // Added when the typed name has no suffix: "run1" comes back as "run1.dtf".
    dialog.setDefaultSuffix(QStringLiteral("dtf"));
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    // Comes after setDirectory so that a bare file name is proposed inside that folder.
    dialog.selectFile(fileName);
    // The emptiness test guards constFirst, which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtModalPrompts::ChooseFolder(QWidget* owner, const QString& folder,
                                                    const QString& title) {
    QFileDialog dialog(owner, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog is in open mode because it picks an existing folder, so its button would
    // otherwise not speak of saving.
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Save Here"));
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

// Save mode with AnyFile lets the user name a file that does not exist yet as well as pick an
// existing one; open mode with an existing file would rule out a new library.
std::optional<QString> QtModalPrompts::ChooseLibraryFile(QWidget* owner, const QString& current) {
    QFileDialog dialog(owner, QStringLiteral("Archive Library"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // An existing library is opened as it is, never replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Use"));
    dialog.setNameFilters(
        {QStringLiteral("Archive Libraries (*.sqlite)"), QStringLiteral("All Files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("sqlite"));
    if (!current.isEmpty()) {
        dialog.selectFile(current);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

bool QtModalPrompts::AskRetry(QWidget* owner, const QString& text, const QString& reason) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Datrek"), text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    if (!reason.isEmpty()) {
        box.setInformativeText(reason);
    }
    KeepWordsWhole(box);
    // Esc or closing the window counts as No, the box's only rejecting button, so only an explicit
    // Yes retries.
    return box.exec() == QMessageBox::Yes;
}

void QtModalPrompts::ShowFileError(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, owner);
    KeepWordsWhole(box);
    box.exec();
}

UnsavedAnswer QtModalPrompts::AskUnsaved(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    QMessageBox::NoButton, owner);
    QPushButton* saveAll = box.addButton(QStringLiteral("Save A&ll..."), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QMessageBox::Discard);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    saveAll->setObjectName(QStringLiteral("saveAll"));
    box.setDefaultButton(saveAll);
    // Closing the window or pressing Esc then reports this button as the clicked one.
    box.setEscapeButton(cancel);
    KeepWordsWhole(box);
    box.exec();
    if (box.clickedButton() == saveAll) {
        return UnsavedAnswer::kSaveAll;
    }
    // Only a click on Discard may lose archives; every outcome other than the two named buttons is
    // a cancel.
    return box.clickedButton() == discard ? UnsavedAnswer::kDiscard : UnsavedAnswer::kCancel;
}

void QtModalPrompts::ShowLengthProblem(QWidget* owner) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error"),
                    QString::fromLatin1(kLengthProblemText), QMessageBox::Ok, owner);
    box.exec();
}

// "ab c" becomes a, joiner, b, space, c: one joiner inside the first word and none beside the
// space. The result is for display only, since the joiners would make a path copied from it a
// different string.
QString UnbrokenWords(const QString& text) {
    // A word joiner between every two characters of a word: invisible, and no line may break
    // beside it. Spaces and line ends stay the only places to break.
    constexpr QChar kWordJoiner(0x2060);
    QString joined;
    joined.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        joined += c;
        const bool last = i + 1 == text.size();
        // Testing for the last character first keeps text[i + 1] in range. A high surrogate gets
        // no joiner because its low half must follow directly; the joiner comes after the pair
        // instead.
        if (last || c.isSpace() || text[i + 1].isSpace() || c.isHighSurrogate()) {
            continue;
        }
        joined += kWordJoiner;
    }
    return joined;
}

void KeepWordsWhole(QMessageBox& box) {
    // Left to itself the box breaks a path after any "/" or "-" in it.
    const QString informative = box.informativeText();
    // Plain text keeps a "<" in a file name from being read as markup.
    box.setTextFormat(Qt::PlainText);
    // The box's own text is read back and replaced, so a second call would put further joiners
    // between the characters.
    box.setText(UnbrokenWords(box.text()));
    if (!informative.isEmpty()) {
        box.setInformativeText(UnbrokenWords(informative));
    }
}

}  // namespace vs::gui
