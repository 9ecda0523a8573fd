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
        if (p.isValid())
            return 0;
        if (!fields_.isEmpty())
            return int(fields_.size());
        return t_.Active() ? int(t_.FieldNames().size()) : 0;
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole || !t_.Active())
            return QVariant();
        return t_.ValueAt(i.row(), FieldOf(i.column()));
    }
    // Declared columns: the fields shown, in order (a field the table does
    // not have shows empty); without them every field of the table is shown.
    void SetColumns(const QStringList& fields) { fields_ = fields; }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        if (o == Qt::Vertical)
            return s + 1;
        if (!titles_.isEmpty() && s < titles_.size() && !titles_[s].isEmpty())
            return titles_[s];
        if (!fields_.isEmpty())
            return s < fields_.size() ? fields_[s] : QVariant();
        const QStringList n = t_.Active() ? t_.FieldNames() : QStringList();
        return s < n.size() ? n[s] : QVariant();
    }
    void SetTitles(const QStringList& t) { titles_ = t; }
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    int FieldOf(int column) const
    {
        if (fields_.isEmpty())
            return column;
        const QStringList n = t_.FieldNames();
        for (int i = 0; i < n.size(); ++i)
            if (column < fields_.size() && n[i].compare(fields_[column], Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    TMemTable& t_;
    QStringList titles_;
    QStringList fields_;
};
