// The import sequence of the PDF reader, the object index and the reading of
// the cross-reference information, objects and streams.
#include "pdf/pdfimp.h"
#include "pdf/pdfutil.h"

#include "core/log.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"

#include <QFile>
#include <algorithm>
#include <utility>

namespace {

// An object header whose number or generation cannot be read.
class TPdfHeaderError : public QzError {
public:
    explicit TPdfHeaderError(const QString& msg) : QzError(msg, "EConvertError") {}
};

constexpr qint64 kMaxFileSize = OutsideFiles::Pdf.maxBytes;

QByteArray Trimmed(const QByteArray& s) { return s.trimmed(); }

const TPDFDicEl* FindEntry(const TPDFDicArray& list, const QByteArray& key)
{
    for (const TPDFDicEl& e : list)
        if (!e.key.isEmpty() && e.key == key)
            return &e;
    return nullptr;
}

QByteArray DicValue(const TPDFDicArray& list, const QByteArray& key, const QByteArray& def = QByteArray())
{
    const TPDFDicEl* e = FindEntry(list, key);
    return e ? e->value : def;
}

// The filter of a stream as text: an array's element keys joined with ", ".
QByteArray FilterListToText(const TPDFDicEl& filter)
{
    if (filter.dteType != dteArray)
        return filter.value;
    QByteArray t;
    for (const TPDFDicEl& e : filter.SubDic)
        t += e.key + ", ";
    t = t.trimmed();
    if (t.endsWith(','))
        t.chop(1);
    return t;
}

} // namespace

TPDFimp::TPDFimp() = default;

void TPDFimp::WriteLog(int lev, const QString& we)
{
    if (lev > LogLevel)
        return;
    const QString line = "[" + QString::number(lev) + "] " + we;
    if (LogCallback)
        LogCallback(line);
    else
        LogToFile(line);
}

void TPDFimp::ProgressRange(int pmin, int pmax)
{
    if (SetProgressCallback)
        SetProgressCallback(pmin, pmax);
}

void TPDFimp::Progress(int val)
{
    if (ReportProgressCallback)
        ReportProgressCallback(val);
}

void TPDFimp::Pump()
{
    if (ProcessMessages)
        ProcessMessages();
}

// --- object index -------------------------------------------------------------

void TPDFimp::CacheObject(qint64 number, qint64 index)
{
    ObjCache.insert(number, index);
    if (number > ObjCacheLen)
        ObjCacheLen = number;
    firstByIdCount_ = -1;
}

PPDFEL TPDFimp::getObjById(qint64 aID, qint64* retIdx)
{
    if (retIdx)
        *retIdx = -1;
    if (fxArray.empty() || aID < 1)
        return nullptr;
    qint64 idx = -1;
    if (aID <= ObjCacheLen) {
        idx = ObjCache.value(aID, -1);
    } else {
        if (firstByIdCount_ != qint64(fxArray.size())) {
            firstById_.clear();
            for (qint64 i = 0; i < qint64(fxArray.size()); ++i)
                if (!firstById_.contains(fxArray[size_t(i)].id))
                    firstById_.insert(fxArray[size_t(i)].id, i);
            firstByIdCount_ = qint64(fxArray.size());
        }
        idx = firstById_.value(aID, -1);
        if (idx >= 0) {
            ObjCache.insert(aID, idx);
            ObjCacheLen = aID;
        }
    }
    if (idx < 0 || idx >= qint64(fxArray.size()))
        return nullptr;
    if (retIdx)
        *retIdx = idx;
    return &fxArray[size_t(idx)];
}

QByteArray TPDFimp::getObjValue(qint64 aID, qint64& idxFound)
{
    PPDFEL o = getObjById(aID, &idxFound);
    if (!o) {
        idxFound = -1;
        return "0";
    }
    return o->Value;
}

qint64 TPDFimp::getObjIdxByName(const QByteArray& aName) const
{
    if (aName.isEmpty())
        return -1;
    for (qint64 i = 0; i < qint64(fxArray.size()); ++i)
        if (fxArray[size_t(i)].Name == aName)
            return i;
    return -1;
}

PPDFEL TPDFimp::PageContent(int k)
{
    if (k < 1 || k > int(fPages.size()))
        return nullptr;
    return getObjById(fPages[size_t(k - 1)].ContentsObjId);
}

// --- import -------------------------------------------------------------------

void TPDFimp::Import(const QString& fname, bool parse_only_first_page, bool reverse_y)
{
    WriteLog(1, "open file: " + fname);
    OutsideFile f(fname);
    if (!f.open(QIODevice::ReadOnly))
        throw QzError("Nie można otworzyć pliku \"" + fname + "\": " + f.errorString(), "EFOpenError");
    QByteArray data = ReadOutsideFile(f, OutsideFiles::Pdf);
    f.close();
    DoImport(std::move(data), fname, parse_only_first_page, reverse_y);
}

void TPDFimp::ImportFromMemory(const QByteArray& data, bool parse_only_first_page, bool reverse_y, const QString& name)
{
    WriteLog(1, "open file: " + name);
    if (data.size() > kMaxFileSize)
        throw QzError("File \"" + name + "\" is too large (" + QString::number(data.size()) + " bytes)");
    DoImport(data, name, parse_only_first_page, reverse_y);
}

