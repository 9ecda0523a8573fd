// The page-content interpreter of the PDF reader: text runs with fonts and
// positions, fonts and their character maps, shown strings.
#include "pdf/pdfimp.h"
#include "pdf/pdfutil.h"

#include "common/core/qzerror.h"

#include <QHash>
#include <cmath>

namespace {

const TPDFDicEl* Find(const TPDFDicArray& list, const QByteArray& key)
{
    for (const TPDFDicEl& e : list)
        if (!e.key.isEmpty() && e.key == key)
            return &e;
    return nullptr;
}

qint64 WholeOr(const QByteArray& s, qint64 def)
{
    qint64 v = 0;
    return PdfToInt64(s.trimmed(), v) ? v : def;
}

QString L1(const QByteArray& b) { return QString::fromLatin1(b); }
QString N(qint64 v) { return QString::number(v); }

bool IsWhite(char ch) { return ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t' || ch == '\f' || ch == '\0'; }

// A code table built from one character map.
struct TCodeTable {
    std::vector<quint16> table;
    bool hasWidth = false;
    int width = 2;
    QByteArray endCodespace;
    quint16 maxCode = 0;
};

// Keys written for every run, shared instead of allocated each time.
const QByteArray kBT = QByteArrayLiteral("BT");
const QByteArray kA = QByteArrayLiteral("a");
const QByteArray kB = QByteArrayLiteral("b");
const QByteArray kC = QByteArrayLiteral("c");
const QByteArray kD = QByteArrayLiteral("d");
const QByteArray kE = QByteArrayLiteral("e");
const QByteArray kF = QByteArrayLiteral("f");
const QByteArray kBtIdx = QByteArrayLiteral("btIdx");
const QByteArray kTm = QByteArrayLiteral("Tm");
const QByteArray kZero = QByteArrayLiteral("0");
const QByteArray kFontSize = QByteArrayLiteral("FontSize");
const QByteArray kFontName = QByteArrayLiteral("FontName");
const QByteArray kDebug = QByteArrayLiteral("debug");

// Decimal text of a whole number; small numbers share one copy each, which
// keeps the many position entries of a page small.
QByteArray NumText(qint64 v)
{
    static const std::vector<QByteArray> small = [] {
        std::vector<QByteArray> t;
        for (int i = -1; i < 4096; ++i)
            t.push_back(QByteArray::number(i));
        return t;
    }();
    if (v >= -1 && v < 4096)
        return small[size_t(v + 1)];
    return QByteArray::number(v);
}

// The operand as written; a small whole number shares the one copy of its text.
QByteArray Shared(const QByteArray& token)
{
    qint64 v = 0;
    if (token.size() <= 4 && PdfToInt64(token, v) && v >= -1 && v < 4096) {
        QByteArray t = NumText(v);
        if (t == token)
            return t;
    }
    return token;
}

} // namespace

// Escapes of a literal string: \\ \( \) \n \r \t \b \f and octal codes; any other
// backslash stays with the character after it.
QByteArray ResolveStringEscapes(const QByteArray& s)
{
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == '\\' && i + 1 < s.size()) {
            const char n = s[i + 1];
            char r = 0;
            switch (n) {
            case '\\': r = '\\'; break;
            case '(': r = '('; break;
            case ')': r = ')'; break;
            case 'n': r = '\n'; break;
            case 'r': r = '\r'; break;
            case 't': r = '\t'; break;
            case 'b': r = '\b'; break;
            case 'f': r = '\f'; break;
            default: break;
            }
            if (!r && n >= '0' && n <= '7') {
                // Octal escape \d, \dd or \ddd: the byte with that code.
                int v = 0, k = 0;
                while (k < 3 && i + 1 + k < s.size() && s[i + 1 + k] >= '0' && s[i + 1 + k] <= '7') {
                    v = v * 8 + (s[i + 1 + k] - '0');
                    ++k;
                }
                out.append(char(v & 0xFF));
                i += k;
                continue;
            }
            if (r) {
                out.append(r);
                ++i;
                continue;
            }
        }
        out.append(ch);
    }
    return out;
}

