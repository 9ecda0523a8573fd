#include "common/xmldoc.h"

#include "core/codepages.h"
#include "core/log.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"

#include <QFile>
#include <QSet>
#include <atomic>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString FromXml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// The parser's messages reach the caller through the error it raises; the
// generic channel (encoding conversion, for one) would print them on stderr.
void Quiet(void*, const char*, ...) {}

void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, Quiet);
    });
}

bool IsElement(const xmlNode* n)
{
    return n && n->type == XML_ELEMENT_NODE;
}

// The parser's error as a person reads it: a Polish sentence with the line
// and what to do; libxml2's own (English) text goes to the program log.
QString OpisBleduXml(const xmlError* e)
{
    if (!e)
        return QStringLiteral("dokument XML jest niepoprawny; sprawdź, czy to właściwy plik.");
    if (e->message)
        LogToFile("libxml2 (" + QString::number(e->code) + ", linia " + QString::number(e->line) +
                  "): " + QString::fromUtf8(e->message).trimmed());
    const QString linia = " (linia " + QString::number(e->line) + ")";
    switch (e->code) {
    case XML_ERR_DOCUMENT_EMPTY:
        return "plik jest pusty albo nie zawiera dokumentu XML" + linia +
               "; wskaż właściwy plik albo zapisz go ponownie w programie, z którego pochodzi.";
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_GT_REQUIRED:
        return "dokument XML urywa się przed końcem albo ma coś po swoim końcu" + linia +
               "; plik jest niekompletny (przerwany zapis lub kopiowanie): zapisz go ponownie w programie, z którego pochodzi.";
    case XML_ERR_TAG_NAME_MISMATCH:
        return "znacznik zamykający nie pasuje do otwierającego" + linia +
               "; plik jest uszkodzony: zapisz go ponownie w programie, z którego pochodzi.";
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
        return "plik zawiera znaki niezgodne z kodowaniem dokumentu" + linia +
               "; zapisz go ponownie w programie, z którego pochodzi, albo sprawdź deklarowane kodowanie.";
    default:
        return "dokument XML jest niepoprawny" + linia +
               "; sprawdź, czy to właściwy plik, i zapisz go ponownie w programie, z którego pochodzi.";
    }
}

// Bytes of an 8-bit (or other non-UTF-8) encoding through iconv; empty when
// iconv does not know the encoding or the bytes do not fit it.
QByteArray IconvDoUtf8(const QByteArray& bytes, const QByteArray& kodowanie)
{
    iconv_t cd = iconv_open("UTF-8", kodowanie.constData());
    if (cd == iconv_t(-1))
        return {};
    QByteArray out;
    out.resize(bytes.size() + bytes.size() / 2 + 64);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    size_t done = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* o = out.data() + done;
        size_t oLeft = size_t(out.size()) - done;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        done = size_t(o - out.data());
        if (r != size_t(-1))
            continue;
        if (errno == E2BIG) {
            out.resize(out.size() + out.size() / 2 + 64);
            continue;
        }
        ok = false;
        break;
    }
    iconv_close(cd);
    if (!ok)
        return {};
    out.truncate(qsizetype(done));
    return out;
}

