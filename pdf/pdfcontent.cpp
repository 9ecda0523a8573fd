// The page-content interpreter of the PDF reader: text runs with fonts and
// positions, fonts and their character maps, shown strings.
#include "pdf/pdfimp.h"
#include "pdf/pdfutil.h"

#include "core/qzerror.h"

#include <QHash>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

// Linear search over a dictionary's entries that returns the first element whose non-empty key
// equals `key`, or nullptr when none matches; an empty `key` therefore never matches.
const TPDFDicEl* Find(const TPDFDicArray& list, const QByteArray& key)
{
    for (const TPDFDicEl& e : list)
        if (!e.key.isEmpty() && e.key == key)
            return &e;
    return nullptr;
}

QString N(qint64 v) { return QString::number(v); }

// NUL counts as white space here, so hex strings containing zero bytes between digits have them
// stripped like blanks.
bool IsWhite(char ch) { return ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t' || ch == '\f' || ch == '\0'; }

// A code table built from one character map.
struct TCodeTable {
    // Indexed by the source code; each value is the mapped 16-bit unit, and codes inside the range
    // that have no entry hold 0.
    std::vector<quint16> table;
    // Set by the first endcodespacerange entry only; `width` is then the character length of that
    // entry's value, capped at 64, and is used as the number of hex digits per code.
    bool hasWidth = false;
    int width = 2;
    QByteArray endCodespace;
    // Highest code written into `table`; used only for logging.
    quint16 maxCode = 0;
};

// Off-diagonal entries of the matrix that Td records.
const QByteArray kZero = QByteArrayLiteral("0");

} // namespace

// Escapes of a literal string: \\ \( \) \n \r \t \b \f and octal codes; any other
// backslash stays with the character after it.
QByteArray ResolveStringEscapes(const QByteArray& s)
{
    // A lone backslash at the very end is kept as is, because the escape branch needs a following
    // character.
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
                // Takes at most three octal digits, so "\1234" yields the byte for 123 followed by
                // '4'; larger values such as "\777" keep only their low 8 bits (0xFF).
                while (k < 3 && i + 1 + k < s.size() && s[i + 1 + k] >= '0' && s[i + 1 + k] <= '7') {
                    v = v * 8 + (s[i + 1 + k] - '0');
                    ++k;
                }
                out.append(char(v & 0xFF));
                // Moves i onto the last digit; the loop's ++i then steps past it. For named
                // escapes, ++i below skips the escape letter the same way.
                i += k;
                continue;
            }
            if (r) {
                out.append(r);
                ++i;
                continue;
            }
        }
        // Plain bytes and backslashes with an unknown follower land here; for "\x" the backslash
        // is written now and 'x' on the next pass.
        out.append(ch);
    }
    return out;
}

// Operators and tokens the interpreter tells apart; classified once per token.
enum TOp : quint8 {
    opOther, opBT, opET, opq, opQ, opTj, opTJ, opQuote, opDQuote, opTc, opTw, opTs, opTL, opcm, opTm, opTd, opTf, opDo,
    opArrayOpen, opArrayClose, opDictOpen, opHexString, opLiteralString,
};

// Strings are recognised by their first byte alone, so "<" followed by anything other than a
// second '<' is a hex string; other operators must match their exact one- or two-byte spelling.
TOp Classify(const QByteArray& t)
{
    const qsizetype n = t.size();
    if (n == 0)
        return opOther;
    const char* p = t.constData();
    if (p[0] == '<')
        return n == 2 && p[1] == '<' ? opDictOpen : opHexString;
    if (p[0] == '(')
        return opLiteralString;
    if (n == 1) {
        switch (p[0]) {
        case 'q': return opq;
        case 'Q': return opQ;
        case '\'': return opQuote;
        case '"': return opDQuote;
        case '[': return opArrayOpen;
        case ']': return opArrayClose;
        default: return opOther;
        }
    }
    if (n != 2)
        return opOther;
    switch (p[0]) {
    case 'B': return p[1] == 'T' ? opBT : opOther;
    case 'E': return p[1] == 'T' ? opET : opOther;
    case 'c': return p[1] == 'm' ? opcm : opOther;
    case 'D': return p[1] == 'o' ? opDo : opOther;
    case 'T':
        switch (p[1]) {
        case 'j': return opTj;
        case 'J': return opTJ;
        case 'c': return opTc;
        case 'w': return opTw;
        case 's': return opTs;
        case 'L': return opTL;
        case 'm': return opTm;
        case 'd': return opTd;
        case 'f': return opTf;
        default: return opOther;
        }
    default: return opOther;
    }
}

