// The statistics table of the viewer: one row per stored measurement with its count, minimum
// and maximum with their times, mean and standard deviation, over the samples of a range
// (the whole archive, or the plot's zoomed span).
#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "archive/archive_statistics.h"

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

    // `series` must outlive the model. Starts over the whole archive.
    explicit StatisticsModel(const ArchiveSeries& series, QObject* parent = nullptr);

    void SetRange(SampleRange range);
    SampleRange Range() const { return range_; }
    const SeriesStatistics& Figures(std::size_t series) const { return figures_[series]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const ArchiveSeries& series_;
    SampleRange range_;
    std::vector<SeriesStatistics> figures_;
};

}  // namespace vs::gui
