#pragma once
// TPDFimp: the program's own PDF reader. It extracts the text of a PDF file
// as runs with positions and as text fields (one per text block); it draws
// nothing and decrypts nothing.
//
// Public use (the invoice import, the tests, the fuzzer and the benchmarks):
//
//     TPDFimp imp;                         // LogLevel 1, log to the program log
//     imp.LogLevel = 3;                    // 1..7, lines with a higher level are dropped
//     imp.LogCallback = [](const QString& line) { ... };      // "[<level>] <text>"
//     imp.SetProgressCallback = [](int pmin, int pmax) { ... };
//     imp.ReportProgressCallback = [](int val) { ... };
//     imp.ProcessMessages = [] { QCoreApplication::processEvents(); };
//     imp.Import("/path/file.pdf");        // or imp.ImportFromMemory(bytes)
//     for (int k = 1; k <= imp.PagesCount; ++k) {
//         PPDFEL page = imp.PageContent(k);            // nullptr when the page has none
//         int n = GetTextItemCount(page);              // runs, pdftext.h
//         TTextItem run = GetTextItem(page, 0);
//         TTextItem field = GetTextField(page, 0);     // runs of one BT..ET joined by "|"
//     }
//
// Import raises QzError (and nothing else) when the file cannot be opened or
// is larger than 1 GiB, when an object header cannot be read even from a table
// rebuilt by scanning the file, and when the file holds more dictionary
// entries than Limits allow. Every other fault of a file (broken table, bad
// stream, broken page, a limit of one stream, form or page reached) is logged
// at level 1 and the rest of the file is still read. Import never crashes,
// hangs or allocates without bound, whatever the bytes.
//
// One TPDFimp reads one file: call Import (or ImportFromMemory) once.
//
// Streams this reader cannot decode: a stream whose /Filter chain holds any
// filter other than FlateDecode, and every stream of an encrypted file (one
// with /Encrypt in its trailer), keeps no bytes (its strm is empty). Where such
// a stream is used as text (page content, form, object stream, character map)
// the reader logs at level 1 "Err: obj[<number>] <role> not read: ..." with its
// filter names, once per object, and reads nothing from it; a page made only
// of such streams has no runs.
//
// Memory: the file's bytes are released once its streams are read. Flate
// streams are kept packed until they are needed: object streams and character
// maps when they are read, a page's content when that page is interpreted
// (and released right after: its strm is then empty, unless a page draws that
// object as a form), every other stream once all pages are interpreted. So
// only one page's unpacked content is held at a time. An object stream's
// unpacked bytes are dropped once its objects are read (its strm is then
// empty). Dictionaries are kept as the bytes they were read from and read
// again, with the same entries, when used (TPdfDicEntries); a page's own and
// its resources' entries are dropped again after the page. A file of the
// class of a 2,400-page manual stays below 2 x its size + 50 MB.
#include "pdf/pdfstream.h"
#include "pdf/pdftypes.h"

#include <QByteArray>
#include <QHash>
#include <climits>
#include <QSet>
#include <QString>
#include <functional>
#include <set>
#include <vector>

using TLogCallback = std::function<void(const QString& line)>;
using TSetProgressCallback = std::function<void(int pmin, int pmax)>;
using TReportProgressCallback = std::function<void(int val)>;
using TProcessMessagesCallback = std::function<void()>;
using TArrayOfString = std::vector<QByteArray>;

// Limits that keep a hostile file from exhausting memory or time.
struct TPdfLimits {
    qint64 maxObjects = 1000000;               // objects of one file
    qint64 maxObjectNumber = 2147483647;       // largest object number accepted
    qint64 maxInflatePerStream = 64ll << 20;   // unpacked bytes of one stream
    qint64 maxInflateTotal = 512ll << 20;      // unpacked bytes of one file
    qint64 maxDicEntries = 8000000;            // dictionary/array entries of one file (not runs)
    int maxNesting = 64;                       // nested dictionaries/arrays
    int maxPrevChain = 64;                     // cross-reference sections along /Prev
    int maxPageTreeDepth = 64;                 // levels of the page tree
    int maxFormDepth = 12;                     // Form XObjects drawn inside each other
    int maxFormsPerPage = 10000;               // Form XObjects drawn on one page
    qint64 maxContentBytesPerPage = 128ll << 20; // page content plus inserted forms
    qint64 maxRunTextPerPage = 32ll << 20;     // bytes of run text of one page
    qint64 maxCMapEntries = 262144;            // entries of one character map
    qint64 maxRunEntries = 6000000;            // text runs and their attributes, whole file
};