// The run attribute an operator writes.
quint16 KeyOfOp(TOp op)
{
    switch (op) {
    case opTj: return TPdfRunList::kTj;
    case opTJ: return TPdfRunList::kTJ;
    case opQuote: return TPdfRunList::kQuote;
    case opDQuote: return TPdfRunList::kDQuote;
    case opTc: return TPdfRunList::kTc;
    case opTw: return TPdfRunList::kTw;
    case opTs: return TPdfRunList::kTs;
    case opTL: return TPdfRunList::kTL;
    case opcm: return TPdfRunList::kCm;
    case opTm: return TPdfRunList::kTm;
    default: return TPdfRunList::kKnownKeys;
    }
}

// Interprets one page's content stream token by token and builds the run list of the content
// object; one instance serves one page, and all position, font and cache state lives here.
struct TPageInterpreter {
    TPDFimp& imp;
    // When set, every y value stored in a matrix entry is negated.
    bool reverse_y = false;
    TPDFel* page = nullptr;
    TPDFel* content = nullptr;
    TPDFel* resources = nullptr;
    TPdfStream s;

    // The operand stack: the last 10 tokens, kept as a ring.
    std::array<QByteArray, 10> ops;
    // After a token is stored here the index advances, so Op(0) is the token just read and Op(1)
    // up to Op(9) are older ones.
    size_t opsHead = 0; // where the next token goes
    // Index of the current run in the run list, -1 until the first run exists.
    int cur = -1;
    // True when a run was made by a text operator before any BT, so the next BT reuses it instead
    // of opening another.
    bool firstRun = false;
    // Counts ET operators; stamped on each matrix entry to tell BT blocks apart.
    qint64 block = 0;
    // Within one BT block, Td moves relative to the last Tm/Td position when set, otherwise
    // relative to cx/cy.
    bool tmSeen = false;
    qint64 lastX = 0, lastY = 0;
    // Offset accumulated from cm operators and XObject sizes; saved and restored by q/Q together
    // with xf and yf.
    qint64 cx = 0, cy = 0;
    // Running products of the rounded a and d of each cm; yf multiplies later y offsets, so a
    // negative d flips their sign.
    qint64 xf = 1, yf = 1;
    double fontSize = 1.0;
    // The a entry of the last Tm, scaling Td operands.
    double scaleA = 1.0;
    // True between '[' and ']', where numbers are TJ spacing rather than operands.
    bool tjArray = false;
    // The last shown text: a decoded string, or a token still on the operand
    // stack (lastShownSlot >= 0), copied out only before its place is reused.
    QByteArray lastShown;
    int lastShownSlot = -1;
    // The reference into `ops` stays valid only until that slot is overwritten; Loop copies the
    // token out just before that happens.
    const QByteArray& LastShown() const { return lastShownSlot >= 0 ? ops[size_t(lastShownSlot)] : lastShown; }
    // Raw text gathered for the current BT block, stored as a kDebug attribute at ET and cleared
    // on BT, q, Q and run splits.
    QByteArray debug;
    TCFMStack cfm;

    // Font state.
    qint64 cmapIdx = -1;
    const TCodeTable* codes = nullptr;
    // Hex digits per character code; SelectFont changes it only when the new map declares a width,
    // so otherwise the previous font's width stays.
    int codeWidth = 2;
    // Built code tables per character-map index, so a map used by several fonts or Tf operators is
    // parsed once per page.
    QHash<qint64, TCodeTable> tableCache;

    qint64 runText = 0;
    int formsDrawn = 0;

    explicit TPageInterpreter(TPDFimp& i) : imp(i) {}

    bool Log(int lev) const { return lev <= imp.LogLevel; }
    // Example: with opsHead 3, Op(0) is ops[2], Op(1) is ops[1] and Op(3) is ops[9].
    const QByteArray& Op(int k) const { return ops[(opsHead + ops.size() - 1 - size_t(k)) % ops.size()]; }
    TPdfRunList& Runs() { return content->TxtArray; }

