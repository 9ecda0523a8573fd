#pragma once
// A read-only grid model over an in-memory table; Reset() after the table changed.
#include "common/memtable.h"
#include "core/datyczas.h"
#include "core/textutils.h"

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
        const int pole = FieldOf(i.column());
        const QVariant v = t_.ValueAt(i.row(), pole);
        if (pole < 0 || (dni_.isEmpty() && kwoty_.isEmpty()))
            return v;
        const QString nazwa = t_.FieldNames().value(pole);
        if (dni_.contains(nazwa, Qt::CaseInsensitive))
            return DzienZTekstu(v.toString());
        if (kwoty_.contains(nazwa, Qt::CaseInsensitive))
            return KwotaZTekstu(v.toString());
        return v;
    }
    // Fields holding a day (with a time of day, perhaps) or an amount as the
    // source wrote it: shown in the one form of a day ("15.12.2026", with
    // " 06:30" when it has a time) and of an amount ("840,00"); a text that is
    // no day or no number is shown as it is.
    void SetDayColumns(const QStringList& fields) { dni_ = fields; }
    void SetAmountColumns(const QStringList& fields) { kwoty_ = fields; }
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
    static QString DzienZTekstu(const QString& tekst)
    {
        QDate d;
        QTime t;
        if (!DataCzasIsoZTekstu(QStringView(tekst).trimmed(), d, t) || !d.isValid())
            return tekst;
        return DzienDlaOsoby(d) + (t.isValid() && t != QTime(0, 0) ? t.toString(" HH:mm") : QString());
    }
    static QString KwotaZTekstu(const QString& tekst)
    {
        double v = 0;
        return TryStrToFloatPl(tekst.trimmed(), v) ? KwotaDlaOsoby(v) : tekst;
    }

    TMemTable& t_;
    QStringList titles_;
    QStringList fields_;
    QStringList dni_;
    QStringList kwoty_;
};
