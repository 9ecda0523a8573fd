// The compact store of the text runs of a page and its dictionary form.
#include "pdf/pdftypes.h"
#include "pdf/pdfutil.h"

#include "core/qzerror.h"

#include <climits>
#include <string_view>

namespace {

// The position of a name in this table is its key number: KeyOf returns it and BuildDictionary
// maps it back, so reordering the table changes the meaning of every stored Attr key. Names not in
// the table get numbers from kKnownKeys upward.
const QByteArray kKeyNames[TPdfRunKeys::kKnownKeys] = {
    QByteArrayLiteral("FontSize"), QByteArrayLiteral("FontName"), QByteArrayLiteral("Tm"), QByteArrayLiteral("cm"),
    QByteArrayLiteral("Tc"),       QByteArrayLiteral("Tw"),       QByteArrayLiteral("Ts"), QByteArrayLiteral("TL"),
    QByteArrayLiteral("Tj"),       QByteArrayLiteral("TJ"),       QByteArrayLiteral("'"),  QByteArrayLiteral("\""),
    QByteArrayLiteral("debug"),
};
// Key of every run element in the dictionary form.
const QByteArray kBT = QByteArrayLiteral("BT");
// The seven sub-entries of a matrix attribute in dictionary form, in this order: FromDictionary
// compacts an entry only when its sub-entries match these names in exactly this order, and
// BuildDictionary writes them back the same way.
const QByteArray kMatrixKeys[7] = {QByteArrayLiteral("a"), QByteArrayLiteral("b"), QByteArrayLiteral("c"), QByteArrayLiteral("d"),
                                   QByteArrayLiteral("e"), QByteArrayLiteral("f"), QByteArrayLiteral("btIdx")};

// Values up to this length are stored once per page however often they occur.
constexpr qsizetype kInternLimit = 32;

qint64 RoundedOrMinus1(const QByteArray& d)
{
    double v = 0;
    qint64 r = -1;
    // Parses the trimmed text as a real number and rounds it; either step failing gives -1.
    if (!PdfToReal(d.trimmed(), v) || !PdfRound(v, r))
        return -1;
    return r;
}

} // namespace

// Every stored array is copied; the build state is deep-copied only when present, so a copy of a
// store still being built can go on building without touching the original.
TPdfRunStore::TPdfRunStore(const TPdfRunStore& o)
    : runs_(o.runs_), attrs_(o.attrs_), matrices_(o.matrices_), shapes_(o.shapes_), strs_(o.strs_), wideCoords_(o.wideCoords_), btTexts_(o.btTexts_), extraKeys_(o.extraKeys_),
      pool_(o.pool_), sealed_(o.sealed_), building_(o.building_), b_(o.b_ ? std::make_unique<Build>(*o.b_) : nullptr)
{
}

quint16 TPdfRunList::KeyOf(const QByteArray& name)
{
    // Linear search; kKnownKeys as the result means the name is not a known key.
    for (quint16 k = 0; k < kKnownKeys; ++k)
        if (kKeyNames[k] == name)
            return k;
    return kKnownKeys;
}

quint32 TPdfRunStore::AddString(const char* data, qsizetype len, bool intern)
{
    // Only short values go through the intern table; longer or non-interned values get a new entry
    // every time, even when the same bytes are already in the pool.
    const bool useIndex = intern && len <= kInternLimit;
    if (useIndex) {
        auto it = B().interned.find(std::string(data, size_t(len)));
        if (it != B().interned.end())
            return it->second;
    }
    // Offsets into the pool and string indexes are stored as quint32, so neither may pass
    // UINT_MAX.
    if (pool_.size() + len > qsizetype(UINT_MAX) || strs_.size() >= size_t(UINT_MAX))
        throw QzError("Page text larger than the run store can hold");
    Str s;
    s.off = quint32(pool_.size());
    s.len = quint32(len);
    pool_.append(data, len);
    strs_.push_back(s);
    const quint32 idx = quint32(strs_.size() - 1);
    // The index is recorded only after the bytes are in the pool, so a throw above leaves no entry
    // that points past the pool.
    if (useIndex)
        B().interned.emplace(std::string(data, size_t(len)), idx);
    return idx;
}

