/*
 * Rows and columns come from the table's record count and field names, and are zero whenever the
 * table is not active, so an inactive table shows as an empty grid. Only the display role is
 * served. The vertical header numbers rows from 1.
 */
#pragma once
// A read-only grid model over an in-memory table; Reset() after the table changed.
#include "common/memtable.h"

#include <QAbstractTableModel>

class TMemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TMemTableModel(TMemTable& t, QObject* parent = nullptr) : QAbstractTableModel(parent), t_(t) {}
    int rowCount(const QModelIndex& p = QModelIndex()) const override
    {
        return p.isValid() || !t_.Active() ? 0 : t_.RecordCount();
    }
    int columnCount(const QModelIndex& p = QModelIndex()) const override
    {
        return p.isValid() || !t_.Active() ? 0 : int(t_.FieldNames().size());
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole || !t_.Active())
            return QVariant();
        return t_.ValueAt(i.row(), i.column());
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        if (o == Qt::Vertical)
            return s + 1;
        // A title replaces the field name only where it is present and non-empty: with titles
        // {"Kod", ""}, column 0 shows "Kod" and column 1 shows its field name.
        if (!titles_.isEmpty() && s < titles_.size() && !titles_[s].isEmpty())
            return titles_[s];
        const QStringList n = t_.Active() ? t_.FieldNames() : QStringList();
        return s < n.size() ? n[s] : QVariant();
    }
    void SetTitles(const QStringList& t) { titles_ = t; }
    // Nothing changes between the two calls. The reset only makes attached views query the counts
    // and values again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    // A reference and not a copy, so the table must outlive the model.
    TMemTable& t_;
    QStringList titles_;
};
