// Byte-level readers of the PDF reader: tokens, values, references and the
// parser of dictionaries and arrays.
#include "pdf/pdfimp.h"
#include "pdf/pdfutil.h"

#include "core/qzerror.h"

#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

// Only CR, LF and space count as blanks here. Tab and form feed stay in tokens, unlike in
// StripWhite.
inline bool IsBlankOrEol(int b) { return b == 13 || b == 10 || b == 32; }

// Drops space, CR, LF, tab, form feed and NUL bytes, so "0A 1B" becomes "0A1B".
QByteArray StripWhite(const QByteArray& s)
{
    QByteArray out;
    out.reserve(s.size());
    for (char ch : s)
        if (ch != ' ' && ch != '\r' && ch != '\n' && ch != '\t' && ch != '\f' && ch != '\0')
            out.append(ch);
    return out;
}

// Reuses value's own buffer when no other array shares it and it is large enough, so a caller that
// reads repeatedly into one QByteArray allocates only when a token outgrows it.
void SetValue(QByteArray& value, const std::string& t)
{
    if (value.isDetached() && value.capacity() >= qsizetype(t.size())) {
        value.resize(qsizetype(t.size()));
        memcpy(value.data(), t.data(), t.size());
    } else {
        value = QByteArray(t.data(), qsizetype(t.size()));
    }
}

} // namespace

// Drops CR, LF and space wherever they appear and stops once IsTokenEnd reports an end after at
// least one kept byte. At the end of data it returns what it has gathered, which may be empty.
QByteArray TPDFimp::ReadToken(TPdfStream& s)
{
    QByteArray t;
    while (!s.AtEnd()) {
        const int b = ReadChar(s);
        if (!IsBlankOrEol(b))
            t.append(char(b));
        if (!t.isEmpty() && IsTokenEnd())
            break;
    }
    return t;
}

// Works like ReadToken, but spaces are kept and only CR and LF are dropped.
QByteArray TPDFimp::ReadLineToken(TPdfStream& s)
{
    QByteArray t;
    while (!s.AtEnd()) {
        const int b = ReadChar(s);
        if (b != 13 && b != 10)
            t.append(char(b));
        if (!t.isEmpty() && IsTokenEnd())
            break;
    }
    return t;
}

// Reads one byte and then steps back two, so it walks toward the start of the data. Bytes are
// prepended, so the token comes back in file order. It stops at the token end or at position 0 or
// 1.
QByteArray TPDFimp::ReadTokenBackward(TPdfStream& s)
{
    QByteArray t;
    for (;;) {
        if (s.AtEnd())
            break;
        const int b = ReadChar(s);
        if (!IsBlankOrEol(b))
            t.prepend(char(b));
        if (!t.isEmpty() && IsTokenEndBackward())
            break;
        if (s.Position() < 2)
            break; // the start of the data
        s.StepBack(2);
    }
    return t;
}

// Reads one value: a literal string with its parentheses, a hex string with its angle brackets,
// "<<", ">>", "[", "]", a name starting with "/", or plain bytes. A delimiter met after bytes are
// already gathered ends the token and is stepped back so the next read starts with it. For
// example, "/Type/Page" gives "/Type". A limit of 0 ends the token at IsTokenEnd or a space; a
// positive limit ends it at that many bytes.
bool TPDFimp::ReadValueInto(TPdfStream& s, QByteArray& value, qint64 limit)
{
    int b = 0;
    do {
        b = s.Read();
        if (b < 0)
            return false; // the end of the data: the caller's text stays as it was
    } while (IsBlankOrEol(b));
    // Steps back so the loop below reads the first non-blank byte again.
    s.StepBack(1);

    // The token is gathered here (short ones without allocating) and copied once.
    std::string t;
    while (!s.AtEnd()) {
        const int ch = ReadChar(s);
        switch (ch) {
        case 13:
        case 10:
        case 32:
            break;
        case '(':
            if (!t.empty()) {
                s.StepBack(1);
                SetValue(value, t);
                return true;
            }
            t.push_back('(');
            // A backslash and the byte after it are copied as they are, so "(a\)b)" stays whole
            // instead of ending at the escaped parenthesis.
            while (!s.AtEnd()) {
                const int d = ReadChar(s);
                if (d == '\\') {
                    t.push_back('\\');
                    if (!s.AtEnd())
                        t.push_back(char(ReadChar(s)));
                    continue;
                }
                if (d == ')')
                    break;
                t.push_back(char(d));
            }
            t.push_back(')');
            SetValue(value, t);
            return true;
        case '<': {
            if (!t.empty()) {
                s.StepBack(1);
                SetValue(value, t);
                return true;
            }
            if (s.AtEnd()) {
                value = "<";
                return true;
            }
            int d = ReadChar(s);
            if (d == '<') {
                value = "<<";
                return true;
            }
            t.push_back('<');
            // A hex string runs up to and including ">", or to the end of data when no ">"
            // follows.
            for (;;) {
                if (d == '>') {
                    t.push_back('>');
                    break;
                }
                t.push_back(char(d));
                if (s.AtEnd())
                    break;
                d = ReadChar(s);
            }
            SetValue(value, t);
            return true;
        }
        case '>':
            if (!t.empty()) {
                s.StepBack(1);
                SetValue(value, t);
                return true;
            }
            if (s.AtEnd()) {
                t.assign(1, '>');
                break;
            }
            {
                const int d = ReadChar(s);
                if (d == '>') {
                    value = ">>";
                    return true;
                }
                t.assign(1, '>');
                t.push_back(char(d));
                // A lone ">" followed by another byte is kept as the start of an ordinary token.
                if (limit == 0 ? (IsTokenEnd() || d == ' ') : qint64(t.size()) >= limit) {
                    SetValue(value, t);
                    return true;
                }
                continue;
            }
        case '[':
        case ']':
            if (t.empty()) {
                value = QByteArray(1, char(ch));
                return true;
            }
            s.StepBack(1);
            SetValue(value, t);
            return true;
        case '/':
            if (!t.empty()) {
                s.StepBack(1);
                SetValue(value, t);
                return true;
            }
            t.push_back('/');
            break;
        default:
            t.push_back(char(ch));
            break;
        }
        if (limit == 0) {
            if (IsTokenEnd() || ch == ' ')
                break;
        } else if (qint64(t.size()) >= limit) {
            break;
        }
    }
    SetValue(value, t);
    return true;
}

