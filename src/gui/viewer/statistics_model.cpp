#include "gui/viewer/statistics_model.h"

#include <array>

#include "gui/viewer/viewer_texts.h"

namespace vs::gui {

namespace {
constexpr std::array<const char*, StatisticsModel::kColumnCount> kHeadings = {
    "Measurement", "Count",      "Minimum", "Minimum at",
    "Maximum",     "Maximum at", "Mean",    "Std. deviation"};
}

StatisticsModel::StatisticsModel(const ArchiveSeries& series, QObject* parent)
    : QAbstractTableModel(parent), series_(series) {
    SetRange(series_.All());
}

void StatisticsModel::SetRange(SampleRange range) {
    range_ = range;
    figures_ = ComputeStatistics(series_, range);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

int StatisticsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(figures_.size());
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
    const auto series = static_cast<std::size_t>(index.row());
    const SeriesStatistics& f = figures_[series];
    if (index.column() == kMeasurement)
        return QString::fromStdString(series_.Info(series).column);
    if (index.column() == kCount)
        return f.count;
    if (f.count == 0)
        return QStringLiteral("-");
    switch (index.column()) {
        case kMinimum:
            return ValueText(f.minimum);
        case kMinimumTime:
            return SampleTimeText(series_.Times()[f.minimumSample]);
        case kMaximum:
            return ValueText(f.maximum);
        case kMaximumTime:
            return SampleTimeText(series_.Times()[f.maximumSample]);
        case kMean:
            return ValueText(f.mean);
        case kStdDev:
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
