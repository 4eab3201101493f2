#include "gui/main_window/retrieval_dialog.h"

#include <algorithm>

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/main_window/about_dialog.h"
#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/archive_list_delegate.h"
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

// The width the Description column needs for a description of the logger's 40 characters:
// a typical one, mixed case with digits and spaces, at the list's font.
const char* const kTypicalDescription = "Site 5 Deployment, North Weir Lake 1998B";

// A summary line takes exactly half the row, whatever its text.
QLabel* SummaryLine(Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(parent);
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

    setTabOrder(getArchives_, portBox_);
    setTabOrder(portBox_, list_);
    setTabOrder(list_, save_);
    setTabOrder(save_, saveSelected_);
    setTabOrder(saveSelected_, saveAll_);
    setTabOrder(saveAll_, exit);

    connect(getArchives_, &QPushButton::clicked, this, &RetrievalDialog::OnGetArchives);
    connect(save_, &QPushButton::clicked, this, &RetrievalDialog::OnSave);
    connect(saveSelected_, &QPushButton::clicked, this, &RetrievalDialog::OnSaveSelectedToFolder);
    connect(saveAll_, &QPushButton::clicked, this, &RetrievalDialog::OnSaveAll);
    connect(exit, &QPushButton::clicked, this, &RetrievalDialog::OnCancel);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &RetrievalDialog::UpdateSaveButtons);

    statusCheck_ = new QTimer(this);
    statusCheck_->setSingleShot(true);
    statusCheck_->setInterval(kPortCheckDelayMs);
    connect(statusCheck_, &QTimer::timeout, this, &RetrievalDialog::UpdatePortStatus);
    connect(portBox_, &PortBox::ChoiceChanged, statusCheck_, qOverload<>(&QTimer::start));

    portBox_->Select(initialPort_);
    saveFolder_ = LoadSaveFolder(*OpenSettings());
    libraryPath_ = LoadLibraryPath(*OpenSettings());
    UpdateSaveButtons();
    ApplySizes();
    getArchives_->setFocus();
}

QString RowToolTip(const ArchiveSlot& slot) {
    if (slot.result != rc::kOk) {
        const std::string words =
            slot.failure.empty() ? std::string(ResultCodeMeaning(slot.result)) : slot.failure;
        return QString::asprintf("Error %lu: ", static_cast<unsigned long>(slot.result)) +
               FromLogger(words);
    }
    if (slot.Readable() && slot.LastBlockUnchecked()) {
        return QStringLiteral(
            "Last block unchecked: the logger did not answer the sum of the archive's last "
            "block. Every other block's sum matched.");
    }
    if (slot.Readable() && slot.read.check == CopyCheck::kNoBlockChecked) {
        return QStringLiteral(
            "No block checked: the logger offers no block sums, so no byte of this archive "
            "could be checked.");
    }
    return {};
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
    portStatus_->SetText(CheckPortStatus(ports_.Directory(), portBox_->PortNumber()));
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
        const ArchiveListRow& row = texts.rows[k];
        auto* item = new QTreeWidgetItem;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            item->setText(static_cast<int>(c), FromLogger(row.cells[c]));
        }
        // How the bytes were checked shows in the row itself, not only in its tooltip.
        if (!row.unchecked.empty()) {
            const int last = static_cast<int>(row.cells.size()) - 1;
            item->setText(
                last, item->text(last) + QStringLiteral("  [") + FromLogger(row.unchecked) + u']');
        }
        const QString tip = RowToolTip(slots_[k]);
        for (std::size_t c = 0; c < row.cells.size() && !tip.isEmpty(); ++c) {
            item->setToolTip(static_cast<int>(c), tip);
        }
        list_->addTopLevelItem(item);
    }
    UpdateSaveButtons();
}

void RetrievalDialog::OnCancel() {
    if (Running()) {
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
