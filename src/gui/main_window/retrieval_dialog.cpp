#include "gui/main_window/retrieval_dialog.h"

#include <algorithm>
#include <cerrno>

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSessionManager>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/main_window/about_dialog.h"
#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/archive_list_delegate.h"
#include "gui/main_window/archive_rows.h"
#include "gui/main_window/live_readings_window.h"
#include "gui/main_window/port_box.h"
#include "gui/main_window/port_status.h"
#include "gui/main_window/progress_dialog.h"
#include "gui/main_window/queued_progress.h"
#include "gui/main_window/viewer_launcher.h"
#include "gui/widgets/app_icons.h"
#include "gui/widgets/dialog_units.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/logger_text.h"
#include "gui/widgets/modal_prompts.h"
#include "gui/widgets/window_settings.h"
#include "library/archive_library.h"
#include "workflow/archive_list.h"
#include "workflow/run_explanation.h"

namespace vs::gui {

namespace {

const char* const kRetrieveInstruction =
    "To retrieve archived data:\nConnect your TOVIK Velo to the selected Com Port and then "
    "press \"Get Archives\".";
const char* const kSaveInstruction =
    "To save archived data:\nSelect files from list (hold Ctrl key for multiple selections) "
    "and then press \"Save\".";

QLabel* InstructionLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* Button(const char* text, int minimumWidth, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    // Never narrower than its caption: a minimum width replaces the one the text asks for.
    button->setMinimumWidth(std::max(minimumWidth, button->sizeHint().width()));
    return button;
}

// The port check waits until the choice has settled (a path being typed, a burst of device
// changes).
constexpr int kPortCheckDelayMs = 250;
// How often the chosen device is looked at (without opening it) between runs.
constexpr int kPortWatchMs = 1500;
// The size and column widths are stored once the user has stopped dragging.
constexpr int kLayoutStoreDelayMs = 500;

// The width the Description column needs for a description of the logger's 40 characters:
// a typical one, mixed case with digits and spaces, at the list's font.
const char* const kTypicalDescription = "Site 5 Deployment, North Weir Lake 1998B";

// A summary line takes exactly half the row, whatever its text.
QLabel* SummaryLine(Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The logger's texts are shown as typed: a "<b>" in one is no markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace

RetrievalDialog::RetrievalDialog(const PortChoice& port, ModalPrompts* prompts, PortFactory ports,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ports_(std::move(ports)),
      prompts_(prompts),
      initialPort_(port) {
    if (prompts_ == nullptr) {
        ownPrompts_ = std::make_unique<QtModalPrompts>();
        prompts_ = ownPrompts_.get();
    }
    setWindowTitle(QStringLiteral("Vaultscan"));
    setWindowIcon(ApplicationIcon());
    setSizeGripEnabled(true);
    BuildControls();

    // The desktop has no system menu to extend: the about box is on the window's context menu
    // and on F1.
    about_ = new QAction(QString::fromLatin1(kAboutEntryText), this);
    about_->setShortcut(QKeySequence(Qt::Key_F1));
    connect(about_, &QAction::triggered, this, &RetrievalDialog::ShowAbout);
    addAction(about_);
    auto* library = new QAction(QStringLiteral("Archive &Library..."), this);
    connect(library, &QAction::triggered, this, &RetrievalDialog::ChooseLibrary);
    addAction(library);
    AddLiveReadingsEntry(
        this, [this] { return portBox_->PortNumber(); }, ports_, [this] { return Running(); });
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // Shift+F10 opens the menu of whatever has the focus: the list's, or the window's.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        QWidget* focus = focusWidget();
        if (focus == list_ || (focus != nullptr && list_->isAncestorOf(focus))) {
            list_->RequestMenuAtCurrentRow();
            return;
        }
        const QWidget* at = focus != nullptr ? focus : this;
        QMenu::exec(actions(), at->mapToGlobal(at->rect().center()), nullptr, this);
    });

#ifndef QT_NO_SESSIONMANAGER
    // Logging out asks about unsaved archives as Exit does, where the desktop lets it ask.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        const bool ask = UnsavedCount() > 0 && manager.allowsInteraction();
        const bool may = MayEndSession(ask);
        if (ask) {
            manager.release();
            if (!may) {
                manager.cancel();
            }
        }
    });
#endif
}

