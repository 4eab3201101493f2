/*
 * Loads the stored port table and port choice and opens a RetrievalDialog with them in one of two
 * ways. Run blocks in the dialog's own modal loop. RunScreenshot shows the dialog, queues the
 * retrieval and stays in the application's event loop until the RunFinished handler has set the
 * status and ended it.
 */
#include "gui/main_window/retrieval_app.h"

#include <cstdio>

#include <QApplication>
#include <QTimer>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui/widgets/modal_prompts.h"

namespace vs::gui {

namespace {

// Nobody answers in a screenshot run: a failed run is reported on stderr and not repeated.
class UnattendedPrompts : public QtModalPrompts {
public:
    // Only the first line of the question is printed, followed by the reason.
    bool AskRetry(QWidget*, const QString& text, const QString& reason) override {
        std::fprintf(stderr, "vaultscan-gui: %s %s\n", qPrintable(text.section(u'\n', 0, 0)),
                     qPrintable(reason));
        return false;
    }
    UnsavedAnswer AskUnsaved(QWidget*, const QString&) override { return UnsavedAnswer::kDiscard; }
};

}  // namespace

RetrievalApp::RetrievalApp() {
    const auto settings = OpenSettings();
    ApplyPortTable(*settings, ports_.Directory());
    port_ = LoadPortChoice(*settings);
}

int RetrievalApp::Run() {
    // Given no prompts, the dialog creates its own QtModalPrompts.
    RetrievalDialog dialog(port_, nullptr, ports_);
    dialog.exec();
    return 0;
}

int RetrievalApp::RunScreenshot(const QString& file) {
    // Declared before the dialog, which keeps a pointer to it, and so destroyed after it.
    UnattendedPrompts prompts;
    RetrievalDialog dialog(port_, &prompts, ports_);
    // Stays 1 unless the run ends with kOk and the image is written.
    int status = 1;
    QObject::connect(&dialog, &RetrievalDialog::RunFinished, &dialog, [&](ResultCode code) {
        if (code == rc::kOk) {
            // One row chosen, as a user would before saving it.
            dialog.List()->setCurrentItem(dialog.List()->topLevelItem(0));
            dialog.List()->setFocus();
            dialog.UpdatePortStatus();
            if (dialog.grab().save(file, "PNG")) {
                status = 0;
            } else {
                std::fprintf(stderr, "vaultscan-gui: cannot write %s\n", qPrintable(file));
            }
        }
        QApplication::exit(status);
    });
    dialog.show();
    // Fires once exec below is running; QApplication::exit called before that would have no loop
    // to end.
    QTimer::singleShot(0, &dialog, &RetrievalDialog::OnGetArchives);
    QApplication::exec();
    return status;
}

}  // namespace vs::gui