void TPDFimp::DoImport(QByteArray data, const QString&, bool parse_only_first_page, bool reverse_y)
{
    // A second import into the same object starts from nothing.
    fxArray.clear();
    fPages.clear();
    ObjCache.clear();
    ObjCacheLen = 0;
    firstByIdCount_ = -1;
    CatalogIdx = -1;
    PagesCount = 0;
    dicEntries_ = inflatedTotal_ = runEntries_ = 0;
    nesting_ = 0;
    linear = false;
    encrypted_ = false;
    packed_.clear();
    notDecoded_.clear();
    notDecodedReported_.clear();

    TPdfStream fstrm(std::move(data));

    // 1. Header and the terminator of its line.
    fstrm.ReadBytes(8);
    const QByteArray two = fstrm.ReadBytes(2);
    if (two == "\r\n")
        terminator = two;
    else if (!two.isEmpty())
        terminator = (two[0] == '\r' || two[0] == '\n') ? two.left(1) : two.mid(1, 1);

    // 2.-4. The object table.
    FindStartXref(fstrm);
    CheckLinearized(fstrm);
    bool rebuilt = false;
    if (linear) {
        RebuildXref(fstrm);
        rebuilt = true;
    } else {
        try {
            ReadXrefTable(fstrm);
        } catch (const std::exception& e) {
            WriteLog(3, "xref table: " + QString::fromUtf8(e.what()));
            fxArray.clear();
        }
        if (fxArray.empty()) {
            RebuildXref(fstrm);
            rebuilt = true;
        }
    }

    // 5. Every object. A table whose offsets do not lead to object headers is
    // replaced by one rebuilt by scanning the file.
    for (;;) {
        try {
            ReadAllObjects(fstrm);
            break;
        } catch (const TPdfHeaderError& e) {
            if (rebuilt)
                throw;
            WriteLog(1, "Err: " + e.Message() + "; the xref table does not fit the file, rebuilding it");
            fxArray.clear();
            ObjCache.clear();
            ObjCacheLen = 0;
            firstByIdCount_ = -1;
            dicEntries_ = 0;
            RebuildXref(fstrm);
            rebuilt = true;
        }
    }

    // 6. Streams; then the file's bytes are no longer needed. An encrypted
    // file's streams are not read at all: their bytes would be cipher text.
    DetectEncryption(fstrm);
    LoadStreams(fstrm);
    fstrm = TPdfStream();

    ReadObjectStreams();      // 7.
    ProcessCharacterMaps();   // 8.
    ProcessFonts();           // 9.
    ProcessCatalog();         // 10.
    InterpretPages(parse_only_first_page, reverse_y); // 11.
    UnpackRemaining();

    // 12.-14.
    NormalizeTextObjects();
    SortTextObjects();
    MergeTextFields();
}

// --- 2. startxref ---------------------------------------------------------------

void TPDFimp::FindStartXref(TPdfStream& s)
{
    static const char pat[] = "%%EOF";
    const qint64 size = s.Size();
    const QByteArray& d = s.Data();
    qint64 found = -1;
    int m = 4;
    for (qint64 i = size - 1; i >= 0 && size - i <= 19; --i) {
        if (d[i] == pat[m]) {
            if (--m < 0) {
                found = i;
                break;
            }
        } else if (m != 4) {
            m = 4;
            if (d[i] == pat[m])
                --m;
        }
    }
    if (found < 0) {
        WriteLog(1, "xref not found!");
        s.Seek(size - 1);
    } else {
        s.Seek(found - 1);
    }
    const QByteArray t = found == 0 ? QByteArray() : ReadTokenBackward(s);
    xrefPtr = PdfToInt64Or(t, 0);
    if (xrefPtr < 0 || xrefPtr > size)
        xrefPtr = 0;
    WriteLog(1, "xref.ptr=" + QString::number(xrefPtr));
    s.Seek(xrefPtr);
}

// --- 3. linearized --------------------------------------------------------------

void TPDFimp::CheckLinearized(TPdfStream& s)
{
    const QByteArray head = s.Data().left(1024);
    const qsizetype at = head.indexOf("Linearized");
    linear = false;
    if (at >= 0) {
        const QByteArray w = head.mid(at, 15);
        qsizetype i = 0;
        while (i < w.size() && !(w[i] >= '0' && w[i] <= '9'))
            ++i;
        qsizetype j = i;
        while (j < w.size() && w[j] >= '0' && w[j] <= '9')
            ++j;
        qint64 n = 0;
        if (j > i && PdfToInt64(w.mid(i, j - i), n))
            linear = n > 0;
    }
    if (!linear)
        s.Seek(xrefPtr);
}

// --- 4. cross-reference table -----------------------------------------------------

void TPDFimp::ReadXrefTable(TPdfStream& s)
{
    std::set<qint64> visited;
    visited.insert(s.Position());
    QSet<qint64> offsets;
    ReadXrefSection(s, 0, visited, offsets);
}

