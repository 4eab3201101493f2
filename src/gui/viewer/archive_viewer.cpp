#include "gui/viewer/archive_viewer.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "archive/archive_export.h"
#include "archive/archive_notes.h"
#include "archive/archive_summary.h"
#include "archive/export_writer.h"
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

std::string ToPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// What the viewer writes is an export of its archive, and goes where `vaultscan export` would
// put it: never over the archive itself or any other archive.
QString WriteExportOf(const QString& archive, const QString& path, std::string_view bytes) {
    const ExportResult result = WriteExport(ToPath(archive), ToPath(path), bytes);
    return result.problem == ExportProblem::kNone ? QString() : FromLogger(result.message);
}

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
    if (error.isEmpty()) {
        QSettings().setValue(QString::fromLatin1(kExportFolderKey), QFileInfo(path).absolutePath());
    }
    return error;
}

}  // namespace

ArchiveViewer::ArchiveViewer(std::unique_ptr<LoggerImage> image, const QString& path,
                             QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      image_(std::move(image)),
      series_(std::make_unique<ArchiveSeries>(*image_)),
      path_(path) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ApplicationIcon());
    ShowTitle();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->addWidget(BuildSummary());

    chart_ = new ArchiveChart(*series_, central);
    chart_->setObjectName(QStringLiteral("plot"));
    statistics_ = new StatisticsModel(*series_, this);
    samples_ = new SampleTableModel(*series_, this);

    auto* statisticsPage = new QWidget;
    auto* statisticsColumn = new QVBoxLayout(statisticsPage);
    statisticsColumn->setContentsMargins(0, 4, 0, 0);
    rangeLine_ = new QLabel(statisticsPage);
    rangeLine_->setObjectName(QStringLiteral("statisticsRange"));
    statisticsColumn->addWidget(rangeLine_);
    auto* statisticsTable = Table(statistics_, statisticsPage);
    statisticsTable->setObjectName(QStringLiteral("statistics"));
    statisticsColumn->addWidget(statisticsTable);
    sampleTable_ = Table(samples_, nullptr);
    sampleTable_->setObjectName(QStringLiteral("samples"));
    sampleTable_->horizontalHeader()->setDefaultSectionSize(120);
    sampleTable_->setColumnWidth(0, 70);
    sampleTable_->setColumnWidth(1, 170);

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
    setCentralWidget(central);

    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("readout"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(readout_, 1);
    statusBar()->addPermanentWidget(new QLabel(
        QStringLiteral("Wheel: zoom   Drag: zoom to span   Right-drag or Shift+drag: pan")));

    BuildMenus();
    connect(chart_, &ArchiveChart::ViewChanged, this, &ArchiveViewer::OnViewChanged);
    connect(chart_, &ArchiveChart::Readout, readout_, &QLabel::setText);
    OnViewChanged(chart_->ViewFrom(), chart_->ViewTo());
    // Sized once to the whole archive's figures: measuring every cell again on each zoom
    // step would cost more than the step itself.
    statisticsTable->resizeColumnsToContents();
    resize(1180, 820);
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
    path_ = path;
    ShowTitle();
}

QWidget* ArchiveViewer::BuildSummary() {
    const LoggerImage& image = *image_;
    const std::uint32_t points = image.PointCount();
    std::time_t time = 0;
    std::uint8_t half = 0;
    const auto timeOf = [&](std::uint32_t index) {
        image.SampleTime(index, time, half);
        return SampleTimeText(static_cast<double>(time) + (half != 0 ? 0.5 : 0.0));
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
    constexpr int kRows = 5;
    int k = 0;
    for (const auto& [label, value] : fields) {
        auto* name = new QLabel(QStringLiteral("%1:").arg(QString::fromLatin1(label)), box);
        auto* text = new QLabel(value, box);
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
        grid->addWidget(name, kRows, 0, Qt::AlignTop);
        grid->addWidget(text, kRows, 1, 1, 3);
        summary_.emplace_back(QStringLiteral("Note"), text);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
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
    if (!chart_->TemperatureUnits().isEmpty()) {
        auto* label = new QLabel(QStringLiteral("&Temperature in:"), bar);
        temperature_ = new QComboBox(bar);
        temperature_->setObjectName(QStringLiteral("temperatureUnit"));
        temperature_->addItems(chart_->TemperatureUnits());
        label->setBuddy(temperature_);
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
    QAction* zoomIn = view->addAction(QStringLiteral("Zoom &In"), this, [this] {
        chart_->ZoomBy(0.5, (chart_->ViewFrom() + chart_->ViewTo()) / 2);
    });
    // Ctrl+= as well: on most keyboards "+" needs Shift, and Ctrl+Shift+= is not Ctrl++.
    zoomIn->setShortcuts(
        {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* zoomOut = view->addAction(QStringLiteral("Zoom &Out"), this, [this] {
        chart_->ZoomBy(2.0, (chart_->ViewFrom() + chart_->ViewTo()) / 2);
    });
    zoomOut->setShortcut(QKeySequence::ZoomOut);
}

void ArchiveViewer::AddOpenActions(QAction* open, QMenu* recent) {
    QAction* first = fileMenu_->actions().value(0);
    fileMenu_->insertAction(first, open);
    fileMenu_->insertMenu(first, recent);
    fileMenu_->insertSeparator(first);
}

QString ArchiveViewer::SummaryField(const QString& label) const {
    for (const auto& [name, text] : summary_) {
        if (name == label)
            return text->text();
    }
    return {};
}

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
        rangeLine_->setText(QStringLiteral("Zoomed span: %1 to %2, %3")
                                .arg(SampleTimeText(series_->Times()[range.first]),
                                     SampleTimeText(series_->Times()[range.end - 1]), samples));
    }
}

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
    vs::ExportCsv(*image_, text);
    return Written(path, WriteExportOf(path_, path, text));
}

QString ArchiveViewer::SavePlotTo(const QString& path) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(chart_->size());
        svg.setViewBox(QRect(QPoint(0, 0), chart_->size()));
        svg.setTitle(windowTitle());
        QPainter painter(&svg);
        chart_->render(&painter);
    } else if (!chart_->grab().save(&buffer, "PNG")) {
        return QStringLiteral("Cannot draw the plot as PNG");
    }
    buffer.close();
    return Written(path,
                   WriteExportOf(path_, path, std::string_view(bytes.constData(), bytes.size())));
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
    QString filter = png;
    QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Plot"), DialogPath("png"),
                                     png + QStringLiteral(";;") + svg, &filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    const QString error = SavePlotTo(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Vaultscan"), error);
}

}  // namespace vs::gui