QByteArray TPdfRunStore::StringAt(quint32 idx) const
{
    // idx must come from AddString on this store; there is no range check.
    const Str& s = strs_[idx];
    return QByteArray(pool_.constData() + s.off, s.len);
}

quint32 TPdfRunStore::AddShape(QByteArrayView a, QByteArrayView b, QByteArrayView c, QByteArrayView d, int btKind)
{
    // The key buffer lives in the build state and is reused on every call.
    std::string& key = B().shapeKey;
    key.clear();
    // Each value with its length before it, so that no two shapes share a key.
    for (const QByteArrayView v : {a, b, c, d}) {
        const quint32 n = quint32(v.size());
        key.append(reinterpret_cast<const char*>(&n), sizeof n).append(v.data(), size_t(v.size()));
    }
    // The kind is part of the key, so equal a..d values with a different btKind make a separate
    // shape.
    key.push_back(char(btKind));
    // Consecutive matrices often share a shape, and this check skips the hash lookup for them; the
    // non-empty test ensures lastShape names a shape that exists.
    if (!shapes_.empty() && key == B().lastShapeKey)
        return B().lastShape;
    quint32 idx = 0;
    auto it = B().shapeIndex.find(key);
    if (it != B().shapeIndex.end()) {
        idx = it->second;
    } else {
        Shape sh;
        sh.a = AddString(a, true);
        sh.b = AddString(b, true);
        sh.c = AddString(c, true);
        sh.d = AddString(d, true);
        sh.btKind = quint8(btKind);
        // Rounded once per shape and read by RoundedD, so no run's d is parsed twice.
        sh.roundedD = RoundedOrMinus1(d.toByteArray());
        shapes_.push_back(sh);
        idx = quint32(shapes_.size() - 1);
        B().shapeIndex.emplace(key, idx);
    }
    B().lastShapeKey = key;
    B().lastShape = idx;
    return idx;
}

const std::string* TPdfRunStore::OpenText(size_t run) const
{
    // While building, runs from sealed_ on keep their text in one of two buffers chosen by parity:
    // runs 4 and 5 use open[0] and open[1]. AddRun seals run n-2 before run n takes its buffer, so
    // at most two runs are open. Sealed runs return null because their text is in the pool.
    return building_ && qint64(run) >= sealed_ && b_ ? &b_->open[run & 1] : nullptr;
}

QByteArray TPdfRunStore::Text(size_t i) const
{
    if (const std::string* t = OpenText(i))
        return QByteArray(t->data(), qsizetype(t->size()));
    return QByteArray(TextData(i), TextSize(i));
}

// Moves an open run's text to the end of the pool, records its offset and length, and empties the
// buffer for the run two places later.
void TPdfRunStore::SealText(size_t run)
{
    std::string& t = Open(run);
    if (pool_.size() + qsizetype(t.size()) > qsizetype(UINT_MAX))
        throw QzError("Page text larger than the run store can hold");
    runs_[run].textOff = quint32(pool_.size());
    runs_[run].textLen = quint32(t.size());
    pool_.append(t.data(), qsizetype(t.size()));
    t.clear();
}

