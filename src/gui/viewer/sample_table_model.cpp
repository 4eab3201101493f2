/*
 * Serves a table of samples by working out each cell from the series when the view asks for it,
 * and turns chosen rows into tab-separated text. The text is built through the same header and
 * cell functions the view uses, so both show the same wording.
 */
#include "gui/viewer/sample_table_model.h"

#include "gui/viewer/viewer_texts.h"

namespace vs::gui {

namespace {
// Subtracted from a column number to get the series index: column 2 is series 0.
constexpr int kFixedColumns = 2;  // sample, time
}

SampleTableModel::SampleTableModel(const ArchiveSeries& series, TimeBase base, QObject* parent)
    : QAbstractTableModel(parent), series_(series), base_(base) {}

int SampleTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(series_.SampleCount());
}

int SampleTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFixedColumns + static_cast<int>(series_.SeriesCount());
}

QVariant SampleTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto sample = static_cast<std::size_t>(index.row());
    if (role == Qt::TextAlignmentRole)
        return index.column() == 1 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
        case 0:
            return index.row();
        case 1:
            return SampleTimeText(series_.Times()[sample], base_);
        default:
            return ValueText(
                series_.Values(static_cast<std::size_t>(index.column() - kFixedColumns))[sample]);
    }
}

QVariant SampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("Sample");
    if (section == 1)
        return QStringLiteral("Time");
    // The cast also covers sections below zero: -1 becomes a huge index, fails the range test and
    // gives an empty heading.
    const auto series = static_cast<std::size_t>(section - kFixedColumns);
    if (series >= series_.SeriesCount())
        return {};
    return QString::fromStdString(series_.Info(series).column);
}

QString SampleTableModel::RowsAsText(const QList<int>& rows) const {
    QString text;
    const int columns = columnCount();
    // Tabs go between cells only, but a newline ends each line, the last included.
    const auto line = [&](const auto& cell) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text += cell(c);
        }
        text += QLatin1Char('\n');
    };
    line([&](int c) { return headerData(c, Qt::Horizontal).toString(); });
    for (const int row : rows) {
        // Rows outside the table are skipped; the others keep the caller's order and repeats.
        if (row >= 0 && row < rowCount())
            line([&](int c) { return index(row, c).data().toString(); });
    }
    return text;
}

}  // namespace vs::gui
