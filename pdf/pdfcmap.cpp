// Character maps (ToUnicode) of the PDF reader.
#include "pdf/pdfimp.h"
#include "pdf/pdfutil.h"

#include "core/qzerror.h"

namespace {

// Strips at most one leading "<" and one trailing ">", so "<0041>" gives "0041" and a value
// without brackets comes back unchanged.
QByteArray Unbracket(const QByteArray& v)
{
    QByteArray t = v;
    if (t.startsWith('<'))
        t.remove(0, 1);
    if (t.endsWith('>'))
        t.chop(1);
    return t;
}

// A hexadecimal code; at most 16 digits count (a longer text keeps its last ones).
bool HexCode(const QByteArray& v, quint64& out)
{
    QByteArray t = Unbracket(v).trimmed();
    if (t.isEmpty())
        return false;
    if (t.size() > 16)
        t = t.right(16);
    quint64 acc = 0;
    for (char ch : t) {
        if (!PdfIsHexDigit(ch))
            return false;
        // ORing with 0x20 lowers an upper-case letter, so 'A' and 'a' both give 10; "<01F>"
        // accumulates 0x0, 0x1 and 0xF into 31.
        const int d = (ch <= '9') ? ch - '0' : ((ch | 0x20) - 'a' + 10);
        acc = (acc << 4) | quint64(d);
    }
    out = acc;
    return true;
}

// Upper-case hex padded to at least four digits: 0x41 gives "0041", while 0x1F600 keeps all five
// digits, since rightJustified does not truncate.
QByteArray Hex4(quint64 v) { return QByteArray::number(v, 16).toUpper().rightJustified(4, '0'); }

// A bfrange list ends at the dictionary's close, at any "end…" operator (endbfrange among them),
// or at an empty value once the stream is exhausted.
bool StopsList(const QByteArray& v, bool atEnd) { return v == ">>" || v.startsWith("end") || (atEnd && v.isEmpty()); }

} // namespace

