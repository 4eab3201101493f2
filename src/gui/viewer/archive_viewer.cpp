/*
 * Shows one logger archive in a window and writes it out as CSV or as a picture of the plot. The
 * loaded image feeds a sample series, which the chart and both table models read by reference, so
 * series and image must stay alive as long as those do. The chart leads: its signals drive the
 * span and the rows of the statistics table. A new time zone is merely requested by a signal here;
 * Reread then decodes the same bytes again and rebuilds the content around them. Exports and plots
 * are first made in memory and then go through one write routine.
 */
#include "gui/viewer/archive_viewer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QTimeZone>
#include <QVBoxLayout>

#include "archive/archive_export.h"
#include "archive/archive_notes.h"
#include "archive/archive_summary.h"
#include "archive/export_writer.h"
#include "core/time_zone.h"
#include "gui/viewer/archive_chart.h"
#include "gui/viewer/sample_table_model.h"
#include "gui/viewer/statistics_model.h"
#include "gui/viewer/viewer_texts.h"
#include "gui/widgets/app_icons.h"
#include "gui/widgets/logger_text.h"

namespace vs::gui {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Paths take the file system's own encoding, which need not be the UTF-8 used for other text here.
std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// What the viewer writes is an export of its archive, and goes where `vaultscan export` would
// put it: never over the archive itself or any other archive.
QString WriteExportOf(const QString& archive, const QString& path, std::string_view bytes) {
    // An empty string stands for success all the way up to the dialogs, which show a warning for
    // anything else. `archive` is empty as long as the archive has not been saved.
    const ExportResult result = WriteExport(ToPath(archive), ToPath(path), bytes);
    return result.problem == ExportProblem::kNone ? QString() : FromLogger(result.message);
}

// The view does not take ownership of `model`; BuildContent gives its models the central widget as
// parent, so they go when the content is replaced.
QTableView* Table(QAbstractItemModel* model, QWidget* parent) {
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Rows of one height: the view then never measures 65,000 of them.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setHighlightSections(false);
    return table;
}

const char* const kExportFolderKey = "Viewer/ExportFolder";

// `error` of writing `path`; a file written makes its folder the one the next dialog opens.
QString Written(const QString& path, const QString& error) {
    // A failed write leaves the remembered folder as it was. The error passes through unchanged,
    // so a caller can return this call's result directly.
    if (error.isEmpty()) {
        QSettings().setValue(QString::fromLatin1(kExportFolderKey), QFileInfo(path).absolutePath());
    }
    return error;
}

}  // namespace

