/*
 * Builds PDF files in memory for tests: the Add methods record numbered objects, fonts, forms and
 * pages, and Build serializes them. Every object version is kept in objs_ with the revision rev_
 * held when it was defined, and BeginUpdate starts a new revision that Build writes as an
 * incremental section chained by /Prev. Page, catalog and page tree objects and the Type0
 * ToUnicode maps are only produced at Build time by WritePageObjects, so fonts and Codes calls
 * made before Build are all reflected. Build writes either classic xref tables, one per revision
 * and optionally damaged on purpose, or a single object stream with a cross-reference stream.
 */
#include "tests/pdf/pdfwriter.h"

#include <QtGlobal>
#include <algorithm>
#include <zlib.h>

namespace {

// Uppercase hexadecimal left-padded with zeros, e.g. Hex4(0x41, 4) gives "0041"; a value needing
// more digits than asked for is not cut.
QByteArray Hex4(uint32_t v, int digits)
{
    return QByteArray::number(v, 16).toUpper().rightJustified(digits, '0');
}

// UTF-16 of a text as hexadecimal digits, four per unit.
QByteArray Utf16Hex(const QString& s)
{
    // Each QChar is one UTF-16 unit, so a character outside the BMP comes out as two four-digit
    // surrogate groups.
    QByteArray out;
    for (QChar ch : s)
        out += Hex4(ch.unicode(), 4);
    return out;
}

// Every reference uses generation 0, matching the "num 0 obj" headers Build writes.
QByteArray Ref(int num)
{
    return QByteArray::number(num) + " 0 R";
}

} // namespace

TestPdfWriter::TestPdfWriter() = default;

QByteArray TestPdfWriter::AddType0Font()
{
    return AddType0Font(Type0Options());
}

QByteArray TestPdfWriter::AddSimpleFont()
{
    return AddSimpleFont(SimpleOptions());
}

int TestPdfWriter::AddPage(const QByteArray& content)
{
    return AddPage(content, PageOptions());
}

QByteArray TestPdfWriter::Build()
{
    return Build(BuildOptions());
}

// Formats with four decimals, then trims trailing zeros and a bare point: 12.5 gives "12.5000"
// then "12.5", 600 gives "600", and a tiny negative such as -0.00001 rounds to "-0.0000", trimmed
// to "-0" and mapped to "0".
QByteArray TestPdfWriter::Num(double v)
{
    QByteArray s = QByteArray::number(v, 'f', 4);
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    if (s == "-0")
        s = "0";
    return s;
}

// compressBound gives the largest zlib output for this input size; the buffer is then shrunk to
// the length compress2 reports. Failure stops the test run through qFatal.
QByteArray TestPdfWriter::Deflate(const QByteArray& data)
{
    uLongf len = compressBound(uLong(data.size()));
    QByteArray out(int(len), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.constData()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        qFatal("TestPdfWriter: compress2 failed");
    out.resize(int(len));
    return out;
}

// Only parentheses and backslashes are escaped; every other byte, including line breaks and bytes
// above 127, is copied as it is.
QByteArray TestPdfWriter::Literal(const QByteArray& bytes)
{
    QByteArray out = "(";
    for (char ch : bytes) {
        if (ch == '(' || ch == ')' || ch == '\\')
            out += '\\';
        out += ch;
    }
    out += ')';
    return out;
}

QByteArray TestPdfWriter::Cp1250(const QString& text)
{
    // The letters a Polish invoice uses; anything else outside ASCII becomes "?".
    static const QMap<ushort, uchar> table = {
        {0x0104, 0xA5}, {0x0105, 0xB9}, {0x0106, 0xC6}, {0x0107, 0xE6}, {0x0118, 0xCA}, {0x0119, 0xEA},
        {0x0141, 0xA3}, {0x0142, 0xB3}, {0x0143, 0xD1}, {0x0144, 0xF1}, {0x00D3, 0xD3}, {0x00F3, 0xF3},
        {0x015A, 0x8C}, {0x015B, 0x9C}, {0x0179, 0x8F}, {0x017A, 0x9F}, {0x017B, 0xAF}, {0x017C, 0xBF},
        {0x00A0, 0xA0}, {0x00A7, 0xA7}, {0x00B0, 0xB0}, {0x00D7, 0xD7}, {0x20AC, 0x80}, {0x2013, 0x96},
        {0x2014, 0x97}, {0x201E, 0x84}, {0x201D, 0x94},
    };
    // One output byte per UTF-16 unit, so the result is as long as the text.
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        ushort u = ch.unicode();
        if (u < 0x80)
            out += char(u);
        else
            out += char(table.value(u, '?'));
    }
    return out;
}