struct TPageInterpreter {
    TPDFimp& imp;
    bool reverse_y = false;
    TPDFel* page = nullptr;
    TPDFel* content = nullptr;
    TPDFel* resources = nullptr;
    TPdfStream s;

    TArrayOfString ops;
    int cur = -1;
    bool firstRun = false;
    qint64 block = 0;
    bool tmSeen = false;
    qint64 lastX = 0, lastY = 0;
    qint64 cx = 0, cy = 0;
    qint64 xf = 1, yf = 1;
    double fontSize = 1.0;
    double scaleA = 1.0;
    bool tjArray = false;
    QByteArray lastShown;
    QByteArray debug;
    TCFMStack cfm;

    // Font state.
    qint64 cmapIdx = -1;
    const TCodeTable* codes = nullptr;
    int codeWidth = 2;
    QHash<qint64, TCodeTable> tableCache;

    qint64 runText = 0;
    int formsDrawn = 0;

    explicit TPageInterpreter(TPDFimp& i) : imp(i) {}

    bool Log(int lev) const { return lev <= imp.LogLevel; }
    QByteArray Op(int k) const { return ops[ops.size() - 1 - size_t(k)]; }
    TPDFDicArray& Runs() { return content->TxtArray; }
    TPDFDicEl& Run() { return Runs()[size_t(cur)]; }

    void CountRunEntries(qint64 n)
    {
        imp.runEntries_ += n;
        if (imp.runEntries_ > imp.Limits.maxRunEntries)
            throw QzError("More than " + N(imp.Limits.maxRunEntries) + " text run entries in the file");
    }
    void NewRun()
    {
        CountRunEntries(1);
        TPDFimp::AddDicEntry(Runs(), kBT, QByteArray(), dteTextRun);
        cur = int(Runs().size()) - 1;
    }
    void EnsureRun()
    {
        if (cur >= 0)
            return;
        NewRun();
        imp.WriteLog(3, "First BT entry created !");
        firstRun = true;
    }
    int Attr(const QByteArray& key, const QByteArray& value, int kind)
    {
        CountRunEntries(1);
        return TPDFimp::AddDicEntry(Run().SubDic, key, value, kind);
    }
    bool RunHas(const QByteArray& key) const { return Find(content->TxtArray[size_t(cur)].SubDic, key) != nullptr; }
    void AppendText(int run, const QByteArray& t)
    {
        runText += t.size();
        if (runText > imp.Limits.maxRunTextPerPage)
            throw QzError("Page text larger than " + N(imp.Limits.maxRunTextPerPage) + " bytes");
        Runs()[size_t(run)].value += t;
    }
    QString Head() const { return "offs: " + N(s.Position()) + " idx[" + N(cur) + "]"; }
    QString RunText() const { return cur >= 0 ? L1(content->TxtArray[size_t(cur)].value) : QString(); }