// The series is built from `*image_`, and members are initialised in the order of their
// declaration, so `image_` has to be declared before `series_`.
ArchiveViewer::ArchiveViewer(std::unique_ptr<LoggerImage> image, const QString& path,
                             QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      image_(std::move(image)),
      series_(std::make_unique<ArchiveSeries>(*image_)),
      time_(CurrentTimeChoice()),
      path_(path) {
    // The window deletes itself when closed, so it must be created with new, and a plain pointer
    // to it is dead after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ApplicationIcon());
    ShowTitle();

    statusBar()->addPermanentWidget(new QLabel(
        QStringLiteral("Wheel: zoom   Drag: zoom to span   Right-drag or Shift+drag: pan")));
    BuildContent();
    BuildMenus();

    // As large as the work asks for, but never larger than the screen it opens on.
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    // With 1280 by 800 pixels available, 92 percent is 1178 by 736, so the window opens at that
    // size instead of 1180 by 820.
    QSize size(1180, 820);
    if (screen != nullptr)
        size = size.boundedTo(screen->availableGeometry().size() * 0.92);
    // The minimum is applied last, so the room the content needs wins over both limits above.
    resize(size.expandedTo(minimumSizeHint()));
}

// The summary, the plot and the tables of the archive as read now; a second call (Reread)
// replaces them.
void ArchiveViewer::BuildContent() {
    // The labels and the combo box recorded here belong to the content being replaced.
    // BuildSummary appends to the list, and BuildPlotBar makes a combo box only for some archives,
    // so both members have to start out empty or their old pointers would be left behind.
    summary_.clear();
    temperature_ = nullptr;
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 6, 6, 0);
    column->addWidget(BuildSummary());

    // The chart has to exist before BuildPlotBar runs, which connects its button and combo box to
    // it. The chart and both models refer to `*series_` and do not own it.
    chart_ = new ArchiveChart(*series_, time_.Base(), ShownZoneName(time_), central);
    chart_->setObjectName(QStringLiteral("plot"));
    statistics_ = new StatisticsModel(*series_, time_.Base(), central);
    samples_ = new SampleTableModel(*series_, time_.Base(), central);

    auto* statisticsPage = new QWidget;
    auto* statisticsColumn = new QVBoxLayout(statisticsPage);
    statisticsColumn->setContentsMargins(0, 4, 0, 0);
    rangeLine_ = new QLabel(statisticsPage);
    rangeLine_->setObjectName(QStringLiteral("statisticsRange"));
    statisticsColumn->addWidget(rangeLine_);
    auto* statisticsTable = Table(statistics_, statisticsPage);
    statisticsTable->setObjectName(QStringLiteral("statistics"));
    statisticsColumn->addWidget(statisticsTable);
    // Made without a parent: adding it to the tabs below hands it over to them.
    sampleTable_ = Table(samples_, nullptr);
    sampleTable_->setObjectName(QStringLiteral("samples"));
    sampleTable_->horizontalHeader()->setDefaultSectionSize(120);
    sampleTable_->setColumnWidth(0, 70);
    sampleTable_->setColumnWidth(1, 170);
    auto* copy = new QAction(QStringLiteral("&Copy"), sampleTable_);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the table or a child of it has the focus, so Ctrl+C in a
    // summary field still copies the text selected there.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &ArchiveViewer::CopySelectedSamples);
    sampleTable_->addAction(copy);
    sampleTable_->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* tabs = new QTabWidget;
    tabs->addTab(statisticsPage, QStringLiteral("&Statistics"));
    tabs->addTab(sampleTable_, QStringLiteral("Sa&mples"));

    auto* plotPane = new QWidget;
    auto* plotColumn = new QVBoxLayout(plotPane);
    plotColumn->setContentsMargins(0, 0, 0, 0);
    plotColumn->addWidget(BuildPlotBar());
    plotColumn->addWidget(chart_, 1);

    auto* splitter = new QSplitter(Qt::Vertical, central);
    splitter->addWidget(plotPane);
    splitter->addWidget(tabs);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);
    column->addWidget(splitter, 1);
    // Null when called from the constructor, and also from Reread, which has taken the old content
    // out beforehand; deleting null does nothing.
    delete takeCentralWidget();
    setCentralWidget(central);

    connect(chart_, &ArchiveChart::ViewChanged, this, &ArchiveViewer::OnViewChanged);
    connect(chart_, &ArchiveChart::SeriesChanged, this, &ArchiveViewer::OnSeriesChanged);
    // The chart was constructed before its signals were connected, so the first rows and the first
    // range are filled in by hand. This must come before the columns are measured below, or there
    // would be no figures to measure.
    OnSeriesChanged();
    OnViewChanged(chart_->ViewFrom(), chart_->ViewTo());
    // Sized once to the whole archive's figures: measuring every cell again on each zoom
    // step would cost more than the step itself. A figure of a zoomed span may be longer,
    // but never longer than six digits with a sign, a point and four zeros or an exponent.
    statisticsTable->resizeColumnsToContents();
    const int figure =
        statisticsTable->fontMetrics().horizontalAdvance(QStringLiteral("-0.0000888888")) + 12;
    for (const int c : {StatisticsModel::kMinimum, StatisticsModel::kMaximum,
                        StatisticsModel::kMean, StatisticsModel::kStdDev}) {
        // The larger of the two widths is kept, so a column whose heading or content is wider than
        // the sample figure does not shrink.
        statisticsTable->setColumnWidth(c, std::max(statisticsTable->columnWidth(c), figure));
    }
}

