/*
 * Reads dBASE tables and .xls worksheets named by Jet or ACE style connection strings, and returns
 * each row as text cells. MapFileTableConnStr picks the kind and the path. TFileTable::Open then
 * finds the .dbf file in the folder or hands the workbook to xlssheet::OpenInChild, and the caller
 * pulls rows with Next until it returns false. A dBASE table is read through shapelib, either from
 * a file or, through in-memory file hooks, from a byte array the table object holds. Each field
 * becomes text by its type: numbers go through FileTableDecimalText, dates become yyyy-mm-dd, and
 * everything else is decoded as CP852.
 */
#include "platform/db/filetable.h"

#include "core/codepages.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "platform/db/connstr.h"
#include "platform/db/xlssheet.h"

#include <QDir>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <shapefil.h>

namespace {

// Strips what a query puts around a table or sheet name, in this order: whitespace, one pair of
// [], one pair of backticks, then a trailing $. So "[Arkusz1$]" and "`Arkusz1$`" both give
// "Arkusz1".
QString CutTable(QString t)
{
    t = t.trimmed();
    if (t.startsWith('[') && t.endsWith(']'))
        t = t.mid(1, t.size() - 2);
    if (t.startsWith('`') && t.endsWith('`'))
        t = t.mid(1, t.size() - 2);
    if (t.endsWith('$'))
        t.chop(1);
    return t;
}

// shapelib's file hooks over a buffer: the name handed to DBFOpenLL carries
// the buffer's address ("qzmem" + hex digits; shapelib adds ".dbf").
struct TMemFile {
    // Points at the opening TDbfTable's bytes_, which outlive the shapelib handle that reads
    // through it.
    const QByteArray* data;
    qint64 pos = 0;
};

// Accepts only names of the form "qzmem<hex>.dbf" opened without 'w' or '+'. The hex between the
// five-letter prefix and ".dbf" is parsed back into the buffer's address: "qzmem1a2b.dbf" (13
// characters) gives mid(5, 4) = "1a2b". Any other name, a write or update mode, or an address that
// does not parse or is zero returns null, so no file is opened.
SAFile MemOpen(const char* name, const char* access)
{
    const QByteArray n(name);
    if (!n.startsWith("qzmem") || !n.endsWith(".dbf") || QByteArray(access).contains('w') ||
        QByteArray(access).contains('+'))
        return nullptr;
    bool ok = false;
    const quintptr p = n.mid(5, n.size() - 9).toULongLong(&ok, 16);
    if (!ok || !p)
        return nullptr;
    // Each open gets its own read position starting at 0; MemClose deletes it.
    return reinterpret_cast<SAFile>(new TMemFile{reinterpret_cast<const QByteArray*>(p)});
}

SAOffset MemRead(void* buf, SAOffset size, SAOffset nmemb, SAFile file)
{
    auto* f = reinterpret_cast<TMemFile*>(file);
    if (size == 0)
        return 0;
    // Works like fread: only whole items are copied, and their count is returned. With size 32,
    // nmemb 4 and 70 bytes left, this gives min(4, 70/32 = 2) = 2 items, or 64 bytes. A position
    // at or past the end leaves 0 bytes, so 0 items.
    const qint64 left = qMax<qint64>(0, f->data->size() - f->pos);
    const SAOffset items = qMin<SAOffset>(nmemb, SAOffset(left) / size);
    std::memcpy(buf, f->data->constData() + f->pos, items * size);
    f->pos += qint64(items * size);
    return items;
}

// Buffers are only opened for reading, so nothing is written and 0 items are reported.
SAOffset MemWrite(void*, SAOffset, SAOffset, SAFile)
{
    return 0;
}

SAOffset MemSeek(SAFile file, SAOffset offset, int whence)
{
    auto* f = reinterpret_cast<TMemFile*>(file);
    // SEEK_SET, and any other whence, counts from 0. A seek past the end is allowed, and later
    // reads then return 0 items. A target before the start returns -1 and leaves the position
    // unchanged.
    qint64 base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->data->size() : 0;
    const qint64 to = base + qint64(offset);
    if (to < 0)
        return SAOffset(-1);
    f->pos = to;
    return 0;
}

SAOffset MemTell(SAFile file)
{
    return SAOffset(reinterpret_cast<TMemFile*>(file)->pos);
}

int MemFlush(SAFile)
{
    return 0;
}

int MemClose(SAFile file)
{
    delete reinterpret_cast<TMemFile*>(file);
    return 0;
}

// A buffer cannot be removed; -1 reports the failure.
int MemRemove(const char*)
{
    return -1;
}

// shapelib's messages are dropped: a failed open shows only as a null handle and the constructor's
// QzError.
void MemError(const char*) {}

double MemAtof(const char* s)
{
    return std::atof(s);
}

class TDbfTable : public TFileTable {
public:
    explicit TDbfTable(const QString& file)
    {
        // The size is checked against OutsideFiles::Dbf before shapelib opens the file.
        // QFile::encodeName gives the path in the local 8-bit file name encoding.
        CheckOutsideFileSize(file, OutsideFiles::Dbf);
        h_ = DBFOpen(QFile::encodeName(file).constData(), "rb");
        if (!h_)
            throw QzError("Nie można otworzyć tabeli DBF \"" + file + "\"", "EOleException");
        Init();
    }
    explicit TDbfTable(const QByteArray& bytes) : bytes_(bytes)
    {
        SAHooks hooks;
        hooks.FOpen = MemOpen;
        hooks.FRead = MemRead;
        hooks.FWrite = MemWrite;
        hooks.FSeek = MemSeek;
        hooks.FTell = MemTell;
        hooks.FFlush = MemFlush;
        hooks.FClose = MemClose;
        hooks.Remove = MemRemove;
        hooks.Error = MemError;
        hooks.Atof = MemAtof;
        // The name carries the address of the member bytes_, not of the argument. The member lives
        // as long as this table, and so as long as the handle that reads through it.
        const QByteArray name = "qzmem" + QByteArray::number(quintptr(&bytes_), 16);
        h_ = DBFOpenLL(name.constData(), "rb", &hooks);
        if (!h_)
            throw QzError("Nie można otworzyć tabeli DBF", "EOleException");
        Init();
    }
    // Builds the column list from the header, with each field's offset counted from 1. Fields 10
    // and 8 wide get offsets 1 and 11, and recordLength_ ends at 19, the number of bytes Next
    // copies from each tuple.
    void Init()
    {
        const int n = DBFGetFieldCount(h_);
        for (int i = 0; i < n; ++i) {
            // The buffer is zero-filled and one byte longer than the library's name size. qstrnlen
            // bounds the name, so it is cut at its first NUL and never read past the buffer.
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0, dec = 0;
            DBFGetFieldInfo(h_, i, name, &width, &dec);
            fields_ << DecodeCodePage(QByteArrayView(name, qstrnlen(name, sizeof name)), RowCP852).trimmed();
            types_ << DBFGetNativeFieldType(h_, i);
            offsets_ << recordLength_;
            widths_ << width;
            recordLength_ += width;
        }
        // This count includes deleted records; Next skips them.
        count_ = DBFGetRecordCount(h_);
    }
    ~TDbfTable() override
    {
        if (h_)
            DBFClose(h_);
    }
    int RecordCount() const override { return count_; }
    bool Next(QStringList& cells) override
    {
        // Deleted records are skipped here, which is why RecordCount can exceed the rows returned.
        // rec_ always holds the next record to look at.
        while (rec_ < count_ && DBFIsRecordDeleted(h_, rec_))
            ++rec_;
        if (rec_ >= count_)
            return false;
        cells.clear();
        // The record's own bytes: the library hands a text field over as a C
        // string, so a NUL inside one would cut it short unseen. A text field
        // that holds a NUL before its end (NULs at the end are padding) is
        // read from these bytes, NUL and all, so that the import's rule for
        // a NUL sees it.
        const char* krotka = DBFReadTuple(h_, rec_);
        const QByteArray rekord = krotka ? QByteArray(krotka, recordLength_) : QByteArray();
        for (int i = 0; i < fields_.size(); ++i) {
            // Only fields other than N, F and D are checked for an inner NUL, and only when the
            // field lies wholly inside the copied record.
            if (types_[i] != 'N' && types_[i] != 'F' && types_[i] != 'D' && !rekord.isEmpty() &&
                offsets_[i] + widths_[i] <= rekord.size()) {
                QByteArray pole = rekord.mid(offsets_[i], widths_[i]);
                // Trailing NULs and spaces are padding. "AB\0C  " becomes "AB\0C", which still
                // holds a NUL and is decoded from these bytes. "AB  \0\0" becomes "AB" and falls
                // through to the library's text.
                while (!pole.isEmpty() && (pole.back() == '\0' || pole.back() == ' '))
                    pole.chop(1);
                if (pole.contains('\0')) {
                    qsizetype od = 0;
                    // Leading spaces are dropped too, then the bytes, NUL included, are decoded as
                    // CP852.
                    while (od < pole.size() && pole[od] == ' ')
                        ++od;
                    cells << DecodeCodePage(pole.mid(od), RowCP852);
                    continue;
                }
            }
            const char* raw = DBFReadStringAttribute(h_, rec_, i);
            // A null from the library is treated as empty bytes, which gives an empty cell for
            // every type.
            const QByteArray b = raw ? QByteArray(raw) : QByteArray();
            switch (types_[i]) {
            case 'N':
            case 'F':
                cells << FileTableDecimalText(b);
                break;
            case 'D': {
                const QByteArray d = b.trimmed();
                // Only eight characters that are not all zeros count as a date: yyyymmdd is cut
                // into yyyy-mm-dd. Blanks, zeros or any other length give an empty cell.
                if (d.size() == 8 && d != "00000000")
                    cells << QString::fromLatin1(d.left(4) + '-' + d.mid(4, 2) + '-' + d.mid(6, 2));
                else
                    cells << QString();
                break;
            }
            default: {
                QString t = DecodeCodePage(b, RowCP852);
                while (!t.isEmpty() && t.back() == u' ')
                    t.chop(1);
                cells << t;
            }
            }
        }
        ++rec_;
        return true;
    }

private:
    // The destructor body closes h_ before members are destroyed, so the handle is closed while
    // these bytes still exist.
    QByteArray bytes_;
    DBFHandle h_ = nullptr;
    QList<char> types_;
    QList<int> offsets_;  // of each field in the record (after its deletion mark)
    QList<int> widths_;
    // Starts at 1 so that the first field's offset is 1; Init adds each field's width.
    int recordLength_ = 1;
    int count_ = 0;
    int rec_ = 0;
};

// Removes the query's quoting and an optional ".dbf", then scans the folder's files for a
// case-insensitive match. "[Klienci.DBF]" gives "Klienci" and finds "klienci.dbf". The first match
// in the listing wins; no match throws QzError with class EOleException.
QString FindDbfFile(const QString& folder, const QString& tableIn)
{
    QString table = CutTable(tableIn);
    if (table.endsWith(".dbf", Qt::CaseInsensitive))
        table.chop(4);
    const QDir dir(folder);
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(table + ".dbf", Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    throw QzError("Nie odnaleziono tabeli \"" + table + "\" w folderze \"" + folder + "\"", "EOleException");
}

}  // namespace

TFileTableTarget MapFileTableConnStr(const QString& connStr)
{
    TFileTableTarget t;
    QList<TConnStrEntry> e;
    try {
        e = ParseConnectionString(connStr);
    } catch (const QzError&) {
        return t;
    }
    // Only Jet or ACE providers, matched by prefix in lower case, name files. A string that does
    // not parse, or names another provider, gives kind None.
    const QString provider = ConnStrValue(e, "Provider").toLower();
    if (!provider.startsWith("microsoft.jet.oledb") && !provider.startsWith("microsoft.ace.oledb"))
        return t;
    const QString ext = ConnStrValue(e, "Extended Properties");
    const QString extLower = ext.toLower();
    // The path is taken even when the properties name neither dBASE nor Excel; the kind then stays
    // None.
    t.path = ConnStrValue(e, "Data Source");
    if (extLower.startsWith("dbase")) {
        t.kind = TFileTableKind::Dbf;
    } else if (extLower.startsWith("excel")) {
        t.kind = TFileTableKind::Xls;
        // Every ;-separated property is checked, so a later HDR= overrides an earlier one. Only
        // "No" (any case) turns the header off: "Excel ...;HDR=No" gives false, while "HDR=Yes" or
        // any other value keeps true.
        for (const QString& part : ext.split(';')) {
            const QString p = part.trimmed();
            if (p.startsWith("HDR=", Qt::CaseInsensitive))
                t.header = p.mid(4).trimmed().compare("No", Qt::CaseInsensitive) != 0;
        }
    }
    return t;
}

int FileTableNumberChars(double v, char (&buf)[400])
{
    // NaN and infinities have no text: their length is 0, which FileTableNumberText turns into a
    // null string.
    if (!std::isfinite(v))
        return 0;
    // Zero is written by hand, so -0.0, which compares equal to 0, comes out as "0" and not "-0".
    if (v == 0) {
        buf[0] = '0';
        return 1;
    }
    // std::to_chars does not depend on the locale, so the separator is always "." whatever the
    // user's settings.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return int(r.ptr - buf);
}

QString FileTableNumberText(double v)
{
    char buf[400];
    const int n = FileTableNumberChars(v, buf);
    return n ? QString::fromLatin1(buf, n) : QString();
}

// Works on the digits alone: an optional sign, whole digits, then an optional "." or "," and
// fraction digits. "  -0012,50" gives whole "0012" and fraction "50", then "12" and "5", so
// "-12.5".
QString FileTableDecimalText(const QByteArray& raw)
{
    const QByteArray t = raw.trimmed();
    if (t.isEmpty())
        return QString();
    qsizetype i = 0;
    const bool neg = t[0] == '-';
    if (neg || t[0] == '+')
        ++i;
    QByteArray whole, frac;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        whole += t[i++];
    if (i < t.size() && (t[i] == '.' || t[i] == ','))
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9';)
            frac += t[i++];
    // Leftover characters ("1e5", "1.2.3") or no digits at all (".") return the trimmed text
    // unchanged.
    if (i != t.size() || (whole.isEmpty() && frac.isEmpty()))
        return QString::fromLatin1(t);
    while (whole.size() > 1 && whole[0] == '0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = "0";
    while (!frac.isEmpty() && frac.back() == '0')
        frac.chop(1);
    QByteArray out = whole;
    if (!frac.isEmpty())
        out += '.' + frac;
    // The sign is dropped from a zero: "-0.00" ends as "0". With no whole digits the whole part is
    // "0", so "+.5" gives "0.5".
    if (neg && out != "0")
        out.prepend('-');
    return QString::fromLatin1(out);
}

// Dispatches on the target's kind; a None target, meaning a string MapFileTableConnStr did not
// recognize, throws.
std::unique_ptr<TFileTable> TFileTable::Open(const TFileTableTarget& target, const QString& table)
{
    switch (target.kind) {
    case TFileTableKind::Dbf:
        return OpenDbf(FindDbfFile(target.path, table));
    case TFileTableKind::Xls:
        return OpenXls(target.path, table, target.header);
    default:
        throw QzError("Połączenie nie wskazuje pliku DBF ani XLS", "EOleException");
    }
}

std::unique_ptr<TFileTable> TFileTable::OpenDbf(const QString& file)
{
    return std::make_unique<TDbfTable>(file);
}

std::unique_ptr<TFileTable> TFileTable::OpenDbfMemory(const QByteArray& bytes)
{
    return std::make_unique<TDbfTable>(bytes);
}

QStringList TFileTable::XlsSheetNames(const QString& file)
{
    // Read in a child as the sheets are: listing the names parses the whole
    // workbook's directory, which is where a malformed file breaks FreeXL.
    CheckOutsideFileSize(file, OutsideFiles::Sheet);
    std::unique_ptr<TFileTable> t = xlssheet::OpenInChild(file, "*", false, true);
    QStringList names, row;
    while (t->Next(row))
        names << row.value(0);
    return names;
}

std::unique_ptr<TFileTable> TFileTable::OpenXls(const QString& file, const QString& sheet, bool header)
{
    CheckOutsideFileSize(file, OutsideFiles::Sheet);
    // The sheet name is unquoted first, so "[Arkusz1$]" asks the child for "Arkusz1".
    return xlssheet::OpenInChild(file, CutTable(sheet), header);
}