// A graphics-state save of the page-content interpreter.
struct TCFMStackElement {
    qint64 xfactor = 1;
    qint64 yfactor = 1;
    qint64 x = 0;
    qint64 y = 0;
};
using TCFMStack = std::vector<TCFMStackElement>;

class TPDFimp {
public:
    TPDFimp();

    // --- import --------------------------------------------------------------
    // Reads the file fname; parse_only_first_page stops the page interpretation
    // after the first page that was read without an error; reverse_y negates
    // every vertical position.
    void Import(const QString& fname, bool parse_only_first_page = false, bool reverse_y = false);
    // The same over bytes held in memory; name only appears in the log.
    void ImportFromMemory(const QByteArray& data, bool parse_only_first_page = false, bool reverse_y = false,
                          const QString& name = QStringLiteral("<memory>"));

    // --- results ---------------------------------------------------------------
    TPDFArr& xArray() { return fxArray; }
    const TPDFArr& xArray() const { return fxArray; }
    TPDFPagesArray& PDFPages() { return fPages; }
    const TPDFPagesArray& PDFPages() const { return fPages; }
    // Content object of page k (from 1 to PagesCount), or nullptr.
    PPDFEL PageContent(int k);

    // Object with number aID (nullptr when none); retIdx receives its index (-1 when none).
    PPDFEL getObjById(qint64 aID, qint64* retIdx = nullptr);
    // Value of the object with number aID; "0" and idxFound -1 when none.
    QByteArray getObjValue(qint64 aID, qint64& idxFound);
    // Index of the first object whose Name equals aName; -1 when none or aName empty.
    qint64 getObjIdxByName(const QByteArray& aName) const;
    qint64 getObjCount() const { return qint64(fxArray.size()); }

    // "|"-separated parts of a text field (counting from 0).
    QString getSubField(const QString& we, int num) const;
    QString getSubFieldAndDeleteIt(QString& we, int num) const;

    // True when the file has /Encrypt in its trailer (or its cross-reference stream).
    bool Encrypted() const { return encrypted_; }
    // True when the stream object at index idx was not decoded (see above);
    // the first call for an object logs the level-1 line naming role.
    bool StreamNotDecoded(qint64 idx, const char* role);

    // Writes "[lev] we" to LogCallback, or to the program log, when lev <= LogLevel.
    void WriteLog(int lev, const QString& we);

    // --- settings and state (names as the rest of the program uses them) -------
    qint64 xrefPtr = 0;
    qint64 pptr = 0;
    bool linear = false;
    QByteArray terminator;
    qint64 CatalogIdx = -1;
    int LogLevel = 1;
    int PagesCount = 0;
    QByteArray PagesKids;
    TLogCallback LogCallback;
    TSetProgressCallback SetProgressCallback;
    TReportProgressCallback ReportProgressCallback;
    TProcessMessagesCallback ProcessMessages; // the message pump; called after every stream
    TPdfLimits Limits;

    // --- byte-level readers (shared reading state c: previous and current byte) --
    // Next byte into c (0 at the end of the data, c unchanged then).
    int ReadChar(TPdfStream& s)
    {
        c[0] = c[1];
        const int b = s.Read();
        if (b < 0)
            return 0;
        c[1] = char(b);
        return b;
    }
    // The bytes in c end a token: a line break, a bracket, or "<<" / ">>".
    bool IsTokenEnd() const
    {
        const char cur = c[1], prev = c[0];
        if (cur == '\r' || cur == '\n' || cur == ']' || cur == '[')
            return true;
        return (prev == '>' && cur == '>') || (prev == '<' && cur == '<');
    }
    bool IsTokenEndBackward() const { return IsTokenEnd(); }
    QByteArray ReadToken(TPdfStream& s);
    QByteArray ReadLineToken(TPdfStream& s);
    QByteArray ReadTokenBackward(TPdfStream& s);
    // Reads one value; at the end of the data `value` keeps what it held.
    void ReadValue(TPdfStream& s, QByteArray& value, qint64 limit = 0);
    // The same; false at the end of the data (value unchanged).
    bool ReadValueInto(TPdfStream& s, QByteArray& value, qint64 limit = 0);
    QByteArray ReadValue(TPdfStream& s, qint64 limit = 0);
    QByteArray ReadRefOrValue(TPdfStream& s, bool& isRef);
    void ParseDictionary(TPdfStream& s, const QByteArray& parentName, const QByteArray& closing,
                         const QByteArray& opening, TPDFDicArray& list);
    static int AddDicEntry(TPDFDicArray& list, const QByteArray& key, const QByteArray& value, int kind);
    // Reads an array from its "[" as ParseDictionary does (its entries
    // counted against the limits) but keeps none of them; returns the number
    // of bytes from the "[" up to the last one the reading looked at.
    qint64 SkipArray(TPdfStream& s, const QByteArray& parentName);