// Decodes the archive's bytes again and rebuilds the content for the time choice now in force,
// keeping view, temperature unit and hidden series. The new image is loaded completely before
// anything is replaced: if there are no bytes or loading fails, the window stays as it was, its
// time choice included.
void ArchiveViewer::Reread() {
    auto image = std::make_unique<LoggerImage>();
    if (image_->Data() == nullptr || image->LoadImage(image_->Data(), image_->UsedLength()) != 0)
        return;
    // The old chart and tables refer to the old series until they are replaced.
    std::unique_ptr<LoggerImage> oldImage = std::move(image_);
    // Locals are destroyed in reverse order, so the old series goes before the old image it was
    // built from.
    std::unique_ptr<ArchiveSeries> oldSeries = std::move(series_);
    image_ = std::move(image);
    series_ = std::make_unique<ArchiveSeries>(*image_);
    time_ = CurrentTimeChoice();
    // Read before BuildContent points `chart_` at the new chart.
    const QString unit = chart_->TemperatureUnit();
    // Taking the widget out makes this function its owner. Were it left in place, BuildContent
    // would delete it, and with it the old chart that AdoptState still has to read.
    std::unique_ptr<QWidget> oldContent(takeCentralWidget());
    ArchiveChart* oldChart = chart_;
    BuildContent();
    chart_->AdoptState(*oldChart);
    // The new combo box stands on its first entry whatever unit the chart has adopted. Setting it
    // to the old unit makes the two agree; the chart is then merely told the unit it already has.
    if (temperature_ != nullptr)
        temperature_->setCurrentText(unit);
    // The old chart and models go here, while the old series they refer to is still alive.
    oldContent.reset();
    // BuildContent filled the statistics for the new chart's opening state. They are filled again
    // for the state just adopted, without relying on AdoptState to signal a change.
    OnSeriesChanged();
    OnViewChanged(chart_->ViewFrom(), chart_->ViewTo());
    // The check marks compare against `time_`, which has just changed.
    UpdateTimeMenu();
}

ArchiveViewer::~ArchiveViewer() = default;

void ArchiveViewer::ShowTitle() {
    const QString description = FromLogger(image_->Description());
    const QString name =
        path_.isEmpty() ? QStringLiteral("not saved") : QFileInfo(path_).fileName();
    setWindowTitle(QStringLiteral("%1 (deployment %2, %3) - Vaultscan")
                       .arg(description.isEmpty() ? QStringLiteral("Untitled") : description)
                       .arg(image_->DeploymentNumber())
                       .arg(name));
}

void ArchiveViewer::ShowSavedAs(const QString& path) {
    // The path is more than part of the title: it also shapes the suggested file names and tells
    // the write routine which file is the archive.
    path_ = path;
    ShowTitle();
}