    // --- positions ------------------------------------------------------------
    void Matrix(const QByteArray& op)
    {
        EnsureRun();
        const QByteArray a = Op(6), b = Op(5), c = Op(4), d = Op(3), e = Op(2), f = Op(1);
        const QByteArray cText = NumText(PdfNumToCentiValue(c));
        qint64 A = -1, D = -1;
        double av = 0, dv = 0;
        if (!PdfToReal(a, av) || !PdfRound(av, A))
            A = -1;
        if (!PdfToReal(d, dv) || !PdfRound(dv, D))
            D = -1;
        qint64 ex = 0, ey = 0;
        if (op == "cm") {
            const qint64 dx = PdfNumToCentiValue(e, double(A));
            const qint64 fy = PdfNumToCentiValue(f, double(D));
            cx = PdfAdd(cx, dx);
            cy = PdfAdd(cy, PdfMul(fy, yf));
            xf = PdfMul(xf, A);
            yf = PdfMul(yf, D);
            if (Log(2))
                imp.WriteLog(2, Head() + " btIdx: " + N(block) + " xf:" + N(xf) + " yf:" + N(yf) + " cx: " + N(cx) + ", cy: " + N(cy)
                                    + ", set by cm");
            ex = cx;
            ey = cy;
        } else {
            tmSeen = true;
            double sa = 1.0;
            scaleA = PdfToReal(a, sa) ? sa : 1.0;
            const qint64 dx = PdfNumToCentiValue(e), dy = PdfNumToCentiValue(f);
            const qint64 x = PdfAdd(cx, dx), y = PdfAdd(cy, PdfMul(dy, yf));
            if (Log(2))
                imp.WriteLog(2, Head() + " btIdx: " + N(block) + " yf:" + N(yf) + ", Tm with: dx=" + N(dx) + " dy=" + N(dy)
                                    + " tcx: " + N(x) + ", tcy: " + N(y));
            ex = x;
            ey = y;
            lastX = x;
            lastY = y;
        }
        const int idx = Attr(op, QByteArray(), dteArray);
        TPDFDicArray& sub = Run().SubDic[size_t(idx)].SubDic;
        CountRunEntries(7);
        sub.reserve(7);
        TPDFimp::AddDicEntry(sub, kA, Shared(a), dtePlain);
        TPDFimp::AddDicEntry(sub, kB, Shared(b), dtePlain);
        TPDFimp::AddDicEntry(sub, kC, cText, dtePlain);
        TPDFimp::AddDicEntry(sub, kD, NumText(D), dtePlain);
        TPDFimp::AddDicEntry(sub, kE, NumText(ex), dtePlain);
        TPDFimp::AddDicEntry(sub, kF, NumText(reverse_y ? -ey : ey), dtePlain);
        TPDFimp::AddDicEntry(sub, kBtIdx, NumText(block), dteWhole);
    }

    void Td()
    {
        EnsureRun();
        const QByteArray tx = Op(2), ty = Op(1);
        const qint64 dx = PdfNumToCentiValue(tx, scaleA), dy = PdfNumToCentiValue(ty, scaleA);
        qint64 rx = 0, ry = 0;
        if (!PdfRound(double(dx) * fontSize, rx) || !PdfRound(double(dy) * fontSize, ry))
            throw QzError("Number out of range in Td", "EConvertError");
        const qint64 x = PdfAdd(rx, tmSeen ? lastX : cx);
        const qint64 y = PdfAdd(ry, tmSeen ? lastY : cy);
        if (Log(2))
            imp.WriteLog(2, Head() + " btIdx: " + N(block) + " yf:" + N(yf) + ", Td with: dx=" + N(dx) + " dy=" + N(dy) + " tcx: "
                                + N(x) + ", tcy: " + N(y));
        lastX = x;
        lastY = y;
        const QByteArray sc = PdfRealToText(scaleA);
        const int idx = Attr(kTm, QByteArray(), dteArray);
        TPDFDicArray& sub = Run().SubDic[size_t(idx)].SubDic;
        CountRunEntries(7);
        sub.reserve(7);
        TPDFimp::AddDicEntry(sub, kA, sc, dtePlain);
        TPDFimp::AddDicEntry(sub, kB, kZero, dtePlain);
        TPDFimp::AddDicEntry(sub, kC, kZero, dtePlain);
        TPDFimp::AddDicEntry(sub, kD, sc, dtePlain);
        TPDFimp::AddDicEntry(sub, kE, NumText(x), dtePlain);
        TPDFimp::AddDicEntry(sub, kF, NumText(reverse_y ? -y : y), dtePlain);
        TPDFimp::AddDicEntry(sub, kBtIdx, NumText(block), dteWhole);
    }

