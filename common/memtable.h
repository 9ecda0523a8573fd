#pragma once
// An in-memory table in the manner of a client dataset: field definitions,
// create, append and post, a cursor over the rows and an optional ordering by
// fields. The table lives only in memory and belongs to its owner.
#include "platform/db/namecache.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TMemTable {
public:
    struct FieldDef {
        QString name;
        int size = 255;         // longest text kept in the field (characters)
        bool required = false;  // Post refuses an empty value
    };

    TMemTable() = default;

    // Field definitions; they take effect at CreateDataSet.
    void ClearFieldDefs();
    // Throws QzError for a name that is empty or already defined (names compare without case).
    void AddFieldDef(const QString& name, int size = 255, bool required = false);
    const QVector<FieldDef>& FieldDefs() const { return defs_; }

    // Builds the table from the definitions, empty and open.
    void CreateDataSet();
    // Opens the table created before (rows kept); throws QzError when it was never created.
    void Open();
    // Closes the table; its rows stay until the next CreateDataSet.
    void Close();
    bool Active() const { return active_; }

    // Rows are shown in the order of these fields (";"-separated, ascending,
    // compared as text); an empty text keeps the order of appending.
    void SetIndexFieldNames(const QString& fields);
    QString IndexFieldNames() const { return indexFields_; }

    // Cursor.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    int RecNo() const;  // 1-based; 0 when empty
    // The current row's place in the order of appending (0-based; -1 when
    // empty), whatever the ordering: what a row was in its source.
    int RowId() const;

    // Fields of the current row (or of the row being appended). An unknown name
    // throws QzError ("Pole '<name>' nie istnieje").
    QStringList FieldNames() const;
    bool HasField(const QString& name) const;
    QVariant Value(const QString& field) const;
    QString AsString(const QString& field) const;
    bool IsNull(const QString& field) const;
    // A field's index for the calls below (-1 for an unknown name): a loop
    // over the rows finds its fields once instead of by name per cell.
    int FieldIndexOf(const QString& name) const;
    // The text of the current row's field `index` (empty for a null value).
    QString AsStringAt(int index) const;

    // Editing: Append starts a new row, SetValue fills it, Post stores it at the
    // end (and makes it the current row); Cancel drops it.
    void Append();
    void SetValue(const QString& field, const QVariant& value);
    // The same for a text, by the field's index (FieldIndexOf).
    void SetValueAt(int index, const QString& value);
    void Post();
    void Cancel();
    bool Appending() const { return appending_; }
    // Deletes the current row; the next row (or the new last one) becomes current.
    void Delete();
    // Removes every row; the table stays open.
    void EmptyDataSet();
    // Room for this many rows in all (a fill that knows its row count).
    void ReserveRows(int rows);
    // Makes the row of that 1-based number current (clamped to the rows).
    void MoveTo(int recNo);
    // A value by visible row (0-based) and field index, for grids.
    QVariant ValueAt(int row, int column) const;

private:
    int FieldIndex(const QString& name) const;  // throws for an unknown name
    void CheckActive() const;
    void Reorder();
    bool RowLess(int a, int b) const;
    const QVariant* CurrentRow() const;
    int Rows() const { return fields_.isEmpty() ? 0 : int(cells_.size() / fields_.size()); }
    const QVariant& Cell(int row, int field) const { return cells_[qsizetype(row) * fields_.size() + field]; }

    QVector<FieldDef> defs_;     // as defined
    QVector<FieldDef> fields_;   // as created
    // In front of the scan of fields_: the names asked for lately (a
    // reader asks for the same few fields of every row).
    mutable TNameCache<64> recentFields_;
    // The rows' cells one after another, row by row (a row's cells in the
    // fields' order): no allocation per row.
    QVector<QVariant> cells_;
    QVector<int> order_;         // visible order of rows_
    QString indexFields_;
    QVector<int> keys_;          // field indexes of the ordering
    QVector<QVariant> newRow_;
    bool appending_ = false;
    bool active_ = false;
    bool created_ = false;
    int pos_ = 0;                // index into order_
    bool bof_ = true;
    bool eof_ = true;
};