RetrievalDialog::~RetrievalDialog() {
    // The worker writes into the slots until it returns; it never waits for this thread.
    if (worker_.joinable()) {
        worker_.join();
    }
}

void RetrievalDialog::BuildControls() {
    const DialogUnits units(font());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    controls_ = new QWidget(this);
    outer->addWidget(controls_);

    auto* retrieveText = InstructionLabel(kRetrieveInstruction, controls_);
    getArchives_ = Button("Get &Archives", units.X(58), controls_);
    getArchives_->setObjectName(QStringLiteral("getArchives"));
    getArchives_->setDefault(true);
    readFailedAgain_ = Button("&Read Failed Again", units.X(58), controls_);
    readFailedAgain_->setObjectName(QStringLiteral("readFailedAgain"));
    readFailedAgain_->setToolTip(
        QStringLiteral("Read the archives that failed or were not read once more, and only "
                       "those"));
    auto* portLabel = new QLabel(QStringLiteral("&Port:"), controls_);
    portBox_ = new PortBox(controls_);
    portBox_->SetPorts(ports_);
    portBox_->setObjectName(QStringLiteral("port"));
    portBox_->setMinimumWidth(units.X(48));
    portBox_->setMaxVisibleItems(12);
    portLabel->setBuddy(portBox_);
    portBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    portBox_->WatchFolders({QStringLiteral("/dev"), QStringLiteral("/dev/serial/by-id")});
    portStatus_ = new ElidedLabel(controls_);
    portStatus_->setObjectName(QStringLiteral("portStatus"));
    portStatus_->setTextFormat(Qt::PlainText);
    loggerLine_ = SummaryLine(Qt::AlignLeft, controls_);
    loggerLine_->setObjectName(QStringLiteral("loggerText"));
    serialLine_ = SummaryLine(Qt::AlignRight, controls_);
    serialLine_->setObjectName(QStringLiteral("serialNumber"));
    list_ = new ArchiveListCtrl(controls_);
    list_->setObjectName(QStringLiteral("archiveList"));
    list_->setMinimumSize(units.Size(120, 50));
    auto* saveText = InstructionLabel(kSaveInstruction, controls_);
    save_ = Button("&Save", units.X(50), controls_);
    save_->setObjectName(QStringLiteral("save"));
    saveSelected_ = Button("Save Selected to &Folder...", units.X(50), controls_);
    saveSelected_->setObjectName(QStringLiteral("saveSelected"));
    saveAll_ = Button("Save A&ll...", units.X(50), controls_);
    saveAll_->setObjectName(QStringLiteral("saveAll"));
    saveStatus_ = new ElidedLabel(controls_);
    saveStatus_->setObjectName(QStringLiteral("saveStatus"));
    saveStatus_->setTextFormat(Qt::PlainText);
    auto* exit = Button("E&xit", units.X(58), controls_);
    exit->setObjectName(QStringLiteral("exit"));

    list_->setColumnCount(static_cast<int>(kArchiveListColumns.size()));
    QStringList headings;
    for (const ArchiveListColumn& column : kArchiveListColumns) {
        headings << QString::fromLatin1(column.heading);
    }
    list_->setHeaderLabels(headings);

    // Top to bottom as the controls stand: instructions, port with its status and the
    // command, summary, list, instructions, what was saved, the buttons; only the list grows
    // with the window.
    auto* column = new QVBoxLayout(controls_);
    column->setContentsMargins(units.X(7), units.Y(7), units.X(7), units.Y(7));
    column->setSpacing(0);
    column->addWidget(retrieveText);
    column->addSpacing(units.Y(1));
    auto* portRow = new QHBoxLayout;
    portRow->setSpacing(units.X(4));
    portRow->addWidget(portLabel);
    portRow->addWidget(portBox_);
    portRow->addWidget(portStatus_, 1);
    portRow->addWidget(getArchives_);
    portRow->addWidget(readFailedAgain_);
    column->addLayout(portRow);
    column->addSpacing(units.Y(2));
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(0);
    summaryRow->addWidget(loggerLine_, 1);
    summaryRow->addWidget(serialLine_, 1);
    column->addLayout(summaryRow);
    column->addSpacing(units.Y(3));
    column->addWidget(list_, 1);
    column->addSpacing(units.Y(4));
    column->addWidget(saveText);
    column->addSpacing(units.Y(2));
    column->addWidget(saveStatus_);
    column->addSpacing(units.Y(2));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(units.X(4));
    buttonRow->addWidget(save_);
    buttonRow->addWidget(saveSelected_);
    buttonRow->addWidget(saveAll_);
    buttonRow->addStretch(1);
    buttonRow->addWidget(exit);
    column->addLayout(buttonRow);
    viewers_ = new ViewerLauncher(this);
    viewers_->AttachTo(*this, buttonRow);

    // Tab goes as the eye does: left to right along a row, then the next row down.
    setTabOrder(portBox_, getArchives_);
    setTabOrder(getArchives_, readFailedAgain_);
    setTabOrder(readFailedAgain_, list_);
    setTabOrder(list_, save_);
    setTabOrder(save_, saveSelected_);
    setTabOrder(saveSelected_, saveAll_);
    setTabOrder(saveAll_, viewers_->OpenButton());
    setTabOrder(viewers_->OpenButton(), exit);

    connect(getArchives_, &QPushButton::clicked, this, &RetrievalDialog::OnGetArchives);
    connect(readFailedAgain_, &QPushButton::clicked, this, &RetrievalDialog::OnReadFailedAgain);
    connect(list_, &ArchiveListCtrl::MenuRequested, this, &RetrievalDialog::ShowListMenu);
    connect(save_, &QPushButton::clicked, this, &RetrievalDialog::OnSave);
    connect(saveSelected_, &QPushButton::clicked, this, &RetrievalDialog::OnSaveSelectedToFolder);
    connect(saveAll_, &QPushButton::clicked, this, &RetrievalDialog::OnSaveAll);
    connect(exit, &QPushButton::clicked, this, &RetrievalDialog::OnCancel);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &RetrievalDialog::UpdateSaveButtons);

    statusCheck_ = new QTimer(this);
    statusCheck_->setSingleShot(true);
    statusCheck_->setInterval(kPortCheckDelayMs);
    connect(statusCheck_, &QTimer::timeout, this, &RetrievalDialog::UpdatePortStatus);
    connect(statusCheck_, &QTimer::timeout, this, &RetrievalDialog::StorePort);
    connect(portBox_, &PortBox::ChoiceChanged, statusCheck_, qOverload<>(&QTimer::start));
    // Now and then the chosen device is looked at without opening it: a device node that
    // goes, or another program that takes the port, shows before anyone tries a run.
    portWatch_ = new QTimer(this);
    portWatch_->setInterval(kPortWatchMs);
    connect(portWatch_, &QTimer::timeout, this, &RetrievalDialog::WatchPort);
    portWatch_->start();

    layoutStore_ = new QTimer(this);
    layoutStore_->setSingleShot(true);
    layoutStore_->setInterval(kLayoutStoreDelayMs);
    connect(layoutStore_, &QTimer::timeout, this, &RetrievalDialog::StoreLayout);
    connect(list_->header(), &QHeaderView::sectionResized, this, [this] {
        if (isVisible()) {
            layoutStore_->start();
        }
    });

    portBox_->Select(initialPort_);
    storedPort_ = portBox_->Choice();
    saveFolder_ = LoadSaveFolder(*OpenSettings());
    libraryPath_ = LoadLibraryPath(*OpenSettings());
    UpdateSaveButtons();
    ApplySizes();
    statusCheck_->start();  // the first start says how the port stands, too
    getArchives_->setFocus();
}

