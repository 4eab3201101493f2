// One window per archive: a summary of its header, the plot of its stored measurements, their
// statistics over the whole archive or the zoomed span, and every sample in a table. The
// archive can be exported as CSV (the bytes `vaultscan export` writes) and the plot saved as
// PNG, SVG or PDF under a title that names the archive. Times are shown in the process's
// time choice (time_choice.h); the View menu asks for another one.
#pragma once

#include <memory>

#include <QMainWindow>

#include "archive/archive_series.h"
#include "gui/viewer/time_choice.h"
#include "image/logger_image.h"

class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPainter;
class QTableView;
class QTabWidget;

namespace vs::gui {

class ArchiveChart;
class SampleTableModel;
class StatisticsModel;

class ArchiveViewer : public QMainWindow {
    Q_OBJECT
public:
    // Takes a complete image (loaded or retrieved). `path` is its file, empty for an archive
    // that has not been saved.
    ArchiveViewer(std::unique_ptr<LoggerImage> image, const QString& path,
                  QWidget* parent = nullptr);
    ~ArchiveViewer() override;

    const LoggerImage& Image() const { return *image_; }
    const ArchiveSeries& Series() const { return *series_; }
    QString Path() const { return path_; }
    // The archive, shown before it was saved, is now in `path`: the title names the file.
    void ShowSavedAs(const QString& path);
    ArchiveChart* Chart() const { return chart_; }
    StatisticsModel* Statistics() const { return statistics_; }
    SampleTableModel* Samples() const { return samples_; }
    QTableView* SampleTable() const { return sampleTable_; }
    QLabel* RangeLine() const { return rangeLine_; }
    // The text of a summary field by its label ("Points", "Wrapped", ...).
    QString SummaryField(const QString& label) const;
    // "R41 logger, serial 1234, deployment 7, Greenhouse: 1998-07-04 13:05:00 to ..."
    QString PlotTitle() const;

    // The file menu's place for the ways of opening another archive (the launcher's).
    void AddOpenActions(QAction* open, QMenu* recent);

    // Reads the archive again in the time choice now in force, keeping the view, the
    // temperature unit and the series shown.
    void Reread();

    // Write to `path` as the export writer does (export_writer.h: never over an archive); an
    // empty text on success, else what went wrong or why nothing was written.
    QString ExportCsvTo(const QString& path) const;
    // SVG for a name ending in .svg, PDF for .pdf, PNG otherwise; written the same way.
    QString SavePlotTo(const QString& path);

    // The path an export or plot dialog proposes: the suggested name in the folder used last.
    QString DialogPath(const char* extension) const;
    // The commands, with their file dialogs.
    void ExportCsv();
    void SavePlot();
    // Ctrl+C in the sample table: its selected rows with the heading row.
    void CopySelectedSamples();

Q_SIGNALS:
    // The View menu's time zone entries: the choice the user asks for, to be applied to the
    // process and every viewer (ApplyTimeChoice, then Reread).
    void TimeChoiceRequested(const vs::gui::TimeChoice& choice);

private:
    void BuildContent();
    QWidget* BuildSummary();
    QWidget* BuildPlotBar();
    void BuildMenus();
    void UpdateTimeMenu();
    void ChooseOtherZone();
    void ShowTitle();
    void OnViewChanged(double from, double to);
    void OnSeriesChanged();
    void RenderPlot(QPainter& painter, const QRectF& page);
    QString SuggestedName(const char* extension) const;

    std::unique_ptr<LoggerImage> image_;
    std::unique_ptr<ArchiveSeries> series_;
    TimeChoice time_;
    QString path_;
    ArchiveChart* chart_ = nullptr;
    StatisticsModel* statistics_ = nullptr;
    SampleTableModel* samples_ = nullptr;
    QTableView* sampleTable_ = nullptr;
    QLabel* rangeLine_ = nullptr;
    QComboBox* temperature_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* timeMenu_ = nullptr;
    QAction* exportAction_ = nullptr;
    std::vector<std::pair<QString, QLabel*>> summary_;
};

}  // namespace vs::gui