void TPDFimp::ReadXrefSection(TPdfStream& s, int depth, std::set<qint64>& visited, QSet<qint64>& offsets)
{
    WriteLog(1, "Reading XRef table...");
    const QByteArray tok = ReadToken(s);
    WriteLog(3, "[" + QString::number(s.Position()) + "]=" + PdfLatin1(tok));
    if (tok != "xref")
        throw QzError("Not a xref table entry");

    while (!s.AtEnd()) {
        try {
            const qint64 lineStart = s.Position();
            const QByteArray line = ReadLineToken(s);
            if (LogLevel >= 3)
                WriteLog(3, "[" + QString::number(s.Position()) + "]=" + PdfLatin1(line));
            const QByteArray tl = line.trimmed();
            if (line.contains("obj")) {
                s.StepBack(line.size());
                break;
            }
            if (tl == "startxref") {
                WriteLog(3, "Exit due to startxref token encountered (1)");
                s.Seek(lineStart);
                break;
            }
            if (tl.startsWith("trailer")) {
                // "trailer" alone on its line, or followed by "<<" on the same line.
                QByteArray next = tl.mid(7).trimmed();
                if (next.isEmpty())
                    next = ReadLineToken(s).trimmed();
                if (next != "<<")
                    break;
                s.StepBack(2);
                TPDFDicArray trailer;
                ParseDictionary(s, "trailer", ">>", "<<", trailer);
                const TPDFDicEl* prev = FindEntry(trailer, "Prev");
                if (!prev)
                    break;
                const qint64 off = PdfToInt64Or(prev->value, -1);
                WriteLog(1, "Previous Xref table found at offs=" + QString::number(off));
                if (off < 0 || off >= s.Size()) {
                    WriteLog(1, "Err: /Prev offset " + QString::number(off) + " lies outside the file");
                    break;
                }
                if (visited.count(off)) {
                    WriteLog(1, "Err: /Prev chain returns to offs=" + QString::number(off) + ", not followed");
                    break;
                }
                if (depth + 1 >= Limits.maxPrevChain) {
                    WriteLog(1, "Err: /Prev chain longer than " + QString::number(Limits.maxPrevChain) + " sections, not followed");
                    break;
                }
                visited.insert(off);
                s.Seek(off);
                ReadXrefSection(s, depth + 1, visited, offsets);
                continue;
            }
            // A subsection header: first object number and count.
            const qsizetype blank = line.indexOf(' ');
            qint64 first = -1, count = -1;
            const bool ok = blank > 0 && PdfToInt64(line.left(blank), first) && PdfToInt64(line.mid(blank + 1).trimmed(), count)
                            && first >= 0 && count >= 0;
            if (!ok) {
                WriteLog(3, "[" + QString::number(s.Position()) + "]=" + PdfLatin1(line));
                WriteLog(1, "Exit due to non-number string (1)");
                break;
            }
            // Every entry takes at least six bytes ("0 0 n" and a separator).
            if (count > (s.Size() - s.Position()) / 6 + 1) {
                WriteLog(1, "Err: xref subsection announces " + QString::number(count) + " entries, more than the file can hold");
                break;
            }
            WriteLog(2, "Start reading " + QString::number(count) + " items");
            for (qint64 k = 0; k < count; ++k) {
                const QByteArray offT = ReadValue(s), genT = ReadValue(s), kind = ReadValue(s);
                qint64 off = 0, gen = 0;
                if (!PdfToInt64(offT, off) || !PdfToInt64(genT, gen)) {
                    WriteLog(3, "[" + QString::number(s.Position()) + "]=\"" + PdfLatin1(offT) + "\", \"" +
                                    PdfLatin1(genT) + "\", \"" + PdfLatin1(kind) + "\"");
                    if (offT == "startxref")
                        WriteLog(3, "Exit due to startxref token encountered (3)");
                    else
                        WriteLog(1, "Exit due to non-number string (2)");
                    break;
                }
                // An entry that leads where an earlier one did is that same
                // object (read once): it takes no place of its own, however
                // many of them the table holds.
                if (kind.startsWith('n') && offsets.contains(off)) {
                    if (LogLevel >= 3)
                        WriteLog(3, "pos[-] offs=" + QString::number(off) + " gen=" + QString::number(gen) +
                                        " typ=" + PdfLatin1(kind) + ", an object listed before");
                } else if (kind.startsWith('n')) {
                    offsets.insert(off);
                    if (qint64(fxArray.size()) >= Limits.maxObjects)
                        throw QzError("Too many objects (limit " + QString::number(Limits.maxObjects) + ")");
                    TPDFel o;
                    o.offs = off;
                    fxArray.push_back(std::move(o));
                    if (LogLevel >= 3)
                        WriteLog(3, "pos[" + QString::number(fxArray.size() - 1) + "] offs=" + QString::number(off) +
                                        " gen=" + QString::number(gen) + " typ=" + PdfLatin1(kind));
                } else if (LogLevel >= 3) {
                    WriteLog(3, "pos[-] offs=" + QString::number(off) + " gen=" + QString::number(gen) +
                                    " typ=" + PdfLatin1(kind));
                }
            }
        } catch (const QzError& e) {
            if (e.Message().startsWith("Too many objects"))
                throw;
            WriteLog(1, "Error reading xref table");
        }
    }
}

// --- rebuilding by scanning ---------------------------------------------------------

void TPDFimp::RebuildXref(TPdfStream& s)
{
    WriteLog(1, "Rebuilding XRef table...");
    const QByteArray& d = s.Data();
    // The start of the line of a hit and that line's object number are found
    // once per line, from where the previous hit left off: objects written
    // one after another without line ends share a line, and walking back to
    // its start (or copying it) for each of them made the scan quadratic.
    qsizetype from = 0;
    qsizetype lineStart = 0;
    qsizetype numberLine = -1;  // the line whose number text is below
    qsizetype blank = -1;       // its first blank (there is one: " obj" starts with it)
    qint64 num = 0;
    for (;;) {
        const qsizetype hit = d.indexOf(" obj", from);
        if (hit < 0)
            break;
        try {
            for (qsizetype k = hit; k > from; --k) {
                if (d[k - 1] == '\r' || d[k - 1] == '\n') {
                    lineStart = k;
                    break;
                }
            }
            from = hit + 4;
            const qsizetype ls = lineStart;
            if (numberLine != ls) {
                numberLine = ls;
                blank = d.indexOf(' ', ls);
                // The number is the text before the first blank (0 when it is
                // not a whole number).
                if (!PdfToInt64(d.mid(ls, blank - ls), num))
                    num = 0;
            }
            if (qint64(fxArray.size()) >= Limits.maxObjects) {
                WriteLog(1, "Error recreating xref table: more than " + QString::number(Limits.maxObjects) + " objects");
                break;
            }
            TPDFel o;
            o.id = num;
            o.offs = ls;
            fxArray.push_back(std::move(o));
            if (LogLevel >= 2) {
                // The generation is the text between that blank and " obj";
                // on a line of many objects it holds the earlier ones, so
                // the log keeps its start only.
                const QByteArrayView gen = blank < hit ? QByteArrayView(d).sliced(blank + 1, hit - blank - 1)
                                                       : QByteArrayView();
                WriteLog(2, " id=" + QString::number(num) + " offs=" + QString::number(ls) + " gen=" +
                                PdfLatin1(gen.first(qMin<qsizetype>(gen.size(), 40))) + (gen.size() > 40 ? "..." : ""));
            }
        } catch (const std::exception&) {
            from = hit + 4;
            WriteLog(1, "Error recreating xref table");
        }
    }
    firstByIdCount_ = -1;
}

// --- 5. objects -------------------------------------------------------------------