void RetrievalDialog::ApplySizes() {
    const DialogUnits units(font());
    QHeaderView* header = list_->header();
    // The column widths are pixels of the 8-point dialog font, whose average character is 6
    // pixels wide; they grow with a larger font so that a date-time text still fits.
    const int characterWidth = units.X(4);
    const int columns = static_cast<int>(kArchiveListColumns.size());
    int before = 0;  // the columns before the description
    for (int c = 0; c + 1 < columns; ++c) {
        const int width = kArchiveListColumns[c].width;
        header->resizeSection(c, std::max(width, width * characterWidth / 6));
        before += header->sectionSize(c);
    }
    const QFontMetrics metrics(list_->font());
    const int description =
        std::max(metrics.horizontalAdvance(QString::fromLatin1(kTypicalDescription)),
                 40 * metrics.averageCharWidth()) +
        kFitMargin + kTextOffsetX + 2;
    const int listWidth = list_->Indent() + before + description + 2 * list_->frameWidth() +
                          list_->verticalScrollBar()->sizeHint().width();

    // Nothing may be cut or overlap at the smallest size: the word-wrapped instructions need
    // their height at the narrowest width the rows allow.
    layout()->activate();
    const QSize least = layout()->totalMinimumSize();
    const int leastHeight =
        layout()->hasHeightForWidth()
            ? std::max(least.height(), layout()->totalHeightForWidth(least.width()))
            : least.height();
    setMinimumSize(least.width(), leastHeight);

    QSize wanted(listWidth + units.X(7) * 2, 0);
    wanted = wanted.expandedTo(sizeHint()).expandedTo(units.Size(283, 210));
    wanted.setHeight(std::max(wanted.height(), layout()->totalHeightForWidth(wanted.width())));

    // What the user chose last time, where there is a choice stored.
    const WindowLayout stored = LoadWindowLayout(*OpenSettings());
    if (stored.size.isValid()) {
        wanted = stored.size.expandedTo(minimumSize());
    }
    for (int c = 0; c < stored.columnWidths.size() && c + 1 < columns; ++c) {
        header->resizeSection(c, stored.columnWidths[c]);
    }
    resize(wanted);
    appliedSize_ = size();
}

void RetrievalDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The user's sizes, not the one the window opened at, are worth keeping.
    if (isVisible() && size() != appliedSize_ && layoutStore_ != nullptr) {
        layoutStore_->start();
    }
}

void RetrievalDialog::StorePort() {
    const PortChoice choice = portBox_->Choice();
    if (choice.index == storedPort_.index && choice.device == storedPort_.device) {
        return;
    }
    StorePortChoice(*OpenSettings(), choice);
    storedPort_ = choice;
}

void RetrievalDialog::StoreLayout() {
    WindowLayout layout;
    layout.size = size();
    const int columns = static_cast<int>(kArchiveListColumns.size());
    for (int c = 0; c + 1 < columns; ++c) {
        layout.columnWidths << list_->header()->sectionSize(c);
    }
    StoreWindowLayout(*OpenSettings(), layout);
}

void RetrievalDialog::UpdatePortStatus() {
    // A run holds the port; trying it then would only find it in use (or disturb the run).
    if (Running()) {
        return;
    }
    const std::uint16_t port = portBox_->PortNumber();
    portStatus_->SetText(CheckPortStatus(ports_.Directory(), port));
    watchedDevice_ = port != 0 ? ports_.Directory().Device(port) : std::string();
    watchedPresence_ = LookAtPort(watchedDevice_);
}

void RetrievalDialog::WatchPort() {
    if (Running() || statusCheck_->isActive() || watchedDevice_.empty()) {
        return;
    }
    const PortPresence now = LookAtPort(watchedDevice_);
    if (now == watchedPresence_) {
        return;
    }
    watchedPresence_ = now;
    switch (now) {
        case PortPresence::kGone:
            portStatus_->SetText(
                PortStatusText({OpenFailure::kNoSuchDevice, ENOENT, watchedDevice_, {}}));
            break;
        case PortPresence::kHeld:
            portStatus_->SetText(PortStatusText({OpenFailure::kInUse, EBUSY, watchedDevice_, {}}));
            break;
        case PortPresence::kPresent:
            UpdatePortStatus();  // back, or free again: how it stands now takes a trial open
            break;
    }
}

QString RetrievalDialog::PortStatus() const {
    return portStatus_->text();
}