int TPdfRunStore::AddRun()
{
    if (!building_) {
        // Building again after Finish: the last run may still grow (a font
        // change appends to the run before the current one).
        building_ = true;
        // Reopening copies the last run's text out of the pool into its buffer; the old bytes stay
        // in the pool, and SealText later appends the grown text as a new range.
        sealed_ = qint64(runs_.size());
        if (!runs_.empty()) {
            const size_t last = runs_.size() - 1;
            Open(last).assign(TextData(last), size_t(TextSize(last)));
            sealed_ = qint64(last);
        }
    }
    const size_t n = runs_.size();
    // Run n will use the buffer of run n-2, so that run is sealed first. Example: n is 5 and
    // sealed_ is 3, so run 3 is sealed, sealed_ becomes 4, and runs 4 and 5 stay open.
    if (n >= 2 && qint64(n - 2) >= sealed_) {
        SealText(n - 2);
        sealed_ = qint64(n - 1);
    }
    // The run index is returned as int and attrBegin is stored as quint32.
    if (n >= size_t(INT_MAX) || attrs_.size() >= size_t(UINT_MAX))
        throw QzError("Too many text runs on the page");
    Run r;
    // A run's attributes are the slice of attrs_ from its attrBegin to the next run's attrBegin,
    // so attributes can be added only to the last run.
    r.attrBegin = quint32(attrs_.size());
    runs_.push_back(r);
    // The buffer may still hold text from an earlier run.
    Open(n).clear();
    return int(n);
}

void TPdfRunStore::AppendText(int run, const char* data, qsizetype len)
{
    if (len <= 0)
        return;
    // Only open runs take text; appending to a sealed run would leave the text unseen, because
    // sealed runs are read from the pool.
    if (!building_ || qint64(run) < sealed_ || run < 0 || size_t(run) >= runs_.size())
        throw QzError("Text appended to a finished run");
    Open(size_t(run)).append(data, size_t(len));
}

void TPdfRunStore::AddAttr(quint16 key, int kind, const QByteArray& value)
{
    Attr a;
    a.key = key;
    a.kind = quint8(kind);
    a.vt = vtString;
    // Debug texts and shown texts are rarely repeated; the rest usually is.
    a.a = AddString(value, key != kDebug);
    attrs_.push_back(a);
}

void TPdfRunStore::AddShownAttr(quint16 key, const QByteArray& value)
{
    // Only the last run, and only while its text is open, is checked; otherwise the value is
    // stored as a copy.
    const std::string* t = runs_.empty() ? nullptr : OpenText(runs_.size() - 1);
    if (t && !value.isEmpty() && size_t(value.size()) <= t->size()) {
        const size_t start = t->size() - size_t(value.size());
        // The run text only grows at its end, so an offset and length taken now keep naming the
        // same bytes after later appends.
        if (std::string_view(*t).substr(start) == std::string_view(value.constData(), size_t(value.size()))) {
                    Attr a;
            a.key = key;
            a.kind = dtePlain;
            // Example: run text "abc" with value "abc" gives start 0 and is stored as a prefix of
            // length 3.
            if (start == 0) {
                a.vt = vtTextPrefix;
                a.a = quint32(value.size());
                attrs_.push_back(a);
                return;
            }
            // Start and length are packed into 16 bits each: text "Hello world" with value "world"
            // gives 6 << 16 | 5. Larger values fall back to a copy.
            if (start < 0x10000 && value.size() < 0x10000) {
                a.vt = vtTextRange;
                a.a = quint32(start) << 16 | quint32(value.size());
                attrs_.push_back(a);
                return;
            }
        }
    }
    AddAttr(key, dtePlain, value);
}

void TPdfRunStore::AddMatrix(quint16 key, QByteArrayView a, QByteArrayView b, QByteArrayView c, QByteArrayView d,
                            qint64 e, qint64 f, qint64 btIdx)
{
    Matrix m;
    // a..d go into a shared, interned shape; e and f are kept per matrix because they differ from
    // run to run.
    m.shape = AddShape(a, b, c, d, dteWhole);
    // INT_MIN is the marker for text, so that value and any value outside int are kept as decimal
    // text in btTexts_.
    if (btIdx > INT_MIN && btIdx <= INT_MAX) {
        m.btIdx = qint32(btIdx);
    } else {
        m.btIdx = INT_MIN;
        // The key is the index the matrix receives at the push below.
        btTexts_[quint32(matrices_.size())] = AddString(QByteArray::number(btIdx), false);
    }
    matrices_.push_back(m);
    SetCoord(quint32(matrices_.size() - 1), 0, e);
    SetCoord(quint32(matrices_.size() - 1), 1, f);
    Attr at;
    at.key = key;
    at.kind = dteArray;
    at.vt = vtMatrix;
    at.a = quint32(matrices_.size() - 1);
    attrs_.push_back(at);
    // There must be a run; its first Tm matrix becomes the run's position, read by SetE, SetF,
    // RoundedD and BtIdx.
    if (key == kTm && runs_.back().tm < 0)
        runs_.back().tm = qint32(matrices_.size() - 1);
}