    // The counter lives in the importer, so the limit applies across all pages of the file, and
    // exceeding it aborts with QzError.
    void CountRunEntries(qint64 n)
    {
        imp.runEntries_ += n;
        if (imp.runEntries_ > imp.Limits.maxRunEntries)
            throw QzError("More than " + N(imp.Limits.maxRunEntries) + " text run entries in the file");
    }
    void NewRun()
    {
        CountRunEntries(1);
        cur = Runs().AddRun();
    }
    // Text operators outside BT still need a run to write to; this creates it on demand and marks
    // it as the run the first BT takes over.
    void EnsureRun()
    {
        if (cur >= 0)
            return;
        NewRun();
        imp.WriteLog(3, "First BT entry created !");
        firstRun = true;
    }
    void Attr(quint16 key, const QByteArray& value, int kind)
    {
        CountRunEntries(1);
        Runs().AddAttr(key, kind, value);
    }
    // Bytes are counted per interpreter, so the limit bounds all text of this page, including
    // forms expanded into it.
    void AppendText(int run, const QByteArray& t)
    {
        runText += t.size();
        if (runText > imp.Limits.maxRunTextPerPage)
            throw QzError("Page text larger than " + N(imp.Limits.maxRunTextPerPage) + " bytes");
        Runs().AppendText(run, t.constData(), t.size());
    }
    QString Head() const { return "offs: " + N(s.Position()) + " idx[" + N(cur) + "]"; }
    QString RunText() const { return cur >= 0 ? PdfLatin1(content->TxtArray.Text(size_t(cur))) : QString(); }

