#pragma once
// Files that come from outside the add-on (bank statements, till reports,
// exports of other programs, invoices) are read only up to a bound per
// format: a real statement or report is small, and a huge or endless file
// (a mistaken choice, a sparse file, a device) must be refused at once with
// a message rather than fill the memory and freeze the window. The bounds
// stand here, in one table; the README lists them.
#include <QByteArray>
#include <QString>

class QFileDevice;

// One kind of outside file: how the message names it (after "pliku") and
// the largest size read.
struct OutsideFileKind {
    const char* what;
    qint64 maxBytes;
};

namespace OutsideFiles {
inline constexpr qint64 MB = qint64(1024) * 1024;
// Bank statements: mBank, MultiPlus and Santander CSV, ING and PKO BP MT940,
// ING OWI1.
inline constexpr OutsideFileKind BankStatement{"wyciągu bankowego", 50 * MB};
// Till reports of the shop folders (text and PC-Market files).
inline constexpr OutsideFileKind TillReport{"raportu kasowego", 20 * MB};
// EDI++ (EPP) exports of Subiekt, Navireo and the like.
inline constexpr OutsideFileKind Epp{"EPP", 200 * MB};
// Text exports of other programs read into the VAT registers (VAT_R,
// MC, Falcon, SoftMedica) and the postings import.
inline constexpr OutsideFileKind TextExport{"eksportu tekstowego", 100 * MB};
// DBF tables.
inline constexpr OutsideFileKind Dbf{"DBF", 200 * MB};
// Excel sheets (XLS) and CSV sheets.
inline constexpr OutsideFileKind Sheet{"arkusza", 100 * MB};
// XML documents of other programs.
inline constexpr OutsideFileKind Xml{"XML", 64 * MB};
// PDF invoices.
inline constexpr OutsideFileKind Pdf{"PDF", 100 * MB};
// Document lines pasted from a text file (trade positions).
inline constexpr OutsideFileKind Positions{"pozycji", 16 * MB};
// Packages and lists of other people: payroll lists, expense packages,
// dictionaries, label files.
inline constexpr OutsideFileKind Other{"danych", 50 * MB};
}  // namespace OutsideFiles

// The error of a file over its bound (class "EOutsideFileTooLarge"); the
// message reads "Plik "<path>" jest za duży (<size> MB); największy
// dopuszczalny rozmiar pliku <kind> to <bound> MB."
QString OutsideFileTooLargeMessage(const QString& path, qint64 size, const OutsideFileKind& kind);

// Throws the error above when the file named is over the bound; reads
// nothing. For readers that stream a file or hand its name to a library.
// A file that does not exist passes (its reader reports it as it always did).
void CheckOutsideFileSize(const QString& path, const OutsideFileKind& kind);

// The whole file: its size checked before it is read, at most the bound + 1
// bytes read (a file that grows meanwhile, or a device without a size, is
// still refused). Throws QzError ("Nie można odczytać pliku ...",
// "EFOpenError") when it cannot be opened, and the error above.
QByteArray ReadOutsideFile(const QString& path, const OutsideFileKind& kind);
QByteArray ReadOutsideFile(const QString& path, qint64 maxBytes, const QString& what);
// The same for a file its reader already opened (and reports failing to
// open in its own words).
QByteArray ReadOutsideFile(QFileDevice& file, const OutsideFileKind& kind);

// A text field read from an outside file, up to its first NUL: a NUL is no
// character of any field, and a text with one is never stored whole. A cut
// writes the log line "Pole <field> zawiera znak NUL; zapisano tylko tekst
// przed nim: "<text>"" (`where`, when given, is added in parentheses).
QString CutAtNul(const QString& value, const QString& field, const QString& where = QString());
// The same rule for a field that identifies something (a document number,
// a shop number): cut short it could name another one, so the whole value
// is refused. Throws QzError ("Pole <field> zawiera znak NUL: "<text>"" and
// `where` in parentheses, class "ENulInField") when the value holds a NUL.
void RefuseNul(const QString& value, const QString& field, const QString& where = QString());