    // --- fonts --------------------------------------------------------------------
    // The font's object number under `name` in a resources dictionary
    // (its /Font written inline or as a reference).
    bool FontInResources(const TPDFDicArray& res, const QByteArray& name, qint64& num, bool& dictMissing)
    {
        const TPDFDicEl* fe = Find(res, "Font");
        if (!fe)
            return false;
        const TPDFDicEl* e = nullptr;
        if (fe->SubDic.empty()) {
            PPDFEL fd = imp.getObjById(WholeOr(fe->value, 0));
            if (!fd) {
                dictMissing = true;
                return false;
            }
            e = Find(fd->DicArray, name);
        } else {
            e = Find(fe->SubDic, name);
        }
        if (!e)
            return false;
        num = WholeOr(e->value, 0);
        return true;
    }

    const TPDFDicArray* InlineOrReferenced(const TPDFDicArray& owner, const QByteArray& key)
    {
        const TPDFDicEl* r = Find(owner, key);
        if (!r)
            return nullptr;
        if (!r->SubDic.empty() || r->dteType == dteDict)
            return &r->SubDic;
        PPDFEL o = imp.getObjById(WholeOr(r->value, 0));
        return o ? &o->DicArray : nullptr;
    }

    void SelectFont(const QByteArray& name)
    {
        cmapIdx = -1;
        codes = nullptr;
        qint64 fontNum = 0;
        bool found = false, dictMissing = false;
        if (resources) {
            found = FontInResources(resources->DicArray, name, fontNum, dictMissing);
            if (dictMissing)
                imp.WriteLog(1, "ERR: Can't get font info! Debug:\"" + L1(debug) + "\"");
        } else if (page) {
            const TPDFDicEl* r = Find(page->DicArray, "Resources");
            if (r && !r->SubDic.empty())
                found = FontInResources(r->SubDic, name, fontNum, dictMissing);
        }
        // Text of a Form XObject uses the fonts of the form's own resources.
        if (!found) {
            const std::vector<qint64> tags = s.ActiveTags();
            for (auto it = tags.rbegin(); it != tags.rend() && !found; ++it) {
                PPDFEL form = imp.getObjById(*it);
                const TPDFDicArray* fr = form ? InlineOrReferenced(form->DicArray, "Resources") : nullptr;
                bool missing = false;
                if (fr)
                    found = FontInResources(*fr, name, fontNum, missing);
            }
        }
        if (!found)
            return;
        PPDFEL font = imp.getObjById(fontNum);
        if (!font)
            return;
        const TPDFDicEl* enc = Find(font->DicArray, "Encoding");
        if (enc && enc->value == "WinAnsiEncoding") {
            const TPDFDicEl* fc = Find(font->DicArray, "FirstChar");
            const TPDFDicEl* lc = Find(font->DicArray, "LastChar");
            if (Log(2))
                imp.WriteLog(2, "idx[" + N(cur) + "] FntName[" + L1(name) + "], FntID[" + N(fontNum)
                                    + "], WinAnsiEncoding: FirstChar=" + N(fc ? WholeOr(fc->value, -1) : -1)
                                    + " LastChar=" + N(lc ? WholeOr(lc->value, -1) : -1));
            return;
        }
        const TPDFDicEl* tu = Find(font->DicArray, "ToUnicode");
        if (!tu)
            return;
        qint64 mapIdx = -1;
        PPDFEL map = imp.getObjById(WholeOr(tu->value, 0), &mapIdx);
        if (!map) {
            if (Log(2))
                imp.WriteLog(2, "idx[" + N(cur) + "] FntName[" + L1(name) + "], FntID[" + N(fontNum) + "], CharMapID[nil]");
            return;
        }
        cmapIdx = mapIdx;
        if (Log(2))
            imp.WriteLog(2, "idx[" + N(cur) + "] FntName[" + L1(name) + "], FntID[" + N(fontNum) + "], CharMapID["
                                + N(map->id) + "], len=" + N(qint64(map->DicArray.size())));
        auto it = tableCache.find(mapIdx);
        if (it == tableCache.end()) {
            TCodeTable t;
            for (const TPDFDicEl& e : map->DicArray) {
                if (e.key == "endcodespacerange" && !t.hasWidth) {
                    t.hasWidth = true;
                    t.endCodespace = e.value;
                    t.width = int(qMin<qsizetype>(e.value.size(), 64));
                }
                quint16 code = 0, val = 0;
                if (!PdfHexToU16(e.key, code))
                    code = 0;
                if (!PdfHexToU16(e.value, val))
                    val = 0;
                if (t.table.size() < size_t(code) + 1)
                    t.table.resize(size_t(code) + 1, 0);
                t.table[code] = val;
                if (code > t.maxCode)
                    t.maxCode = code;
            }
            it = tableCache.insert(mapIdx, std::move(t));
        }
        codes = &it.value();
        if (codes->hasWidth)
            codeWidth = codes->width;
        if (Log(5))
            imp.WriteLog(5, "charMap prepared with len=" + N(qint64(codes->table.size())) + ", maxCharKeyCode="
                                + QString::number(codes->maxCode, 16).toUpper().rightJustified(4, '0')
                                + " endcodespacerange:" + L1(codes->endCodespace) + ", charLen=" + N(codeWidth));
    }