    // --- cross reference and objects ----------------------------------------------
    void FindStartXref(TPdfStream& s);
    void CheckLinearized(TPdfStream& s);
    void ReadXrefTable(TPdfStream& s);
    void RebuildXref(TPdfStream& s);
    int ReadObject(TPdfStream& s, qint64 i);
    void ReadStream(TPdfStream& s, qint64 i);

    // --- fonts and character maps ---------------------------------------------------
    void ParseCMap(const QByteArray& text, TPDFDicArray& list);

    // --- page content ------------------------------------------------------------
    void ParsePageContent(bool reverse_y, qint64 resourcesObjId, qint64 contentObjId, qint64 pageIdx);
    static void PushOperand(TArrayOfString& stack, const QByteArray& token, int limit = 10);
    static void PushCFM(TCFMStack& st, qint64 xf, qint64 yf, qint64 cx, qint64 cy);
    bool PopCFM(TCFMStack& st, qint64& xf, qint64& yf, qint64& cx, qint64& cy);

    // --- text model steps ----------------------------------------------------------
    void NormalizeTextObjects();
    void SortTextObjects();
    static void SortTextItems(TPDFel& obj);
    void MergeTextFields();

private:
    friend struct TPageInterpreter;

    void DoImport(QByteArray data, const QString& name, bool parse_only_first_page, bool reverse_y);
    void ReadAllObjects(TPdfStream& s);
    void LoadStreams(TPdfStream& s);
    void ReadObjectStreams();
    void ProcessCharacterMaps();
    void ProcessFonts();
    void ProcessCatalog();
    void InterpretPages(bool parse_only_first_page, bool reverse_y);
    void ReadXrefSection(TPdfStream& s, int depth, std::set<qint64>& visited, QSet<qint64>& offsets);
    void DetectEncryption(TPdfStream& s);
    QList<QByteArray> FilterNames(const TPDFDicEl& filter);
    QByteArray UnpackStream(const QByteArray& data);
    void CacheObject(qint64 number, qint64 index);
    void CountEntries(qint64 n);
    void Progress(int val);
    void ProgressRange(int pmin, int pmax);
    void Pump();

    TPDFArr fxArray;
    TPDFPagesArray fPages;
    // Object number -> index. Numbers are mostly dense (1 .. count): those up
    // to about twice the numbers seen sit in a plain array, the rest in a hash.
    struct TObjIndex {
        std::vector<qint32> dense; // index + 1; 0: none
        QHash<qint64, qint64> sparse;
        qint64 count = 0;
        void insert(qint64 number, qint64 index)
        {
            ++count;
            if (number >= 0 && index >= 0 && index < INT_MAX - 1) {
                if (number >= qint64(dense.size()) && number < 2 * count + 65536)
                    dense.resize(size_t(qMax<qint64>(number + 1, qMin<qint64>(qint64(dense.size()) * 3 / 2, 2 * count + 65536))));
                if (number < qint64(dense.size())) {
                    dense[size_t(number)] = qint32(index + 1);
                    return;
                }
            }
            sparse.insert(number, index);
        }
        qint64 value(qint64 number, qint64 def) const
        {
            if (number >= 0 && number < qint64(dense.size()) && dense[size_t(number)] != 0)
                return dense[size_t(number)] - 1;
            return sparse.value(number, def);
        }
        void clear() { *this = TObjIndex(); }
    };
    TObjIndex ObjCache;
    qint64 ObjCacheLen = 0;          // the highest number the cache answers for
    QHash<qint64, qint64> firstById_; // object number -> first index bearing it (for numbers above ObjCacheLen)
    qint64 firstByIdCount_ = -1;
    char c[2] = {0, 0}; // previous and current byte
    int nesting_ = 0;
    bool skipping_ = false; // SkipArray: the entries parsed are dropped
    qint64 dicEntries_ = 0;
    qint64 inflatedTotal_ = 0;
    qint64 runEntries_ = 0;
    const QByteArray* endobjData_ = nullptr; // the file's bytes while its objects are read
    std::vector<qint64> endobjPos_;          // offsets of every "endobj" in them
    void EnsureUnpacked(qint64 idx);
    void UnpackRemaining();
    QHash<qint64, int> packed_; // stream object index -> Flate passes not yet applied to its strm
    bool encrypted_ = false;
    QHash<qint64, QByteArray> notDecoded_; // object index -> its filter names, joined with ", "
    QSet<QByteArray> typeNames_;           // the /Type values read so far, shared by the objects
    std::set<qint64> notDecodedReported_;
};