bool TPdfRunStore::LastRunHas(quint16 key) const
{
    if (runs_.empty())
        return false;
    // The last run's attributes are the tail of attrs_, so only that tail is scanned.
    for (size_t k = runs_.back().attrBegin; k < attrs_.size(); ++k)
        if (attrs_[k].key == key)
            return true;
    return false;
}

void TPdfRunStore::Finish()
{
    if (building_) {
        // Every run still open is sealed; sealed_ is clamped at 0 before it is used as a start
        // index.
        for (size_t r = size_t(qMax<qint64>(sealed_, 0)); r < runs_.size(); ++r)
            SealText(r);
        sealed_ = qint64(runs_.size());
        building_ = false;
    }
    // The build state, with its intern and shape tables, is released here.
    b_.reset();
    // Spare capacity is given back: the runs of every page stay until the end.
    const auto fit = [](auto& v) {
        if (v.capacity() > v.size())
            v.shrink_to_fit();
    };
    fit(runs_);
    fit(attrs_);
    fit(matrices_);
    fit(shapes_);
    fit(strs_);
    if (pool_.capacity() > pool_.size())
        pool_.squeeze();
}

void TPdfRunStore::SetE(size_t i, qint64 v)
{
    // The run must have a Tm matrix (tm not negative). Matrices are not shared between runs, so
    // this changes no other run, while the shared shape stays as it is.
    SetCoord(quint32(runs_[i].tm), 0, v);
}

void TPdfRunStore::SetF(size_t i, qint64 v)
{
    SetCoord(quint32(runs_[i].tm), 1, v);
}

void TPdfRunStore::SetCoord(quint32 m, int k, qint64 v)
{
    // The key packs the matrix index and the coordinate: matrix 5 with f (k 1) gives 11.
    const quint64 key = quint64(m) << 1 | quint64(k);
    // Values from INT32_MIN+1 to INT32_MAX are stored inline; the rest store the INT32_MIN marker
    // with the real value in wideCoords_. A narrow write erases any wide entry left from before.
    if (v > INT32_MIN && v <= INT32_MAX) {
        matrices_[m].ef[k] = qint32(v);
        if (!wideCoords_.empty())
            wideCoords_.erase(key);
    } else {
        matrices_[m].ef[k] = INT32_MIN;
        wideCoords_[key] = v;
    }
}

void TPdfRunStore::SetSort(size_t i, qint64 v)
{
    runs_[i].sort = v;
}

// -1 when the shape's d did not parse or round; the run must have a Tm matrix.
qint64 TPdfRunStore::RoundedD(size_t i) const { return shapes_[matrices_[size_t(runs_[i].tm)].shape].roundedD; }

qint64 TPdfRunStore::BtIdx(size_t i) const
{
    const Matrix& m = matrices_[size_t(runs_[i].tm)];
    if (m.btIdx != INT_MIN)
        return m.btIdx;
    qint64 v = 0;
    // The text form is parsed again on every call; -1 when it is not a whole number, and at()
    // throws when the matrix has no text entry.
    return PdfToInt64(StringAt(btTexts_.at(quint32(runs_[i].tm))).trimmed(), v) ? v : -1;
}

// --- the dictionary form ----------------------------------------------------------------

TPdfRunList& TPdfRunList::operator=(const TPDFDicArray& runs)
{
    // The new store is built completely before it replaces s_, so a throw during FromDictionary
    // leaves the old store and its cached dictionary in place.
    auto store = std::make_unique<TPdfRunStore>();
    store->FromDictionary(runs);
    s_ = std::move(store);
    return *this;
}