void TPDFimp::ReadAllObjects(TPdfStream& s)
{
    const qint64 n = qint64(fxArray.size());
    WriteLog(1, "Parsing " + QString::number(n) + " objects...");
    // Where each plain object ends, found once for the whole file.
    endobjData_ = &s.Data();
    endobjPos_.clear();
    for (qsizetype at = s.Data().indexOf("endobj"); at >= 0; at = s.Data().indexOf("endobj", at + 6))
        endobjPos_.push_back(at);
    ProgressRange(0, int(qMin<qint64>(n, INT_MAX)));
    // Entries that lead to an offset already read (a table rebuilt from a
    // line of many headers gives each of them the line's start) are the same
    // object: read once. Reading it for each made a large first object (a
    // value without "endobj", a long string) cost its size per entry.
    QHash<qint64, qint64> readAt;
    for (qint64 i = 0; i < n; ++i) {
        if (LogLevel >= 2)
            WriteLog(2, "obj pos[" + QString::number(i) + "]");
        const auto first = readAt.constFind(fxArray[size_t(i)].offs);
        try {
            if (first == readAt.constEnd()) {
                readAt.insert(fxArray[size_t(i)].offs, i);
                fxArray[size_t(i)].typ = ReadObject(s, i);
            } else if (LogLevel >= 2) {
                WriteLog(2, "obj pos[" + QString::number(i) + "] offs=" + QString::number(fxArray[size_t(i)].offs) +
                                " is obj pos[" + QString::number(*first) + "], not read again");
            }
        } catch (const TPdfHeaderError&) {
            throw;
        } catch (const std::exception& e) {
            WriteLog(1, "Err: obj pos[" + QString::number(i) + "]: " + QString::fromUtf8(e.what()));
            if (QByteArray(e.what()).startsWith("Too many dictionary entries"))
                throw QzError(QString::fromUtf8(e.what()));
        }
        if (i % 10 == 0)
            Progress(int(i));
    }
    Progress(int(qMin<qint64>(n, INT_MAX)));
    endobjData_ = nullptr;
}

int TPDFimp::ReadObject(TPdfStream& s, qint64 i)
{
    const qint64 back = s.Position();
    struct Restore {
        TPdfStream& s;
        qint64 p;
        ~Restore() { s.Seek(p); }
    } restore{s, back};

    TPDFel& o = fxArray[size_t(i)];
    if (o.offs < 0 || o.offs >= s.Size())
        throw TPdfHeaderError("Object offset " + QString::number(o.offs) + " lies outside the data");
    s.Seek(o.offs);
    const QByteArray numT = ReadValue(s), genT = ReadValue(s);
    qint64 number = 0, gen = 0;
    if (!PdfToInt64(numT, number))
        throw TPdfHeaderError("'" + PdfLatin1(numT.left(40)) + "' is not a valid integer value");
    if (!PdfToInt64(genT, gen))
        throw TPdfHeaderError("'" + PdfLatin1(genT.left(40)) + "' is not a valid integer value");
    const QByteArray kw = ReadValue(s);
    if (kw != "obj")
        return pdfPlain;
    if (number < 1 || number > Limits.maxObjectNumber) {
        WriteLog(1, "Err: object number " + QString::number(number) + " at offs " + QString::number(o.offs)
                        + " is out of range, object skipped");
        return pdfPlain;
    }
    const qint64 bodyStart = s.Position();
    const QByteArray two = ReadValue(s, 2);
    s.Seek(bodyStart);
    o.id = number;
    CacheObject(number, i);
    if (LogLevel >= 3)
        WriteLog(3, "  rd.obj: id[" + QString::number(number) + "], offs[" + QString::number(s.Position()) + "] s=\"" +
                        PdfLatin1(two) + "\"");

    if (two == "<<") {
        if (LogLevel >= 3)
            WriteLog(3, "    rd.dic: id[" + QString::number(number) + "], ofs[" + QString::number(number) + "] s=\"" +
                            PdfLatin1(two) + "\"");
        s.MarkReach();
        ParseDictionary(s, QByteArray::number(number), ">>", "<<", o.DicArray.List());
        const qint64 reach = s.Reach();
        // Thousands of objects share a few types: each type's text is kept once.
        o.styp = DicValue(o.DicArray, "Type");
        if (!o.styp.isEmpty()) {
            const auto known = typeNames_.constFind(o.styp);
            if (known != typeNames_.constEnd())
                o.styp = *known;
            else if (typeNames_.size() < 256)
                typeNames_.insert(o.styp);
        }
        const qint64 afterDic = s.Position();
        if (ReadValue(s) == "stream") {
            o.strmoffs = afterDic;
            WriteLog(2, "    stream!: id[" + QString::number(number) + "], ofs[" + QString::number(s.Position()) + "]");
            return pdfStream;
        }
        // A dictionary is kept as its bytes until something asks for its
        // entries (see TPdfDicEntries); the reading never depends on the bytes
        // beyond the furthest one read, and the one after it ends the copy
        // just as it ended the data. The page tree and the fonts are walked
        // anyway.
        if (o.styp != "Pages" && o.styp != "Catalog" && o.styp != "Font")
            o.DicArray.Defer(s.Data().mid(bodyStart, qMin<qint64>(reach + 1, s.Size()) - bodyStart));
        return pdfDict;
    }
    const QByteArray& d = s.Data();
    if (s.Position() < d.size() && d[s.Position()] == '[') {
        // Kept as its bytes until something asks for its elements: an array
        // as long as the file would take many times its size as elements.
        const qint64 from = s.Position();
        const qint64 length = SkipArray(s, QByteArray::number(number));
        o.TheArray.Defer(d.mid(from, length));
        return pdfArray;
    }
    // A plain value: the bytes up to "endobj" (or the end of the data).
    qint64 end = -1;
    if (&d == endobjData_) {
        auto it = std::lower_bound(endobjPos_.begin(), endobjPos_.end(), bodyStart);
        end = it == endobjPos_.end() ? d.size() : *it;
    } else {
        end = d.indexOf("endobj", bodyStart);
        if (end < 0)
            end = d.size();
    }
    o.Value = d.mid(bodyStart, end - bodyStart);
    if (LogLevel >= 2)
        WriteLog(2, "    rd.obj: id[" + QString::number(number) + "],ofs[" + QString::number(bodyStart) + "] val=\"" +
                        PdfLatin1(o.Value) + "\"");
    return pdfPlain;
}

// --- 6. streams -------------------------------------------------------------------