// The result flag is dropped; at the end of data value keeps its earlier contents.
void TPDFimp::ReadValue(TPdfStream& s, QByteArray& value, qint64 limit)
{
    ReadValueInto(s, value, limit);
}

QByteArray TPDFimp::ReadValue(TPdfStream& s, qint64 limit)
{
    QByteArray v;
    ReadValue(s, v, limit);
    return v;
}

// Tries "n g R" first. For "5 1 R" it returns "65541", which is (1 << 16) + 5, and sets isRef.
// Numbers outside the range give an empty value with isRef false, and the stream stays after the
// "R". Without an "R" it seeks back and reads a single value.
QByteArray TPDFimp::ReadRefOrValue(TPdfStream& s, bool& isRef)
{
    isRef = false;
    const qint64 p = s.Position();
    QByteArray v1, v2;
    ReadValue(s, v1);
    ReadValue(s, v2);
    if (ReadChar(s) == 'R') {
        qint64 n = 0, g = 0;
        if (!PdfToInt64(v1, n) || !PdfToInt64(v2, g) || n < 0 || n > 2147483647 || g < 0 || g > 65535)
            return QByteArray(); // not a reference after all: nothing usable
        isRef = true;
        return QByteArray::number((g << 16) + n);
    }
    s.Seek(p);
    QByteArray v;
    ReadValue(s, v);
    return v;
}

// The bytes are parsed with logging off and the limits lifted. If parsing throws, the entries read
// before the exception are still kept. source_ stays set, so Release can drop the entries and they
// are read again later.
void TPdfDicEntries::Parse() const
{
    // The bytes gave these entries once within the file's limits; read again
    // alone they give the same, so no limit applies here and nothing is logged.
    TPDFimp reader;
    reader.LogLevel = 0;
    reader.Limits.maxNesting = INT_MAX;
    reader.Limits.maxDicEntries = std::numeric_limits<qint64>::max();
    TPdfStream s(source_);
    TPDFDicArray list;
    try {
        reader.ParseDictionary(s, QByteArray(), ">>", "<<", list);
    } catch (const std::exception&) {
    }
    list_ = std::move(list);
}

void TPdfArrayEntries::Parse() const
{
    // As a dictionary's entries (above): read within the file's limits once,
    // they are read again the same way.
    TPDFimp reader;
    reader.LogLevel = 0;
    reader.Limits.maxNesting = INT_MAX;
    reader.Limits.maxDicEntries = std::numeric_limits<qint64>::max();
    // Taking the source out marks the elements as read, so Get does not parse them again.
    TPdfStream s(std::exchange(d_->source, QByteArray()));
    TPDFDicArray list;
    try {
        reader.ParseDictionary(s, QByteArray(), "]", "[", list);
    } catch (const std::exception&) {
    }
    d_->list = std::move(list);
}

int TPDFimp::AddDicEntry(TPDFDicArray& list, const QByteArray& key, const QByteArray& value, int kind)
{
    TPDFDicEl& e = list.emplace_back();
    e.key = key;
    e.value = value;
    e.dteType = kind;
    return int(list.size()) - 1;
}