    // --- strings ------------------------------------------------------------------
    QByteArray DecodeDigits(const QByteArray& digits)
    {
        if (cmapIdx < 0 || !codes)
            return digits;
        const int w = qMax(1, codeWidth);
        QString out;
        for (qsizetype i = 0; i < digits.size() - 1; i += w) {
            const QByteArray group = digits.mid(i, w);
            quint16 code = 0;
            if (!PdfHexToU16(group, code)) {
                imp.WriteLog(1, "Trans val not found: \"$" + L1(group) + "\" in \"" + L1(digits) + "\"");
                continue;
            }
            if (code < codes->table.size()) {
                out.append(QChar(char16_t(codes->table[code])));
            } else {
                imp.WriteLog(1, "Trans val not found: \"$" + L1(group) + "\" in \"" + L1(digits) + "\"");
                out.append(QChar(char16_t(code)));
            }
        }
        return PdfToCp1250(out);
    }

    QByteArray DecodeHexString(const QByteArray& tok)
    {
        QByteArray digits = tok.mid(1, tok.endsWith('>') ? tok.size() - 2 : tok.size() - 1);
        debug += digits;
        // White space between the digits is allowed and carries nothing.
        if (std::any_of(digits.begin(), digits.end(), IsWhite)) {
            QByteArray d;
            for (char ch : digits)
                if (!IsWhite(ch))
                    d.append(ch);
            digits = d;
        }
        return DecodeDigits(digits);
    }

    QByteArray DecodeLiteral(const QByteArray& tok)
    {
        const QByteArray inner = tok.mid(1, tok.endsWith(')') && tok.size() >= 2 ? tok.size() - 2 : tok.size() - 1);
        const QByteArray bytes = ResolveStringEscapes(inner);
        QByteArray result;
        if (!bytes.isEmpty()) {
            if (bytes[0] == '\0')
                result = DecodeDigits(PdfStrToHex(bytes));
            else
                result = bytes;
        }
        debug += result;
        return result;
    }

