#include "common/filldataset.h"

#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/memtable.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace {

void Fill(TMemTable& table, const QStringList& lines, const QString& separator, QProgressBar* bar,
          const TZaDlugaWartosc& zaDluga)
{
    const int count = int(lines.size());
    if (bar)
        bar->setMaximum(count);
    if (count == 0)
        throw QzError("Brak wiersza nagłówka: nie można utworzyć tabeli", "EDatabaseError");

    // Own buffers: the shared ones belong to the callers.
    TSplitFields header;
    TSplitFields values;
    const int k = SplitDelimited(lines.at(0), separator, header, true);

    table.Close();
    table.ClearFieldDefs();
    for (int i = 1; i <= k; ++i)
        table.AddFieldDef(header[i], 255, false);
    table.CreateDataSet();
    table.ReserveRows(count - 1);
    // The fields were made in the header's order (a name twice is refused):
    // field i of a line is the table's field i - 1, set by its index.

    for (int r = 1; r < count; ++r) {
        if (bar && r % 1000 == 0) {
            bar->setValue(r);
            QCoreApplication::processEvents();
        }
        // A short line must not inherit the fields of the line before it;
        // the fields it has are written over (a field equal to the one
        // before shares its text with the row before).
        const int n = SplitDelimited(lines.at(r), separator, values, true);
        for (int i = n + 1; i <= k; ++i)
            values[i].clear();
        table.Append();
        for (int i = 1; i <= k; ++i) {
            if (zaDluga && values[i].size() > 255)
                zaDluga(r, header[i], int(values[i].size()));
            table.SetValueAt(i - 1, values[i]);
        }
        table.Post();
    }
}

}  // namespace

void FillDataSetFromLines(TMemTable& table, const QStringList& lines, const QString& separator, QProgressBar* bar)
{
    Fill(table, lines, separator, bar, nullptr);
}

void FillDataSetFromText(TMemTable& table, const QStringList& lines, const QString& separator,
                         const TZaDlugaWartosc& zaDluga)
{
    Fill(table, lines, separator.left(255), nullptr, zaDluga);
}

void FillDataSetFromText(TMemTable& table, const QStringList& lines, const QString& separator)
{
    FillDataSetFromLines(table, lines, separator.left(255), nullptr);
}

