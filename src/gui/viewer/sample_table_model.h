// Every sample of an archive as a table (sample, time, one column per stored measurement).
// Cells are made when the view asks for them, so a full memory of 65,000 rows costs nothing
// until it is scrolled to. Rows copy as tab-separated text.
#pragma once

#include <QAbstractTableModel>

#include "archive/archive_series.h"
#include "archive/iso_time.h"

namespace vs::gui {

class SampleTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `series` must outlive the model.
    SampleTableModel(const ArchiveSeries& series, TimeBase base, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The heading row and the given rows (in the order given), cells apart by tabs, each
    // line ending in a newline: what a spreadsheet takes from the clipboard.
    QString RowsAsText(const QList<int>& rows) const;

private:
    const ArchiveSeries& series_;
    TimeBase base_;
};

}  // namespace vs::gui
