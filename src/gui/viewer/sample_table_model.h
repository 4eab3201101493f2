// Every sample of an archive as a table (sample, time, one column per stored measurement).
// Cells are made when the view asks for them, so a full memory of 65,000 rows costs nothing
// until it is scrolled to.
#pragma once

#include <QAbstractTableModel>

#include "archive/archive_series.h"

namespace vs::gui {

class SampleTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `series` must outlive the model.
    explicit SampleTableModel(const ArchiveSeries& series, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const ArchiveSeries& series_;
};

}  // namespace vs::gui