    // --- XObjects -----------------------------------------------------------------
    void DoXObject(const QByteArray& name)
    {
        if (Log(2))
            imp.WriteLog(2, "Do obj:" + L1(name));
        if (!page)
            return;
        const TPDFDicEl* r = Find(page->DicArray, "Resources");
        const TPDFDicEl* xo = r ? Find(r->SubDic, "XObject") : nullptr;
        const TPDFDicEl* e = xo ? Find(xo->SubDic, name) : nullptr;
        if (!e)
            return;
        const qint64 num = WholeOr(e->value, 0);
        PPDFEL x = imp.getObjById(num);
        if (!x)
            return;
        const TPDFDicEl* st = Find(x->DicArray, "Subtype");
        const QByteArray subtype = st ? st->value : QByteArray();
        if (Log(2))
            imp.WriteLog(2, "XObject Subtype: \"" + L1(subtype) + "\"");
        const TPDFDicEl* w = Find(x->DicArray, "Width");
        const TPDFDicEl* h = Find(x->DicArray, "Height");
        if (w && h) {
            const qint64 wc = PdfNumToCentiValue(w->value, double(xf));
            const qint64 hc = PdfNumToCentiValue(h->value, double(xf));
            cx = PdfAdd(cx, wc);
            cy = PdfAdd(cy, hc);
            if (Log(2))
                imp.WriteLog(2, "XObject WxH:" + N(wc) + " x " + N(hc) + " cx:" + N(cx) + " cy:" + N(cy));
        } else if (Log(2)) {
            imp.WriteLog(2, "XObject Err: WxH not found");
        }
        if (Log(2))
            imp.WriteLog(2, "Obj[" + N(num) + "].strm len=" + N(x->strm.size()));
        if (subtype != "Form" || x->strm.isEmpty())
            return;
        if (x->strm[0] == '\0') {
            if (Log(6))
                imp.WriteLog(6, "Obj[" + N(num) + "].strm=" + L1(PdfStrToHex(x->strm)));
            return;
        }
        const std::vector<qint64> tags = s.ActiveTags();
        if (std::find(tags.begin(), tags.end(), num) != tags.end()) {
            imp.WriteLog(1, "Err: XObject Obj[" + N(num) + "] draws itself, not expanded again");
            return;
        }
        if (s.Depth() >= imp.Limits.maxFormDepth) {
            imp.WriteLog(1, "Err: XObject Obj[" + N(num) + "] nested deeper than " + N(imp.Limits.maxFormDepth) + " forms, not expanded");
            return;
        }
        if (++formsDrawn > imp.Limits.maxFormsPerPage) {
            imp.WriteLog(1, "Err: more than " + N(imp.Limits.maxFormsPerPage) + " forms drawn on the page, Obj[" + N(num)
                                + "] not expanded");
            return;
        }
        if (Log(6))
            imp.WriteLog(6, "Expanded Obj[" + N(num) + "].strm=" + L1(x->strm));
        s.Insert(x->strm, num);
    }