// A document that declares an encoding other than UTF-8 (windows-1250,
// ISO-8859-2...) is turned into UTF-8 before parsing, its declaration saying
// so: the parser then reads every encoding within the same limits as UTF-8
// (its converter of declared encodings has a lookup limit of its own, far
// below the size bound). The Polish code pages go through the program's own
// tables, any other encoding through iconv. Documents in UTF-8, in UTF-16 or
// with a byte-order mark, and bytes that do not fit their declared encoding,
// are handed over as they are, for the parser to read or to report.
QByteArray DoUtf8(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return bytes;
    const qsizetype koniec = bytes.indexOf("?>");
    if (koniec < 0 || koniec > 1024)
        return bytes;
    static const QRegularExpression re(R"(\sencoding\s*=\s*(["'])([A-Za-z0-9._:\-]+)\1)");
    const QString deklaracja = QString::fromLatin1(bytes.left(koniec));
    const QRegularExpressionMatch m = re.match(deklaracja);
    if (!m.hasMatch())
        return bytes;
    const QString nazwa = m.captured(2).toLower();
    if (nazwa == "utf-8" || nazwa == "utf8" || nazwa.startsWith("utf-16") || nazwa.startsWith("ucs"))
        return bytes;
    int strona = 0;
    if (nazwa == "windows-1250" || nazwa == "cp1250" || nazwa == "x-cp1250")
        strona = RowWindows1250;
    else if (nazwa == "iso-8859-2" || nazwa == "iso_8859-2" || nazwa == "latin2" || nazwa == "l2")
        strona = RowISO8859_2;
    else if (nazwa == "cp852" || nazwa == "ibm852")
        strona = RowCP852;
    QByteArray utf8 = strona ? DecodeCodePage(bytes, strona).toUtf8() : IconvDoUtf8(bytes, m.captured(2).toLatin1());
    if (utf8.isEmpty())
        return bytes;
    // The declaration is ASCII, so it stands at the same place in the UTF-8 text.
    utf8.replace(m.capturedStart(2), m.capturedLength(2), "UTF-8");
    return utf8;
}

// The encoding name of an XML declaration at the start of the text (the
// first characters of the file as the parsers read its declaration).
// `jest`: whether an encoding is declared at all (an empty name is a name,
// and refused).
QString ZadeklarowaneKodowanie(QStringView poczatek, bool& jest)
{
    jest = false;
    if (!poczatek.startsWith(u"<?xml"))
        return {};
    qsizetype koniec = poczatek.indexOf(u"?>");
    if (koniec < 0)
        koniec = poczatek.size();
    static const QRegularExpression re(QStringLiteral(R"(\sencoding\s*=\s*(["'])(.*?)\1)"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(poczatek.left(koniec).toString());
    if (!m.hasMatch())
        return {};
    jest = true;
    return m.captured(2);
}

// The encodings of the formats read here, by the names files give them.
bool KodowanieOsmiobitowe(const QString& nazwa)
{
    static const QSet<QString> znane{
        "utf-8",       "utf8",           "windows-1250", "cp1250",         "x-cp1250",    "win1250",
        "iso-8859-2",  "iso_8859-2",     "iso8859-2",    "latin2",         "l2",          "iso-ir-101",
        "csisolatin2", "iso_8859-2:1987", "cp852",       "ibm852",         "852",         "cspcp852",
        "us-ascii",    "ascii",          "iso646-us",    "ansi_x3.4-1968", "us",          "iso-8859-1",
        "iso_8859-1",  "iso8859-1",      "latin1",       "l1",             "iso_8859-1:1987"};
    return znane.contains(nazwa.toLower());
}

bool KodowanieUtf16(const QString& nazwa, bool le)
{
    const QString n = nazwa.toLower();
    // A UTF-16 file that calls itself UTF-8 is read as UTF-16 by every
    // parser (the mark or the first bytes decide); an 8-bit name would make
    // the DOM parser switch over in the middle of the file.
    return n == "utf-16" || n == "utf16" || n == "utf-8" || n == "utf8" || n == (le ? "utf-16le" : "utf-16be");
}

// The first characters of an EBCDIC file, for the name its declaration gives.
QString EbcdicDoTekstu(QByteArrayView b)
{
    iconv_t cd = iconv_open("UTF-8", "IBM037");
    if (cd == iconv_t(-1))
        return {};
    QByteArray in = b.first(qMin<qsizetype>(512, b.size())).toByteArray();
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char* pi = in.data();
    size_t li = size_t(in.size());
    char* po = out.data();
    size_t lo = size_t(out.size());
    iconv(cd, &pi, &li, &po, &lo);
    iconv_close(cd);
    return QString::fromUtf8(out.constData(), out.size() - qsizetype(lo));
}

// The encoding the parsers would read the bytes in (a mark, the first
// bytes, the declaration), and whether it is refused.
QString KodowanieParsera(QByteArrayView b, bool& odrzucone)
{
    odrzucone = true;
    auto bajt = [&b](qsizetype i) { return i < b.size() ? uint(uchar(b[i])) : 0x100u; };
    const uint b0 = bajt(0), b1 = bajt(1), b2 = bajt(2), b3 = bajt(3);
    // UTF-32 (UCS-4) by its mark or by "<" in four bytes.
    if ((b0 == 0 && b1 == 0 && b2 == 0xFE && b3 == 0xFF) || (b0 == 0xFF && b1 == 0xFE && b2 == 0 && b3 == 0) ||
        (b0 == 0 && b1 == 0 && b2 == 0 && b3 == '<') || (b0 == '<' && b1 == 0 && b2 == 0 && b3 == 0) ||
        (b0 == 0 && b1 == 0 && b2 == '<' && b3 == 0) || (b0 == 0 && b1 == '<' && b2 == 0 && b3 == 0))
        return QStringLiteral("UTF-32");
    // EBCDIC: "<?xm" in its bytes.
    if (b0 == 0x4C && b1 == 0x6F && b2 == 0xA7 && b3 == 0x94) {
        bool jest = false;
        const QString n = ZadeklarowaneKodowanie(EbcdicDoTekstu(b), jest);
        return jest && !n.isEmpty() ? n : QStringLiteral("EBCDIC");
    }
    const bool le = (b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0);
    const bool be = (b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<');
    bool jest = false;
    QString nazwa;
    if (le || be) {
        const qsizetype od = (b0 == 0xFF || b0 == 0xFE) ? 2 : 0;
        QString t;
        for (qsizetype i = od; i + 1 < b.size() && t.size() < 2048; i += 2)
            t += QChar(le ? char16_t(uchar(b[i]) | (uchar(b[i + 1]) << 8)) : char16_t((uchar(b[i]) << 8) | uchar(b[i + 1])));
        nazwa = ZadeklarowaneKodowanie(t, jest);
        odrzucone = jest && !KodowanieUtf16(nazwa, le);
        return nazwa;
    }
    const qsizetype od = b.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    nazwa = ZadeklarowaneKodowanie(QString::fromLatin1(b.sliced(od).first(qMin<qsizetype>(4096, b.size() - od))), jest);
    odrzucone = jest && !KodowanieOsmiobitowe(nazwa);
    return nazwa;
}

// The refused encoding's name for the message; empty when it passes.
QString KodowanieOdrzucone(QByteArrayView b)
{
    bool odrzucone = false;
    const QString n = KodowanieParsera(b, odrzucone);
    return !odrzucone ? QString() : n.isEmpty() ? QStringLiteral("(puste)") : n;
}

}  // namespace

QString TXmlNode::Name() const
{
    return n_ ? FromXml(n_->name) : QString();
}

QString TXmlNode::Text() const
{
    if (!n_)
        return QString();
    // Most elements hold one piece of text: read in place, without the copy
    // libxml2 makes to join several pieces.
    const xmlNode* t = n_->type == XML_ELEMENT_NODE ? n_->children : nullptr;
    if (t && !t->next && (t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE))
        return FromXml(t->content);
    xmlChar* c = xmlNodeGetContent(n_);
    const QString s = FromXml(c);
    xmlFree(c);
    return s;
}

QString TXmlNode::DefaultNamespace() const
{
    if (!n_)
        return QString();
    for (const xmlNs* ns = n_->nsDef; ns; ns = ns->next)
        if (!ns->prefix)
            return FromXml(ns->href);
    return QString();
}

QString TXmlNode::Attr(const QString& name) const
{
    if (!n_)
        return QString();
    xmlChar* v = xmlGetNoNsProp(n_, reinterpret_cast<const xmlChar*>(name.toUtf8().constData()));
    const QString s = FromXml(v);
    xmlFree(v);
    return s;
}

bool TXmlNode::HasChildren() const
{
    return !FirstChild().IsNull();
}

TXmlNode TXmlNode::FirstChild() const
{
    if (!n_)
        return TXmlNode();
    for (xmlNode* c = n_->children; c; c = c->next)
        if (IsElement(c))
            return TXmlNode(c);
    return TXmlNode();
}

TXmlNode TXmlNode::NextSibling() const
{
    if (!n_)
        return TXmlNode();
    for (xmlNode* c = n_->next; c; c = c->next)
        if (IsElement(c))
            return TXmlNode(c);
    return TXmlNode();
}

QList<TXmlNode> TXmlNode::Children() const
{
    QList<TXmlNode> out;
    for (TXmlNode c = FirstChild(); c; c = c.NextSibling())
        out << c;
    return out;
}

namespace {

// Compared as they are (UTF-8 against UTF-16): a reader asks for several
// fields of every position, and a converted copy of each name cost more than
// the walk itself.
xmlNode* ChildNamed(xmlNode* n, QStringView name)
{
    for (xmlNode* c = n->children; c; c = c->next)
        if (IsElement(c) && QAnyStringView::equal(QUtf8StringView(reinterpret_cast<const char*>(c->name)), name))
            return c;
    return nullptr;
}

}  // namespace

TXmlNode TXmlNode::Child(const QString& name) const
{
    return n_ ? TXmlNode(ChildNamed(n_, name)) : TXmlNode();
}

TXmlNode TXmlNode::Path(const QString& path) const
{
    xmlNode* n = n_;
    for (const QStringView step : QStringView(path).tokenize(u'/', Qt::SkipEmptyParts)) {
        if (!n)
            break;
        n = ChildNamed(n, step);
    }
    return TXmlNode(n);
}

void TXmlPrzeglad::KoniecNazwy()
{
    if (nazwa_ == 0)
        return;
    nazwy_.insert(nazwa_);
    nazwa_ = 0;
    if (nazwy_.size() > MaxNazw)
        powod_ = Nazwy;
}

void TXmlPrzeglad::Znak(char16_t c)
{
    switch (stan_) {
    case Tekst:
        if (c == u'<')
            stan_ = Lt;
        return;
    case Lt:
        atrybuty_ = 0;
        if (c == u'!' || c == u'?') {
            stan_ = c == u'!' ? Wykrzyknik : Instrukcja;
            return;
        }
        stan_ = Znacznik;
        break;  // the element's name begins here
    case Wykrzyknik:
        // "<!DOCTYPE": nothing it declares is ever built.
        if (c == u'D') {
            powod_ = Dtd;
            return;
        }
        stan_ = c == u'-' ? WykrzyknikMinus : c == u'[' ? Cdata : Znacznik;
        return;
    case WykrzyknikMinus:
        stan_ = c == u'-' ? Komentarz : Znacznik;
        return;
    case Komentarz:
        if (c == u'-')
            stan_ = Komentarz1;
        return;
    case Komentarz1:
        stan_ = c == u'-' ? Komentarz2 : Komentarz;
        return;
    case Komentarz2:
        stan_ = c == u'>' ? Tekst : c == u'-' ? Komentarz2 : Komentarz;
        return;
    case Cdata:
        if (c == u']')
            stan_ = Cdata1;
        return;
    case Cdata1:
        stan_ = c == u']' ? Cdata2 : Cdata;
        return;
    case Cdata2:
        stan_ = c == u'>' ? Tekst : c == u']' ? Cdata2 : Cdata;
        return;
    case Instrukcja:
        if (c == u'?')
            stan_ = Instrukcja1;
        return;
    case Instrukcja1:
        stan_ = c == u'>' ? Tekst : c == u'?' ? Instrukcja1 : Instrukcja;
        return;
    case Znacznik:
        break;
    case Cudzyslow:
        if (c == cudzyslow_)
            stan_ = Znacznik;
        return;
    }
    // In a tag: names (the element's and its attributes'), "=" and values.
    switch (c) {
    case u'"':
    case u'\'':
        KoniecNazwy();
        cudzyslow_ = c;
        stan_ = Cudzyslow;
        return;
    case u'=':
        KoniecNazwy();
        // Every attribute (and namespace declaration) has one "=" outside its value.
        if (++atrybuty_ > MaxAtrybutow)
            powod_ = Atrybuty;
        return;
    case u'>':
        KoniecNazwy();
        stan_ = Tekst;
        return;
    case u' ':
    case u'\t':
    case u'\r':
    case u'\n':
    case u'/':
        KoniecNazwy();
        return;
    default:
        // FNV-1a over the name's units; never 0 once a unit is in.
        nazwa_ = ((nazwa_ ? nazwa_ : 14695981039346656037ull) ^ c) * 1099511628211ull;
        if (nazwa_ == 0)
            nazwa_ = 1;
        return;
    }
}

void TXmlPrzeglad::Dodaj(QByteArrayView bajty)
{
    if (!Dobry() || bajty.isEmpty())
        return;
    if (szerokosc_ == 0) {
        kodowanie_ = KodowanieOdrzucone(bajty);
        if (!kodowanie_.isEmpty()) {
            powod_ = Kodowanie;
            return;
        }
        // A byte-order mark, or the first "<" as a 16-bit unit.
        const auto b0 = uchar(bajty[0]);
        const auto b1 = bajty.size() > 1 ? uchar(bajty[1]) : 0xFFu;
        szerokosc_ = (b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0) ? 2
                     : (b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<') ? 3
                                                                            : 1;
    }
    const char* p = bajty.data();
    const char* const e = p + bajty.size();
    if (szerokosc_ == 1) {
        for (; p < e && Dobry(); ++p)
            Znak(char16_t(uchar(*p)));
        return;
    }
    for (; p < e && Dobry(); ++p) {
        if (nieparzysty_ < 0) {
            nieparzysty_ = uchar(*p);
            continue;
        }
        const auto a = uchar(nieparzysty_), b = uchar(*p);
        nieparzysty_ = -1;
        Znak(szerokosc_ == 2 ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
    }
}

QString TXmlPrzeglad::Komunikat(const QString& plik) const
{
    const QString co = plik.isEmpty() ? QStringLiteral("Dokument XML") : "Plik \"" + plik + "\"";
    if (powod_ == Kodowanie)
        return co + " nie został wczytany: jest zapisany w kodowaniu \"" + kodowanie_ +
               "\", którego żaden obsługiwany format XML nie używa; zapisz go ponownie w kodowaniu UTF-8, UTF-16, "
               "Windows-1250, ISO-8859-2 lub CP852.";
    if (powod_ == Dtd)
        return co + " nie został wczytany: dokument XML z deklaracją DTD (<!DOCTYPE>) nie jest obsługiwany.";
    if (powod_ == Nazwy)
        return co + " nie został wczytany: ma ponad " + QString::number(MaxNazw) +
               " różnych nazw elementów i atrybutów, a żaden obsługiwany format XML tylu nie ma.";
    return co + " nie został wczytany: jeden z jego elementów ma ponad " + QString::number(MaxAtrybutow) +
           " atrybutów, a żaden obsługiwany format XML takich elementów nie ma.";
}

void TXmlPrzeglad::Sprawdz(QByteArrayView bajty, const QString& plik)
{
    TXmlPrzeglad p;
    p.Dodaj(bajty);
    if (!p.Dobry())
        throw QzError(p.Komunikat(plik), "EOleException");
}

void TXmlPrzeglad::SprawdzPlik(const QString& plik)
{
    QFile f(plik);
    if (!f.open(QIODevice::ReadOnly))
        return;
    TXmlPrzeglad p;
    QByteArray kawalek;
    for (;;) {
        kawalek = f.read(1 << 20);
        if (kawalek.isEmpty())
            break;
        p.Dodaj(kawalek);
        if (!p.Dobry())
            throw QzError(p.Komunikat(plik), "EOleException");
    }
}

namespace {
std::atomic<quint64> g_parsowania{0};
}  // namespace

quint64 TXmlDoc::Parsowania()
{
    return g_parsowania;
}

TXmlDoc::TXmlDoc()
{
    InitOnce();
}

TXmlDoc::~TXmlDoc()
{
    Release();
}

void TXmlDoc::Release()
{
    if (doc_)
        xmlFreeDoc(doc_);
    doc_ = nullptr;
}

void TXmlDoc::LoadFile(const QString& path)
{
    // Only a regular file is read: a FIFO named like a document is refused at
    // once rather than waited on.
    OutsideFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw QzError("Nie można otworzyć pliku \"" + path + "\": " + f.errorString(), "EOleException");
    // The bound checked by name first, so that the refusal names the file.
    CheckOutsideFileSize(path, OutsideFiles::Xml);
    LoadBytes(ReadOutsideFile(f, OutsideFiles::Xml), path);
}

void TXmlDoc::LoadBytes(const QByteArray& bytes, const QString& name)
{
    Release();
    if (bytes.size() > MaxFileSize)
        throw QzError("Dokument XML jest zbyt duży", "EOleException");
    // No network, no DTD loading, no entity substitution, no huge-document mode;
    // blank text between elements is not kept (no reader uses it).
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;
    // Before the parser's context exists: a refusal throws. The look goes
    // over the bytes as they came, so that their encoding is judged before
    // anything converts them.
    TXmlPrzeglad::Sprawdz(bytes, name);
    const QByteArray utf8 = DoUtf8(bytes);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    ++g_parsowania;
    if (!ctxt)
        throw QzError("Brak pamięci dla parsera XML", "EOutOfMemory");
    xmlDocPtr d = xmlCtxtReadMemory(ctxt, utf8.constData(), int(utf8.size()), name.toUtf8().constData(), nullptr,
                                    options);
    QString why;
    if (!d)
        why = OpisBleduXml(xmlCtxtGetLastError(ctxt));
    xmlFreeParserCtxt(ctxt);
    if (!d)
        throw QzError("Błąd parsowania XML: " + why, "EOleException");
    if (d->intSubset || d->extSubset) {
        // Entities of a document type could expand without bound; no format read here has one.
        xmlFreeDoc(d);
        throw QzError("Dokument XML z deklaracją DTD nie jest obsługiwany", "EOleException");
    }
    if (!xmlDocGetRootElement(d)) {
        xmlFreeDoc(d);
        throw QzError("Dokument XML nie ma elementu głównego", "EOleException");
    }
    doc_ = d;
}

TXmlNode TXmlDoc::Root() const
{
    if (!doc_)
        throw QzError("Dokument XML nie jest wczytany", "EOleException");
    return TXmlNode(xmlDocGetRootElement(doc_));
}

QString TXmlDoc::Version() const
{
    return doc_ ? FromXml(doc_->version) : QString();
}

namespace {

constexpr int kStreamOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS |
                               XML_PARSE_COMPACT;

QString ReaderName(xmlTextReaderPtr r)
{
    return FromXml(xmlTextReaderConstLocalName(r));
}

// Runs the reader over the file; `visit` receives every element handed over
// (null node in a counting pass).
TXmlStrumien::Podsumowanie Walk(const QString& path, const QSet<QString>& zejdz, bool expand,
                                const TXmlStrumien::TWezel& visit, const QSet<QString>& tylko = {})
{
    InitOnce();
    CheckOutsideFileKind(path);
    TXmlPrzeglad::SprawdzPlik(path);
    TXmlStrumien::Podsumowanie sum;
    struct Err {
        QString text;
    } err;
    xmlTextReaderPtr r = xmlReaderForFile(QFile::encodeName(path).constData(), nullptr, kStreamOptions);
    ++g_parsowania;
    if (!r)
        throw QzError("Nie można otworzyć pliku: " + path, "EOleException");
    xmlTextReaderSetStructuredErrorHandler(
        r,
        [](void* arg, xmlErrorPtr e) {
            auto* er = static_cast<Err*>(arg);
            if (er->text.isEmpty() && e)
                er->text = OpisBleduXml(e);
        },
        &err);
    auto fail = [&](const QString& why) {
        xmlFreeTextReader(r);
        throw QzError("Błąd parsowania XML: " + (why.isEmpty() ? QStringLiteral("niepoprawny dokument") : why),
                      "EOleException");
    };
    QString parent;      // name of the depth-1 element being descended into
    bool stop = false;
    int ret = xmlTextReaderRead(r);
    while (ret == 1 && !stop) {
        const int type = xmlTextReaderNodeType(r);
        const int depth = xmlTextReaderDepth(r);
        if (type == XML_READER_TYPE_DOCUMENT_TYPE)
            fail("Dokument XML z deklaracją DTD nie jest obsługiwany");
        if (type != XML_READER_TYPE_ELEMENT) {
            ret = xmlTextReaderRead(r);
            continue;
        }
        if (depth == 0) {
            sum.Korzen = ReaderName(r);
            ret = xmlTextReaderRead(r);
            continue;
        }
        const QString name = ReaderName(r);
        if (depth == 1 && zejdz.contains(name)) {
            parent = name;
            sum.Liczba[name];  // present, also when it has no children
            ret = xmlTextReaderRead(r);
            continue;
        }
        const bool handed = depth == 1 ? !zejdz.contains(name) : (depth == 2 && !parent.isEmpty());
        if (depth == 1)
            parent.clear();
        if (!handed) {
            ret = xmlTextReaderNext(r);
            continue;
        }
        const QString owner = depth == 1 ? sum.Korzen : parent;
        ++sum.Liczba[owner];
        if (expand && (tylko.isEmpty() || tylko.contains(owner))) {
            xmlNodePtr n = xmlTextReaderExpand(r);
            if (!n)
                fail(err.text);
            if (visit && !visit(owner, TXmlNode(n)))
                stop = true;
        }
        ret = xmlTextReaderNext(r);
    }
    if (ret < 0)
        fail(err.text);
    if (sum.Korzen.isEmpty() && !stop)
        fail(err.text.isEmpty() ? QStringLiteral("brak elementu głównego") : err.text);
    xmlFreeTextReader(r);
    return sum;
}

}  // namespace

TXmlStrumien::Podsumowanie TXmlStrumien::Sprawdz(const QString& path, const QSet<QString>& zejdz)
{
    return Walk(path, zejdz, false, nullptr);
}

void TXmlStrumien::Przejdz(const QString& path, const QSet<QString>& zejdz, const TWezel& wezel,
                           const QSet<QString>& tylko)
{
    Walk(path, zejdz, true, wezel, tylko);
}