    // --- positions ------------------------------------------------------------
    void Matrix(bool isCm, quint16 key)
    {
        EnsureRun();
        const QByteArray &a = Op(6), &b = Op(5), &c = Op(4), &d = Op(3), &e = Op(2), &f = Op(1);
        char cBuf[24], dBuf[24];
        // 24 bytes hold any 64-bit integer in decimal with its sign.
        const QByteArrayView cText(cBuf, std::to_chars(cBuf, cBuf + sizeof cBuf, PdfNumToCentiValue(c)).ptr - cBuf);
        qint64 A = -1, D = -1;
        double av = 0, dv = 0;
        if (!PdfToReal(a, av) || !PdfRound(av, A))
            A = -1;
        if (!PdfToReal(d, dv) || !PdfRound(dv, D))
            D = -1;
        qint64 ex = 0, ey = 0;
        // cm accumulates: e is converted with A and added to cx, f is converted with D, multiplied
        // by the yf in force before this cm and added to cy, and only then are xf and yf
        // multiplied by A and D.
        if (isCm) {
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
            // Tm does not accumulate: its position is e and f taken relative to the cm offset, and
            // it becomes the base for later Td in this block.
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
        // One entry for the matrix record itself plus seven for its parts, counted against the
        // run-entry limit.
        CountRunEntries(1);
        CountRunEntries(7);
        const QByteArrayView dText(dBuf, std::to_chars(dBuf, dBuf + sizeof dBuf, D).ptr - dBuf);
        // Stored as a, b as written, c converted, d rounded, and the resulting position with y
        // negated when reverse_y is set.
        Runs().AddMatrix(key, a, b, cText, dText, ex, reverse_y ? -ey : ey, block);
    }

    // Moves the text position: operands are converted with scaleA and multiplied by the font size.
    // For example, with dy converted to -100 and font size 12, ry is -1200, added to lastY after a
    // Tm or to cy otherwise.
    void Td()
    {
        EnsureRun();
        const QByteArray &tx = Op(2), &ty = Op(1);
        const qint64 dx = PdfNumToCentiValue(tx, scaleA), dy = PdfNumToCentiValue(ty, scaleA);
        qint64 rx = 0, ry = 0;
        // A product that cannot be rounded into a 64-bit integer aborts the page with an
        // EConvertError-typed QzError.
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
        CountRunEntries(1);
        CountRunEntries(7);
        // Recorded under the kTm key as a matrix with scaleA on the diagonal, so a Td looks like a
        // Tm in the run list and Loop treats both as the same key.
        Runs().AddMatrix(TPdfRunList::kTm, sc, kZero, kZero, sc, x, reverse_y ? -y : y, block);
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
            PPDFEL fd = imp.getObjById(PdfToInt64Or(fe->value, 0));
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
        num = PdfToInt64Or(e->value, 0);
        return true;
    }

    // An entry that has members or is typed as a dictionary is used inline, even when empty;
    // otherwise its value is resolved as an object reference. Returns nullptr when the key or the
    // object is absent.
    const TPDFDicArray* InlineOrReferenced(const TPDFDicArray& owner, const QByteArray& key)
    {
        const TPDFDicEl* r = Find(owner, key);
        if (!r)
            return nullptr;
        if (!r->SubDic.empty() || r->dteType == dteDict)
            return &r->SubDic;
        PPDFEL o = imp.getObjById(PdfToInt64Or(r->value, 0));
        return o ? &std::as_const(o->DicArray).List() : nullptr;
    }

    // Fonts are searched in the given resources object, else in the page's inline Resources, then
    // in the resources of the forms being expanded, innermost first. Only a ToUnicode map yields a
    // code table; WinAnsiEncoding fonts and fonts without a map leave strings undecoded.
    void SelectFont(const QByteArray& name)
    {
        // Reset first so a font that cannot be resolved never decodes with the previous font's
        // table.
        cmapIdx = -1;
        codes = nullptr;
        qint64 fontNum = 0;
        bool found = false, dictMissing = false;
        if (resources) {
            found = FontInResources(resources->DicArray, name, fontNum, dictMissing);
            if (dictMissing)
                imp.WriteLog(1, "ERR: Can't get font info! Debug:\"" + PdfLatin1(debug) + "\"");
        } else if (page) {
            const TPDFDicEl* r = Find(page->DicArray, "Resources");
            if (r && !r->SubDic.empty())
                found = FontInResources(r->SubDic, name, fontNum, dictMissing);
        }
        // Text of a Form XObject uses the fonts of the form's own resources.
        if (!found) {
            // ActiveTags lists the forms whose inserted streams are being read, outermost first,
            // hence the reverse walk.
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
                imp.WriteLog(2, "idx[" + N(cur) + "] FntName[" + PdfLatin1(name) + "], FntID[" + N(fontNum) +
                                    "], WinAnsiEncoding: FirstChar=" + N(fc ? PdfToInt64Or(fc->value, -1) : -1) +
                                    " LastChar=" + N(lc ? PdfToInt64Or(lc->value, -1) : -1));
            return;
        }
        const TPDFDicEl* tu = Find(font->DicArray, "ToUnicode");
        if (!tu)
            return;
        qint64 mapIdx = -1;
        PPDFEL map = imp.getObjById(PdfToInt64Or(tu->value, 0), &mapIdx);
        // A map whose stream is not decoded counts as absent, so strings of this font pass through
        // unchanged.
        if (map && imp.StreamNotDecoded(mapIdx, "character map"))
            map = nullptr;
        if (!map) {
            if (Log(2))
                imp.WriteLog(2, "idx[" + N(cur) + "] FntName[" + PdfLatin1(name) + "], FntID[" + N(fontNum) +
                                    "], CharMapID[nil]");
            return;
        }
        cmapIdx = mapIdx;
        if (Log(2))
            imp.WriteLog(2, "idx[" + N(cur) + "] FntName[" + PdfLatin1(name) + "], FntID[" + N(fontNum) +
                                "], CharMapID[" + N(map->id) + "], len=" + N(qint64(map->DicArray.size())));
        auto it = tableCache.find(mapIdx);
        if (it == tableCache.end()) {
            TCodeTable t;
            // Each entry of the parsed map maps a hex key to a hex value; keys or values that are
            // not hex count as 0.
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
                // The table grows to the highest code seen, so a code of 0xFFFF makes 65536
                // entries.
                if (t.table.size() < size_t(code) + 1)
                    t.table.resize(size_t(code) + 1, 0);
                t.table[code] = val;
                if (code > t.maxCode)
                    t.maxCode = code;
            }
            it = tableCache.insert(mapIdx, std::move(t));
        }
        // Points into the cache, which lives as long as the interpreter.
        codes = &it.value();
        if (codes->hasWidth)
            codeWidth = codes->width;
        if (Log(5))
            imp.WriteLog(5, "charMap prepared with len=" + N(qint64(codes->table.size())) + ", maxCharKeyCode=" +
                                QString::number(codes->maxCode, 16).toUpper().rightJustified(4, '0') +
                                " endcodespacerange:" + PdfLatin1(codes->endCodespace) + ", charLen=" + N(codeWidth));
    }