void TPDFimp::LoadStreams(TPdfStream& s)
{
    WriteLog(1, "Loading streams...");
    const qint64 n = qint64(fxArray.size());
    ProgressRange(0, int(qMin<qint64>(n, INT_MAX)));
    for (qint64 i = 0; i < n; ++i) {
        TPDFel& o = fxArray[size_t(i)];
        if (o.typ != pdfStream)
            continue;
        s.Seek(o.strmoffs);
        const TPDFDicEl* len = FindEntry(o.DicArray, "Length");
        qint64 length = -1;
        if (len && len->dteType == dteRef) {
            qint64 found = -1;
            length = PdfToInt64Or(getObjValue(PdfToInt64Or(len->value, 0), found), -1);
        } else if (len) {
            length = PdfToInt64Or(Trimmed(len->value), -1);
        }
        o.strlen = (length < 0 || length > INT_MAX) ? -1 : int(length);
        ReadStream(s, i);
        Progress(int(i));
    }
}

QByteArray TPDFimp::UnpackStream(const QByteArray& data)
{
    const QByteArray head = PdfStrToHex(data.left(16));
    static const char* const zlibHeads[] = {"78DA", "789C", "785E", "7801", "68DE", "4889", "48C7", "7849"};
    const QByteArray first2 = head.left(4);
    for (const char* z : zlibHeads) {
        if (first2 != z)
            continue;
        const qint64 room = qMin(Limits.maxInflatePerStream, Limits.maxInflateTotal - inflatedTotal_);
        QByteArray out;
        QString err;
        if (room <= 0 || !PdfInflate(data, room, out, err)) {
            const bool capped = room <= 0 || err.startsWith("unpacked stream larger");
            if (capped && room < Limits.maxInflatePerStream)
                err = "the file's unpacked streams exceed " + QString::number(Limits.maxInflateTotal) + " bytes";
            WriteLog(1, "B\u0142\u0105d: \"" + err + "\"");
            // A stream cut short (a damaged end or a missing checksum) keeps
            // the text it gave; a stream over the size limits gives nothing.
            if (capped)
                out.clear();
        }
        inflatedTotal_ += out.size();
        return out;
    }
    if (head.startsWith("1F8B0800000000000000"))
        return data;
    // Images (DCT, CCITT and the like) are left as they are; this is no fault
    // of the file, so it stays out of the level-1 log.
    WriteLog(2, "not supported blobID:\"" + PdfLatin1(head) + "\"");
    return data;
}

void TPDFimp::ReadStream(TPdfStream& s, qint64 i)
{
    TPDFel& o = fxArray[size_t(i)];
    try {
        const QByteArray kw = ReadValue(s);
        const TPDFDicEl* filt = FindEntry(o.DicArray, "Filter");
        const QByteArray filter = filt ? FilterListToText(*filt) : QByteArray();
        WriteLog(2, "   rd.stream: id[" + QString::number(o.id) + "], ofs[" + QString::number(o.strmoffs) + "], len[" +
                        QString::number(o.strlen) + "], filt[" + PdfLatin1(filter) + "], s0=\"" + PdfLatin1(kw) + "\"");
        // Only Flate is decoded here; a chain with any other filter (ASCII85,
        // LZW, images...) and an encrypted file's streams are kept as read and
        // marked, so that nothing reads them as text.
        const QList<QByteArray> names = filt ? FilterNames(*filt) : QList<QByteArray>();
        bool flateOnly = true;
        for (const QByteArray& n : names)
            flateOnly = flateOnly && n == "FlateDecode";
        const bool decode = flateOnly && !encrypted_;
        if (!decode) {
            notDecoded_.insert(i, names.join(", "));
            WriteLog(2, "   rd.stream: id[" + QString::number(o.id) + "] not decoded: " +
                            (encrypted_ ? QStringLiteral("encrypted file")
                                        : "filters [" + PdfLatin1(names.join(", ")) + "]"));
        }
        if (kw == "stream") {
            if (c[1] == '\r')
                ReadChar(s);
            if (o.strlen < 0)
                throw QzError("no valid /Length");
            const qint64 avail = s.Size() - s.Position();
            o.strm = s.ReadBytes(qMin<qint64>(o.strlen, avail));
            if (o.strlen > avail)
                WriteLog(1, "        strm rd err:Stream read error: /Length " + QString::number(o.strlen) + " runs past the end of the file");
            // Unpacked when first needed (see EnsureUnpacked).
            if (decode && !names.isEmpty())
                packed_.insert(i, int(names.size()));
        }
    } catch (const std::exception& e) {
        WriteLog(1, "        strm rd err:" + QString::fromUtf8(e.what()));
    }
    Pump();
}

QList<QByteArray> TPDFimp::FilterNames(const TPDFDicEl& filter)
{
    // An array of names is parsed into entries whose key is one name and
    // whose value, when not empty, the name after it.
    const TPDFDicArray* list = nullptr;
    if (filter.dteType == dteArray) {
        list = &filter.SubDic;
    } else if (filter.dteType == dteRef) {
        PPDFEL o = getObjById(PdfToInt64Or(filter.value, 0));
        if (o && o->typ == pdfArray)
            list = &std::as_const(o->TheArray).Get();
        else if (o)
            return {o->Value.trimmed().mid(o->Value.trimmed().startsWith('/') ? 1 : 0)};
        else
            return {"?"};
    }
    if (!list)
        return {filter.value};
    QList<QByteArray> names;
    for (const TPDFDicEl& e : *list) {
        if (!e.key.isEmpty())
            names << e.key;
        if (!e.value.isEmpty())
            names << e.value;
    }
    return names;
}

void TPDFimp::DetectEncryption(TPdfStream& s)
{
    // Every trailer of the file (a linearized or rebuilt file's too) and every
    // cross-reference stream dictionary.
    const QByteArray& d = s.Data();
    for (qsizetype at = d.indexOf("trailer"); at >= 0 && !encrypted_; at = d.indexOf("trailer", at + 7)) {
        const qsizetype open = d.indexOf("<<", at + 7);
        if (open < 0)
            break;
        if (!d.mid(at + 7, open - at - 7).trimmed().isEmpty())
            continue;
        try {
            TPDFDicArray trailer;
            s.Seek(open);
            ParseDictionary(s, "trailer", ">>", "<<", trailer);
            encrypted_ = FindEntry(trailer, "Encrypt") != nullptr;
        } catch (const std::exception&) {
        }
    }
    for (const TPDFel& o : fxArray)
        if (!encrypted_ && o.styp == "XRef" && FindEntry(o.DicArray, "Encrypt"))
            encrypted_ = true;
    if (encrypted_)
        WriteLog(1, "Err: the file is encrypted (/Encrypt in the trailer); its streams are not read");
}

