#pragma once
// Files that come from outside the add-on (bank statements, till reports,
// exports of other programs, invoices) are read only up to a bound per
// format: a real statement or report is small, and a huge or endless file
// (a mistaken choice, a sparse file, a device) must be refused at once with
// a message rather than fill the memory and freeze the window. The bounds
// stand here, in one table; the README lists them.
#include <QByteArray>
#include <QFile>
#include <QString>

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

// Throws the error above when the file named is over the bound, and the
// error of a name that is no regular file (below); reads nothing. For readers
// that stream a file or hand its name to a library. A file that does not
// exist, or cannot be opened, passes (its reader reports it as it always did).
void CheckOutsideFileSize(const QString& path, const OutsideFileKind& kind);

// A FIFO, a device, a socket or a link to one, picked where a file is
// expected, would block the reader's open() until a writer came or feed it
// without end; a folder cannot be read at all. Such a name is refused at once:
// it is opened without waiting and its kind read from the opened descriptor
// (the name could be swapped between a look by name and the open). Throws
// QzError (class "ENotRegularFile"): "Wskazano folder "<path>", a nie plik;
// wybierz plik." or "Plik "<path>" nie jest zwykłym plikiem (<kind>) i nie da
// się go odczytać; wybierz zwykły plik."
void CheckOutsideFileKind(const QString& path);

// Why a file cannot be opened, in Polish with what to do, to follow
// "Nie można otworzyć pliku "<path>": " (the system's own text goes to the
// debug log); `err` is an errno value.
QString OutsideFileOpenError(const QString& path, int err);

// Why a file could not be opened, read or written, for the user: a Polish
// sentence, after "Nie można zapisać pliku "<path>": " or the like, that says
// what to do (disk full, no rights, read-only disk, missing folder...). Qt's
// own text (English, "Cannot open file", "No space left on device") goes to
// the program log only.
QString FileErrorText(const QFileDevice& file);

// Every outside file a reader opens itself is opened through this class
// (instead of QFile): open(ReadOnly) opens without waiting, refuses a name that
// is no regular file by throwing the error above, and otherwise hands the
// descriptor, blocking again, to QFile. A file that cannot be opened makes
// open() return false, with a Polish errorString(). Other modes are QFile's.
class OutsideFile : public QFile {
public:
    explicit OutsideFile(const QString& path) : QFile(path), path_(path) {}
    using QFile::open;
    bool open(OpenMode mode) override;
    // The name given, also while open (QFile forgets it for a descriptor).
    QString fileName() const override { return path_; }

private:
    QString path_;
};

// The whole file: its size checked before it is read, at most the bound + 1
// bytes read (a file that grows meanwhile, or a device without a size, is
// still refused). Throws QzError ("Nie można odczytać pliku ...",
// "EFOpenError") when it cannot be opened, and the error above.
QByteArray ReadOutsideFile(const QString& path, const OutsideFileKind& kind);
QByteArray ReadOutsideFile(const QString& path, qint64 maxBytes, const QString& what);
// The same for a file its reader already opened (and reports failing to
// open in its own words).
QByteArray ReadOutsideFile(QFileDevice& file, const OutsideFileKind& kind);

// The buffer to read a file of `knownSize` bytes (0: not known, a device or
// pipe) through in pieces: the whole file and one byte, so that its end is
// seen in one read (a folder's refresh reads many files of a few bytes), at
// least 4 KiB, at most `most`.
qint64 ReadPieceSize(qint64 knownSize, qint64 most);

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