void TPdfRunStore::FromDictionary(const TPDFDicArray& runs)
{
    TPdfRunStore& list = *this;
    for (const TPDFDicEl& run : runs) {
        const int r = list.AddRun();
        list.AppendText(r, run.value.constData(), run.value.size());
        list.runs_[size_t(r)].sort = run.sort;
        for (const TPDFDicEl& e : run.SubDic) {
            quint16 key = TPdfRunList::KeyOf(e.key);
            // Unknown names get numbers after the known keys in order of first appearance on the
            // page; when the name is new, it - begin equals the size, which is the index the
            // push_back gives it.
            if (key == kKnownKeys) {
                auto it = std::find(list.extraKeys_.begin(), list.extraKeys_.end(), e.key);
                key = quint16(kKnownKeys + (it - list.extraKeys_.begin()));
                if (it == list.extraKeys_.end())
                    list.extraKeys_.push_back(e.key);
            }
            const TPDFDicArray& sub = e.SubDic;
            // A matrix needs all seven sub-entries in kMatrixKeys order, none with sub-entries of
            // its own, and the first six plain.
            bool matrix = sub.size() == 7;
            for (size_t k = 0; matrix && k < 7; ++k)
                matrix = sub[k].key == kMatrixKeys[k] && sub[k].SubDic.empty() && (k == 6 || sub[k].dteType == dtePlain);
            if (!matrix) {
                // Only the value and type of a non-matrix entry are stored.
                list.AddAttr(key, e.dteType, e.value);
                list.attrs_.back().kind = quint8(e.dteType);
                continue;
            }
            qint64 ev = 0, fv = 0, bt = 0;
            // e or f text that is not a whole number is stored as 0, so "12.5" comes back as "0"
            // in the dictionary.
            if (!PdfToInt64(sub[4].value.trimmed(), ev))
                ev = 0;
            if (!PdfToInt64(sub[5].value.trimmed(), fv))
                fv = 0;
            // Unlike e and f, this value is not trimmed; text that is not a number, or is out of
            // range, is kept verbatim in btTexts_ so BuildDictionary gives it back unchanged.
            const bool btNumber = PdfToInt64(sub[6].value, bt) && bt > INT_MIN && bt <= INT_MAX;
            Matrix m;
            m.shape = list.AddShape(sub[0].value, sub[1].value, sub[2].value, sub[3].value, sub[6].dteType);
            m.btIdx = btNumber ? qint32(bt) : INT_MIN;
            if (!btNumber)
                list.btTexts_[quint32(list.matrices_.size())] = list.AddString(sub[6].value, false);
            list.matrices_.push_back(m);
            list.SetCoord(quint32(list.matrices_.size() - 1), 0, ev);
            list.SetCoord(quint32(list.matrices_.size() - 1), 1, fv);
            Attr at;
            at.key = key;
            at.kind = quint8(e.dteType);
            at.vt = vtMatrix;
            at.a = quint32(list.matrices_.size() - 1);
            list.attrs_.push_back(at);
            if (key == kTm && list.runs_.back().tm < 0)
                list.runs_.back().tm = qint32(list.matrices_.size() - 1);
        }
    }
    // Seals every run and releases the build state.
    list.Finish();
}

const TPDFDicArray& TPdfRunList::Dictionary() const
{
    // Without a store there is one shared empty array.
    if (!s_) {
        static const TPDFDicArray none;
        return none;
    }
    if (s_->dict)
        return *s_->dict;
    // Built on the first call and cached on the store; later calls return the cached array.
    auto d = std::make_unique<TPDFDicArray>();
    s_->BuildDictionary(*d);
    s_->dict = std::move(d);
    return *s_->dict;
}

