#pragma once
// A small PDF writer for the tests and benchmarks of the PDF reader.
//
// It builds a whole PDF file in memory from pieces the test states exactly:
// raw content streams given as text, fonts (composite Type0 fonts with a
// ToUnicode map, simple fonts with WinAnsi or an explicit encoding), pages,
// Form XObjects and arbitrary extra objects. The file can be written with a
// classic cross-reference table (optionally followed by incremental updates),
// or with its plain objects packed into an object stream and a cross-reference
// stream, with or without Flate compression, and deliberately broken (wrong
// table offsets, no table, no "%%EOF") so the rebuild-by-scanning path is hit.
//
// Typical use:
//
//     TestPdfWriter w;
//     QByteArray f1 = w.AddType0Font();            // resource name "F1"
//     w.AddPage("BT /" + f1 + " 12 Tf 1 0 0 1 100 700 Tm "
//               + w.Hex(f1, "Zażółć gęślą jaźń") + " Tj ET");
//     QByteArray pdf = w.Build();                  // or w.Build(opts)
//
// Numbering: object 1 is the catalog, object 2 the page tree node; every
// other object gets the next free number when it is added, so a test can
// predict numbers (each Add* returns the number it used).
//
// The text shown with a Type0 font is encoded by Hex()/Literal2(): each new
// character gets the next code of that font (or its UTF-16 value, see
// Type0Options::unicodeCodes), and the ToUnicode map of every Type0 font is
// written by Build() from the characters encoded so far, so encode all text
// before building.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <vector>

class TestPdfWriter {
public:
    // How the cross-reference information is written.
    enum class Xref {
        Table,         // classic "xref" table and "trailer" (one section per revision)
        ObjectStreams, // plain objects packed into one /ObjStm, cross-reference stream (/Type /XRef);
                       // updates are merged into one section holding the newest version of each object
    };
    // Deliberate damage, applied while writing (Table layout only; ignored with ObjectStreams).
    enum class Damage {
        None,
        WrongOffsets,    // every in-use table entry points 7 bytes past its object
        StartxrefWrong,  // "startxref" gives an offset inside the first object, not the table
        NoXref,          // no table; a trailer without /Prev; "startxref" gives 0
        NoEof,           // the file ends after the objects: no table, no trailer, no "%%EOF"
        GarbageAfterEof, // 40 bytes of text after "%%EOF"
    };
    struct BuildOptions {
        Xref xref = Xref::Table;
        bool flate = false;            // compress every stream (contents, maps, object stream, xref stream)
        bool crlf = false;             // CR LF line ends instead of LF
        bool lengthAsRef = false;      // every /Length is a reference to a plain object holding the number
        bool linearizedMarker = false; // first object is a (fake) linearization dictionary
        Damage damage = Damage::None;
        QByteArray version = "1.7";    // header "%PDF-<version>"
        QByteArray producer;           // when not empty, an /Info dictionary with /Producer
        QByteArray trailerExtra;       // entries written into every trailer as given ("/Encrypt 9 0 R")
    };

    // Composite font options.
    struct Type0Options {
        QByteArray baseFont = "ABCDEF+DejaVuSans"; // /BaseFont (the subset prefix is what real files carry)
        int codeBytes = 2;          // 2: codespace <0000> <FFFF>; 1: codespace <00> <FF>
        bool unicodeCodes = false;  // code = the character's UTF-16 value (2-byte codes only)
        bool bfrange = false;       // write consecutive codes as bfrange lines instead of bfchar
        bool noToUnicode = false;   // leave /ToUnicode out
        QByteArray toUnicodeOverride; // when not empty: the whole ToUnicode stream text, written as given
    };
    // Simple font options.
    struct SimpleOptions {
        QByteArray baseFont = "Helvetica";
        // /Encoding as written after the key: "/WinAnsiEncoding" (default), "" for none,
        // or a dictionary such as "<< /Type /Encoding /Differences [ 32 /space ] >>".
        QByteArray encoding = "/WinAnsiEncoding";
        int firstChar = 32;
        int lastChar = 255;
        QByteArray toUnicode; // when not empty: a ToUnicode stream with this CMap text
    };
    // Page options.
    enum class Resources {
        Ref,            // /Resources n 0 R, its /Font written inline in that object
        Inline,         // /Resources << ... >> in the page
        FontDictRef,    // /Resources n 0 R whose /Font is itself a reference to a font dictionary
    };
    struct PageOptions {
        double width = 595.28;
        double height = 841.89;
        bool mediaBoxInline = true; // false: /MediaBox is only on the page tree node
        Resources resources = Resources::Ref;
        // When not empty, the page content is these streams (an array /Contents [a b c]);
        // the content argument of AddPage is then ignored.
        QList<QByteArray> contentParts;
        bool contentsAsArray = false; // one stream, but written as /Contents [n 0 R]
        // Filter chain of content stream i (of contentParts, or of the one
        // content when contentParts is empty), in decoding order, e.g.
        // {"ASCII85Decode", "FlateDecode"}; the data is encoded to match.
        // Missing or empty: the stream follows BuildOptions::flate.
        QList<QList<QByteArray>> contentFilters;
    };

    TestPdfWriter();