    // --- strings ------------------------------------------------------------------
    QByteArray DecodeDigits(QByteArrayView digits)
    {
        if (cmapIdx < 0 || !codes)
            return digits.toByteArray();
        const int w = qMax(1, codeWidth);
        // At most one character per group; written in place, cut to size at the end.
        QByteArray out(digits.size() / w + 1, Qt::Uninitialized);
        char* o = out.data();
        // A trailing lone digit is never read: with 9 digits and width 4, groups start at 0 and 4
        // only.
        for (qsizetype i = 0; i < digits.size() - 1; i += w) {
            // The group as a hexadecimal number cut to 16 bits (PdfHexToU16),
            // read in place.
            const QByteArrayView group(digits.data() + i, qMin<qsizetype>(w, digits.size() - i));
            quint32 acc = 0;
            bool hex = !group.isEmpty();
            for (qsizetype k = 0; k < group.size() && hex; ++k) {
                const char ch = group[k];
                const int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
                if (d < 0)
                    hex = false;
                else
                    acc = ((acc << 4) | quint32(d)) & 0xFFFFu;
            }
            // A group containing a non-hex character is logged and produces no output byte.
            if (!hex) {
                imp.WriteLog(1, "Trans val not found: \"$" + PdfLatin1(group) + "\" in \"" + PdfLatin1(digits) + "\"");
                continue;
            }
            const quint16 code = quint16(acc);
            // Codes beyond the table are logged and converted by their own value instead of a
            // mapped one.
            if (code < codes->table.size()) {
                *o++ = PdfUnitToCp1250(char16_t(codes->table[code]));
            } else {
                imp.WriteLog(1, "Trans val not found: \"$" + PdfLatin1(group) + "\" in \"" + PdfLatin1(digits) + "\"");
                *o++ = PdfUnitToCp1250(char16_t(code));
            }
        }
        out.truncate(o - out.constData());
        return out;
    }

    QByteArray DecodeHexString(const QByteArray& tok)
    {
        // Drops the leading '<' and, if present, the closing '>'; the raw digits go to `debug`
        // before decoding.
        const QByteArrayView digits(tok.constData() + 1, tok.endsWith('>') ? tok.size() - 2 : tok.size() - 1);
        debug.append(digits);
        // White space between the digits is allowed and carries nothing.
        if (std::any_of(digits.begin(), digits.end(), IsWhite)) {
            QByteArray d;
            for (char ch : digits)
                if (!IsWhite(ch))
                    d.append(ch);
            return DecodeDigits(d);
        }
        return DecodeDigits(digits);
    }

    QByteArray DecodeLiteral(const QByteArray& tok)
    {
        // Drops the opening '(' and a closing ')' when present.
        const QByteArray inner = tok.mid(1, tok.endsWith(')') && tok.size() >= 2 ? tok.size() - 2 : tok.size() - 1);
        const QByteArray bytes = ResolveStringEscapes(inner);
        QByteArray result;
        if (!bytes.isEmpty()) {
            // A string starting with a zero byte is treated as two-byte codes: it is turned into
            // hex text and decoded through the font's map; any other string is kept as raw bytes.
            if (bytes[0] == '\0')
                result = DecodeDigits(PdfStrToHex(bytes));
            else
                result = bytes;
        }
        // Unlike hex strings, literal strings add their decoded text to `debug`.
        debug += result;
        return result;
    }

