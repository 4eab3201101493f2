/*
 * Turns per-series statistics into table cells. The figures are held by archive series number,
 * while rows_ maps each table row to such a number. SetRows therefore changes what is listed
 * without computing anything, and SetRange recomputes the figures without touching the rows. Cells
 * are formatted only when a view asks for them.
 */
#include "gui/viewer/statistics_model.h"

#include <array>

#include "gui/viewer/viewer_texts.h"

namespace vs::gui {

namespace {
constexpr std::array<const char*, StatisticsModel::kColumnCount> kHeadings = {
    "Measurement", "Count",      "Minimum", "Minimum at",
    "Maximum",     "Maximum at", "Mean",    "Std. deviation"};
}

StatisticsModel::StatisticsModel(const ArchiveSeries& series, TimeBase base, QObject* parent)
    : QAbstractTableModel(parent), series_(series), base_(base) {
    for (std::size_t s = 0; s < series_.SeriesCount(); ++s)
        rows_.push_back(s);
    SetRange(series_.All());
}

void StatisticsModel::SetRows(std::vector<std::size_t> series) {
    // The number of rows may change, which dataChanged cannot announce, so views are told to start
    // over.
    beginResetModel();
    rows_ = std::move(series);
    endResetModel();
}

void StatisticsModel::SetRange(SampleRange range) {
    // The emptiness test lets the constructor's first call through whatever range_ holds by then;
    // repeating a range later neither computes nor notifies.
    if (!figures_.empty() && range.first == range_.first && range.end == range_.end)
        return;
    range_ = range;
    figures_ = ComputeStatistics(series_, range);
    // Without rows the last index would be row -1, which is invalid, so nothing is announced.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

int StatisticsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StatisticsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant StatisticsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool text = index.column() == kMeasurement || index.column() == kMinimumTime ||
                          index.column() == kMaximumTime;
        return QVariant((text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return {};
    const std::size_t series = SeriesAt(index.row());
    const SeriesStatistics& f = figures_[series];
    if (index.column() == kMeasurement)
        return QString::fromStdString(series_.Info(series).column);
    if (index.column() == kCount)
        return f.count;
    // With no samples the row reads 0 under Count and "-" in the columns after it; returning here
    // also keeps minimumSample and maximumSample from being used as indices.
    if (f.count == 0)
        return QStringLiteral("-");
    switch (index.column()) {
        case kMinimum:
            return ValueText(f.minimum);
        case kMinimumTime:
            return SampleTimeText(series_.Times()[f.minimumSample], base_);
        case kMaximum:
            return ValueText(f.maximum);
        case kMaximumTime:
            return SampleTimeText(series_.Times()[f.maximumSample], base_);
        case kMean:
            return ValueText(f.mean);
        case kStdDev:
            // The deviation is optional, so a row can show a mean beside a "-" here.
            return f.stddev ? ValueText(*f.stddev) : QStringLiteral("-");
        default:
            return {};
    }
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromLatin1(kHeadings[static_cast<std::size_t>(section)]);
}

}  // namespace vs::gui