bool TPDFimp::StreamNotDecoded(qint64 idx, const char* role)
{
    const auto it = notDecoded_.constFind(idx);
    if (it == notDecoded_.constEnd())
        return false;
    if (notDecodedReported_.insert(idx).second) {
        const qint64 id = idx >= 0 && idx < qint64(fxArray.size()) ? fxArray[size_t(idx)].id : 0;
        WriteLog(1, "Err: obj[" + QString::number(id) + "] " + QString::fromLatin1(role) +
                        " not read: " + (encrypted_ ? "the file is encrypted, filters [" : "filters [") +
                        PdfLatin1(it.value()) + "], only FlateDecode is decoded");
    }
    return true;
}

void TPDFimp::EnsureUnpacked(qint64 idx)
{
    const auto it = packed_.constFind(idx);
    if (it == packed_.constEnd())
        return;
    const int passes = it.value();
    packed_.erase(it);
    TPDFel& o = fxArray[size_t(idx)];
    for (int k = 0; k < passes; ++k)
        o.strm = UnpackStream(o.strm);
}

void TPDFimp::UnpackRemaining()
{
    std::vector<qint64> rest;
    rest.reserve(size_t(packed_.size()));
    for (auto it = packed_.constBegin(); it != packed_.constEnd(); ++it)
        rest.push_back(it.key());
    std::sort(rest.begin(), rest.end());
    for (qint64 idx : rest)
        EnsureUnpacked(idx);
}

// --- 7. object streams ----------------------------------------------------------------

void TPDFimp::ReadObjectStreams()
{
    WriteLog(1, "Check for ObjStm's...");
    const qint64 n0 = qint64(fxArray.size());
    // Room for every object the streams announce, made once: growing the
    // table step by step would hold the old and the new table at once.
    qint64 announced = n0;
    for (qint64 i = 0; i < n0; ++i) {
        const TPDFel& o = fxArray[size_t(i)];
        if (o.typ != pdfStream || o.styp != "ObjStm")
            continue;
        const qint64 first = PdfToInt64Or(DicValue(o.DicArray, "First"), -1);
        const qint64 count = PdfToInt64Or(DicValue(o.DicArray, "N"), -1);
        if (first > 0 && count > 0 && count <= (first + 1) / 4 + 1)
            announced += count;
    }
    fxArray.reserve(size_t(qMin(announced, Limits.maxObjects)));
    for (qint64 i = 0; i < n0; ++i) {
        if (fxArray[size_t(i)].typ != pdfStream || fxArray[size_t(i)].styp != "ObjStm")
            continue;
        if (StreamNotDecoded(i, "object stream"))
            continue;
        EnsureUnpacked(i);
        const qint64 first = PdfToInt64Or(DicValue(fxArray[size_t(i)].DicArray, "First"), -1);
        const qint64 count = PdfToInt64Or(DicValue(fxArray[size_t(i)].DicArray, "N"), -1);
        if (first <= 0 || count <= 0)
            continue;
        // The unpacked stream is needed only here; its objects are kept as read.
        const QByteArray strm = std::exchange(fxArray[size_t(i)].strm, QByteArray());
        if (first > strm.size()) {
            WriteLog(1, "Err: ObjStm pos[" + QString::number(i) + "]: /First " + QString::number(first)
                            + " lies beyond its stream of " + QString::number(strm.size()) + " bytes");
            continue;
        }
        // Each pair takes at least four bytes ("1 0" and a separator).
        if (count > (first + 1) / 4 + 1) {
            WriteLog(1, "Err: ObjStm pos[" + QString::number(i) + "]: /N " + QString::number(count)
                            + " does not fit a header of " + QString::number(first) + " bytes");
            continue;
        }
        const QByteArray header = strm.left(first);
        const QByteArray data = strm.mid(first);
        WriteLog(1, "APPENDING objs from [" + QString::number(i) + "] ");
        WriteLog(3, "s1: " + PdfLatin1(header));
        ProgressRange(1, int(count));
        // Numbers and offsets are separated by blanks, or by line breaks as
        // some writers put them.
        const QList<QByteArray> parts = header.simplified().split(' ');
        std::vector<std::pair<QByteArray, qint64>> pairs;
        for (qint64 k = 0; k < count; ++k) {
            const qsizetype a = qsizetype(2 * k);
            if (a >= parts.size() || parts[a].isEmpty())
                break;
            qint64 off = 0;
            if (a + 1 >= parts.size() || !PdfToInt64(parts[a + 1], off))
                off = 0;
            pairs.emplace_back(parts[a], qBound<qint64>(0, off, data.size()));
        }
        for (size_t k = 0; k < pairs.size(); ++k) {
            const qint64 start = k == 0 ? 0 : pairs[k].second;
            const qint64 end = k + 1 < pairs.size() ? pairs[k + 1].second : data.size();
            const QByteArray text = end > start ? data.mid(start, end - start) : QByteArray();
            qint64 number = 0;
            if (!PdfToInt64(pairs[k].first, number) || number < 1 || number > Limits.maxObjectNumber) {
                WriteLog(1, "Err: ObjStm pos[" + QString::number(i) + "]: object number \"" +
                                PdfLatin1(pairs[k].first.left(40)) + "\" is not valid, object skipped");
                continue;
            }
            if (qint64(fxArray.size()) >= Limits.maxObjects) {
                WriteLog(1, "Err: more than " + QString::number(Limits.maxObjects) + " objects, the rest is skipped");
                break;
            }
            fxArray.emplace_back();
            const qint64 idx = qint64(fxArray.size()) - 1;
            if (LogLevel >= 3) {
                WriteLog(3, "APPENDING obj pos[" + QString::number(idx) + "] id[" + QString::number(number) + "] from ["
                                + QString::number(i) + "] ");
                WriteLog(3, "s3: \"" + PdfLatin1(text) + "\"");
            }
            TPdfStream os(QByteArray::number(number) + " 0 obj\r" + text);
            try {
                fxArray[size_t(idx)].typ = ReadObject(os, idx);
            } catch (const std::exception& e) {
                WriteLog(1, "Err: obj pos[" + QString::number(idx) + "]: " + QString::fromUtf8(e.what()));
                if (QByteArray(e.what()).startsWith("Too many dictionary entries"))
                    return;
            }
            Progress(int(k + 1));
        }
    }
}

