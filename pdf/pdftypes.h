#pragma once
// Data model of the PDF reader and the text model the invoice parsers work on.
//
// All "8-bit text" of the reader is a QByteArray in Windows-1250, the code page
// the reader keeps its text in (a character that code page lacks becomes "?").
// Positions are whole numbers in hundredths of a point; y grows upwards unless
// the import was told to reverse it.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// --- dictionary / array entries ---------------------------------------------

// Kinds of a TPDFDicEl (dteType).
enum : int {
    dtePlain = 1,      // plain value (names without "/", numbers, literal strings with their parentheses)
    dteWhole = 2,      // whole number (the text block number "btIdx" of a position)
    dteArray = 3,      // array: the elements are the keys of SubDic
    dteDict = 4,       // dictionary: the entries are SubDic
    dteRef = 5,        // indirect reference: value = decimal text of (gen shl 16) + number
    dteTextRun = 7,    // a text run of a page content (key "BT")
    dteTextState = 10, // operand of Tc, Tw, Ts or TL as written
};

struct TPDFDicEl;
using TPDFDicArray = std::vector<TPDFDicEl>;

struct TPDFDicEl {
    QByteArray key;      // name without "/"; for an array element the element itself
    int dteType = 0;
    QByteArray value;    // 8-bit text; for a run its text
    qint64 sort = 0;     // sort key of a text run
    TPDFDicArray SubDic; // children of an array/dictionary, attributes of a run
};

// --- text runs of a page ---------------------------------------------------------

// Attribute keys the page-content interpreter writes to a run.
struct TPdfRunKeys {
    enum Key : quint16 { kFontSize, kFontName, kTm, kCm, kTc, kTw, kTs, kTL, kTj, kTJ, kQuote, kDQuote, kDebug, kKnownKeys };
};

// The compact store behind a TPdfRunList (see there); one per page that has runs.
class TPdfRunStore : public TPdfRunKeys {
public:
    TPdfRunStore() = default;
    TPdfRunStore(const TPdfRunStore& o);
    TPdfRunStore& operator=(const TPdfRunStore& o) = delete;
    // Runs given in their dictionary form, see TPdfRunList.
    void FromDictionary(const TPDFDicArray& runs);
    void BuildDictionary(TPDFDicArray& d) const;

    size_t size() const { return runs_.size(); }
    bool empty() const { return runs_.empty(); }

    // --- compact reading -----------------------------------------------------------
    // The run's text (8-bit); valid until the runs change.
    const char* TextData(size_t i) const { return pool_.constData() + runs_[i].textOff; }
    const QByteArray& Pool() const { return pool_; }
    quint32 TextOffset(size_t i) const { return runs_[i].textOff; }
    qsizetype TextSize(size_t i) const { return runs_[i].textLen; }
    QByteArray Text(size_t i) const; // also while the runs are being built
    // The run's first "Tm" entry: e (x), f (y), d and btIdx. False when it has none.
    bool HasPosition(size_t i) const { return runs_[i].tm >= 0; }
    qint64 E(size_t i) const { return Coord(quint32(runs_[i].tm), 0); }
    qint64 F(size_t i) const { return Coord(quint32(runs_[i].tm), 1); }
    void SetE(size_t i, qint64 v);
    void SetF(size_t i, qint64 v);
    // "d" of the position read as a real number and rounded; -1 when it is not a number.
    qint64 RoundedD(size_t i) const;
    // "btIdx" of the position as a whole number; -1 when it is not one.
    qint64 BtIdx(size_t i) const;
    qint64 Sort(size_t i) const { return runs_[i].sort; }
    void SetSort(size_t i, qint64 v);

    // --- building (the page-content interpreter) ---------------------------------------
    // Appends an empty run; returns its index.
    int AddRun();
    // Appends text to the last run or the one before it.
    void AppendText(int run, const char* data, qsizetype len);
    // Attributes of the last run.
    void AddAttr(quint16 key, int kind, const QByteArray& value);
    // A value that, when it is the end of the run's text so far, is kept as a reference to it.
    void AddShownAttr(quint16 key, const QByteArray& value);
    void AddMatrix(quint16 key, QByteArrayView a, QByteArrayView b, QByteArrayView c, QByteArrayView d, qint64 e,
                   qint64 f, qint64 btIdx);
    bool LastRunHas(quint16 key) const;
    // Ends the building: every text into the pool, spare capacity released.
    void Finish();

