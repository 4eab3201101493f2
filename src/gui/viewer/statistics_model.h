// The statistics table of the viewer: one row per stored measurement with its count, minimum
// and maximum with their times, mean and standard deviation, over the samples of a range
// (the whole archive, or the plot's zoomed span). The rows are the measurements the plot
// can show: of two temperature units, the one chosen.
#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "archive/archive_statistics.h"
#include "archive/iso_time.h"

namespace vs::gui {

class StatisticsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        kMeasurement,
        kCount,
        kMinimum,
        kMinimumTime,
        kMaximum,
        kMaximumTime,
        kMean,
        kStdDev,
        kColumnCount
    };

    // `series` must outlive the model. Starts over the whole archive, a row per series.
    StatisticsModel(const ArchiveSeries& series, TimeBase base, QObject* parent = nullptr);

    void SetRange(SampleRange range);
    // The series listed, by the archive's series number, in this order.
    void SetRows(std::vector<std::size_t> series);
    std::size_t SeriesAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    SampleRange Range() const { return range_; }
    const SeriesStatistics& Figures(std::size_t series) const { return figures_[series]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const ArchiveSeries& series_;
    TimeBase base_;
    std::vector<std::size_t> rows_;
    SampleRange range_;
    std::vector<SeriesStatistics> figures_;
};

}  // namespace vs::gui