// --- 8. character maps ------------------------------------------------------------------

namespace {
// A character map stream: "/CIDInit" at its start, possibly after white space
// and "%" comment lines.
bool IsCMapStream(const QByteArray& s)
{
    if (s.startsWith("/CIDInit"))
        return true;
    qsizetype i = 0;
    const qsizetype n = qMin<qsizetype>(s.size(), 4096);
    while (i < n) {
        const char ch = s[i];
        if (ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t' || ch == '\f') {
            ++i;
        } else if (ch == '%') {
            while (i < n && s[i] != '\r' && s[i] != '\n')
                ++i;
        } else {
            break;
        }
    }
    return i > 0 && s.mid(i, 8) == "/CIDInit";
}
} // namespace

void TPDFimp::ProcessCharacterMaps()
{
    WriteLog(1, "Total: " + QString::number(fxArray.size()) + " objects...");
    WriteLog(1, "Processing Character Maps (CIDs)...");
    for (qint64 i = 0; i < qint64(fxArray.size()); ++i) {
        TPDFel& o = fxArray[size_t(i)];
        if (o.typ != pdfStream || notDecoded_.contains(i))
            continue;
        // A packed stream is unpacked here only when it is a map: its start tells.
        const auto pk = packed_.constFind(i);
        if (pk != packed_.constEnd() && pk.value() == 1) {
            const QByteArray head = PdfInflatePrefix(o.strm, 8192);
            if (!IsCMapStream(head.isEmpty() ? o.strm : head))
                continue;
        }
        EnsureUnpacked(i);
        if (!IsCMapStream(o.strm))
            continue;
        WriteLog(2, " process CID for pos[" + QString::number(i) + "], id[" + QString::number(o.id) + "]");
        try {
            ParseCMap(o.strm, o.DicArray.List());
        } catch (const std::exception& e) {
            WriteLog(1, "Err: CID pos[" + QString::number(i) + "]: " + QString::fromUtf8(e.what()));
        }
        o.strm.clear();
        o.typ = pdfCMap;
        o.styp = "CID";
    }
}

// --- 9. fonts -----------------------------------------------------------------------

void TPDFimp::ProcessFonts()
{
    WriteLog(1, "Processing Font Info...");
    for (TPDFel& o : fxArray) {
        if (o.styp != "Font")
            continue;
        o.typ = pdfFont;
        const TPDFDicEl* bf = FindEntry(o.DicArray, "BaseFont");
        if (bf) {
            const qsizetype plus = bf->value.indexOf('+');
            o.Name = (plus < 0 ? bf->value : bf->value.mid(plus + 1)).left(99);
        }
    }
}

// --- 10. catalog and pages ----------------------------------------------------------------

namespace {
struct TPageWalk {
    TPDFimp& imp;
    TPDFPagesArray pages;
    std::vector<qint64> parents;
    std::set<qint64> seen;
    bool broken = false;

    void Walk(qint64 nodeIdx, int depth)
    {
        if (depth >= imp.Limits.maxPageTreeDepth) {
            imp.WriteLog(1, "Err: page tree deeper than " + QString::number(imp.Limits.maxPageTreeDepth) + " levels");
            broken = true;
            return;
        }
        const TPDFel& node = imp.xArray()[size_t(nodeIdx)];
        const TPDFDicEl* kids = FindEntry(node.DicArray, "Kids");
        if (!kids)
            return;
        const TPDFDicArray kidList = kids->SubDic;
        for (const TPDFDicEl& k : kidList) {
            qint64 kidIdx = -1;
            imp.getObjById(PdfToInt64Or(k.key, 0), &kidIdx);
            if (kidIdx >= 0 && imp.xArray()[size_t(kidIdx)].styp == "Pages") {
                if (seen.count(kidIdx)) {
                    imp.WriteLog(1, "Err: page tree node pos[" + QString::number(kidIdx) + "] appears twice, not followed");
                    broken = true;
                    continue;
                }
                seen.insert(kidIdx);
                Walk(kidIdx, depth + 1);
                continue;
            }
            TPDFPageElement pe;
            pe.PageIdx = kidIdx;
            pages.push_back(pe);
            parents.push_back(nodeIdx);
            if (qint64(pages.size()) > qint64(imp.xArray().size()))
                return;
        }
    }
};
} // namespace

