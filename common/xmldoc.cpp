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
#include <utility>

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

// The encoding name of an XML declaration (its text up to "?>"); `jest`:
// whether an encoding is declared at all (an empty name is a name, and
// refused). The blanks are XML's own.
QString ZadeklarowaneKodowanie(QStringView deklaracja, bool& jest)
{
    jest = false;
    static const QRegularExpression re(QStringLiteral(R"([ \t\r\n]encoding[ \t\r\n]*=[ \t\r\n]*(["'])(.*?)\1)"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(deklaracja.toString());
    if (!m.hasMatch())
        return {};
    jest = true;
    return m.captured(2);
}

// The declaration at the start of a text (up to and with "?>"; all of it
// when it does not end), as the parsers take one: "<?xml" and a blank.
QStringView DeklaracjaNaPoczatku(QStringView t)
{
    if (t.size() < 6 || !t.startsWith(u"<?xml") || !(t[5] == u' ' || t[5] == u'\t' || t[5] == u'\r' || t[5] == u'\n'))
        return {};
    const qsizetype koniec = t.indexOf(u"?>");
    return koniec < 0 ? t : t.first(koniec + 2);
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

// The program's code page of an 8-bit name; 0 for the names of UTF-8 and
// ASCII (read as UTF-8), -1 for ISO-8859-1.
int StronaKodowania(const QString& nazwa)
{
    const QString n = nazwa.toLower();
    if (n.contains(u"1250"))
        return RowWindows1250;
    if (n.contains(u"8859-2") || n == u"latin2" || n == u"l2" || n == u"iso-ir-101" || n == u"csisolatin2")
        return RowISO8859_2;
    if (n.contains(u"852"))
        return RowCP852;
    if (n.contains(u"8859-1") || n == u"latin1" || n == u"l1")
        return -1;
    return 0;
}

bool KodowanieUtf16(const QString& nazwa, bool le)
{
    const QString n = nazwa.toLower();
    // A UTF-16 file that calls itself UTF-8 is read as UTF-16 by every
    // parser (the mark or the first bytes decide); an 8-bit name is refused.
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

void TXmlPrzeglad::Znak(uchar c)
{
    switch (stan_) {
    case Tresc:
        if (c == '<')
            stan_ = Lt;
        return;
    case Lt:
        atrybuty_ = 0;
        ukosnik_ = false;
        if (c == '!' || c == '?') {
            stan_ = c == '!' ? Wykrzyknik : Instrukcja;
            return;
        }
        stan_ = Znacznik;
        zamykajacy_ = c == '/';
        if (zamykajacy_) {
            glebokosc_ = qMax(0, glebokosc_ - 1);
            return;
        }
        if (++glebokosc_ > MaxGlebokosc)
            powod_ = Glebokosc;
        break;  // the element's name begins here
    case Wykrzyknik:
        // "<!DOCTYPE": nothing it declares is ever built.
        if (c == 'D') {
            powod_ = Dtd;
            return;
        }
        stan_ = c == '-' ? WykrzyknikMinus : c == '[' ? Cdata : Znacznik;
        zamykajacy_ = true;  // no element of its own
        return;
    case WykrzyknikMinus:
        stan_ = c == '-' ? Komentarz : Znacznik;
        return;
    case Komentarz:
        if (c == '-')
            stan_ = Komentarz1;
        return;
    case Komentarz1:
        stan_ = c == '-' ? Komentarz2 : Komentarz;
        return;
    case Komentarz2:
        stan_ = c == '>' ? Tresc : c == '-' ? Komentarz2 : Komentarz;
        return;
    case Cdata:
        if (c == ']')
            stan_ = Cdata1;
        return;
    case Cdata1:
        stan_ = c == ']' ? Cdata2 : Cdata;
        return;
    case Cdata2:
        stan_ = c == '>' ? Tresc : c == ']' ? Cdata2 : Cdata;
        return;
    case Instrukcja:
        if (c == '?')
            stan_ = Instrukcja1;
        return;
    case Instrukcja1:
        stan_ = c == '>' ? Tresc : c == '?' ? Instrukcja1 : Instrukcja;
        return;
    case Znacznik:
        break;
    case Cudzyslow:
        if (c == cudzyslow_)
            stan_ = Znacznik;
        return;
    }
    // In a tag: names (the element's and its attributes'), "=" and values.
    const bool ukosnik = ukosnik_;
    ukosnik_ = false;
    switch (c) {
    case '"':
    case '\'':
        KoniecNazwy();
        cudzyslow_ = c;
        stan_ = Cudzyslow;
        return;
    case '=':
        KoniecNazwy();
        // Every attribute (and namespace declaration) has one "=" outside its value.
        if (++atrybuty_ > MaxAtrybutow)
            powod_ = Atrybuty;
        return;
    case '>':
        KoniecNazwy();
        // "<a/>" opens no level.
        if (ukosnik && !zamykajacy_)
            glebokosc_ = qMax(0, glebokosc_ - 1);
        stan_ = Tresc;
        return;
    case '/':
        KoniecNazwy();
        ukosnik_ = true;
        return;
    case ' ':
    case '\t':
    case '\r':
    case '\n':
        KoniecNazwy();
        return;
    default:
        // FNV-1a over the name's bytes; never 0 once a byte is in.
        nazwa_ = ((nazwa_ ? nazwa_ : 14695981039346656037ull) ^ c) * 1099511628211ull;
        if (nazwa_ == 0)
            nazwa_ = 1;
        return;
    }
}

void TXmlPrzeglad::Przejrzyj(QByteArrayView utf8)
{
    const char* p = utf8.data();
    const char* const e = p + utf8.size();
    for (; p < e && Dobry(); ++p)
        Znak(uchar(*p));
}

bool TXmlPrzeglad::Rozpoznaj(QByteArrayView b, bool koniec)
{
    auto bajt = [&b](qsizetype i) { return i < b.size() ? uint(uchar(b[i])) : 0x100u; };
    if (b.size() < 4 && !koniec)
        return false;
    auto odmowa = [this](const QString& nazwa) {
        kodowanie_ = nazwa.isEmpty() ? QStringLiteral("(puste)") : nazwa;
        powod_ = Kodowanie;
        return false;
    };
    const uint b0 = bajt(0), b1 = bajt(1), b2 = bajt(2), b3 = bajt(3);
    // UTF-32 (UCS-4) by its mark or by "<" in four bytes.
    if ((b0 == 0 && b1 == 0 && b2 == 0xFE && b3 == 0xFF) || (b0 == 0xFF && b1 == 0xFE && b2 == 0 && b3 == 0) ||
        (b0 == 0 && b1 == 0 && b2 == 0 && b3 == '<') || (b0 == '<' && b1 == 0 && b2 == 0 && b3 == 0) ||
        (b0 == 0 && b1 == 0 && b2 == '<' && b3 == 0) || (b0 == 0 && b1 == '<' && b2 == 0 && b3 == 0))
        return odmowa(QStringLiteral("UTF-32"));
    // EBCDIC: "<?xm" in its bytes; the name its declaration gives.
    if (b0 == 0x4C && b1 == 0x6F && b2 == 0xA7 && b3 == 0x94) {
        if (b.size() < 512 && !koniec)
            return false;
        bool jest = false;
        const QString n = ZadeklarowaneKodowanie(DeklaracjaNaPoczatku(EbcdicDoTekstu(b)), jest);
        return odmowa(jest && !n.isEmpty() ? n : QStringLiteral("EBCDIC"));
    }
    const bool le = (b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0);
    const bool be = (b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<');
    const int szerokosc = le || be ? 2 : 1;
    const qsizetype od = le || be ? (b0 >= 0xFE ? 2 : 0) : (b.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    // The start as characters, up to where a declaration must have ended.
    QString poczatek;
    for (qsizetype p = od; p + szerokosc <= b.size() && p - od < MaxDeklaracji; p += szerokosc) {
        const uint c = szerokosc == 1 ? uchar(b[p])
                       : le           ? uchar(b[p]) | (uint(uchar(b[p + 1])) << 8)
                                      : (uint(uchar(b[p])) << 8) | uchar(b[p + 1]);
        poczatek += QChar(char16_t(c));
    }
    const bool calyPoczatek = koniec || b.size() - od >= MaxDeklaracji;
    if (poczatek.size() < 6 && !calyPoczatek)
        return false;
    const QStringView deklaracja = DeklaracjaNaPoczatku(poczatek);
    if (!deklaracja.isEmpty() && !deklaracja.endsWith(u"?>")) {
        if (!calyPoczatek)
            return false;
        if (!koniec || b.size() - od >= MaxDeklaracji) {
            powod_ = Deklaracja;
            return false;
        }
        // A file that ends inside its declaration: the parser says so.
    }
    bool jest = false;
    const QString nazwa = ZadeklarowaneKodowanie(deklaracja, jest);
    if (szerokosc == 2) {
        if (jest && !KodowanieUtf16(nazwa, le)) {
            // A name the formats use, of another encoding or byte order than
            // the bytes have: both are named, not the name as unsupported.
            const QString n = nazwa.toLower();
            if (!KodowanieOsmiobitowe(nazwa) && !n.startsWith(u"utf-16") && !n.startsWith(u"utf16"))
                return odmowa(nazwa);
            const QString bajty = n.startsWith(u"utf") ? QString::fromLatin1(le ? "UTF-16LE" : "UTF-16BE")
                                                       : QStringLiteral("UTF-16");
            wskazuje_ = (od > 0 ? QStringLiteral("znacznik kolejności bajtów wskazuje ")
                                : QStringLiteral("pierwsze bajty pliku wskazują ")) + bajty;
            kodowanie_ = nazwa;
            powod_ = Niezgodne;
            return false;
        }
        dekoder_ = le ? Utf16LE : Utf16BE;
        return true;
    }
    if (jest && !KodowanieOsmiobitowe(nazwa))
        return odmowa(nazwa);
    // A UTF-8 mark decides over an 8-bit name, as it does for the parsers.
    const int strona = od == 0 && jest ? StronaKodowania(nazwa) : 0;
    dekoder_ = strona > 0 ? Strona : strona < 0 ? Latin1 : Utf8;
    strona_ = qMax(strona, 0);
    return true;
}

void TXmlPrzeglad::Przetworz(QByteArrayView bajty, QByteArray* tekst)
{
    const bool pierwszy = std::exchange(pierwszy_, false);
    if (dekoder_ == Utf8) {
        Przejrzyj(bajty);
        if (tekst && Dobry())
            tekst->append(bajty);
        return;
    }
    QString t;
    if (dekoder_ == Strona) {
        DecodeCodePage(bajty, strona_, t);
    } else if (dekoder_ == Latin1) {
        t = QString::fromLatin1(bajty);
    } else if (!Utf16(bajty, t)) {
        return;
    }
    if (pierwszy && t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    QByteArray utf8 = t.toUtf8();
    t.clear();
    if (pierwszy) {
        // The declaration says what the text now is. Its bytes are ASCII
        // where the name stands, so a Latin-1 view finds it at its place.
        const QString poczatek = QString::fromLatin1(utf8.first(qMin<qsizetype>(utf8.size(), 4 * MaxDeklaracji)));
        static const QRegularExpression re(QStringLiteral(R"([ \t\r\n]encoding[ \t\r\n]*=[ \t\r\n]*(["'])(.*?)\1)"),
                                           QRegularExpression::DotMatchesEverythingOption);
        if (const QRegularExpressionMatch m = re.match(DeklaracjaNaPoczatku(poczatek).toString()); m.hasMatch())
            utf8.replace(m.capturedStart(2), m.capturedLength(2), "UTF-8");
    }
    Przejrzyj(utf8);
    if (!tekst || !Dobry())
        return;
    // The mark makes every parser take the text as UTF-8 from its first bytes.
    if (pierwszy)
        tekst->append("\xEF\xBB\xBF");
    tekst->append(utf8);
}

bool TXmlPrzeglad::Utf16(QByteArrayView bajty, QString& t)
{
    const bool le = dekoder_ == Utf16LE;
    const auto jednostka = [le](uchar a, uchar b) { return char16_t(le ? a | (b << 8) : (a << 8) | b); };
    // The first unit of `t` in the file: a waiting high half comes first.
    const qint64 pierwsza = jednostki_ - (wysoki_ ? 1 : 0);
    t.resize((bajty.size() + 2) / 2 + 1);
    char16_t* d = reinterpret_cast<char16_t*>(t.data());
    qsizetype n = 0;
    if (wysoki_)
        d[n++] = std::exchange(wysoki_, char16_t(0));
    qsizetype i = 0;
    if (nieparzysty_ >= 0 && !bajty.isEmpty()) {
        d[n++] = jednostka(uchar(nieparzysty_), uchar(bajty[0]));
        nieparzysty_ = -1;
        i = 1;
    }
    for (; i + 1 < bajty.size(); i += 2)
        d[n++] = jednostka(uchar(bajty[i]), uchar(bajty[i + 1]));
    if (i < bajty.size())
        nieparzysty_ = uchar(bajty[i]);
    jednostki_ += n - (pierwsza < jednostki_ ? 1 : 0);
    t.truncate(n);
    d = reinterpret_cast<char16_t*>(t.data());
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = d[k];
        if (c == u'\n') {
            ++linia_;
        } else if (QChar::isHighSurrogate(c)) {
            if (k + 1 == n) {
                // Its low half comes with the next piece.
                wysoki_ = c;
                t.truncate(k);
                return true;
            }
            if (QChar::isLowSurrogate(d[k + 1])) {
                ++k;
                continue;
            }
        }
        if (QChar::isSurrogate(c)) {
            bladBajt_ = 2 * (pierwsza + k);
            bladLinia_ = linia_;
            kodowanie_ = QStringLiteral("UTF-16");
            powod_ = Znaki;
            t.clear();
            return false;
        }
    }
    return true;
}

void TXmlPrzeglad::Domknij()
{
    if (!Dobry() || (dekoder_ != Utf16LE && dekoder_ != Utf16BE))
        return;
    if (nieparzysty_ >= 0) {
        bladBajt_ = 2 * jednostki_;
        bladLinia_ = linia_;
        kodowanie_ = QStringLiteral("UTF-16");
        powod_ = Nieparzysty;
    } else if (wysoki_) {
        bladBajt_ = 2 * (jednostki_ - 1);
        bladLinia_ = linia_;
        kodowanie_ = QStringLiteral("UTF-16");
        powod_ = Znaki;
    }
}

void TXmlPrzeglad::Dodaj(QByteArrayView bajty, QByteArray* tekst)
{
    if (!Dobry() || bajty.isEmpty())
        return;
    if (dekoder_ != Nieznany) {
        Przetworz(bajty, tekst);
        return;
    }
    if (wstrzymane_.isEmpty() && Rozpoznaj(bajty, false)) {
        Przetworz(bajty, tekst);
        return;
    }
    if (!Dobry())
        return;
    wstrzymane_.append(bajty);
    if (Rozpoznaj(wstrzymane_, false))
        Przetworz(std::exchange(wstrzymane_, {}), tekst);
}

void TXmlPrzeglad::Zakoncz(QByteArray* tekst)
{
    if (!Dobry())
        return;
    if (dekoder_ == Nieznany && Rozpoznaj(wstrzymane_, true))
        Przetworz(std::exchange(wstrzymane_, {}), tekst);
    Domknij();
}

QString TXmlPrzeglad::Komunikat(const QString& plik) const
{
    const QString co = plik.isEmpty() ? QStringLiteral("Dokument XML") : "Plik \"" + plik + "\"";
    switch (powod_) {
    case Kodowanie:
        return co + " nie został wczytany: jest zapisany w kodowaniu \"" + kodowanie_ +
               "\", którego żaden obsługiwany format XML nie używa; zapisz go ponownie w kodowaniu UTF-8, UTF-16, "
               "Windows-1250, ISO-8859-2 lub CP852.";
    case Deklaracja:
        return co + " nie został wczytany: jego deklaracja XML (<?xml ... ?>) nie kończy się w pierwszych " +
               QString::number(MaxDeklaracji) +
               " bajtach, a żaden obsługiwany format XML nie ma tak długiej; zapisz go ponownie w programie, z którego "
               "pochodzi.";
    case Niezgodne:
        return co + " nie został wczytany: " + wskazuje_ + ", a deklaracja XML podaje kodowanie \"" + kodowanie_ +
               "\"; zapisz go ponownie w jednym kodowaniu w programie, z którego pochodzi.";
    case Znaki:
        return co + " nie został wczytany: w wierszu " + QString::number(bladLinia_) + " (bajt " +
               QString::number(bladBajt_) + " pliku) ma niepełny znak " + kodowanie_ +
               " (połowę pary zastępczej bez drugiej); zapisz go ponownie w programie, z którego pochodzi.";
    case Nieparzysty:
        return co + " nie został wczytany: zapisany w " + kodowanie_ +
               " kończy się niepełnym znakiem (pojedynczy bajt " + QString::number(bladBajt_) + " pliku, w wierszu " +
               QString::number(bladLinia_) + "); plik jest ucięty lub uszkodzony - zapisz go ponownie w programie, "
               "z którego pochodzi.";
    case Dtd:
        return co + " nie został wczytany: dokument XML z deklaracją DTD (<!DOCTYPE>) nie jest obsługiwany.";
    case Nazwy:
        return co + " nie został wczytany: ma ponad " + QString::number(MaxNazw) +
               " różnych nazw elementów i atrybutów, a żaden obsługiwany format XML tylu nie ma.";
    case Glebokosc:
        return co + " nie został wczytany: ma elementy zagnieżdżone na ponad " + QString::number(MaxGlebokosc) +
               " poziomach, a żaden obsługiwany format XML tak głębokich nie ma.";
    case Atrybuty:
    case Brak:
        break;
    }
    return co + " nie został wczytany: jeden z jego elementów ma ponad " + QString::number(MaxAtrybutow) +
           " atrybutów, a żaden obsługiwany format XML takich elementów nie ma.";
}

QByteArray TXmlPrzeglad::Tekst(const QByteArray& bajty, const QString& plik)
{
    TXmlPrzeglad p;
    QByteArray tekst;
    if (p.Rozpoznaj(bajty, true)) {
        if (p.dekoder_ == Utf8) {
            // Read as it is: no copy of a large file.
            p.Przejrzyj(bajty);
            tekst = bajty;
        } else {
            // Decoded in pieces, so that no whole decoded copy but the text is held.
            constexpr qsizetype kKawalek = 1 << 20;
            for (qsizetype od = 0; od < bajty.size() && p.Dobry(); od += kKawalek)
                p.Przetworz(QByteArrayView(bajty).sliced(od, qMin(kKawalek, bajty.size() - od)), &tekst);
            p.Domknij();
        }
    }
    if (!p.Dobry())
        throw QzError(p.Komunikat(plik), "EOleException");
    return tekst;
}

void TXmlPrzeglad::SprawdzPlik(const QString& plik)
{
    QFile f(plik);
    if (!f.open(QIODevice::ReadOnly))
        return;
    TXmlPrzeglad p;
    for (;;) {
        const QByteArray kawalek = f.read(1 << 20);
        if (kawalek.isEmpty())
            p.Zakoncz();
        else
            p.Dodaj(kawalek);
        if (!p.Dobry())
            throw QzError(p.Komunikat(plik), "EOleException");
        if (kawalek.isEmpty())
            return;
    }
}

std::optional<QString> TXmlPrzeglad::TekstUstawien(QByteArrayView bajty, const QString& plik)
{
    TXmlPrzeglad p;
    QByteArray tekst;
    p.Dodaj(bajty, &tekst);
    p.Zakoncz(&tekst);
    if (!p.Dobry()) {
        LogToFile(p.Komunikat(plik));
        return std::nullopt;
    }
    QByteArrayView t(tekst);
    if (t.startsWith("\xEF\xBB\xBF"))
        t = t.sliced(3);
    return QString::fromUtf8(t);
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
    // Before the parser's context exists: a refusal throws. The parser
    // reads the text the look went over, as UTF-8 whatever its declaration
    // says.
    const QByteArray utf8 = TXmlPrzeglad::Tekst(bytes, name);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    ++g_parsowania;
    if (!ctxt)
        throw QzError("Brak pamięci dla parsera XML", "EOutOfMemory");
    xmlDocPtr d = xmlCtxtReadMemory(ctxt, utf8.constData(), int(utf8.size()), name.toUtf8().constData(), nullptr,
                                    options | XML_PARSE_IGNORE_ENC);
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

// The file as the element-by-element reader takes it: read in pieces
// through the look, which hands over its decoded text; a refusal ends the
// reading (the parser sees an input error, the caller the look's message).
struct WejscieCzytnika {
    QFile plik;
    TXmlPrzeglad przeglad;
    QByteArray tekst;  // decoded, not yet taken by the parser
    qsizetype wzieto = 0;
    bool koniec = false;
};

int CzytajWejscie(void* kontekst, char* bufor, int dlugosc)
{
    auto* w = static_cast<WejscieCzytnika*>(kontekst);
    while (w->wzieto >= w->tekst.size() && !w->koniec) {
        w->tekst.clear();
        w->wzieto = 0;
        const QByteArray kawalek = w->plik.read(1 << 16);
        w->koniec = kawalek.isEmpty();
        if (w->koniec)
            w->przeglad.Zakoncz(&w->tekst);
        else
            w->przeglad.Dodaj(kawalek, &w->tekst);
        if (!w->przeglad.Dobry())
            return -1;
    }
    const qsizetype n = qMin<qsizetype>(dlugosc, w->tekst.size() - w->wzieto);
    std::memcpy(bufor, w->tekst.constData() + w->wzieto, size_t(n));
    w->wzieto += n;
    return int(n);
}

// Runs the reader over the file; `visit` receives every element handed over
// (null node in a counting pass).
TXmlStrumien::Podsumowanie Walk(const QString& path, const QSet<QString>& zejdz, bool expand,
                                const TXmlStrumien::TWezel& visit, const QSet<QString>& tylko = {})
{
    InitOnce();
    CheckOutsideFileKind(path);
    // The whole file looked over first, so that a refusal comes before
    // anything is handed over; the parser then reads through the look again.
    TXmlPrzeglad::SprawdzPlik(path);
    TXmlStrumien::Podsumowanie sum;
    struct Err {
        QString text;
    } err;
    WejscieCzytnika wejscie;
    wejscie.plik.setFileName(path);
    if (!wejscie.plik.open(QIODevice::ReadOnly))
        throw QzError("Nie można otworzyć pliku: " + path, "EOleException");
    xmlTextReaderPtr r = xmlReaderForIO(CzytajWejscie, nullptr, &wejscie, QFile::encodeName(path).constData(), nullptr,
                                        kStreamOptions | XML_PARSE_IGNORE_ENC);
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
        if (!wejscie.przeglad.Dobry())
            throw QzError(wejscie.przeglad.Komunikat(path), "EOleException");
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