void TPdfRunStore::BuildDictionary(TPDFDicArray& dict) const
{
    TPDFDicArray* d = &dict;
    d->reserve(runs_.size());
    for (size_t i = 0; i < runs_.size(); ++i) {
        const QByteArray text = Text(i);
        TPDFDicEl& run = d->emplace_back();
        run.key = kBT;
        run.dteType = dteTextRun;
        run.value = text;
        run.sort = runs_[i].sort;
        // The attribute slice of a run ends where the next run's begins, or at the end of attrs_
        // for the last run.
        const size_t end = i + 1 < runs_.size() ? runs_[i + 1].attrBegin : attrs_.size();
        run.SubDic.reserve(end - runs_[i].attrBegin);
        for (size_t k = runs_[i].attrBegin; k < end; ++k) {
            const Attr& a = attrs_[k];
            TPDFDicEl& e = run.SubDic.emplace_back();
            e.key = a.key < kKnownKeys ? kKeyNames[a.key] : extraKeys_[a.key - kKnownKeys];
            e.dteType = a.kind;
            switch (a.vt) {
            case vtString: e.value = StringAt(a.a); break;
            // Prefix and range attributes are cut again from the run text they were taken from.
            case vtTextPrefix: e.value = text.left(qsizetype(a.a)); break;
            case vtTextRange: e.value = text.mid(qsizetype(a.a >> 16), qsizetype(a.a & 0xFFFF)); break;
            case vtMatrix: {
                const Matrix& m = matrices_[a.a];
                const Shape& sh = shapes_[m.shape];
                // e and f are written back as decimal numbers, and the seventh entry as its number
                // or its stored text.
                const QByteArray values[7] = {StringAt(sh.a), StringAt(sh.b), StringAt(sh.c), StringAt(sh.d), QByteArray::number(Coord(a.a, 0)),
                                              QByteArray::number(Coord(a.a, 1)),
                                              m.btIdx != INT_MIN ? QByteArray::number(m.btIdx) : StringAt(btTexts_.at(a.a))};
                e.SubDic.resize(7);
                for (size_t s = 0; s < 7; ++s) {
                    e.SubDic[s].key = kMatrixKeys[s];
                    e.SubDic[s].value = values[s];
                    e.SubDic[s].dteType = s == 6 ? int(sh.btKind) : int(dtePlain);
                }
                break;
            }
            }
        }
    }
}

// --- text fields ------------------------------------------------------------------------

TPdfFieldList::TPdfFieldList(const TPdfFieldList& o) : d_(o.d_ ? std::make_unique<Data>(*o.d_) : nullptr) {}

TPdfFieldList& TPdfFieldList::operator=(const TPdfFieldList& o)
{
    // Deep copy, guarded so that self-assignment does not drop the data.
    if (this != &o)
        d_ = o.d_ ? std::make_unique<Data>(*o.d_) : nullptr;
    return *this;
}

TPdfFieldList::Data& TPdfFieldList::D()
{
    // The data is created on first write, so an empty list holds no allocation.
    if (!d_)
        d_ = std::make_unique<Data>();
    return *d_;
}

TTextItem TPdfFieldList::operator[](size_t i) const
{
    // Requires data: i must be below the field count.
    const Field& f = d_->fields[i];
    TTextItem t;
    t.x = f.x;
    t.y = f.y;
    t.idx = f.idx;
    // A field of pieces joins its slices of the shared buffer with '|' before decoding; example:
    // pieces "AB" and "CD" give "AB|CD".
    if (f.kind == kPieces) {
        QByteArray text;
        for (quint32 k = f.off; k < f.off + f.len; ++k) {
            const Piece& p = d_->pieces[k];
            if (k > f.off)
                text += '|';
            text.append(d_->shared.constData() + p.off, qsizetype(p.len));
        }
        t.s = PdfFromCp1250(text);
        return t;
    }
    // kGiven marks a field whose QString is kept in given with off as its index; other fields are
    // a range of pool bytes decoded from CP1250.
    t.s = f.len == kGiven ? d_->given[f.off] : PdfFromCp1250(QByteArray::fromRawData(d_->pool.constData() + f.off, qsizetype(f.len)));
    return t;
}

