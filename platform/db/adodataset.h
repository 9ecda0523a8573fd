#pragma once
// A dataset over QtSql that behaves the way the modules use an ADO query or
// table: SQL text with named parameters (":kod"), a static cursor over the
// rows read at Open (First/Next/Eof), fields by name (case-insensitive),
// Filter/Filtered over the loaded rows, master-detail, and Append/Edit/Post
// for table mode.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class TAdoConnection;

class TAdoQuery {
public:
    explicit TAdoQuery(TAdoConnection* connection = nullptr);
    ~TAdoQuery();
    TAdoQuery(const TAdoQuery&) = delete;
    TAdoQuery& operator=(const TAdoQuery&) = delete;

    void SetConnection(TAdoConnection* c);
    TAdoConnection* Connection() const;

    // Query mode: the SQL text (lines joined with line ends) and its parameters.
    void SetSQL(const QString& text);
    void SetSQL(const QStringList& lines);
    QString SQL() const;
    void AddSQL(const QString& line);  // appends one line
    void SetParam(const QString& name, const QVariant& value);  // name without ":"
    QVariant Param(const QString& name) const;
    // A parameter set row after row: its handle, found by name once (the
    // parameter is made, without a value, when it was not set), then set
    // by the handle. Valid until ClearParams.
    int ParamHandle(const QString& name);
    void SetParamAt(int handle, const QVariant& value);
    QStringList ParamNames() const;   // as they appear in the SQL text
    void ClearParams();

    // Table mode: the whole table (rows are read by "select * from <table>",
    // ordered by the index fields when set, e.g. "OOb_Symbol").
    void SetTableName(const QString& table);
    QString TableName() const;
    void SetIndexFieldNames(const QString& fields);
    QString IndexFieldNames() const;
    // A read-only dataset refuses Append/Edit/Delete.
    void SetReadOnly(bool on);
    bool ReadOnly() const;

    void Open();        // reads every row; throws QzError on a database error
    // Query mode over one row: "select * from <table> where <idColumn> = :id",
    // opened; the row comes from TAdoConnection::RowById (remembered while
    // the table is unchanged) where the connection keeps one. True when
    // there is the row.
    bool OpenRowById(const QString& table, const QString& idColumn, qint64 id);
    // The rows the caller made of those Open read (lines grouped in the
    // program instead of by the database): `fields` and `rows` stand for
    // the rows read, the cursor on the first; the SQL and parameters stay.
    void ReplaceRows(const QStringList& fields, QVector<QVector<QVariant>> rows);
    // The rows Open read, in their order, taken out of the dataset (open and
    // empty until ReplaceRows).
    QVector<QVector<QVariant>> TakeRows();
    int ExecSQL();      // runs a statement that returns no rows; rows affected
    void Close();
    bool Active() const;
    void Requery();     // Close + Open with the same SQL and parameters

    // Cursor over the visible rows (after Filter).
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const;
    int RecordCount() const;
    int RecNo() const;  // 1-based; 0 when empty
    bool Locate(const QString& field, const QVariant& value, bool caseInsensitive = true);

    // Fields of the current row, by name (case-insensitive); an unknown name
    // throws QzError ("Pole '<name>' nie istnieje").
    QStringList FieldNames() const;
    bool HasField(const QString& name) const;
    QVariant Value(const QString& field) const;
    QString AsString(const QString& field) const;
    int AsInteger(const QString& field) const;
    double AsFloat(const QString& field) const;
    QDateTime AsDateTime(const QString& field) const;
    bool IsNull(const QString& field) const;

    // ADO filter text over the loaded rows ("Knt_KntId=0", "a='x' and b>2", ...):
    // comparisons (= <> < > <= >= LIKE with * or % wildcards, IS [NOT] NULL)
    // of a field with a number, a 'text' (a doubled apostrophe inside stands
    // for one), #date# or NULL, joined by AND/OR/NOT and parentheses. Texts
    // compare without regard to case. An invalid filter throws QzError when it
    // is applied.
    void SetFilter(const QString& filter);
    QString Filter() const;
    void SetFiltered(bool on);
    bool Filtered() const;
    // A text as a quoted filter value: "O'Hara" gives "'O''Hara'".
    static QString QuotedFilterValue(const QString& value);

    // Master-detail: this dataset shows the rows whose detail fields equal the
    // master's current values; it follows the master's cursor.
    // Field lists are separated by ";". A null master ends the link.
    void SetMaster(TAdoQuery* master, const QString& masterFields, const QString& detailFields);

    // The table that Edit/Post/Delete write when the query joins several
    // (ADO's "Unique Table"): the rows are found by its key, which the query
    // must read; only columns of that table may be changed. SetSQL clears it.
    void SetUniqueTable(const QString& table);

    // Editing (table mode, a query over one table, or a join with its unique
    // table set): written at Post.
    void Append();
    void Edit();
    void SetValue(const QString& field, const QVariant& value);
    void Post();
    void Cancel();
    void Delete();

    // The rows affected by the last ExecSQL or Post.
    int RowsAffected() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