void RetrievalDialog::FillArchiveList() {
    const ArchiveListTexts texts = vs::FillArchiveList(slots_);
    // The summary lines belong to the rows: a run whose first archive was not read leaves
    // them empty rather than showing an earlier logger.
    loggerLine_->setText(texts.loggerText ? FromLogger(*texts.loggerText) : QString());
    serialLine_->setText(texts.serialText ? FromLogger(*texts.serialText) : QString());
    list_->clear();
    for (std::size_t k = 0; k < texts.rows.size(); ++k) {
        auto* item = new QTreeWidgetItem;
        ShowArchiveRow(*item, texts.rows[k], slots_[k], FactsOf(k));
        list_->addTopLevelItem(item);
    }
    UpdateSaveButtons();
}

RowFacts RetrievalDialog::FactsOf(std::size_t row) const {
    RowFacts facts;
    facts.savedAs = SavedPathOf(row);
    if (slots_[row].NotRead()) {
        facts.notReadReason = QString::fromStdString(NotReadReason(filledBy_, filledOpenError_));
    }
    return facts;
}

void RetrievalDialog::RefreshRowMarks() {
    const ArchiveListTexts texts = vs::FillArchiveList(slots_);
    for (int k = 0; k < list_->topLevelItemCount() && k < static_cast<int>(texts.rows.size());
         ++k) {
        const auto row = static_cast<std::size_t>(k);
        ShowArchiveRow(*list_->topLevelItem(k), texts.rows[row], slots_[row], FactsOf(row));
    }
}

std::optional<QString> RetrievalDialog::SavedPathOf(std::size_t row) const {
    if (row >= kArchiveSlotCount || !slots_[row].Readable()) {
        return std::nullopt;
    }
    const std::optional<std::string> path = saved_->SavedCopy(*slots_[row].image);
    if (!path) {
        return std::nullopt;
    }
    return QFile::decodeName(path->c_str());
}

int RetrievalDialog::UnsavedCount() const {
    int unsaved = 0;
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        if (slots_[k].Readable() && !SavedPathOf(k)) {
            ++unsaved;
        }
    }
    return unsaved;
}

void RetrievalDialog::SetSavedArchives(SavedArchives* saved) {
    saved_ = saved != nullptr ? saved : &ownRecord_;
    RefreshRowMarks();
}

bool RetrievalDialog::MayLetArchivesGo() {
    const int unsaved = UnsavedCount();
    if (unsaved == 0) {
        return true;
    }
    // The logger is named by the serial number its archives carry.
    std::uint32_t serial = 0;
    for (const ArchiveSlot& slot : slots_.slots) {
        if (slot.Readable()) {
            serial = slot.image->SerialNumber();
            break;
        }
    }
    const QString text =
        unsaved == 1 ? QStringLiteral(
                           "1 archive read from logger %1 has not been saved. Save it, "
                           "discard it, or cancel?")
                           .arg(serial)
                     : QStringLiteral(
                           "%1 archives read from logger %2 have not been saved. Save them, "
                           "discard them, or cancel?")
                           .arg(unsaved)
                           .arg(serial);
    switch (prompts_->AskUnsaved(this, text)) {
        case UnsavedAnswer::kDiscard:
            return true;
        case UnsavedAnswer::kCancel:
            return false;
        case UnsavedAnswer::kSaveAll:
            break;
    }
    OnSaveAll();
    // Only what was really saved lets the archives go: a folder question answered with
    // Cancel, or a file that could not be written, keeps them here.
    return UnsavedCount() == 0;
}

bool RetrievalDialog::MayEndSession(bool mayAsk) {
    StorePort();
    StoreLayout();
    return !mayAsk || Running() || MayLetArchivesGo();
}

void RetrievalDialog::OnCancel() {
    if (Running() || !MayLetArchivesGo()) {
        return;
    }
    StorePortChoice(*OpenSettings(), portBox_->Choice());
    StoreLayout();
    QDialog::reject();
}

void RetrievalDialog::reject() {
    if (Running()) {
        OnCancelRun();
        return;
    }
    OnCancel();
}

void RetrievalDialog::ShowAbout() {
    AboutDialog about(this);
    about.exec();
}

}  // namespace vs::gui