// Returns the version of object num in the current revision, creating it if absent; defining the
// same number again in one revision reuses that entry, while a later revision gets a new entry
// that Build writes in its own section.
TestPdfWriter::Obj& TestPdfWriter::Define(int num)
{
    for (Obj& o : objs_)
        if (o.num == num && o.rev == rev_)
            return o;
    Obj o;
    o.num = num;
    o.rev = rev_;
    objs_.push_back(o);
    return objs_.back();
}

// Hands out numbers in increasing order; they are never reused.
int TestPdfWriter::Reserve()
{
    return nextNum_++;
}

// A num of zero or less takes a fresh number; a positive num replaces the body of that object in
// the current revision.
int TestPdfWriter::AddObject(const QByteArray& body, int num)
{
    if (num <= 0)
        num = Reserve();
    Obj& o = Define(num);
    o.stream = false;
    o.body = body;
    return num;
}

// compress is read by Build: 1 always deflates, -1 deflates only when BuildOptions::flate is set,
// and other values leave the data as given.
int TestPdfWriter::AddStream(const QByteArray& dictEntries, const QByteArray& data, int num, int compress)
{
    if (num <= 0)
        num = Reserve();
    Obj& o = Define(num);
    o.stream = true;
    o.body = dictEntries;
    o.data = data;
    o.compress = compress;
    return num;
}

// The stream is stored with compress 0 and an explicit filter list, so Build encodes it through
// that list instead of the compress flag.
int TestPdfWriter::AddEncodedStream(const QByteArray& dictEntries, const QByteArray& data,
                                    const QList<QByteArray>& filters, int num)
{
    num = AddStream(dictEntries, data, num, 0);
    Define(num).filters = filters;
    return num;
}

// Each group of up to four bytes is read big-endian with zero padding and written as len + 1
// base-85 digits, so a final group of two bytes yields three characters; a full group of four zero
// bytes becomes "z". Only the "~>" end marker is appended.
QByteArray TestPdfWriter::Ascii85(const QByteArray& data)
{
    QByteArray out;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; i += 4) {
        const qsizetype len = std::min<qsizetype>(4, n - i);
        quint32 v = 0;
        for (int k = 0; k < 4; ++k)
            v = v << 8 | (k < len ? quint8(data[i + k]) : 0);
        if (v == 0 && len == 4) {
            out += 'z';
            continue;
        }
        char g[5];
        for (int k = 4; k >= 0; --k) {
            g[k] = char('!' + v % 85);
            v /= 85;
        }
        out.append(g, len + 1);
    }
    return out + "~>";
}

// Reserves the Type0 font, its CIDFont, descriptor and, unless noToUnicode, a ToUnicode stream
// whose data stays empty until WritePageObjects fills it from the codes handed out by Codes. The
// resource name counts simple and Type0 fonts together, so the third font added is F3.
QByteArray TestPdfWriter::AddType0Font(const Type0Options& opt)
{
    if (opt.codeBytes != 1 && opt.codeBytes != 2)
        qFatal("TestPdfWriter: codeBytes must be 1 or 2");
    Type0 f;
    f.res = "F" + QByteArray::number(fontOrder_.size() + 1);
    f.opt = opt;
    f.fontNum = Reserve();
    f.cidNum = Reserve();
    f.descNum = Reserve();
    if (!opt.noToUnicode)
        f.mapNum = Reserve();
    QByteArray base = "/" + opt.baseFont;
    AddObject("<< /Type /Font /Subtype /Type0 /BaseFont " + base + " /Encoding /Identity-H /DescendantFonts ["
                  + Ref(f.cidNum) + "]" + (f.mapNum ? " /ToUnicode " + Ref(f.mapNum) : QByteArray()) + " >>",
              f.fontNum);
    AddObject("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + base
                  + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                  + Ref(f.descNum) + " /DW 600 /CIDToGIDMap /Identity >>",
              f.cidNum);
    AddObject("<< /Type /FontDescriptor /FontName " + base
                  + " /Flags 4 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236"
                    " /CapHeight 700 /StemV 80 >>",
              f.descNum);
    if (f.mapNum)
        AddStream("", QByteArray(), f.mapNum); // the map is written by Build
    fontNums_[f.res] = f.fontNum;
    fontOrder_ << f.res;
    type0_.push_back(f);
    return f.res;
}