    // The dictionary form, built on first use and kept until the runs change.
    mutable std::unique_ptr<TPDFDicArray> dict;

private:
    struct Run {
        qint64 sort = 0;
        quint32 textOff = 0;
        quint32 textLen = 0;
        quint32 attrBegin = 0; // attributes: attrBegin .. next run's attrBegin
        qint32 tm = -1;        // first "Tm" matrix, -1 when none
    };
    enum ValueType : quint8 { vtString, vtTextPrefix, vtTextRange, vtMatrix };
    struct Attr {
        quint16 key = 0;
        quint8 kind = 0;
        quint8 vt = vtString;
        quint32 a = 0; // string index, prefix length, start << 16 | length, or matrix index
    };
    struct Str {
        quint32 off = 0;
        quint32 len = 0;
    };
    struct Shape {            // a, b, c, d of a matrix and the kind of its btIdx
        quint32 a = 0, b = 0, c = 0, d = 0;
        quint8 btKind = 2;
        qint64 roundedD = -1;
    };
    // Positions are kept in 32 bits; a value that does not fit (marked
    // INT32_MIN) is kept in wideCoords_.
    struct Matrix {
        quint32 shape = 0;
        qint32 btIdx = 0;     // INT32_MIN: its text is in btTexts_
        qint32 ef[2] = {0, 0}; // e and f
    };
    qint64 Coord(quint32 m, int k) const
    {
        const qint32 v = matrices_[m].ef[k];
        return v != INT32_MIN ? v : wideCoords_.at(quint64(m) << 1 | quint64(k));
    }
    void SetCoord(quint32 m, int k, qint64 v);

    quint32 AddString(const char* data, qsizetype len, bool intern);
    quint32 AddString(QByteArrayView s, bool intern) { return AddString(s.data(), s.size(), intern); }
    QByteArray StringAt(quint32 idx) const;
    quint32 AddShape(QByteArrayView a, QByteArrayView b, QByteArrayView c, QByteArrayView d, int btKind);
    void SealText(size_t run);
    std::string& Open(size_t run) { return B().open[run & 1]; }
    const std::string* OpenText(size_t run) const;

    std::vector<Run> runs_;
    std::vector<Attr> attrs_;
    std::vector<Matrix> matrices_;
    std::vector<Shape> shapes_;
    std::vector<Str> strs_;
    std::unordered_map<quint64, qint64> wideCoords_; // matrix << 1 | (0: e, 1: f) -> value
    std::unordered_map<quint32, quint32> btTexts_; // matrix -> text of a btIdx that is no 32-bit number
    std::vector<QByteArray> extraKeys_; // keys other than the known ones (hand-built runs)
    QByteArray pool_;
    qint64 sealed_ = 0; // runs below this index have their text in the pool
    bool building_ = false;
    // While building: the texts of the last two runs (the only ones still
    // growing) and the index of stored values; dropped by Finish.
    struct Build {
        std::string open[2];
        std::unordered_map<std::string, quint32> interned;
        std::unordered_map<std::string, quint32> shapeIndex;
        std::string shapeKey, lastShapeKey; // the last shape asked for, most often asked again
        quint32 lastShape = 0;
    };
    Build& B()
    {
        if (!b_)
            b_ = std::make_unique<Build>();
        return *b_;
    }
    std::unique_ptr<Build> b_;
};