// Builds the grid of fields and records each value label in `summary_` under its name, which is
// where SummaryField finds it. The caller must have emptied `summary_` first.
QWidget* ArchiveViewer::BuildSummary() {
    const LoggerImage& image = *image_;
    const std::uint32_t points = image.PointCount();
    std::time_t time = 0;
    std::uint8_t half = 0;
    // Sample times come as whole seconds plus a flag for a half: 1000 with the flag set becomes
    // 1000.5. The lambda overwrites `time` and `half` on each call, so nothing else may rely on
    // them.
    const auto timeOf = [&](std::uint32_t index) {
        image.SampleTime(index, time, half);
        return SampleTimeText(static_cast<double>(time) + (half != 0 ? 0.5 : 0.0), time_.Base());
    };
    const std::pair<const char*, QString> fields[] = {
        {"Logger", FromLogger(image.LoggerText())},
        {"Serial number", QString::number(image.SerialNumber())},
        {"Deployment", QString::number(image.DeploymentNumber())},
        {"Description", FromLogger(image.Description())},
        {"Start", timeOf(0)},
        {"End", timeOf(points)},
        {"Interval", FromUtf8(IntervalText(image.Interval()))},
        {"Points", QString::number(points)},
        {"Wrapped", FromUtf8(WrapText(image))},
        {"Memory", QStringLiteral("%1 bytes, %2 in the file")
                       .arg(image.MemorySize())
                       .arg(image.UsedLength())},
    };
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("summary"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    // Fields run down the columns, four to a column, with a label and its value taking two grid
    // columns. The sixth field (k = 5) lands in row 1, columns 2 and 3; the ten fields fill six
    // grid columns.
    constexpr int kRows = 4;
    int k = 0;
    for (const auto& [label, value] : fields) {
        auto* name = new QLabel(QStringLiteral("%1:").arg(QString::fromLatin1(label)), box);
        auto* text = new QLabel(value, box);
        // The description is free text. As plain text, angle brackets in it are displayed and not
        // taken for markup.
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        grid->addWidget(name, k % kRows, (k / kRows) * 2);
        grid->addWidget(text, k % kRows, (k / kRows) * 2 + 1);
        summary_.emplace_back(QString::fromLatin1(label), text);
        ++k;
    }
    // What is odd about the archive, under the fields and across them.
    QStringList notes;
    for (const std::string& note : ArchiveNotes(image)) {
        QString text = FromUtf8(note);
        text[0] = text[0].toUpper();
        notes << text + QLatin1Char('.');
    }
    if (!notes.isEmpty()) {
        auto* name = new QLabel(QStringLiteral("Note:"), box);
        auto* text = new QLabel(notes.join(QLatin1Char('\n')), box);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        // Row 4 is the first one below the fields. The text starts beside its label and takes the
        // remaining columns, five of the six.
        grid->addWidget(name, kRows, 0, Qt::AlignTop);
        grid->addWidget(text, kRows, 1, 1, grid->columnCount() - 1);
        summary_.emplace_back(QStringLiteral("Note"), text);
    }
    // Values sit in the odd columns and share the spare width; the label columns stay as narrow as
    // their text.
    for (int c = 1; c < grid->columnCount(); c += 2)
        grid->setColumnStretch(c, 1);
    return box;
}

QWidget* ArchiveViewer::BuildPlotBar() {
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* reset = new QPushButton(QStringLiteral("&Reset zoom"), bar);
    reset->setObjectName(QStringLiteral("resetZoom"));
    connect(reset, &QPushButton::clicked, chart_, &ArchiveChart::ResetZoom);
    row->addWidget(reset);
    // An archive without a choice of units gets no combo box, and `temperature_` stays null, which
    // Reread checks for.
    if (!chart_->TemperatureUnits().isEmpty()) {
        auto* label = new QLabel(QStringLiteral("&Temperature in:"), bar);
        temperature_ = new QComboBox(bar);
        temperature_->setObjectName(QStringLiteral("temperatureUnit"));
        temperature_->addItems(chart_->TemperatureUnits());
        label->setBuddy(temperature_);
        // Connected after the entries are added, so filling the box does not call the chart. Its
        // first entry is the unit the chart starts with, so they agree from the beginning.
        connect(temperature_, &QComboBox::currentTextChanged, chart_,
                &ArchiveChart::SetTemperatureUnit);
        row->addSpacing(12);
        row->addWidget(label);
        row->addWidget(temperature_);
    }
    row->addStretch(1);
    auto* exportButton = new QPushButton(QStringLiteral("&Export CSV..."), bar);
    exportButton->setObjectName(QStringLiteral("exportCsv"));
    connect(exportButton, &QPushButton::clicked, this, &ArchiveViewer::ExportCsv);
    auto* saveButton = new QPushButton(QStringLiteral("Save &plot..."), bar);
    saveButton->setObjectName(QStringLiteral("savePlot"));
    connect(saveButton, &QPushButton::clicked, this, &ArchiveViewer::SavePlot);
    row->addWidget(exportButton);
    row->addWidget(saveButton);
    return bar;
}

void ArchiveViewer::BuildMenus() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    exportAction_ =
        fileMenu_->addAction(QStringLiteral("&Export CSV..."), this, &ArchiveViewer::ExportCsv);
    exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction* plot =
        fileMenu_->addAction(QStringLiteral("Save &Plot..."), this, &ArchiveViewer::SavePlot);
    plot->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    fileMenu_->addSeparator();
    QAction* close = fileMenu_->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    close->setShortcut(QKeySequence::Close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* reset =
        view->addAction(QStringLiteral("&Reset Zoom"), chart_, &ArchiveChart::ResetZoom);
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // The lambda looks up `chart_` when triggered and so reaches the chart that Reread has put in
    // place. Halving around the middle turns a view of 100 to 300 into 150 to 250, before the
    // chart applies its limits.
    QAction* zoomIn = view->addAction(QStringLiteral("Zoom &In"), this, [this] {
        chart_->ZoomBy(0.5, (chart_->ViewFrom() + chart_->ViewTo()) / 2);
    });
    // Ctrl+= as well: on most keyboards "+" needs Shift, and Ctrl+Shift+= is not Ctrl++.
    zoomIn->setShortcuts(
        {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    // The reverse step: 100 to 300 becomes 0 to 400 around the same middle, and the chart then
    // keeps it within the archive.
    QAction* zoomOut = view->addAction(QStringLiteral("Zoom &Out"), this, [this] {
        chart_->ZoomBy(2.0, (chart_->ViewFrom() + chart_->ViewTo()) / 2);
    });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    view->addSeparator();
    timeMenu_ = view->addMenu(QStringLiteral("Time &Zone"));
    UpdateTimeMenu();
}

// Local time of this computer's zone, UTC, or a zone of the user's naming: the first and the
// last read the archive in that zone, as --tz does; UTC shows the instants of the zone in
// force in UTC, as --utc does.
void ArchiveViewer::UpdateTimeMenu() {
    timeMenu_->clear();
    auto* group = new QActionGroup(timeMenu_);
    const auto entry = [&](const QString& text, const TimeChoice& choice) {
        QAction* action = timeMenu_->addAction(text);
        action->setCheckable(true);
        // The mark follows from comparing whole choices, zone and UTC flag together. With a named
        // zone shown in UTC, the UTC entry is checked and the zone's own entry is not.
        action->setChecked(choice == time_);
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this, [this, choice] {
            // Picking the entry already in force triggers it as well; it must not cause a
            // rereading.
            if (choice == time_)
                return;
            UpdateTimeMenu();  // checked as it was until the choice is applied
            Q_EMIT TimeChoiceRequested(choice);
        });
        return action;
    };
    entry(QStringLiteral("&Local Time (%1)").arg(ShownZoneName(TimeChoice())), TimeChoice());
    // UTC keeps the current zone in the choice, because the archive is still read in that zone.
    // The zone's own entry below can therefore lead back to its local time.
    entry(QStringLiteral("&UTC"), TimeChoice{time_.zone, true});
    if (!time_.zone.isEmpty())
        entry(time_.zone, TimeChoice{time_.zone, false});
    timeMenu_->addSeparator();
    timeMenu_->addAction(QStringLiteral("&Other Zone..."), this, &ArchiveViewer::ChooseOtherZone);
}

void ArchiveViewer::ChooseOtherZone() {
    QStringList zones;
    // Qt may list zones that the archive code does not know, so the list offers only those that
    // pass the same test as the final answer.
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
        if (IsKnownTimeZone(id.toStdString()))
            zones << QString::fromUtf8(id);
    }
    const QString current = time_.zone.isEmpty() ? ShownZoneName(TimeChoice()) : time_.zone;
    bool ok = false;
    // The list is editable, so the answer may be a name that is not in it. If the current zone is
    // not listed, indexOf gives -1 and the first entry is preselected instead.
    const QString zone = QInputDialog::getItem(
        this, QStringLiteral("Time Zone"),
        QStringLiteral("The zone the logger was launched in, whose local time to show:"), zones,
        std::max(0, static_cast<int>(zones.indexOf(current))), true, &ok);
    if (!ok || zone.isEmpty())
        return;
    // Needed for typed names; a zone that is not known stops here and the choice stays as it is.
    if (!IsKnownTimeZone(zone.toStdString())) {
        QMessageBox::warning(this, QStringLiteral("Vaultscan"),
                             FromLogger(UnknownTimeZoneText(zone.toStdString())));
        return;
    }
    // The UTC flag is off, so naming the current zone while UTC is shown still counts as a change
    // and switches back to the zone's local time.
    const TimeChoice choice{zone, false};
    if (choice != time_)
        Q_EMIT TimeChoiceRequested(choice);
}

void ArchiveViewer::AddOpenActions(QAction* open, QMenu* recent) {
    // Fetched once, before anything is inserted: the three insertions all go in front of this same
    // action and so end up in the order open, recent, separator.
    QAction* first = fileMenu_->actions().value(0);
    fileMenu_->insertAction(first, open);
    fileMenu_->insertMenu(first, recent);
    fileMenu_->insertSeparator(first);
}

// Finds a value by its label as written in BuildSummary, without the colon. An unknown label gives
// an empty string, as does "Note" for an archive that has none.
QString ArchiveViewer::SummaryField(const QString& label) const {
    for (const auto& [name, text] : summary_) {
        if (name == label)
            return text->text();
    }
    return {};
}

// Brings the statistics and the line above them to the span in view. Without zoom it takes the
// whole series directly and does not search by time.
void ArchiveViewer::OnViewChanged(double from, double to) {
    const SampleRange range = chart_->Zoomed() ? series_->Between(from, to) : series_->All();
    statistics_->SetRange(range);
    const QString samples = range.Count() == 1 ? QStringLiteral("1 sample")
                                               : QStringLiteral("%1 samples").arg(range.Count());
    if (!chart_->Zoomed()) {
        rangeLine_->setText(QStringLiteral("Whole archive, %1").arg(samples));
    } else if (range.Empty()) {
        rangeLine_->setText(QStringLiteral("Zoomed span: no samples"));
    } else {
        // `end` is one past the last sample: for a range from 10 to 25 the times shown are those
        // of samples 10 and 24. The empty case is dealt with above because `end - 1` would not be
        // a sample of the range. The times are those of samples, not the edges of the view.
        rangeLine_->setText(QStringLiteral("Zoomed span: %1 to %2, %3")
                                .arg(SampleTimeText(series_->Times()[range.first], time_.Base()),
                                     SampleTimeText(series_->Times()[range.end - 1], time_.Base()),
                                     samples));
    }
}

// Goes by Listed and not by SeriesShown: a series switched off in the legend keeps its row, while
// one in the temperature unit not chosen loses it.
void ArchiveViewer::OnSeriesChanged() {
    std::vector<std::size_t> rows;
    for (std::size_t s = 0; s < series_->SeriesCount(); ++s) {
        if (chart_->Listed(s))
            rows.push_back(s);
    }
    statistics_->SetRows(std::move(rows));
}

QString ArchiveViewer::PlotTitle() const {
    const LoggerImage& image = *image_;
    QString title = QStringLiteral("%1, serial %2, deployment %3")
                        .arg(FromLogger(image.LoggerText()))
                        .arg(image.SerialNumber())
                        .arg(image.DeploymentNumber());
    const QString description = FromLogger(image.Description());
    if (!description.isEmpty())
        title += QStringLiteral(", ") + description;
    // The call to arg applies to the literal alone and comes before the addition, so percent signs
    // in the description are not taken for placeholders here.
    return title + QStringLiteral(": %1 to %2 (%3)")
                       .arg(SampleTimeText(chart_->ViewFrom(), time_.Base()),
                            SampleTimeText(chart_->ViewTo(), time_.Base()), ShownZoneName(time_));
}

// The title above the plot as it is on screen, scaled to `page`.
void ArchiveViewer::RenderPlot(QPainter& painter, const QRectF& page) {
    // The chart may have been resized without being painted since; without this the picture could
    // show an outdated layout.
    chart_->EnsureDrawn();
    const QSizeF source = chart_->size();
    // One factor serves both directions and comes from the widths alone, so the caller has to pass
    // a page of suitable proportions. A chart 1000 wide on a page 2000 wide gives 2.
    const double scale = page.width() / source.width();
    QFont font = chart_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.1);
    painter.save();
    // Filled before the painter is moved and scaled, because `page` is in the caller's
    // coordinates. From the scaling on, positions are in the chart's own pixels.
    painter.fillRect(page, chart_->palette().color(QPalette::Base));
    painter.translate(page.topLeft());
    painter.scale(scale, scale);
    const QFontMetricsF metrics(font, painter.device());
    const QRectF titleBox(8, 4, source.width() - 16, metrics.height() * 2.4);
    painter.setFont(font);
    painter.setPen(chart_->palette().color(QPalette::Text));
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, PlotTitle());
    const double top = titleBox.bottom() + 2;
    chart_->render(&painter, QRectF(0, top, source.width(), source.height()),
                   QRect(QPoint(0, 0), chart_->size()));
    painter.restore();
}