// Reads a ToUnicode map token by token into list: name keys with their values, nested
// dictionaries, bfchar pairs, expanded bfrange codes and codespace bounds, each stored through
// AddDicEntry.
void TPDFimp::ParseCMap(const QByteArray& text, TPDFDicArray& list)
{
    if (LogLevel >= 3)
        WriteLog(3, "    CID: " + QString::fromLatin1(text));
    TPdfStream s(text);
    bool inCodespace = false, inBfchar = false, endSeen = false;
    QByteArray lastOperand;
    qint64 added = 0;
    // Each mapping goes through this counter, so a map with more than Limits.maxCMapEntries
    // entries throws QzError instead of growing the list without bound.
    auto add = [&](const QByteArray& key, const QByteArray& value, int kind) {
        if (++added > Limits.maxCMapEntries)
            throw QzError("character map has more than " + QString::number(Limits.maxCMapEntries) + " entries");
        CountEntries(1);
        return AddDicEntry(list, key, value, kind);
    };
    auto logEntry = [&](const QByteArray& a, const QByteArray& b) {
        if (LogLevel >= 3)
            WriteLog(3, "    CID: ent[" + QString::fromLatin1(a) + "]=" + QString::fromLatin1(b));
    };

    for (;;) {
        if (s.AtEnd())
            break;
        // A "/Name" token is a key whose value is the following token; any other token is both key
        // and operand, which is how operators such as beginbfchar are recognised.
        const QByteArray v = ReadValue(s);
        const qint64 p = s.Position();
        QByteArray key, operand;
        if (v.startsWith('/')) {
            key = v.mid(1);
            operand = ReadValue(s);
        } else {
            key = operand = v;
        }
        // Parsing stops at the closing ">>", when the stream is exhausted, or at an "end" token
        // once endcmap has been seen.
        if (operand == ">>" || s.AtEnd() || (endSeen && operand == "end"))
            break;

        if (key == "begincodespacerange") {
            inCodespace = true;
            WriteLog(3, "    CID: ent[" + QString::fromLatin1(key) + "]");
        } else if (key == "endcodespacerange") {
            inCodespace = false;
        } else if (key == "beginbfchar") {
            inBfchar = true;
            WriteLog(3, "    CID: ent[" + QString::fromLatin1(key) + "]");
        } else if (key == "endbfchar") {
            inBfchar = false;
        } else if (key == "endcmap") {
            endSeen = true;
        } else if (key == "pop") {
            WriteLog(3, "    CID: ent[" + QString::fromLatin1(key) + "]");
        } else if (operand == "<<") {
            // p is the position just after the key, so the nested dictionary is read from its "<<"
            // into the new entry's SubDic.
            s.Seek(p);
            CountEntries(1);
            const int idx = AddDicEntry(list, key, QByteArray(), dteDict);
            ParseDictionary(s, key, ">>", "<<", list[size_t(idx)].SubDic);
        } else if (operand.startsWith('/')) {
            add(key, operand.mid(1), dtePlain);
        } else if (key == "beginbfrange") {
            // The count written before the operator (as in "2 beginbfrange") was kept in
            // lastOperand; when it is not a number, one range is read.
            qint64 ranges = 0;
            if (!PdfToInt64(lastOperand, ranges))
                ranges = 1;
            WriteLog(3, "    CID: ent[" + QString::fromLatin1(key) + "], rpt=" + QString::fromLatin1(lastOperand));
            bool stop = false;
            for (qint64 r = 0; r < ranges && !stop; ++r) {
                QByteArray lo, hi, dst;
                lo = ReadValue(s);
                if (StopsList(lo, s.AtEnd()))
                    break;
                hi = ReadValue(s);
                if (StopsList(hi, s.AtEnd()))
                    break;
                dst = ReadValue(s);
                if (StopsList(dst, s.AtEnd()))
                    break;
                quint64 low = 0, high = 0;
                if (!HexCode(lo, low) || !HexCode(hi, high)) {
                    WriteLog(1, "Err: CID bfrange with codes \"" + QString::fromLatin1(lo.left(20)) + "\", \""
                                    + QString::fromLatin1(hi.left(20)) + "\" skipped");
                    continue;
                }
                // Subtracting only when high >= low keeps high - low from wrapping; a range of
                // more than 65536 codes, like <0000> <1FFFF>, is skipped.
                const bool tooWide = high >= low && high - low > 0xFFFF;
                if (tooWide)
                    WriteLog(1, "Err: CID bfrange " + QString::fromLatin1(lo) + ".." + QString::fromLatin1(hi)
                                    + " spans more than 65536 codes, skipped");
                if (dst == "[") {
                    // One destination per code, then the closing "]".
                    if (tooWide || high < low) {
                        // A skipped array range still has its tokens consumed up to "]", so that
                        // the next triple starts in the right place.
                        while (!s.AtEnd()) {
                            const QByteArray x = ReadValue(s);
                            if (x == "]")
                                break;
                            if (StopsList(x, s.AtEnd())) {
                                stop = true;
                                break;
                            }
                        }
                        continue;
                    }
                    for (quint64 code = low; code <= high; ++code) {
                        const QByteArray x = ReadValue(s);
                        if (StopsList(x, s.AtEnd())) {
                            stop = true;
                            break;
                        }
                        const QByteArray k4 = Hex4(code), d = Unbracket(x);
                        add(k4, d, dtePlain);
                        logEntry(k4, d);
                    }
                    // Consumes the closing "]" unless a stop token cut the array short.
                    if (!stop)
                        ReadValue(s);
                    continue;
                }
                quint64 d = 0;
                if (tooWide || high < low || !HexCode(dst, d))
                    continue;
                // Destinations count up from dst: <0020> <0022> <0041> maps 0020 to 0041, 0021 to
                // 0042 and 0022 to 0043.
                for (quint64 code = low; code <= high; ++code) {
                    const QByteArray k4 = Hex4(code), dv = Hex4(d + (code - low));
                    add(k4, dv, dtePlain);
                    logEntry(k4, dv);
                }
            }
        } else if (operand.startsWith('<')) {
            if (inBfchar) {
                // Inside beginbfchar each "<src> <dst>" pair is stored with its brackets removed;
                // the keys keep the source's own digits and are not padded by Hex4.
                const QByteArray src = Unbracket(operand), dst = Unbracket(ReadValue(s));
                add(src, dst, dtePlain);
                logEntry(src, dst);
            } else if (inCodespace) {
                // Codespace bounds are stored with the operator names as keys, one entry for the
                // low code and one for the high code.
                const QByteArray lo = Unbracket(operand), hi = Unbracket(ReadValue(s));
                add("begincodespacerange", lo, dtePlain);
                add("endcodespacerange", hi, dtePlain);
                logEntry(lo, hi);
            }
        } else if (operand != "]") {
            // Remembers any other plain token, so that a following beginbfrange can take it as its
            // count.
            lastOperand = operand;
        }
    }
}