    // --- fonts -------------------------------------------------------------
    // Adds a Type0 font (Identity-H, a CIDFontType2 descendant, a descriptor
    // without a font file, and a ToUnicode map); returns its resource name
    // ("F1", "F2", ...). Every page lists every font in its resources.
    QByteArray AddType0Font();
    QByteArray AddType0Font(const Type0Options& opt);
    // Adds a simple (Type1) font; returns its resource name.
    QByteArray AddSimpleFont();
    QByteArray AddSimpleFont(const SimpleOptions& opt);
    // Object number of a font given by its resource name (0 when unknown).
    int FontObject(const QByteArray& resName) const;

    // --- text encoding for content streams ---------------------------------
    // The hex string "<...>" of the codes of text in Type0 font resName.
    QByteArray Hex(const QByteArray& resName, const QString& text);
    // The same codes as a literal string "(...)" (two bytes per code, escaped);
    // only meaningful for codes below 256, i.e. a string whose bytes start with 0.
    QByteArray Literal2(const QByteArray& resName, const QString& text);
    // A literal string "(...)" of raw bytes with "(", ")" and "\" escaped.
    static QByteArray Literal(const QByteArray& bytes);
    // Text as Windows-1250 bytes (the reader's 8-bit code page), for simple fonts.
    static QByteArray Cp1250(const QString& text);

    // --- objects -----------------------------------------------------------
    // Reserves the next object number (define it later with AddObject/AddStream).
    int Reserve();
    // Adds a plain object: body is the text between "obj" and "endobj"
    // ("<< /Type /Foo >>", "[1 2 3]", "42"). num 0 takes the next number;
    // an existing number in a later revision writes a new version of it.
    int AddObject(const QByteArray& body, int num = 0);
    // Adds a stream object: dictEntries are the dictionary entries without
    // "<<", ">>", /Length and /Filter (they are added). compress: -1 follows
    // BuildOptions::flate, 0 never, 1 always.
    int AddStream(const QByteArray& dictEntries, const QByteArray& data, int num = 0, int compress = -1);
    // A stream written with this filter chain (decoding order); the data is
    // encoded by each filter in reverse order. Encoders: ASCII85Decode,
    // ASCIIHexDecode, FlateDecode; any other name is written with the data
    // left as given (as a reader that cannot decode it must see it).
    int AddEncodedStream(const QByteArray& dictEntries, const QByteArray& data, const QList<QByteArray>& filters,
                         int num = 0);
    // A Form XObject with this content; returns its resource name ("Fm1", ...).
    // Every page lists every form under /XObject of its resources (inline with
    // Resources::Inline, else in the resources object). Add forms before pages
    // are built; the form's own /Resources name the fonts added before it.
    QByteArray AddFormXObject(const QByteArray& content, double width = 200, double height = 100);
    // Object number of a form given by its resource name (0 when unknown).
    int FormObject(const QByteArray& resName) const { return forms_.value(resName); }
    // Gives an added stream an explicit filter chain (see AddEncodedStream).
    void SetStreamFilters(int num, const QList<QByteArray>& filters) { Define(num).filters = filters; }

    // --- pages -------------------------------------------------------------
    // Adds a page with this content stream text; returns the page object's number.
    int AddPage(const QByteArray& content);
    int AddPage(const QByteArray& content, const PageOptions& opt);
    int PageCount() const { return int(pages_.size()); }

    // Starts an incremental update: objects added from now on are written
    // after the first "%%EOF" in a second section whose trailer has /Prev.
    // A page added after this call makes the page tree node be rewritten too.
    void BeginUpdate();

    // Builds the file. May be called more than once.
    QByteArray Build();
    QByteArray Build(const BuildOptions& opt);

    // zlib compression as used for Flate streams.
    static QByteArray Deflate(const QByteArray& data);
    // ASCII85 encoding as /ASCII85Decode reads it (with the "~>" end marker).
    static QByteArray Ascii85(const QByteArray& data);
    // A number as PDF writes it (no exponent, at most 4 decimals, no trailing zeros).
    static QByteArray Num(double v);

private:
    struct Obj {
        int num = 0;
        int rev = 0;
        bool stream = false;
        QByteArray body;  // plain object: the body; stream: the dictionary entries
        QByteArray data;  // stream data (uncompressed)
        int compress = -1;
        QList<QByteArray> filters; // explicit chain (decoding order); empty: compress decides
    };
    struct Type0 {
        QByteArray res;
        int fontNum = 0, cidNum = 0, descNum = 0, mapNum = 0;
        Type0Options opt;
        QMap<uint32_t, QString> codeToText; // code -> the text it stands for
        QMap<QString, uint32_t> charToCode;
        uint32_t nextCode = 1;
    };
    struct Page {
        int num = 0, resNum = 0, fontDictNum = 0;
        QList<int> contents;
        PageOptions opt;
        int rev = 0;
    };

    Obj& Define(int num);
    QByteArray Codes(const QByteArray& resName, const QString& text);
    QByteArray ToUnicodeText(const Type0& f) const;
    QByteArray FontResources() const;
    QByteArray XObjectResources() const;
    void WritePageObjects();

    std::vector<Obj> objs_;
    std::vector<Type0> type0_;
    QMap<QByteArray, int> fontNums_;       // resource name -> font object number
    QList<QByteArray> fontOrder_;
    QMap<QByteArray, int> forms_;          // resource name -> XObject number
    QList<QByteArray> formOrder_;
    std::vector<Page> pages_;
    int nextNum_ = 3;
    int rev_ = 0;
    int pagesRev_ = 0; // last revision that added a page
};