    // --- the main loop ------------------------------------------------------------
    void Interpret(const QByteArray& tok)
    {
        if (tok == "BT") {
            if (firstRun) {
                firstRun = false;
            } else {
                NewRun();
                debug.clear();
                tmSeen = false;
            }
        } else if (tok == "ET") {
            if (Log(2))
                imp.WriteLog(2, "offs: " + N(s.Position()) + " idx: " + N(cur) + " btIdx: " + N(block) + " cx: " + N(cx) + ", cy: "
                                    + N(cy) + " s: \"" + RunText() + "\", debug: \"" + L1(debug) + "\"");
            if (cur >= 0)
                Attr(kDebug, debug, dtePlain);
            debug.clear();
            ++block;
        } else if (tok == "q") {
            if (Log(2))
                imp.WriteLog(2, Head() + " btIdx: " + N(block) + " xf:" + N(xf) + " yf:" + N(yf) + " cx: " + N(cx) + ", cy: " + N(cy)
                                    + ", SAVE graphics state");
            if (cfm.size() >= 100000)
                throw QzError("Graphics state stack deeper than 100000");
            TPDFimp::PushCFM(cfm, xf, yf, cx, cy);
            debug.clear();
        } else if (tok == "Q") {
            qint64 pxf = 0, pyf = 0, pcx = 0, pcy = 0;
            const bool ok = imp.PopCFM(cfm, pxf, pyf, pcx, pcy);
            if (Log(2))
                imp.WriteLog(2, Head() + " btIdx: " + N(block) + " xf:" + N(xf) + " yf:" + N(yf) + " cx: " + N(cx) + ", cy: " + N(cy)
                                    + ", RESTORE graphics state to: yf:" + N(ok ? pyf : yf) + " cx: " + N(ok ? pcx : cx)
                                    + ", cy: " + N(ok ? pcy : cy));
            if (ok) {
                xf = pxf;
                yf = pyf;
                cx = pcx;
                cy = pcy;
            }
            debug.clear();
        } else if (tok == "Tj" || tok == "TJ" || tok == "'" || tok == "\"") {
            EnsureRun();
            Attr(tok, lastShown, dtePlain);
        } else if (tok == "Tc" || tok == "Tw" || tok == "Ts" || tok == "TL") {
            EnsureRun();
            Attr(tok, Op(1), dteTextState);
        } else if (tok == "cm" || tok == "Tm") {
            Matrix(tok);
        } else if (tok == "Td") {
            Td();
        } else if (tok == "Tf") {
            EnsureRun();
            const QByteArray name = Op(2), size = Op(1);
            Attr(kFontSize, NumText(PdfNumToCentiValue(size)), dtePlain);
            Attr(kFontName, name, dtePlain);
            double fs = 1.0;
            fontSize = PdfToReal(size, fs) ? fs : 1.0;
            SelectFont(name);
        } else if (tok == "Do") {
            DoXObject(Op(1));
        } else if (tok == "[") {
            tjArray = true;
        } else if (tok == "]") {
            tjArray = false;
        } else if (tok == "<<") {
            SkipDictionary();
        } else if (tok.startsWith('<')) {
            EnsureRun();
            const QByteArray t = DecodeHexString(tok);
            AppendText(cur, t);
            lastShown = t;
        } else if (tok.startsWith('(')) {
            EnsureRun();
            const QByteArray t = DecodeLiteral(tok);
            AppendText(cur, t);
            lastShown = t;
        } else {
            lastShown = tok;
            if (tjArray) {
                double n = 0;
                if (PdfToReal(tok, n) && n <= -1000 && cur >= 0) {
                    const double k = std::floor(-n / 1000.0);
                    if (k > 1000)
                        imp.WriteLog(1, "Err: TJ offset " + L1(tok.left(40)) + " out of range, ignored");
                    else
                        AppendText(cur, QByteArray(int(k), ' '));
                }
                debug += "{" + tok + "}";
            }
        }
    }

    qint64 prevPos = -1;
    int stuck = 0;
    // False when the reading stands still.
    bool Moved()
    {
        const qint64 pos = s.Position();
        if (pos == prevPos) {
            if (++stuck > 5) {
                imp.WriteLog(1, "We stucked at " + N(pos) + " !!!  aLastPtr: " + N(cur) + " debug: " + L1(debug));
                return false;
            }
        } else {
            stuck = 0;
        }
        prevPos = pos;
        return true;
    }

    bool stopped = false;
    void SkipDictionary()
    {
        QByteArray t;
        while (!s.AtEnd()) {
            imp.ReadValue(s, t);
            if (!Moved()) {
                stopped = true;
                return;
            }
            if (t == ">>")
                return;
        }
    }

    void Loop(qint64 contentIdx)
    {
        ops.assign(10, QByteArray());
        QByteArray tok;
        while (!stopped) {
            imp.ReadValue(s, tok);
            if (tok.startsWith('/'))
                tok.remove(0, 1);
            TPDFimp::PushOperand(ops, tok);
            if (!Moved())
                break;
            if (s.AtEnd())
                break;
            if (s.Position() > imp.Limits.maxContentBytesPerPage)
                throw QzError("Page content with its forms larger than " + N(imp.Limits.maxContentBytesPerPage) + " bytes");
            if (Log(7))
                imp.WriteLog(7, Head() + " s[" + L1(tok) + "]");

            // A text-state or position operator that the current run already
            // has starts a new run.
            if (cur >= 0 && (tok == "'" || tok == "\"" || tok == "Tc" || tok == "Tw" || tok == "Ts" || tok == "TL" || tok == "Td"
                             || tok == "Tm" || tok == "Tf")) {
                const QByteArray key = tok == "Tf" ? QByteArray("FontName") : tok == "Td" ? QByteArray("Tm") : tok;
                if (RunHas(key)) {
                    if (Log(2))
                        imp.WriteLog(2, Head() + " btIdx: " + N(block) + " cx: " + N(cx) + ", cy: " + N(cy) + " s: \"" + RunText()
                                            + "\", * debug: \"" + L1(debug) + "\"");
                    if (tok == "Tf") {
                        if (!RunHas("Tm") && cur > 0)
                            AppendText(cur - 1, Run().value);
                    } else {
                        NewRun();
                    }
                    debug.clear();
                }
            }
            Interpret(tok);
        }
        Q_UNUSED(contentIdx);
    }
};