void TPDFimp::ProcessCatalog()
{
    WriteLog(1, "Processing Main Catalog...");
    qint64 lastPagesIdx = -1;
    for (qint64 i = 0; i < qint64(fxArray.size()); ++i) {
        TPDFel& o = fxArray[size_t(i)];
        if (o.styp == "Catalog") {
            CatalogIdx = i;
            qint64 pidx = -1;
            if (getObjById(PdfToInt64Or(DicValue(o.DicArray, "Pages"), 0), &pidx))
                fxArray[size_t(pidx)].ParentIdx = int(i);
        } else if (o.styp == "Pages") {
            const TPDFDicEl* kids = FindEntry(o.DicArray, "Kids");
            if (kids && !kids->SubDic.empty())
                lastPagesIdx = i;
        }
    }

    // The pages: the page tree walked from the catalog's root node; when the
    // catalog gives none, the kids of the last page tree node in object order.
    TPageWalk walk{*this, {}, {}, {}};
    if (CatalogIdx >= 0) {
        qint64 rootIdx = -1;
        getObjById(PdfToInt64Or(DicValue(fxArray[size_t(CatalogIdx)].DicArray, "Pages"), 0), &rootIdx);
        if (rootIdx >= 0 && fxArray[size_t(rootIdx)].styp == "Pages") {
            walk.seen.insert(rootIdx);
            walk.Walk(rootIdx, 0);
        }
    }
    if (walk.pages.empty() && lastPagesIdx >= 0) {
        walk.pages.clear();
        walk.parents.clear();
        const TPDFDicEl* kids = FindEntry(fxArray[size_t(lastPagesIdx)].DicArray, "Kids");
        for (const TPDFDicEl& k : kids->SubDic) {
            TPDFPageElement pe;
            getObjById(PdfToInt64Or(k.key, 0), &pe.PageIdx);
            walk.pages.push_back(pe);
            walk.parents.push_back(lastPagesIdx);
        }
    }

    std::set<qint64> extended; // content objects that already carry other streams
    for (size_t k = 0; k < walk.pages.size(); ++k) {
        TPDFPageElement& pe = walk.pages[k];
        if (pe.PageIdx < 0)
            continue;
        TPDFel& page = fxArray[size_t(pe.PageIdx)];
        page.ParentIdx = int(walk.parents[k]);
        const TPDFDicEl* res = FindEntry(page.DicArray, "Resources");
        pe.ResourcesObjId = res ? PdfToInt64Or(res->value, -1) : -1;
        const TPDFDicEl* cont = FindEntry(page.DicArray, "Contents");
        if (!cont)
            continue;
        if (cont->dteType != dteArray) {
            pe.ContentsObjId = PdfToInt64Or(cont->value, 0);
            continue;
        }
        if (cont->SubDic.empty())
            continue;
        pe.ContentsObjId = PdfToInt64Or(cont->SubDic.front().key, 0);
        if (cont->SubDic.size() == 1)
            continue;
        qint64 firstIdx = -1;
        if (!getObjById(pe.ContentsObjId, &firstIdx))
            continue;
        if (extended.count(firstIdx)) {
            WriteLog(1, "Err: content obj[" + QString::number(pe.ContentsObjId) + "] is shared by several pages, not joined again");
            continue;
        }
        extended.insert(firstIdx);
        // Parts that were not decoded add nothing; the first part stands for
        // the joined content, which then holds decoded bytes only.
        EnsureUnpacked(firstIdx);
        QByteArray joined = StreamNotDecoded(firstIdx, "page content") ? QByteArray() : fxArray[size_t(firstIdx)].strm;
        for (size_t e = 1; e < cont->SubDic.size(); ++e) {
            qint64 partIdx = -1;
            PPDFEL part = getObjById(PdfToInt64Or(cont->SubDic[e].key, 0), &partIdx);
            if (!part || StreamNotDecoded(partIdx, "page content"))
                continue;
            EnsureUnpacked(partIdx);
            // A line break between the parts keeps the last token of one part
            // from running into the first token of the next.
            joined += '\n';
            joined += part->strm;
        }
        fxArray[size_t(firstIdx)].strm = joined;
        notDecoded_.remove(firstIdx);
    }
    fPages = std::move(walk.pages);
    PagesCount = int(fPages.size());
    // The page dictionaries are read again when their pages are interpreted.
    for (const TPDFPageElement& pe : fPages)
        if (pe.PageIdx >= 0)
            fxArray[size_t(pe.PageIdx)].DicArray.Release();
    WriteLog(1, "Document: " + QString::number(PagesCount) + " pages structure.");
}

// --- 11. pages ------------------------------------------------------------------------

void TPDFimp::InterpretPages(bool parse_only_first_page, bool reverse_y)
{
    // Objects a page may draw as a form (through its inline /Resources
    // /XObject): their streams must outlive the pages that were read. Every
    // other content stream is not read again once its page is done.
    std::set<qint64> forms;
    for (const TPDFPageElement& pe : fPages) {
        if (pe.PageIdx < 0)
            continue;
        const TPDFDicEl* r = FindEntry(fxArray[size_t(pe.PageIdx)].DicArray, "Resources");
        const TPDFDicEl* xo = r ? FindEntry(r->SubDic, "XObject") : nullptr;
        if (!xo)
            continue;
        for (const TPDFDicEl& e : xo->SubDic) {
            qint64 idx = -1;
            if (getObjById(PdfToInt64Or(e.value, 0), &idx))
                forms.insert(idx);
        }
        fxArray[size_t(pe.PageIdx)].DicArray.Release();
    }
    const auto release = [&](qint64 contIdx) {
        if (contIdx >= 0 && !forms.count(contIdx))
            fxArray[size_t(contIdx)].strm = QByteArray();
    };
    // The dictionaries read for a page that can be read again from their
    // bytes (page, resources) are dropped after it.
    const auto releaseDics = [&](const TPDFPageElement& pe) {
        if (pe.PageIdx >= 0)
            fxArray[size_t(pe.PageIdx)].DicArray.Release();
        if (PPDFEL res = getObjById(pe.ResourcesObjId))
            res->DicArray.Release();
    };

    std::set<qint64> done;
    for (size_t k = 0; k < fPages.size(); ++k) {
        const TPDFPageElement& pe = fPages[k];
        const qint64 pageId = pe.PageIdx >= 0 ? fxArray[size_t(pe.PageIdx)].id : 0;
        WriteLog(2, "page no.[" + QString::number(k + 1) + "], pageId[" + QString::number(pageId) + "], contId["
                        + QString::number(pe.ContentsObjId) + "], resId[" + QString::number(pe.ResourcesObjId) + "]");
        qint64 contIdx = -1;
        if (getObjById(pe.ContentsObjId, &contIdx) && done.count(contIdx)) {
            WriteLog(1, "Err: content obj[" + QString::number(pe.ContentsObjId) + "] of page " + QString::number(k + 1)
                            + " was already read for an earlier page");
            continue;
        }
        if (contIdx >= 0)
            done.insert(contIdx);
        // A content that was not decoded is interpreted as empty: the page
        // keeps its size entries and has no runs.
        if (StreamNotDecoded(contIdx, "page content"))
            fxArray[size_t(contIdx)].strm = QByteArray();
        else if (contIdx >= 0)
            EnsureUnpacked(contIdx);
        try {
            ParsePageContent(reverse_y, pe.ResourcesObjId, pe.ContentsObjId, pe.PageIdx);
        } catch (const std::exception& e) {
            WriteLog(1, "Err:" + QString::fromUtf8(e.what()));
            release(contIdx);
            releaseDics(pe);
            continue;
        }
        release(contIdx);
        releaseDics(pe);
        if (parse_only_first_page)
            break;
    }
}
