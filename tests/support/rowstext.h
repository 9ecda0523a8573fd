#pragma once
// The rows of an open data set (a query or a memory table) as the tests
// compare them: from the first row on, each row's values as text joined by
// "|".
#include <QString>
#include <QStringList>

namespace testrows {

template <class DataSet>
QStringList RowsAsText(DataSet& ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList cells;
        for (const QString& f : ds.FieldNames())
            cells << ds.AsString(f);
        out << cells.join('|');
    }
    return out;
}

}  // namespace testrows