void TPdfFieldList::AddPiece(const QByteArray& pool, qint64 x, qint64 y, int idx, quint32 off, quint32 len)
{
    // The caller's buffer is held, and the piece keeps only offset and length into it, without
    // copying the text.
    Data& d = D();
    if (d.pieces.empty() || d.shared.constData() != pool.constData())
        d.shared = pool;
    if (d.pieces.size() >= size_t(UINT_MAX) - 1)
        throw QzError("Page text larger than the field list can hold");
    Field f;
    f.x = x;
    f.y = y;
    f.idx = idx;
    // A field's pieces are the contiguous range of pieces from off, with len counting pieces.
    f.off = quint32(d.pieces.size());
    f.len = 1;
    f.kind = kPieces;
    d.pieces.push_back(Piece{off, len});
    d.fields.push_back(f);
}

void TPdfFieldList::AppendPiece(const QByteArray& pool, quint32 off, quint32 len)
{
    Data& d = D();
    Field& f = d.fields.back();
    // The last field is extended in place only if it is made of pieces over the same buffer;
    // otherwise the bar and bytes are appended as text.
    if (f.kind != kPieces || d.shared.constData() != pool.constData()) {
        Append("|", 1);
        Append(pool.constData() + off, qsizetype(len));
        return;
    }
    // Only the last field grows, so its pieces stay contiguous at the end of pieces.
    if (d.pieces.size() >= size_t(UINT_MAX) - 1)
        throw QzError("Page text larger than the field list can hold");
    d.pieces.push_back(Piece{off, len});
    ++f.len;
}

// The string is stored as given, with no CP1250 step.
void TPdfFieldList::push_back(const TTextItem& t)
{
    Data& d = D();
    Field f;
    f.x = t.x;
    f.y = t.y;
    f.idx = t.idx;
    f.off = quint32(d.given.size());
    f.len = kGiven;
    d.given.push_back(t.s);
    d.fields.push_back(f);
}

void TPdfFieldList::Add(qint64 x, qint64 y, int idx, const char* text, qsizetype len)
{
    Data& d = D();
    // Offsets and lengths are quint32.
    if (d.pool.size() + len >= qsizetype(UINT_MAX))
        throw QzError("Page text larger than the field list can hold");
    Field f;
    f.x = x;
    f.y = y;
    f.idx = idx;
    f.off = quint32(d.pool.size());
    f.len = quint32(len);
    d.pool.append(text, len);
    d.fields.push_back(f);
}

void TPdfFieldList::Append(const char* text, qsizetype len)
{
    Data& d = D();
    Field& f = d.fields.back();
    if (f.kind == kPieces) {
        // Text added to a field of pieces: the field takes its own copy first.
        QByteArray text;
        // The pieces are joined as operator[] joins them, so the text read before and after the
        // conversion is the same.
        for (quint32 k = f.off; k < f.off + f.len; ++k) {
            if (k > f.off)
                text += '|';
            text.append(d.shared.constData() + d.pieces[k].off, qsizetype(d.pieces[k].len));
        }
        // The piece entries are dropped only when they are the tail of pieces.
        if (f.off + f.len == d.pieces.size())
            d.pieces.resize(f.off);
        f.kind = kOwn;
        f.off = quint32(d.pool.size());
        f.len = quint32(text.size());
        d.pool.append(text);
    }
    if (f.len == kGiven) {
        // A given field's text is appended as decoded text.
        d.given[f.off] += PdfFromCp1250(QByteArray::fromRawData(text, len));
        return;
    }
    if (d.pool.size() + len >= qsizetype(UINT_MAX))
        throw QzError("Page text larger than the field list can hold");
    // The last field's text ends the pool.
    d.pool.append(text, len);
    // The rule holds because Add, and the conversion above, write each field's text at the end of
    // the pool, and only the last field is appended to.
    f.len += quint32(len);
}

void TPdfFieldList::shrink_to_fit()
{
    if (!d_)
        return;
    d_->fields.shrink_to_fit();
    d_->pieces.shrink_to_fit();
    d_->pool.squeeze();
}
