#include "gui/widgets/modal_prompts.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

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
    dialog.setDefaultSuffix(QStringLiteral("dtf"));
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtModalPrompts::ChooseFolder(QWidget* owner, const QString& folder) {
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Save Here"));
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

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
    return box.exec() == QMessageBox::Yes;
}

void QtModalPrompts::ShowFileError(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, owner);
    box.exec();
}

void QtModalPrompts::ShowLengthProblem(QWidget* owner) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Error"),
                    QString::fromLatin1(kLengthProblemText), QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace vs::gui