// The ToUnicode bytes are taken as given and written as a stream only when non-empty; Codes
// refuses this font because it is not in type0_.
QByteArray TestPdfWriter::AddSimpleFont(const SimpleOptions& opt)
{
    QByteArray res = "F" + QByteArray::number(fontOrder_.size() + 1);
    int num = Reserve();
    int mapNum = opt.toUnicode.isEmpty() ? 0 : Reserve();
    QByteArray body = "<< /Type /Font /Subtype /Type1 /BaseFont /" + opt.baseFont;
    if (!opt.encoding.isEmpty())
        body += " /Encoding " + opt.encoding;
    body += " /FirstChar " + QByteArray::number(opt.firstChar) + " /LastChar " + QByteArray::number(opt.lastChar);
    if (mapNum)
        body += " /ToUnicode " + Ref(mapNum);
    body += " >>";
    AddObject(body, num);
    if (mapNum)
        AddStream("", opt.toUnicode, mapNum);
    fontNums_[res] = num;
    fontOrder_ << res;
    return res;
}

// Returns 0 for a resource name that no Add*Font call returned.
int TestPdfWriter::FontObject(const QByteArray& resName) const
{
    return fontNums_.value(resName, 0);
}

// Assigns a code to each UTF-16 unit the first time it is seen and reuses it afterwards, recording
// both directions so the ToUnicode map written later covers exactly the text encoded so far.
QByteArray TestPdfWriter::Codes(const QByteArray& resName, const QString& text)
{
    Type0* f = nullptr;
    for (Type0& t : type0_)
        if (t.res == resName)
            f = &t;
    if (!f)
        qFatal("TestPdfWriter: %s is not a Type0 font", resName.constData());
    QByteArray out;
    const int digits = f->opt.codeBytes * 2;
    for (QChar ch : text) {
        QString key(ch);
        uint32_t code;
        auto it = f->charToCode.constFind(key);
        if (it != f->charToCode.constEnd()) {
            code = it.value();
        } else {
            // With unicodeCodes and two-byte codes the code is the unit itself, e.g. "ą" becomes
            // 0105; otherwise codes are handed out in sequence from nextCode.
            if (f->opt.unicodeCodes && f->opt.codeBytes == 2) {
                code = ch.unicode();
            } else {
                code = f->nextCode++;
                // One-byte fonts stop at 0xFF and two-byte fonts at 0xFFFF.
                if (code > (f->opt.codeBytes == 1 ? 0xFFu : 0xFFFFu))
                    qFatal("TestPdfWriter: font %s ran out of codes", resName.constData());
            }
            f->charToCode.insert(key, code);
            f->codeToText.insert(code, key);
        }
        out += Hex4(code, digits);
    }
    return out;
}

QByteArray TestPdfWriter::Hex(const QByteArray& resName, const QString& text)
{
    return "<" + Codes(resName, text) + ">";
}

// Same codes as Hex, but as raw bytes inside a literal string, escaped by Literal.
QByteArray TestPdfWriter::Literal2(const QByteArray& resName, const QString& text)
{
    return Literal(QByteArray::fromHex(Codes(resName, text)));
}

