#pragma once
// Tables of outside files as the Windows drivers' queries saw them: a dBASE
// table of a folder (Jet "Extended Properties=dBASE IV") or a worksheet of an
// .xls workbook (ACE "Excel ..."), read-only, as rows of text cells with named
// columns. One rule turns the typed cells into text: numbers in their shortest
// form with "." (no exponent, no thousands separator), dates "yyyy-mm-dd"
// (with " hh:mm:ss" when the cell has a time of day), empty cells and blank
// dates as empty text. dBASE text fields are read as CP852 (the DOS programs
// that write these tables); worksheet texts come as the workbook holds them.
#include <QString>
#include <QStringList>
#include <memory>

enum class TFileTableKind { None, Dbf, Xls };

struct TFileTableTarget {
    TFileTableKind kind = TFileTableKind::None;
    QString path;        // dBASE: the folder; Excel: the workbook file
    bool header = true;  // Excel "HDR=No": columns F1, F2, ... and no header row
};

// What a connection string names: a dBASE folder ("Extended Properties=dBASE
// ..." with a Jet or ACE provider) or an Excel workbook (a Jet or ACE provider
// with "Excel ..." properties); kind None for any other string. "Mode" and
// the other entries are not used (the tables are read-only).
TFileTableTarget MapFileTableConnStr(const QString& connStr);

// Cell-to-text rule for numbers: the shortest text that reads back as the
// same value, "." as separator, never an exponent ("12345.67", "0.1", "-3").
QString FileTableNumberText(double v);
// The same text written into `buf` (400 bytes hold any double); returns its
// length (0 for a value that is not finite).
int FileTableNumberChars(double v, char (&buf)[400]);
// The digits of a dBASE number field turned into the same rule without going
// through a floating-point value ("  0012.50" -> "12.5"); empty for blanks;
// text that is not a plain decimal number is returned trimmed.
QString FileTableDecimalText(const QByteArray& raw);

class TFileTable {
public:
    virtual ~TFileTable() = default;
    // Opens a table of a target: for dBASE the file named `table` (with or
    // without ".dbf", any case) in the folder; for Excel the worksheet named
    // by `table` ("[Arkusz1$]", "Arkusz1$" or "Arkusz1"). Throws QzError with
    // a Polish message when the file or the sheet cannot be read.
    static std::unique_ptr<TFileTable> Open(const TFileTableTarget& target, const QString& table);
    // The same straight from a file (dBASE by its path; Excel with the sheet).
    static std::unique_ptr<TFileTable> OpenDbf(const QString& file);
    // The workbook is read in a child process (see xlssheet.h): a workbook
    // that breaks the reading library ends as QzError here or in Next.
    static std::unique_ptr<TFileTable> OpenXls(const QString& file, const QString& sheet, bool header);
    // The worksheet names of an .xls workbook in their order; QzError when the
    // file cannot be read as a workbook.
    static QStringList XlsSheetNames(const QString& file);
    // A dBASE table held in memory (read through shapelib's file hooks).
    static std::unique_ptr<TFileTable> OpenDbfMemory(const QByteArray& bytes);

    const QStringList& FieldNames() const { return fields_; }
    // Rows the table holds (dBASE: records, deleted ones included, so it is
    // an upper bound of what Next gives).
    virtual int RecordCount() const = 0;
    // The next row's cells (one per field); false after the last row. Rows
    // are read one at a time, so a large table is never held whole here.
    // Throws QzError when the rest of the table cannot be read.
    virtual bool Next(QStringList& cells) = 0;

protected:
    QStringList fields_;
};
