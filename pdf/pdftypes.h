#pragma once
// Data model of the PDF reader and the text model the invoice parsers work on.
//
// All "8-bit text" of the reader is a QByteArray in Windows-1250, the code page
// the reader keeps its text in (a character that code page lacks becomes "?").
// Positions are whole numbers in hundredths of a point; y grows upwards unless
// the import was told to reverse it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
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

// One PDF object.
struct TPDFel {
    qint64 id = 0;          // object number
    QByteArray styp;        // value of /Type; "CID" for a character map, "Text" for an interpreted page content
    int typ = 0;
    QByteArray Name;        // base font name of a font
    QByteArray Value;       // plain object: the text between "obj" and "endobj"
    qint64 strmoffs = 0;    // offset right after the dictionary of a stream object
    qint64 offs = 0;        // offset of the object's header line
    int strlen = 0;         // stream length from /Length (-1 when none)
    int strlen1 = 0;        // not filled by the reader
    QByteArray strm;        // stream content, unpacked
    int ParentIdx = 0;      // index of the parent object
    TPDFDicArray DicArray;  // entries of the dictionary (page content: also Page_width ... Page_height_mm)
    TPDFDicArray TheArray;  // elements of an array object
    TPDFDicArray TxtArray;  // text runs of a page content
    TPDFTextList TextFieldsArray; // text fields of a page content
    TSortList SortList;     // sort order of the runs
};
using TPDFArr = std::vector<TPDFel>;
using PPDFEL = TPDFel*;

struct TPDFPageElement {
    qint64 PageIdx = -1;        // index of the page object in xArray (-1: the kid was not found)
    qint64 ContentsObjId = 0;   // object number of the page content (the first one of several)
    qint64 ResourcesObjId = -1; // object number of the resources; -1 when written inline
};
using TPDFPagesArray = std::vector<TPDFPageElement>;