// A toUnicodeOverride replaces the generated CMap entirely; otherwise the codespace is one or two
// bytes wide according to codeBytes.
QByteArray TestPdfWriter::ToUnicodeText(const Type0& f) const
{
    if (!f.opt.toUnicodeOverride.isEmpty())
        return f.opt.toUnicodeOverride;
    const int digits = f.opt.codeBytes * 2;
    QByteArray out = "/CIDInit /ProcSet findresource begin\n"
                     "12 dict begin\n"
                     "begincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n"
                     "/CMapType 2 def\n"
                     "1 begincodespacerange\n";
    out += digits == 2 ? "<00> <FF>\n" : "<0000> <FFFF>\n";
    out += "endcodespacerange\n";

    // Lines, each "<src> <dst>" (bfchar) or "<lo> <hi> <dst>" (bfrange); at most 100 per block.
    QList<QByteArray> lines;
    bool ranges = f.opt.bfrange;
    auto it = f.codeToText.constBegin();
    while (it != f.codeToText.constEnd()) {
        uint32_t lo = it.key();
        QString dst = it.value();
        uint32_t hi = lo;
        auto next = std::next(it);
        // With codes 0x41, 0x42, 0x43 mapped to "A", "B", "C" one line "<0041> <0043> <0041>"
        // results; the low-byte check stops a range at a block end, so 0xFE, 0xFF, 0x100 split
        // after 0xFF. Destinations longer than one unit stay single-code ranges.
        if (ranges && dst.size() == 1) {
            // Extend while codes and destinations both go up by one, within one low byte block.
            while (next != f.codeToText.constEnd() && next.key() == hi + 1 && next.value().size() == 1
                   && next.value()[0].unicode() == dst[0].unicode() + (hi + 1 - lo) && ((hi + 1) & 0xFF) != 0) {
                ++hi;
                ++next;
            }
        }
        if (ranges)
            lines << "<" + Hex4(lo, digits) + "> <" + Hex4(hi, digits) + "> <" + Utf16Hex(dst) + ">";
        else
            lines << "<" + Hex4(lo, digits) + "> <" + Utf16Hex(dst) + ">";
        it = next;
    }
    // The entries are split into blocks of at most 100, so 250 lines give blocks of 100, 100 and
    // 50, each with its own count.
    for (int start = 0; start < lines.size(); start += 100) {
        int n = std::min<int>(100, int(lines.size()) - start);
        out += QByteArray::number(n) + (ranges ? " beginbfrange\n" : " beginbfchar\n");
        for (int i = 0; i < n; ++i)
            out += lines[start + i] + "\n";
        out += ranges ? "endbfrange\n" : "endbfchar\n";
    }
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

// The form's /Resources lists the fonts registered when it is added, so fonts added afterwards are
// absent from it; forms are named Fm1, Fm2 and so on.
QByteArray TestPdfWriter::AddFormXObject(const QByteArray& content, double width, double height)
{
    QByteArray res = "Fm" + QByteArray::number(formOrder_.size() + 1);
    int num = AddStream("/Type /XObject /Subtype /Form /BBox [0 0 " + Num(width) + " " + Num(height) + "] /Resources << "
                            + FontResources() + " >>",
                        content);
    forms_[res] = num;
    formOrder_ << res;
    return res;
}

QByteArray TestPdfWriter::FontResources() const
{
    QByteArray out = "/Font <<";
    for (const QByteArray& r : fontOrder_)
        out += " /" + r + " " + Ref(fontNums_.value(r));
    out += " >>";
    return out;
}

// Returns nothing when no form exists, and otherwise starts with a space so it can be appended
// right after the font dictionary.
QByteArray TestPdfWriter::XObjectResources() const
{
    if (formOrder_.isEmpty())
        return QByteArray();
    QByteArray out = " /XObject <<";
    for (const QByteArray& r : formOrder_)
        out += " /" + r + " " + Ref(forms_.value(r));
    out += " >>";
    return out;
}

// Only numbers are reserved here; the page dictionary and its resource objects are written by
// WritePageObjects in the revision recorded in p.rev. Each content part becomes its own stream.
int TestPdfWriter::AddPage(const QByteArray& content, const PageOptions& opt)
{
    Page p;
    p.opt = opt;
    p.rev = rev_;
    p.num = Reserve();
    if (opt.resources != Resources::Inline)
        p.resNum = Reserve();
    if (opt.resources == Resources::FontDictRef)
        p.fontDictNum = Reserve();
    const QList<QByteArray> parts = opt.contentParts.isEmpty() ? QList<QByteArray>{content} : opt.contentParts;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Filters are matched to parts by index; a part without a filter list, or with an empty
        // one, is stored through AddStream without a filter list.
        const QList<QByteArray> filters = i < opt.contentFilters.size() ? opt.contentFilters[i] : QList<QByteArray>();
        p.contents << (filters.isEmpty() ? AddStream("", parts[i]) : AddEncodedStream("", parts[i], filters));
    }
    pages_.push_back(p);
    // Remembers the last revision that added a page, which bounds the page tree rewrites in
    // WritePageObjects.
    pagesRev_ = rev_;
    return p.num;
}