// For a saved archive the name includes the archive's folder, and only the last suffix is
// replaced: "/data/run.3.dat" with "csv" becomes "/data/run.3.csv". An unsaved one is named by its
// serial and deployment numbers, with no folder.
QString ArchiveViewer::SuggestedName(const char* extension) const {
    if (!path_.isEmpty()) {
        const QFileInfo file(path_);
        return file.dir().filePath(file.completeBaseName() + QLatin1Char('.') +
                                   QLatin1String(extension));
    }
    return QStringLiteral("%1-%2.%3")
        .arg(image_->SerialNumber())
        .arg(image_->DeploymentNumber())
        .arg(QLatin1String(extension));
}

QString ArchiveViewer::DialogPath(const char* extension) const {
    // Where the last export or plot went; else beside the archive's own file.
    QString folder = QSettings().value(QString::fromLatin1(kExportFolderKey)).toString();
    if (folder.isEmpty() && !path_.isEmpty()) {
        folder = QFileInfo(path_).absolutePath();
    }
    const QString name = SuggestedName(extension);
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

QString ArchiveViewer::ExportCsvTo(const QString& path) const {
    std::string text;
    // The qualification is needed: inside the class, plain ExportCsv means the member function
    // that opens the dialog. Only the image is passed, so zoom, hidden series and the temperature
    // unit have no effect on the file.
    vs::ExportCsv(*image_, text);
    return Written(path, WriteExportOf(path_, path, text));
}

QString ArchiveViewer::SavePlotTo(const QString& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The title's band above the plot, in the plot's own pixels.
    const QSize plot = chart_->size();
    const int titleHeight = QFontMetrics(chart_->font()).height() * 3;
    const QSize page(plot.width(), plot.height() + titleHeight);
    const QRectF whole(QPointF(0, 0), QSizeF(page));
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(page);
        svg.setViewBox(QRect(QPoint(0, 0), page));
        svg.setTitle(PlotTitle());
        // Declared after its device, so it is destroyed first. That ends the painting and
        // completes the document in the buffer before the buffer is closed below.
        QPainter painter(&svg);
        RenderPlot(painter, whole);
    } else if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(PlotTitle());
        pdf.setCreator(QStringLiteral("Vaultscan"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Landscape);
        pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        QPainter painter(&pdf);
        const QRect area = painter.viewport();
        // The plot's proportions, as large as the page takes.
        const QSizeF fitted = QSizeF(page).scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
        // Fitting 1000 by 560 into an area of 2770 by 1900 is limited by the width and gives 2770
        // by 1551.2, placed at the top left.
        RenderPlot(painter, QRectF(QPointF(area.left(), area.top()), fitted));
    } else {
        const qreal ratio = chart_->devicePixelRatioF();
        // The image has the screen's physical pixels while the painter keeps working in logical
        // ones: with a ratio of 2, a page of 1000 by 560 becomes an image of 2000 by 1120, still
        // drawn as 1000 by 560.
        QImage image(page * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        {
            // The inner block ends the painter before the image is saved; an image should not be
            // read while it is being painted on.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            RenderPlot(painter, whole);
        }
        // Returning here leaves the target file untouched and the remembered folder unchanged.
        if (!image.save(&buffer, "PNG"))
            return QStringLiteral("Cannot draw the plot as PNG");
    }
    buffer.close();
    return Written(path,
                   WriteExportOf(path_, path, std::string_view(bytes.constData(), bytes.size())));
}

void ArchiveViewer::CopySelectedSamples() {
    QList<int> rows;
    // One index per selected row, in the order of selection and not of the table, hence the
    // sorting below. With nothing selected the clipboard keeps its content.
    for (const QModelIndex& index : sampleTable_->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    QApplication::clipboard()->setText(samples_->RowsAsText(rows));
}

void ArchiveViewer::ExportCsv() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"), DialogPath("csv"),
                                     QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    const QString error = ExportCsvTo(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Vaultscan"), error);
}

void ArchiveViewer::SavePlot() {
    const QString png = QStringLiteral("PNG image (*.png)");
    const QString svg = QStringLiteral("SVG drawing (*.svg)");
    const QString pdf = QStringLiteral("PDF document (*.pdf)");
    QString filter = png;
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Plot"), DialogPath("png"),
        png + QStringLiteral(";;") + svg + QStringLiteral(";;") + pdf, &filter);
    if (path.isEmpty())
        return;
    // The chosen filter decides only when the name has no suffix: "plot" with the SVG filter
    // becomes "plot.svg", from which SavePlotTo then takes the format.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == svg   ? QStringLiteral(".svg")
                : filter == pdf ? QStringLiteral(".pdf")
                                : QStringLiteral(".png");
    const QString error = SavePlotTo(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Vaultscan"), error);
}

}  // namespace vs::gui