// The total runs across the reader's whole file and throws once it passes maxDicEntries.
void TPDFimp::CountEntries(qint64 n)
{
    dicEntries_ += n;
    if (dicEntries_ > Limits.maxDicEntries)
        throw QzError("Too many dictionary entries in the file (limit " + QString::number(Limits.maxDicEntries) + ")");
}

// Parses entries until the closing token or the end of data. The Depth guard lowers nesting_ again
// on both return and throw. A value of "[" or "<<" seeks back to the position just after the key,
// so the nested call reads the opener itself. For an array each element becomes a key. The value
// read after it is the next element, so the parser seeks back and that element is read again as
// the next key: "[1 2]" gives keys "1" and "2" with empty values.
void TPDFimp::ParseDictionary(TPdfStream& s, const QByteArray& parentName, const QByteArray& closing,
                              const QByteArray& opening, TPDFDicArray& list)
{
    QByteArray first;
    // A limit of 2 bytes is enough to read "<<" or "[".
    ReadValue(s, first, 2);
    if (first != opening)
        throw QzError("Dictionary parsing error");
    if (nesting_ >= Limits.maxNesting)
        throw QzError("Dictionary parsing error: nesting deeper than " + QString::number(Limits.maxNesting));
    struct Depth {
        int& n;
        explicit Depth(int& v) : n(v) { ++n; }
        ~Depth() { --n; }
    } depth(nesting_);

    const bool isArray = opening == "[";
    for (;;) {
        if (s.AtEnd())
            break;
        bool keyRef = false;
        const QByteArray keyRead = ReadRefOrValue(s, keyRef);
        const qint64 p = s.Position();
        if (keyRead == closing || s.AtEnd())
            break;
        const QByteArray key = keyRead.startsWith('/') ? keyRead.mid(1) : keyRead;

        bool valueRef = false;
        QByteArray value = ReadRefOrValue(s, valueRef);
        if (LogLevel >= 3)
            WriteLog(3, "   dic:   ofs[" + QString::number(p) + "], par[" + QString::fromLatin1(parentName) + "], ent["
                            + QString::fromLatin1(key) + "]=" + QString::fromLatin1(value) + " ref:"
                            + (valueRef ? "1" : "0"));
        CountEntries(1);
        if (value == "[") {
            s.Seek(p);
            const int idx = AddDicEntry(list, key, QByteArray(), dteArray);
            ParseDictionary(s, key, "]", "[", list[size_t(idx)].SubDic);
        } else if (value == "<<") {
            s.Seek(p);
            const int idx = AddDicEntry(list, key, QByteArray(), dteDict);
            ParseDictionary(s, key, ">>", "<<", list[size_t(idx)].SubDic);
        } else if (value.startsWith('/')) {
            AddDicEntry(list, key, value.mid(1), dtePlain);
        } else if (value.size() >= 2 && value.startsWith('<') && value.endsWith('>')) {
            // White space inside a hex string is allowed by PDF and carries nothing.
            const QByteArray hex = StripWhite(value.mid(1, value.size() - 2));
            QByteArray text;
            // A "FEFF" prefix marks UTF-16 hex, so "<FEFF0041>" gives "A" after conversion to
            // Windows-1250.
            if (hex.left(4).toUpper() == "FEFF")
                text = PdfToCp1250(PdfHexToWideStr(hex.mid(4)));
            else
                text = PdfHexToStr(hex);
            AddDicEntry(list, key, text, dtePlain);
        } else if (value.startsWith('<')) {
            AddDicEntry(list, key, value, dtePlain);
        } else {
            if (isArray) {
                s.Seek(p);
                value.clear();
            }
            AddDicEntry(list, key, value, valueRef ? dteRef : dtePlain);
        }
        // Only measured (SkipArray): nothing is kept.
        if (skipping_)
            list.clear();
    }
}

// Parses the array only to measure it, keeping none of its entries. It returns the number of bytes
// from the start to one past the farthest position the stream reached, capped at the data size:
// starting at 100 with a reach of 149 gives 50. The guard clears skipping_ even when parsing
// throws.
qint64 TPDFimp::SkipArray(TPdfStream& s, const QByteArray& parentName)
{
    const qint64 from = s.Position();
    s.MarkReach();
    struct Skip {
        bool& on;
        explicit Skip(bool& v) : on(v) { on = true; }
        ~Skip() { on = false; }
    } skip(skipping_);
    TPDFDicArray none;
    ParseDictionary(s, parentName, "]", "[", none);
    return qMin<qint64>(s.Reach() + 1, s.Size()) - from;
}