// The text runs of one page content (TxtArray of TPDFel), kept compactly: a
// page of an invoice table holds thousands of runs, and a tree of dictionary
// entries per run would cost more than a kilobyte each. Every text and value
// lives once in one byte pool of the page; repeated values (font names,
// sizes, matrix coefficients) are stored once.
//
// The dictionary form (one TPDFDicEl "BT" per run, its attributes in SubDic,
// as the interpreter appended them) is built on first use of the accessors
// below (operator[], begin/end, Dictionary()) and kept until the runs change;
// size() and empty() do not build it. The text model and the lookups read the
// compact form.
//
// An object without runs (most objects of a file) holds no store at all.
class TPdfRunList : public TPdfRunKeys {
public:
    TPdfRunList() = default;
    TPdfRunList(const TPdfRunList& o) : s_(o.s_ ? std::make_unique<TPdfRunStore>(*o.s_) : nullptr) {}
    TPdfRunList& operator=(const TPdfRunList& o)
    {
        if (this != &o) {
            TPdfRunList copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    TPdfRunList(TPdfRunList&&) noexcept = default;
    TPdfRunList& operator=(TPdfRunList&&) noexcept = default;
    // Runs given in their dictionary form (hand-built pages): kept compactly
    // like the interpreter's. The position entries "Tm"/"cm" are read as the
    // seven entries a, b, c, d, e, f, btIdx; e, f and btIdx as whole numbers.
    TPdfRunList& operator=(const TPDFDicArray& runs);

    // --- the dictionary form -----------------------------------------------------
    size_t size() const { return s_ ? s_->size() : 0; }
    bool empty() const { return !s_ || s_->empty(); }
    const TPDFDicEl& operator[](size_t i) const { return Dictionary()[i]; }
    TPDFDicArray::const_iterator begin() const { return Dictionary().begin(); }
    TPDFDicArray::const_iterator end() const { return Dictionary().end(); }
    const TPDFDicArray& Dictionary() const;

    // --- compact reading -----------------------------------------------------------
    // The run's text (8-bit); valid until the runs change.
    const char* TextData(size_t i) const { return s_->TextData(i); }
    // The bytes the texts are in (shared, not copied) and where the run's text starts in them.
    const QByteArray& Pool() const { return s_->Pool(); }
    quint32 TextOffset(size_t i) const { return s_->TextOffset(i); }
    qsizetype TextSize(size_t i) const { return s_->TextSize(i); }
    QByteArray Text(size_t i) const { return s_->Text(i); } // also while the runs are being built
    // The run's first "Tm" entry: e (x), f (y), d and btIdx. False when it has none.
    bool HasPosition(size_t i) const { return s_->HasPosition(i); }
    qint64 E(size_t i) const { return s_->E(i); }
    qint64 F(size_t i) const { return s_->F(i); }
    void SetE(size_t i, qint64 v) { Changed().SetE(i, v); }
    void SetF(size_t i, qint64 v) { Changed().SetF(i, v); }
    // "d" of the position read as a real number and rounded; -1 when it is not a number.
    qint64 RoundedD(size_t i) const { return s_->RoundedD(i); }
    // "btIdx" of the position as a whole number; -1 when it is not one.
    qint64 BtIdx(size_t i) const { return s_->BtIdx(i); }
    qint64 Sort(size_t i) const { return s_->Sort(i); }
    void SetSort(size_t i, qint64 v) { Changed().SetSort(i, v); }

    // --- building (the page-content interpreter) ---------------------------------------
    // Key of an operator or attribute name; kKnownKeys when it is none of them.
    static quint16 KeyOf(const QByteArray& name);
    // Appends an empty run; returns its index.
    int AddRun() { return Changed().AddRun(); }
    // Appends text to the last run or the one before it.
    void AppendText(int run, const char* data, qsizetype len) { Changed().AppendText(run, data, len); }
    // Attributes of the last run.
    void AddAttr(quint16 key, int kind, const QByteArray& value) { Changed().AddAttr(key, kind, value); }
    // A value that, when it is the end of the run's text so far, is kept as a reference to it.
    void AddShownAttr(quint16 key, const QByteArray& value) { Changed().AddShownAttr(key, value); }
    void AddMatrix(quint16 key, QByteArrayView a, QByteArrayView b, QByteArrayView c, QByteArrayView d, qint64 e,
                   qint64 f, qint64 btIdx)
    {
        Changed().AddMatrix(key, a, b, c, d, e, f, btIdx);
    }
    bool LastRunHas(quint16 key) const { return s_ && s_->LastRunHas(key); }
    // Ends the building: every text into the pool, spare capacity released.
    void Finish()
    {
        if (s_)
            s_->Finish();
    }
    void clear() { *this = TPdfRunList(); }

private:
    TPdfRunStore& Changed()
    {
        if (!s_)
            s_ = std::make_unique<TPdfRunStore>();
        s_->dict.reset();
        return *s_;
    }
    std::unique_ptr<TPdfRunStore> s_;
};

// --- text model ---------------------------------------------------------------

// One located text. The empty item is x 0, y 0, s empty, idx -1; a lookup that
// finds nothing returns s empty and idx -1.
struct TTextItem {
    qint64 x = 0;
    qint64 y = 0;
    QString s;
    int idx = -1;
};
using TPDFTextList = std::vector<TTextItem>;

// The text fields of one page content (TextFieldsArray of TPDFel). A field
// merged from runs keeps its text in the reader's 8-bit form (every character
// of it comes from that code page) and becomes a TTextItem when read; a field
// added as a TTextItem is kept as given.
class TPdfFieldList {
public:
    TPdfFieldList() = default;
    TPdfFieldList(const TPdfFieldList& o);
    TPdfFieldList& operator=(const TPdfFieldList& o);
    TPdfFieldList(TPdfFieldList&&) noexcept = default;
    TPdfFieldList& operator=(TPdfFieldList&&) noexcept = default;
    size_t size() const { return d_ ? d_->fields.size() : 0; }
    bool empty() const { return size() == 0; }
    TTextItem operator[](size_t i) const;
    void push_back(const TTextItem& t);
    void clear() { d_.reset(); }
    void shrink_to_fit();
    // A field whose text is 8-bit; Append adds to the text of the last one.
    void Add(qint64 x, qint64 y, int idx, const char* text, qsizetype len);
    void Append(const char* text, qsizetype len);
    // The same with texts that stay in `pool` (a run store's, shared, not
    // copied): the field's text is its pieces joined by "|".
    void AddPiece(const QByteArray& pool, qint64 x, qint64 y, int idx, quint32 off, quint32 len);
    void AppendPiece(const QByteArray& pool, quint32 off, quint32 len);

private:
    static constexpr quint32 kGiven = 0xFFFFFFFFu; // len: the text is given[off]
    enum Kind : quint8 { kOwn, kPieces };
    struct Field {
        qint64 x = 0;
        qint64 y = 0;
        qint32 idx = -1;
        quint32 off = 0;   // kPieces: the first of its pieces
        quint32 len = 0;   // kPieces: how many pieces
        Kind kind = kOwn;
    };
    struct Piece {
        quint32 off = 0;
        quint32 len = 0;
    };
    // Only the objects that have fields (page contents) hold their lists.
    struct Data {
        std::vector<Field> fields;
        QByteArray pool;
        std::vector<QString> given;
        QByteArray shared; // the pool the pieces are in
        std::vector<Piece> pieces;
    };
    Data& D();
    std::unique_ptr<Data> d_;
};

struct TSortElement {
    qint64 objIdx = 0; // index of a run in TxtArray
    qint64 value = 0;  // its sort key
};
using TSortList = std::vector<TSortElement>;

using TPozDok = QList<TTextItem>;      // one document row, one item per column
using TListaPozDok = QList<TPozDok>;

struct TTextDocHeader {
    TTextItem data_wys;     // issue date
    TTextItem data_sprz;    // date of sale
    TTextItem data_plat;    // payment due date
    TTextItem rodz_plat;    // payment kind
    TTextItem sprz_nazwa;   // seller's name
    TTextItem sprz_nip;     // seller's tax number
    TTextItem sprz_adres;   // seller's address
    TTextItem sprz_nrkonta; // seller's bank account
    TTextItem nr_dok;       // document number
    TTextItem nab_nazwa;    // buyer's name
    TTextItem nab_nip;      // buyer's tax number
    TTextItem nab_adres;    // buyer's address
    TTextItem uwagi;        // remarks
};

struct TTextDocument {
    TTextDocHeader hdr;
    TListaPozDok poz;
};

// --- objects and pages ----------------------------------------------------------

// Kinds of a TPDFel (typ).
enum : int {
    pdfPlain = 0,    // plain value, or no "obj" header found
    pdfStream = 1,   // dictionary followed by a stream
    pdfDict = 2,     // dictionary
    pdfArray = 3,    // array
    pdfCMap = 6,     // character map (styp "CID")
    pdfPageText = 7, // interpreted page content (styp "Text")
    pdfFont = 9,     // font
};

// The entries of an object's dictionary (DicArray of TPDFel). Most objects of
// a large file (link annotations, actions, destinations) are never looked at
// by the reader; such a dictionary is kept as the bytes it was read from, a
// small part of the size of its entries, and read again from them, with the
// same entries, when first used. Every use goes through this list (it stands
// for a TPDFDicArray wherever one is asked for), so no user sees the
// difference.
class TPdfDicEntries {
public:
    TPdfDicEntries() = default;
    TPdfDicEntries(const TPDFDicArray& list) : list_(list) {}
    TPdfDicEntries(TPDFDicArray&& list) : list_(std::move(list)) {}
    TPdfDicEntries& operator=(const TPDFDicArray& list)
    {
        Own() = list;
        return *this;
    }
    TPdfDicEntries& operator=(TPDFDicArray&& list)
    {
        Own() = std::move(list);
        return *this;
    }
    operator const TPDFDicArray&() const { return List(); }
    // Read-only use keeps the source; any other use makes the entries the
    // object's own, to be changed at will.
    const TPDFDicArray& List() const
    {
        // Deferred entries are read when the list is empty (an empty
        // dictionary is read again each time, at no cost).
        if (list_.empty() && !source_.isNull())
            Parse();
        return list_;
    }
    TPDFDicArray& List()
    {
        static_cast<const TPdfDicEntries&>(*this).List();
        return Own();
    }
    size_t size() const { return List().size(); }
    bool empty() const { return List().empty(); }
    TPDFDicArray::iterator begin() { return List().begin(); }
    TPDFDicArray::iterator end() { return List().end(); }
    TPDFDicArray::const_iterator begin() const { return List().begin(); }
    TPDFDicArray::const_iterator end() const { return List().end(); }
    TPDFDicEl& operator[](size_t i) { return List()[i]; }
    const TPDFDicEl& operator[](size_t i) const { return List()[i]; }
    TPDFDicEl& front() { return List().front(); }
    const TPDFDicEl& front() const { return List().front(); }
    TPDFDicEl& back() { return List().back(); }
    const TPDFDicEl& back() const { return List().back(); }
    void push_back(const TPDFDicEl& e) { List().push_back(e); }
    TPDFDicEl& emplace_back() { return List().emplace_back(); }
    void clear() { Own().clear(); }

    // The reader: the entries are to be read again from `source` (the bytes
    // from the dictionary's "<<" on, which gave them) when first used.
    void Defer(QByteArray source)
    {
        TPDFDicArray().swap(list_);
        source_ = std::move(source);
    }
    // The reader, once it has read what it needed: entries that can be read
    // again from their source are dropped until they are used again.
    void Release()
    {
        if (!source_.isNull())
            TPDFDicArray().swap(list_);
    }

private:
    TPDFDicArray& Own()
    {
        source_ = QByteArray();
        return list_;
    }
    void Parse() const; // pdftokenizer.cpp
    mutable TPDFDicArray list_;
    QByteArray source_;
};

// A list that most objects of a file leave empty (an object's array
// elements, a page's sort order): it holds no vector until it has one. It
// stands for its std::vector wherever one is asked for.
template <class T>
class TPdfLazyList {
public:
    using List = std::vector<T>;
    TPdfLazyList() = default;
    TPdfLazyList(const List& v) : v_(v.empty() ? nullptr : std::make_unique<List>(v)) {}
    TPdfLazyList(const TPdfLazyList& o) : v_(o.v_ ? std::make_unique<List>(*o.v_) : nullptr) {}
    TPdfLazyList(TPdfLazyList&&) noexcept = default;
    TPdfLazyList& operator=(const TPdfLazyList& o)
    {
        if (this != &o)
            v_ = o.v_ ? std::make_unique<List>(*o.v_) : nullptr;
        return *this;
    }
    TPdfLazyList& operator=(TPdfLazyList&&) noexcept = default;
    TPdfLazyList& operator=(const List& v)
    {
        Get() = v;
        return *this;
    }
    TPdfLazyList& operator=(List&& v)
    {
        Get() = std::move(v);
        return *this;
    }
    operator List&() { return Get(); }
    operator const List&() const { return Get(); }
    List& Get()
    {
        if (!v_)
            v_ = std::make_unique<List>();
        return *v_;
    }
    const List& Get() const { return v_ ? *v_ : Empty(); }
    size_t size() const { return v_ ? v_->size() : 0; }
    bool empty() const { return !v_ || v_->empty(); }
    typename List::iterator begin() { return Get().begin(); }
    typename List::iterator end() { return Get().end(); }
    typename List::const_iterator begin() const { return Get().begin(); }
    typename List::const_iterator end() const { return Get().end(); }
    T& operator[](size_t i) { return (*v_)[i]; }
    const T& operator[](size_t i) const { return (*v_)[i]; }
    T& front() { return v_->front(); }
    const T& front() const { return v_->front(); }
    T& back() { return v_->back(); }
    const T& back() const { return v_->back(); }
    void push_back(const T& e) { Get().push_back(e); }
    T& emplace_back() { return Get().emplace_back(); }
    void reserve(size_t n) { Get().reserve(n); }
    void clear() { v_.reset(); }

private:
    static const List& Empty()
    {
        static const List empty;
        return empty;
    }
    std::unique_ptr<List> v_;
};

// The elements of an array object (TheArray of TPDFel). An array object may
// be as long as the file, and the reader itself looks at few of them (a
// stream's filters); each is kept as the bytes it was read from and read
// again from them, with the same elements, when first used, as a deferred
// dictionary is (TPdfDicEntries). An object without an array holds nothing
// but a null pointer. It stands for its TPDFDicArray wherever one is asked
// for.
class TPdfArrayEntries {
public:
    TPdfArrayEntries() = default;
    TPdfArrayEntries(const TPdfArrayEntries& o) : d_(o.d_ ? std::make_unique<Data>(*o.d_) : nullptr) {}
    TPdfArrayEntries(TPdfArrayEntries&&) noexcept = default;
    TPdfArrayEntries& operator=(const TPdfArrayEntries& o)
    {
        if (this != &o)
            d_ = o.d_ ? std::make_unique<Data>(*o.d_) : nullptr;
        return *this;
    }
    TPdfArrayEntries& operator=(TPdfArrayEntries&&) noexcept = default;
    TPdfArrayEntries& operator=(const TPDFDicArray& v)
    {
        Get() = v;
        return *this;
    }
    operator const TPDFDicArray&() const { return Get(); }
    operator TPDFDicArray&() { return Get(); }
    const TPDFDicArray& Get() const
    {
        if (!d_)
            return Empty();
        if (!d_->source.isNull())
            Parse();
        return d_->list;
    }
    // Any use that may change the elements makes them the object's own.
    TPDFDicArray& Get()
    {
        if (!d_)
            d_ = std::make_unique<Data>();
        static_cast<const TPdfArrayEntries&>(*this).Get();
        d_->source = QByteArray();
        return d_->list;
    }
    size_t size() const { return Get().size(); }
    bool empty() const { return Get().empty(); }
    TPDFDicArray::const_iterator begin() const { return Get().begin(); }
    TPDFDicArray::const_iterator end() const { return Get().end(); }
    const TPDFDicEl& operator[](size_t i) const { return Get()[i]; }
    void clear() { d_.reset(); }
    // The reader: the elements are to be read from `source` (the bytes from
    // the array's "[" on) when first used.
    void Defer(QByteArray source)
    {
        d_ = std::make_unique<Data>();
        d_->source = std::move(source);
    }

private:
    struct Data {
        TPDFDicArray list;
        QByteArray source; // not null: the elements are still to be read from it
    };
    void Parse() const; // pdftokenizer.cpp
    static const TPDFDicArray& Empty()
    {
        static const TPDFDicArray empty;
        return empty;
    }
    std::unique_ptr<Data> d_;
};

// One PDF object.
struct TPDFel {
    qint64 id = 0;          // object number
    QByteArray styp;        // value of /Type; "CID" for a character map, "Text" for an interpreted page content
    int typ = 0;
    int ParentIdx = 0;      // index of the parent object
    QByteArray Name;        // base font name of a font
    QByteArray Value;       // plain object: the text between "obj" and "endobj"
    qint64 strmoffs = 0;    // offset right after the dictionary of a stream object
    qint64 offs = 0;        // offset of the object's header line
    int strlen = 0;         // stream length from /Length (-1 when none)
    int strlen1 = 0;        // not filled by the reader
    QByteArray strm;        // stream content, unpacked
    TPdfDicEntries DicArray; // entries of the dictionary (page content: also Page_width ... Page_height_mm)
    TPdfArrayEntries TheArray; // elements of an array object
    TPdfRunList TxtArray;   // text runs of a page content
    TPdfFieldList TextFieldsArray; // text fields of a page content
    TPdfLazyList<TSortElement> SortList; // sort order of the runs
};
using TPDFArr = std::vector<TPDFel>;
using PPDFEL = TPDFel*;

struct TPDFPageElement {
    qint64 PageIdx = -1;        // index of the page object in xArray (-1: the kid was not found)
    qint64 ContentsObjId = 0;   // object number of the page content (the first one of several)
    qint64 ResourcesObjId = -1; // object number of the resources; -1 when written inline
};
using TPDFPagesArray = std::vector<TPDFPageElement>;