    // --- XObjects -----------------------------------------------------------------
    void DoXObject(const QByteArray& name)
    {
        if (Log(2))
            imp.WriteLog(2, "Do obj:" + PdfLatin1(name));
        if (!page)
            return;
        const TPDFDicEl* r = Find(page->DicArray, "Resources");
        const TPDFDicEl* xo = r ? Find(r->SubDic, "XObject") : nullptr;
        const TPDFDicEl* e = xo ? Find(xo->SubDic, name) : nullptr;
        if (!e)
            return;
        const qint64 num = PdfToInt64Or(e->value, 0);
        PPDFEL x = imp.getObjById(num);
        if (!x)
            return;
        const TPDFDicEl* st = Find(x->DicArray, "Subtype");
        const QByteArray subtype = st ? st->value : QByteArray();
        if (Log(2))
            imp.WriteLog(2, "XObject Subtype: \"" + PdfLatin1(subtype) + "\"");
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
        qint64 xIdx = -1;
        // Repeated lookup only to obtain the object's index, which the decoding calls need.
        imp.getObjById(num, &xIdx);
        if (subtype == "Form" && imp.StreamNotDecoded(xIdx, "form"))
            return;
        if (subtype == "Form")
            imp.EnsureUnpacked(xIdx);
        if (Log(2))
            imp.WriteLog(2, "Obj[" + N(num) + "].strm len=" + N(x->strm.size()));
        if (subtype != "Form" || x->strm.isEmpty())
            return;
        // A form stream starting with a zero byte is only logged, never interpreted.
        if (x->strm[0] == '\0') {
            if (Log(6))
                imp.WriteLog(6, "Obj[" + N(num) + "].strm=" + PdfLatin1(PdfStrToHex(x->strm)));
            return;
        }
        const std::vector<qint64> tags = s.ActiveTags();
        // A form already being expanded would insert itself again without end, so that case is
        // refused.
        if (std::find(tags.begin(), tags.end(), num) != tags.end()) {
            imp.WriteLog(1, "Err: XObject Obj[" + N(num) + "] draws itself, not expanded again");
            return;
        }
        if (s.Depth() >= imp.Limits.maxFormDepth) {
            imp.WriteLog(1, "Err: XObject Obj[" + N(num) + "] nested deeper than " + N(imp.Limits.maxFormDepth) + " forms, not expanded");
            return;
        }
        // The count rises only for forms that passed the self-reference and depth checks.
        if (++formsDrawn > imp.Limits.maxFormsPerPage) {
            imp.WriteLog(1, "Err: more than " + N(imp.Limits.maxFormsPerPage) + " forms drawn on the page, Obj[" + N(num)
                                + "] not expanded");
            return;
        }
        if (Log(6))
            imp.WriteLog(6, "Expanded Obj[" + N(num) + "].strm=" + PdfLatin1(x->strm));
        // Tagged with the object number so ActiveTags and SelectFont can find this form while its
        // tokens are read.
        s.Insert(x->strm, num);
    }

    // --- the main loop ------------------------------------------------------------
    void Interpret(const QByteArray& tok, TOp op)
    {
        if (op == opBT) {
            // The run made before the first BT is reused by that BT, and no new run is opened.
            if (firstRun) {
                firstRun = false;
            } else {
                NewRun();
                debug.clear();
                tmSeen = false;
            }
        } else if (op == opET) {
            if (Log(2))
                imp.WriteLog(2, "offs: " + N(s.Position()) + " idx: " + N(cur) + " btIdx: " + N(block) +
                                    " cx: " + N(cx) + ", cy: " + N(cy) + " s: \"" + RunText() + "\", debug: \"" +
                                    PdfLatin1(debug) + "\"");
            if (cur >= 0)
                Attr(TPdfRunList::kDebug, debug, dtePlain);
            debug.clear();
            ++block;
        } else if (op == opq) {
            if (Log(2))
                imp.WriteLog(2, Head() + " btIdx: " + N(block) + " xf:" + N(xf) + " yf:" + N(yf) + " cx: " + N(cx) + ", cy: " + N(cy)
                                    + ", SAVE graphics state");
            // Caps the save stack at 100000 entries, aborting the page beyond that.
            if (cfm.size() >= 100000)
                throw QzError("Graphics state stack deeper than 100000");
            TPDFimp::PushCFM(cfm, xf, yf, cx, cy);
            debug.clear();
        } else if (op == opQ) {
            qint64 pxf = 0, pyf = 0, pcx = 0, pcy = 0;
            // On an empty stack PopCFM logs and returns false, and the current offsets stay in
            // force.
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
        } else if (op == opTj || op == opTJ || op == opQuote || op == opDQuote) {
            EnsureRun();
            CountRunEntries(1);
            // Records the last shown text: the last decoded string, or the last non-operator token
            // through its ring slot. The decoded text itself was already appended when the string
            // token was read.
            Runs().AddShownAttr(KeyOfOp(op), LastShown());
        } else if (op == opTc || op == opTw || op == opTs || op == opTL) {
            EnsureRun();
            Attr(KeyOfOp(op), Op(1), dteTextState);
        } else if (op == opcm || op == opTm) {
            Matrix(op == opcm, KeyOfOp(op));
        } else if (op == opTd) {
            Td();
        } else if (op == opTf) {
            EnsureRun();
            const QByteArray &name = Op(2), &size = Op(1);
            // The font name is Op(2) with its leading '/' already stripped in Loop, so it compares
            // directly with resource dictionary keys.
            Attr(TPdfRunList::kFontSize, QByteArray::number(PdfNumToCentiValue(size)), dtePlain);
            Attr(TPdfRunList::kFontName, name, dtePlain);
            double fs = 1.0;
            // A size that is not a number falls back to 1, which Td then uses as its multiplier.
            fontSize = PdfToReal(size, fs) ? fs : 1.0;
            SelectFont(name);
        } else if (op == opDo) {
            DoXObject(Op(1));
        } else if (op == opArrayOpen) {
            tjArray = true;
        } else if (op == opArrayClose) {
            tjArray = false;
        } else if (op == opDictOpen) {
            SkipDictionary();
        } else if (op == opHexString) {
            EnsureRun();
            const QByteArray t = DecodeHexString(tok);
            AppendText(cur, t);
            lastShown = t;
            lastShownSlot = -1;
        } else if (op == opLiteralString) {
            EnsureRun();
            const QByteArray t = DecodeLiteral(tok);
            AppendText(cur, t);
            lastShown = t;
            lastShownSlot = -1;
        } else {
            // Every other token, numbers and names included, becomes the candidate last-shown text
            // via its slot.
            lastShownSlot = int((opsHead + ops.size() - 1) % ops.size());
            if (tjArray) {
                double n = 0;
                // Within a TJ array, spacing of -1000 or less becomes spaces: -2500 gives
                // floor(2.5) = 2 spaces, -999 gives none, and positive values never add any.
                if (PdfToReal(tok, n) && n <= -1000 && cur >= 0) {
                    const double k = std::floor(-n / 1000.0);
                    // More than 1000 spaces from a single number are refused and logged.
                    if (k > 1000)
                        imp.WriteLog(1, "Err: TJ offset " + PdfLatin1(tok.left(40)) + " out of range, ignored");
                    else
                        AppendText(cur, QByteArray(int(k), ' '));
                }
                debug += "{" + tok + "}";
            }
        }
    }