// Objects defined after this call land in the next revision and are written after the earlier ones
// as an update section.
void TestPdfWriter::BeginUpdate()
{
    ++rev_;
}

// Regenerates the page-related objects on each Build; since Define reuses an entry with the same
// number and revision, building twice replaces them instead of duplicating them.
void TestPdfWriter::WritePageObjects()
{
    const int saveRev = rev_;
    // Type0 maps hold the characters encoded so far.
    for (const Type0& f : type0_) {
        if (!f.mapNum)
            continue;
        for (Obj& o : objs_)
            if (o.num == f.mapNum)
                o.data = ToUnicodeText(f);
    }
    bool nodeBox = false;
    QByteArray nodeBoxText;
    for (const Page& p : pages_) {
        // Define files objects under rev_, so switching to the page's revision keeps its page and
        // resource objects in the section that added the page.
        rev_ = p.rev;
        QByteArray res = FontResources() + XObjectResources();
        QByteArray body = "<< /Type /Page /Parent 2 0 R";
        // A page without an inline box inherits one from the tree node, sized after the first such
        // page; later non-inline pages get that same size whatever their options say.
        if (p.opt.mediaBoxInline) {
            body += " /MediaBox [0 0 " + Num(p.opt.width) + " " + Num(p.opt.height) + "]";
        } else if (!nodeBox) {
            nodeBox = true;
            nodeBoxText = " /MediaBox [0 0 " + Num(p.opt.width) + " " + Num(p.opt.height) + "]";
        }
        if (p.opt.resources == Resources::Inline)
            body += " /Resources << " + res + " >>";
        else
            body += " /Resources " + Ref(p.resNum);
        // A single part is written as a direct reference unless contentsAsArray asks for an array
        // of one element.
        if (p.contents.size() == 1 && !p.opt.contentsAsArray) {
            body += " /Contents " + Ref(p.contents[0]);
        } else {
            body += " /Contents [";
            for (int i = 0; i < p.contents.size(); ++i)
                body += (i ? " " : "") + Ref(p.contents[i]);
            body += "]";
        }
        body += " >>";
        AddObject(body, p.num);
        if (p.opt.resources == Resources::Ref)
            AddObject("<< " + res + " >>", p.resNum);
        else if (p.opt.resources == Resources::FontDictRef) {
            AddObject("<< /Font " + Ref(p.fontDictNum) + XObjectResources() + " >>", p.resNum);
            AddObject(FontResources().mid(6), p.fontDictNum); // "<< /F1 5 0 R ... >>"
        }
    }
    // Catalog and page tree node; the node is written again in every revision that added pages.
    rev_ = 0;
    AddObject("<< /Type /Catalog /Pages 2 0 R >>", 1);
    // The tree node, object 2, is written in revision 0 and again in each later revision that
    // added a page, listing all pages of that and earlier revisions; with pages in revisions 0 and
    // 2 it is written with one kid in revision 0 and two kids in revision 2, and revision 1 is
    // skipped.
    for (int r = 0; r <= pagesRev_; ++r) {
        QByteArray kids;
        int count = 0;
        for (const Page& p : pages_) {
            if (p.rev <= r) {
                kids += (count ? " " : "") + Ref(p.num);
                ++count;
            }
        }
        if (r > 0) {
            bool added = false;
            for (const Page& p : pages_)
                added = added || p.rev == r;
            if (!added)
                continue;
        }
        rev_ = r;
        AddObject("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + nodeBoxText + " >>", 2);
    }
    rev_ = saveRev;
}

// Numbers for the info dictionary, linearization marker, indirect lengths, object stream and xref
// stream are taken above the highest object number, which starts at 2 for the catalog and tree
// node.
QByteArray TestPdfWriter::Build(const BuildOptions& opt)
{
    WritePageObjects();
    const QByteArray eol = opt.crlf ? "\r\n" : "\n";
    // Each classic xref entry must be 20 bytes: 10 offset digits, a space, 5 generation digits, a
    // space, the type letter and a two-byte end, hence " \n" or "\r\n".
    const QByteArray entryEnd = opt.crlf ? "\r\n" : " \n";

    int maxNum = 2;
    int maxRev = 0;
    for (const Obj& o : objs_) {
        maxNum = std::max(maxNum, o.num);
        maxRev = std::max(maxRev, o.rev);
    }
    int extraNum = maxNum; // numbers for objects that exist only in the file (lengths, /Info, ...)
    int infoNum = opt.producer.isEmpty() ? 0 : ++extraNum;
    int linNum = opt.linearizedMarker ? ++extraNum : 0;

    // Returns the bytes to place between stream and endstream and sets the /Filter entry to add to
    // the dictionary.
    auto streamBytes = [&](const Obj& o, QByteArray* dictExtra) {
        if (!o.filters.isEmpty()) {
            QByteArray data = o.data;
            QByteArray names;
            // Filters are applied last to first so a reader undoing them in listed order recovers
            // the data: for [ASCII85Decode FlateDecode] the data is deflated and then
            // ASCII85-encoded. Names other than these three are still listed in /Filter but leave
            // the bytes unchanged.
            for (qsizetype i = o.filters.size() - 1; i >= 0; --i) {
                if (o.filters[i] == "FlateDecode")
                    data = Deflate(data);
                else if (o.filters[i] == "ASCII85Decode")
                    data = Ascii85(data);
                else if (o.filters[i] == "ASCIIHexDecode")
                    data = data.toHex().toUpper() + ">";
            }
            for (const QByteArray& f : o.filters)
                names += " /" + f;
            *dictExtra = o.filters.size() == 1 ? " /Filter" + names : " /Filter [" + names + " ]";
            return data;
        }
        // Without a filter list the compress flag decides, and the only filter written is
        // FlateDecode.
        bool z = o.compress == 1 || (o.compress == -1 && opt.flate);
        QByteArray data = z ? Deflate(o.data) : o.data;
        *dictExtra = z ? " /Filter /FlateDecode" : "";
        return data;
    };

    // The second line holds four bytes above 127 so that tools treat the file as binary.
    QByteArray out = "%PDF-" + opt.version + eol + "%\xE2\xE3\xCF\xD3" + eol;
    QMap<int, qint64> offs;         // object number -> offset (last written wins)
    QMap<int, QPair<int, int>> inStm; // object number -> (object stream, index)

    auto writePlain = [&](int num, const QByteArray& body) {
        offs[num] = out.size();
        out += QByteArray::number(num) + " 0 obj" + eol + body + eol + "endobj" + eol;
    };
    // Writes a stream object; returns the numbers of the objects it added (its length object).
    auto writeStream = [&](int num, const QByteArray& entries, const QByteArray& data, const QByteArray& filter,
                           QList<int>* added) {
        offs[num] = out.size();
        QByteArray len = QByteArray::number(data.size());
        int lenNum = 0;
        if (opt.lengthAsRef) {
            lenNum = ++extraNum;
            len = Ref(lenNum);
        }
        QByteArray dict = "<<";
        if (!entries.isEmpty())
            dict += " " + entries;
        dict += " /Length " + len + filter + " >>";
        out += QByteArray::number(num) + " 0 obj" + eol + dict + eol + "stream" + eol + data + eol + "endstream" + eol
               + "endobj" + eol;
        if (lenNum) {
            writePlain(lenNum, QByteArray::number(data.size()));
            if (added)
                *added << lenNum;
        }
    };

    // The marker is the first object in the file and its /N carries the page count.
    if (linNum)
        writePlain(linNum, "<< /Linearized 1 /L 0 /H [0 0] /O 3 /E 0 /N " + QByteArray::number(pages_.size())
                               + " /T 0 >>");

    // In this mode all revisions collapse into one section and the damage options have no effect.
    if (opt.xref == Xref::ObjectStreams) {
        // The newest version of every object; plain objects go into one object stream.
        QMap<int, const Obj*> latest;
        // With <= the later entry in objs_ wins between equal revisions, and a higher revision
        // always wins.
        for (const Obj& o : objs_)
            if (!latest.contains(o.num) || latest[o.num]->rev <= o.rev)
                latest[o.num] = &o;
        QList<int> packed;
        for (auto it = latest.constBegin(); it != latest.constEnd(); ++it) {
            const Obj& o = *it.value();
            if (o.stream) {
                QByteArray filt;
                QByteArray data = streamBytes(o, &filt);
                writeStream(o.num, o.body, data, filt, nullptr);
            } else {
                packed << o.num;
            }
        }
        if (infoNum)
            packed << infoNum;
        int stmNum = ++extraNum;
        QByteArray header, body;
        // The header pairs each object number with its offset from the start of the body, and
        // /First is the header length; two five-byte bodies numbered 3 and 4 with a "\n" line end
        // give the header "3 0 4 6\n".
        for (int i = 0; i < packed.size(); ++i) {
            int n = packed[i];
            QByteArray text = n == infoNum ? "<< /Producer " + Literal(opt.producer) + " >>" : latest[n]->body;
            header += QByteArray::number(n) + " " + QByteArray::number(body.size()) + " ";
            body += text + eol;
            inStm[n] = {stmNum, i};
        }
        header.chop(1);
        header += eol;
        Obj stm;
        stm.data = header + body;
        QByteArray filt;
        QByteArray data = streamBytes(stm, &filt);
        writeStream(stmNum, "/Type /ObjStm /N " + QByteArray::number(packed.size()) + " /First "
                                + QByteArray::number(header.size()),
                    data, filt, nullptr);

        int xrefNum = ++extraNum;
        const int size = xrefNum + 1;
        const qint64 xrefOff = out.size();
        offs[xrefNum] = xrefOff;
        QByteArray rows;
        // Each row is a type byte, four bytes big-endian for an offset or object stream number,
        // and two bytes for the index or generation, matching /W [1 4 2]; an offset 0x1234 is
        // stored as 00 00 12 34.
        auto put = [&rows](int type, qint64 f2, int f3) {
            rows += char(type);
            for (int s = 24; s >= 0; s -= 8)
                rows += char((f2 >> s) & 0xFF);
            rows += char((f3 >> 8) & 0xFF);
            rows += char(f3 & 0xFF);
        };
        // Entry 0 and any number never written become free entries; the xref stream itself appears
        // as type 1 because its offset was recorded in offs first.
        for (int n = 0; n < size; ++n) {
            if (inStm.contains(n))
                put(2, inStm[n].first, inStm[n].second);
            else if (offs.contains(n))
                put(1, offs[n], 0);
            else
                put(0, 0, n == 0 ? 0xFFFF : 0);
        }
        Obj x;
        x.data = rows;
        QByteArray xfilt;
        QByteArray xdata = streamBytes(x, &xfilt);
        // The cross-reference stream carries its own length directly (it cannot refer to an object).
        QByteArray dict = "<< /Type /XRef /Size " + QByteArray::number(size) + " /W [1 4 2] /Index [0 "
                          + QByteArray::number(size) + "] /Root 1 0 R"
                          + (infoNum ? " /Info " + Ref(infoNum) : QByteArray())
                          + (opt.trailerExtra.isEmpty() ? QByteArray() : " " + opt.trailerExtra) + " /Length "
                          + QByteArray::number(xdata.size()) + xfilt + " >>";
        out += QByteArray::number(xrefNum) + " 0 obj" + eol + dict + eol + "stream" + eol + xdata + eol + "endstream"
               + eol + "endobj" + eol;
        out += "startxref" + eol + QByteArray::number(xrefOff) + eol + "%%EOF" + eol;
        return out;
    }

    // Each revision becomes its own section: its objects sorted by number, then its xref table and
    // a trailer whose /Prev points at the previous section's table.
    qint64 prevXref = -1;
    for (int r = 0; r <= maxRev; ++r) {
        QMap<int, qint64> secOffs; // entries of this section
        qint64 firstObj = out.size();
        std::vector<const Obj*> list;
        for (const Obj& o : objs_)
            if (o.rev == r)
                list.push_back(&o);
        std::sort(list.begin(), list.end(), [](const Obj* a, const Obj* b) { return a->num < b->num; });
        for (const Obj* o : list) {
            if (o->stream) {
                QByteArray filt;
                QByteArray data = streamBytes(*o, &filt);
                QList<int> added;
                writeStream(o->num, o->body, data, filt, &added);
                for (int n : added)
                    secOffs[n] = offs[n];
            } else {
                writePlain(o->num, o->body);
            }
            secOffs[o->num] = offs[o->num];
        }
        if (r == 0 && infoNum) {
            writePlain(infoNum, "<< /Producer " + Literal(opt.producer) + " >>");
            secOffs[infoNum] = offs[infoNum];
        }
        if (r == 0 && linNum)
            secOffs[linNum] = offs[linNum];

        // NoEof drops the table, trailer and startxref of every section, and NoXref writes a
        // trailer with startxref 0 and no table; neither updates prevXref.
        if (opt.damage == Damage::NoEof)
            continue;
        if (opt.damage == Damage::NoXref) {
            out += "trailer" + eol + "<< /Size " + QByteArray::number(extraNum + 1) + " /Root 1 0 R "
                   + (opt.trailerExtra.isEmpty() ? QByteArray() : opt.trailerExtra + " ") + ">>" + eol;
            out += "startxref" + eol + "0" + eol + "%%EOF" + eol;
            continue;
        }
        const qint64 xrefOff = out.size();
        // WrongOffsets moves every recorded offset 7 bytes forward so lookups miss the object
        // headers.
        const int shift = opt.damage == Damage::WrongOffsets ? 7 : 0;
        out += "xref" + eol;
        auto entry = [&](qint64 off, int gen, char kind) {
            out += QByteArray::number(off).rightJustified(10, '0') + " " + QByteArray::number(gen).rightJustified(5, '0')
                   + " " + kind + entryEnd;
        };
        // The first table spans numbers 0 to extraNum in one subsection; numbers with no object
        // written in revision 0 are listed as free.
        if (r == 0) {
            const int size = extraNum + 1;
            out += "0 " + QByteArray::number(size) + eol;
            entry(0, 65535, 'f');
            for (int n = 1; n < size; ++n) {
                if (secOffs.contains(n))
                    entry(secOffs[n] + shift, 0, 'n');
                else
                    entry(0, 0, 'f');
            }
        } else {
            // One subsection per run of consecutive numbers.
            QList<int> nums = secOffs.keys();
            // Consecutive numbers share a subsection: for 4, 5 and 9 the headers are "4 2" and "9
            // 1".
            for (int i = 0; i < nums.size();) {
                int j = i;
                while (j + 1 < nums.size() && nums[j + 1] == nums[j] + 1)
                    ++j;
                out += QByteArray::number(nums[i]) + " " + QByteArray::number(j - i + 1) + eol;
                for (int k = i; k <= j; ++k)
                    entry(secOffs[nums[k]] + shift, 0, 'n');
                i = j + 1;
            }
        }
        out += "trailer" + eol + "<< /Size " + QByteArray::number(extraNum + 1) + " /Root 1 0 R";
        if (infoNum)
            out += " /Info " + Ref(infoNum);
        if (prevXref >= 0)
            out += " /Prev " + QByteArray::number(prevXref);
        if (!opt.trailerExtra.isEmpty())
            out += " " + opt.trailerExtra;
        out += " >>" + eol;
        // StartxrefWrong points three bytes into the section's first object instead of at its
        // table.
        qint64 start = opt.damage == Damage::StartxrefWrong ? firstObj + 3 : xrefOff;
        out += "startxref" + eol + QByteArray::number(start) + eol + "%%EOF" + eol;
        if (opt.damage == Damage::GarbageAfterEof)
            out += "% trailing bytes that a careless writer left here" + eol;
        // The next section's trailer links back to this table through /Prev.
        prevXref = xrefOff;
    }
    return out;
}