void TPDFimp::PushOperand(TArrayOfString& stack, const QByteArray& token, int limit)
{
    stack.push_back(token);
    if (int(stack.size()) > limit)
        stack.erase(stack.begin());
}

void TPDFimp::PushCFM(TCFMStack& st, qint64 xf, qint64 yf, qint64 cx, qint64 cy)
{
    st.push_back(TCFMStackElement{xf, yf, cx, cy});
}

bool TPDFimp::PopCFM(TCFMStack& st, qint64& xf, qint64& yf, qint64& cx, qint64& cy)
{
    if (st.empty()) {
        WriteLog(1, "CFM Stack POP error");
        return false;
    }
    const TCFMStackElement e = st.back();
    st.pop_back();
    xf = e.xfactor;
    yf = e.yfactor;
    cx = e.x;
    cy = e.y;
    return true;
}

void TPDFimp::ParsePageContent(bool reverse_y, qint64 resourcesObjId, qint64 contentObjId, qint64 pageIdx)
{
    TPageInterpreter in(*this);
    in.reverse_y = reverse_y;
    in.page = (pageIdx >= 0 && pageIdx < qint64(fxArray.size())) ? &fxArray[size_t(pageIdx)] : nullptr;
    qint64 contentIdx = -1;
    in.content = getObjById(contentObjId, &contentIdx);
    in.resources = getObjById(resourcesObjId);
    if (!in.content)
        throw QzError("Page content object " + QString::number(contentObjId) + " not found");

    // Page size from the page's own MediaBox.
    qint64 w = 0, h = 0;
    if (in.page) {
        const TPDFDicEl* mb = Find(in.page->DicArray, "MediaBox");
        if (mb && mb->dteType == dteArray && mb->SubDic.size() >= 4) {
            double v = 0;
            if (!PdfToReal(mb->SubDic[2].key, v) || !PdfRound(v, w))
                w = 0;
            if (!PdfToReal(mb->SubDic[3].key, v) || !PdfRound(v, h))
                h = 0;
        }
    }
    const double wmm = std::nearbyint(double(w) / 72.0 * 25.4 * 100.0) / 100.0;
    const double hmm = std::nearbyint(double(h) / 72.0 * 25.4 * 100.0) / 100.0;
    WriteLog(2, "Page W x H: " + QString::number(w) + " x " + QString::number(h) + "  = " + L1(PdfRealToText(wmm)) + "mm x "
                    + L1(PdfRealToText(hmm)) + "mm");
    AddDicEntry(in.content->DicArray, "Page_width", QByteArray::number(w), dtePlain);
    AddDicEntry(in.content->DicArray, "Page_height", QByteArray::number(h), dtePlain);
    AddDicEntry(in.content->DicArray, "Page_width_mm", PdfRealToText(wmm), dtePlain);
    AddDicEntry(in.content->DicArray, "Page_height_mm", PdfRealToText(hmm), dtePlain);

    if (LogLevel >= 5)
        WriteLog(5, L1(in.content->strm));
    in.s = TPdfStream(in.content->strm);

    struct Finish {
        TPageInterpreter& in;
        ~Finish()
        {
            if (!in.debug.isEmpty() && in.cur >= 0) {
                TPDFimp::AddDicEntry(in.Run().SubDic, "debug", in.debug, dtePlain);
            }
            in.content->typ = pdfPageText;
            in.content->styp = "Text";
        }
    } finish{in};
    in.Loop(contentIdx);
}