    // Position seen by the previous call; `stuck` counts consecutive calls that found the stream
    // at the same place.
    qint64 prevPos = -1;
    int stuck = 0;
    // False when the reading stands still.
    bool Moved()
    {
        const qint64 pos = s.Position();
        if (pos == prevPos) {
            // Six calls in a row without progress end the reading.
            if (++stuck > 5) {
                imp.WriteLog(1,
                             "We stucked at " + N(pos) + " !!!  aLastPtr: " + N(cur) + " debug: " + PdfLatin1(debug));
                return false;
            }
        } else {
            stuck = 0;
        }
        prevPos = pos;
        return true;
    }

    bool stopped = false;
    // Consumes tokens up to the next ">>", setting `stopped` when reading stands still so Loop
    // ends too.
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
        // Clears tokens left from an earlier call so Op(k) never returns stale data.
        ops.fill(QByteArray());
        opsHead = 0;
        while (!stopped) {
            // The token is read straight into its place on the operand stack;
            // at the end of the data the previous token stands again.
            QByteArray& slot = ops[opsHead];
            // This slot is about to be overwritten; the last shown token is copied out first so
            // LastShown stays correct.
            if (lastShownSlot == int(opsHead)) {
                lastShown = slot;
                lastShownSlot = -1;
            }
            // When nothing can be read, the slot repeats the previous token; Moved then detects
            // the standstill.
            if (!imp.ReadValueInto(s, slot))
                slot = Op(0);
            // Names lose their '/' here, once, so every later comparison uses the bare name.
            if (slot.startsWith('/'))
                slot.remove(0, 1);
            opsHead = (opsHead + 1) % ops.size();
            const QByteArray& tok = slot;
            if (!Moved())
                break;
            if (s.AtEnd())
                break;
            // Position includes inserted form streams, so this bounds the page together with its
            // forms.
            if (s.Position() > imp.Limits.maxContentBytesPerPage)
                throw QzError("Page content with its forms larger than " + N(imp.Limits.maxContentBytesPerPage) + " bytes");
            if (Log(7))
                imp.WriteLog(7, Head() + " s[" + PdfLatin1(tok) + "]");

            // A text-state or position operator that the current run already
            // has starts a new run.
            const TOp op = Classify(tok);
            // Text operators whose attribute the current run already holds split runs: Td counts
            // as kTm and Tf as kFontName.
            if (cur >= 0 && (op == opQuote || op == opDQuote || op == opTc || op == opTw || op == opTs || op == opTL || op == opTd
                             || op == opTm || op == opTf)) {
                const quint16 key = op == opTf ? quint16(TPdfRunList::kFontName) : op == opTd ? quint16(TPdfRunList::kTm) : KeyOfOp(op);
                if (Runs().LastRunHas(key)) {
                    if (Log(2))
                        imp.WriteLog(2, Head() + " btIdx: " + N(block) + " cx: " + N(cx) + ", cy: " + N(cy) + " s: \"" +
                                            RunText() + "\", * debug: \"" + PdfLatin1(debug) + "\"");
                    // A repeated Tf opens no run; when the current run has no Tm and is not the
                    // first, its text is also appended to the previous run.
                    if (op == opTf) {
                        if (!Runs().LastRunHas(TPdfRunList::kTm) && cur > 0)
                            AppendText(cur - 1, Runs().Text(size_t(cur)));
                    } else {
                        NewRun();
                    }
                    debug.clear();
                }
            }
            Interpret(tok, op);
        }
        Q_UNUSED(contentIdx);
    }
};

// Bounded stack: pushing past `limit` drops the oldest token, so with limit 3 a fourth push
// removes the first.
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

// On an empty stack logs and returns false, leaving the outputs untouched.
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

// Sets up an interpreter for one page, writes the page size into the content object's dictionary,
// then interprets the content stream into that object's run list. The content object is required;
// the page and the resources object may be missing.
void TPDFimp::ParsePageContent(bool reverse_y, qint64 resourcesObjId, qint64 contentObjId, qint64 pageIdx)
{
    TPageInterpreter in(*this);
    in.reverse_y = reverse_y;
    // An index outside fxArray leaves the page unknown, which disables page-level resource and
    // XObject lookups.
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
        // Uses the third and fourth MediaBox numbers as width and height; values that are not
        // numbers or cannot be rounded become 0.
        if (mb && mb->dteType == dteArray && mb->SubDic.size() >= 4) {
            double v = 0;
            if (!PdfToReal(mb->SubDic[2].key, v) || !PdfRound(v, w))
                w = 0;
            if (!PdfToReal(mb->SubDic[3].key, v) || !PdfRound(v, h))
                h = 0;
        }
    }
    // Points to millimetres rounded to hundredths: 595 gives 209.90 and 842 gives 297.04.
    const double wmm = std::nearbyint(double(w) / 72.0 * 25.4 * 100.0) / 100.0;
    const double hmm = std::nearbyint(double(h) / 72.0 * 25.4 * 100.0) / 100.0;
    WriteLog(2, "Page W x H: " + QString::number(w) + " x " + QString::number(h) + "  = " +
                    PdfLatin1(PdfRealToText(wmm)) + "mm x " + PdfLatin1(PdfRealToText(hmm)) + "mm");
    static const QByteArray kWidth("Page_width"), kHeight("Page_height"), kWidthMm("Page_width_mm"), kHeightMm("Page_height_mm");
    TPDFDicArray& dic = in.content->DicArray.List();
    dic.reserve(dic.size() + 4);
    AddDicEntry(dic, kWidth, QByteArray::number(w), dtePlain);
    AddDicEntry(dic, kHeight, QByteArray::number(h), dtePlain);
    AddDicEntry(dic, kWidthMm, PdfRealToText(wmm), dtePlain);
    AddDicEntry(dic, kHeightMm, PdfRealToText(hmm), dtePlain);

    if (LogLevel >= 5)
        WriteLog(5, PdfLatin1(in.content->strm));
    in.s = TPdfStream(in.content->strm);

    // The destructor runs on normal return and when a limit throws, so pending debug text is
    // stored, the run list finished and the object marked as page text in both cases.
    struct Finish {
        TPageInterpreter& in;
        ~Finish()
        {
            if (!in.debug.isEmpty() && in.cur >= 0)
                in.Runs().AddAttr(TPdfRunList::kDebug, dtePlain, in.debug);
            in.Runs().Finish();
            in.content->typ = pdfPageText;
            in.content->styp = "Text";
        }
    } finish{in};
    in.Loop(contentIdx);
}
