// The XML wrapper's element-by-element reading: what it hands over, what it
// refuses, and that a broken end is found before anything is handed over.
#include "core/codepages.h"
#include "core/qzerror.h"
#include "common/xmlcfg.h"
#include "common/xmldoc.h"
#include "tests/support/xml_ksztalty.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QString Write(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.path() + "/s.xml";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

}  // namespace

TEST(XmlStrumien, HandsOverChildrenAndDescendsWhereAsked)
{
    QTemporaryDir dir;
    const QString path = Write(
        dir, EncodeCodePage(QString("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<R><INFO><A>Łódź</A></INFO>"
                                    "<LISTA><K>1</K><K>2</K></LISTA><PUSTA/><D><X>ż</X></D></R>"),
                            1));
    const auto sum = TXmlStrumien::Sprawdz(path, {"LISTA", "PUSTA"});
    EXPECT_EQ(sum.Korzen, "R");
    EXPECT_EQ(sum.Liczba.value("R"), 2);
    EXPECT_EQ(sum.Liczba.value("LISTA"), 2);
    EXPECT_TRUE(sum.Liczba.contains("PUSTA"));
    QStringList seen;
    TXmlStrumien::Przejdz(path, {"LISTA", "PUSTA"}, [&](const QString& p, const TXmlNode& n) {
        seen << p + ":" + n.Name() + "=" + n.Text();
        return true;
    });
    EXPECT_EQ(seen, (QStringList{"R:INFO=Łódź", "LISTA:K=1", "LISTA:K=2", "R:D=ż"}));
    seen.clear();
    TXmlStrumien::Przejdz(path, {"LISTA"}, [&](const QString& p, const TXmlNode& n) {
        seen << p + ":" + n.Name();
        return n.Name() != "K";  // ends the walk early
    }, {"LISTA"});
    EXPECT_EQ(seen, (QStringList{"LISTA:K"}));
}

TEST(XmlStrumien, RefusesWhatTheDocumentModelRefuses)
{
    QTemporaryDir dir;
    for (const QByteArray& bad : {QByteArray("<R><D>1</D><D>2</D>"), QByteArray("<R><D>&x;</D></R>"),
                                  QByteArray("<!DOCTYPE R [<!ENTITY x \"y\">]><R><D>&x;</D></R>"), QByteArray(""),
                                  QByteArray("<R><D>1</D></R><R/>")}) {
        const QString path = Write(dir, bad);
        EXPECT_THROW(TXmlStrumien::Sprawdz(path), QzError) << bad.constData();
        int handed = 0;
        try {
            TXmlStrumien::Przejdz(path, {}, [&](const QString&, const TXmlNode&) {
                ++handed;
                return true;
            });
        } catch (const QzError&) {
        }
        EXPECT_LE(handed, 2) << bad.constData();
    }
    EXPECT_THROW(TXmlStrumien::Sprawdz(dir.path() + "/brak.xml"), QzError);
}

// The document model reads every declared encoding into the same text and
// within the same limits; the safety rules hold for converted documents too.
TEST(XmlDoc, EveryDeclaredEncodingReadsTheSameWithinTheSizeBound)
{
    const QString tekst = "Zażółć gęślą jaźń ŁÓDŹ";
    struct Przypadek {
        const char* nazwa;
        int strona;  // 0: UTF-8
        int mb;      // size of the document
    };
    // The Polish code pages at about 10.5 MB, beyond the lookup limit of 10 MB
    // that the parser's converter of declared encodings may apply (the text
    // node itself stays small); the others small.
    for (const Przypadek& p : {Przypadek{"windows-1250", 1, 10}, Przypadek{"ISO-8859-2", 3, 10},
                               Przypadek{"CP852", 2, 0}, Przypadek{"utf-8", 0, 0}}) {
        QString x = QString("<?xml version=\"1.0\" encoding=\"%1\"?>\n<R>").arg(p.nazwa);
        const QString el = "<P><N>" + tekst + "</N></P>\n";
        const qsizetype rozmiar = p.mb * 1024 * 1024 + 512 * 1024;
        x.reserve(rozmiar + 1024);
        while (x.size() < rozmiar)
            x += el;
        x += "<K>" + tekst + "</K></R>\n";
        const QByteArray bytes = p.strona ? EncodeCodePage(x, p.strona) : x.toUtf8();
        TXmlDoc d;
        ASSERT_NO_THROW(d.LoadBytes(bytes, "t.xml")) << p.nazwa;
        EXPECT_EQ(d.Root().FirstChild().Text(), tekst) << p.nazwa;
        EXPECT_EQ(d.Root().Child("K").Text(), tekst) << p.nazwa;
    }
    // An encoding iconv knows but the program's tables do not, and one nobody knows.
    TXmlDoc d;
    d.LoadBytes(QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><R>\xe9t\xe9</R>"));
    EXPECT_EQ(d.Root().Text(), QString::fromUtf8("été"));
    EXPECT_THROW(d.LoadBytes(QByteArray("<?xml version=\"1.0\" encoding=\"x-nieznane\"?><R/>")), QzError);
    // Converted or not: no DTD, no entities.
    for (const char* enc : {"windows-1250", "UTF-8"}) {
        EXPECT_THROW(d.LoadBytes(QByteArray("<?xml version=\"1.0\" encoding=\"") + enc +
                                 "\"?><!DOCTYPE R [<!ENTITY x \"y\">]><R>&x;</R>"),
                     QzError)
            << enc;
        EXPECT_THROW(d.LoadBytes(QByteArray("<?xml version=\"1.0\" encoding=\"") + enc + "\"?><R>&x;</R>"), QzError)
            << enc;
    }
}

TEST(XmlDoc, PathsAndTextsReadAlikeInEveryShapeOfContent)
{
    TXmlDoc d;
    d.LoadBytes(QByteArray("<R><DOKUMENT><NAGLOWEK><NUMER>FA/1</NUMER><PUSTY/>"
                           "<MIESZANY>przed <B>środek</B> po</MIESZANY>"
                           "<CDATA><![CDATA[a < b & c]]></CDATA><ENC>Ząb &amp; &#321;ódź</ENC>"
                           "<KOMENTARZ>x<!-- nie -->y</KOMENTARZ><ŻÓŁW>tak</ŻÓŁW>"
                           "<NUMER>drugi</NUMER></NAGLOWEK></DOKUMENT></R>"),
                "t.xml");
    const TXmlNode r = d.Root();
    struct Przypadek {
        const char* sciezka;
        QString tekst;
        bool jest;
    };
    for (const Przypadek& p : {Przypadek{"DOKUMENT/NAGLOWEK/NUMER", "FA/1", true},  // the first of two
                               Przypadek{"/DOKUMENT//NAGLOWEK/NUMER/", "FA/1", true},
                               Przypadek{"DOKUMENT/NAGLOWEK/PUSTY", "", true},
                               Przypadek{"DOKUMENT/NAGLOWEK/MIESZANY", "przed środek po", true},
                               Przypadek{"DOKUMENT/NAGLOWEK/MIESZANY/B", "środek", true},
                               Przypadek{"DOKUMENT/NAGLOWEK/CDATA", "a < b & c", true},
                               Przypadek{"DOKUMENT/NAGLOWEK/ENC", "Ząb & Łódź", true},
                               Przypadek{"DOKUMENT/NAGLOWEK/KOMENTARZ", "xy", true},
                               Przypadek{"DOKUMENT/NAGLOWEK/ŻÓŁW", "tak", true},
                               Przypadek{"DOKUMENT/NAGLOWEK/ŻÓŁ", "", false},
                               Przypadek{"DOKUMENT/NAGLOWEK/numer", "", false},
                               Przypadek{"DOKUMENT/BRAK/NUMER", "", false}}) {
        EXPECT_EQ(r.PathText(p.sciezka), p.tekst) << p.sciezka;
        EXPECT_EQ(bool(r.Path(p.sciezka)), p.jest) << p.sciezka;
    }
    EXPECT_EQ(r.Path("").Name(), "R");
    EXPECT_TRUE(TXmlNode().Path("DOKUMENT").IsNull());
    EXPECT_EQ(r.Child("DOKUMENT").Child("NAGLOWEK").Child("ŻÓŁW").Text(), "tak");
}

TEST(XmlDoc, OnlyRegularFilesAreReadAndNothingWaitsOnAFifo)
{
    QTemporaryDir dir;
    const QString fifo = dir.path() + "/fifo.xml";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    TXmlDoc d;
    // Without a writer, opening it for reading the usual way would wait for ever.
    try {
        d.LoadFile(fifo);
        ADD_FAILURE() << "a FIFO was read";
    } catch (const QzError& e) {
        EXPECT_EQ(e.Message(), "Plik \"" + fifo + "\" nie jest zwykłym plikiem (kolejka FIFO) i nie da się go odczytać; wybierz zwykły plik.");
    }
    EXPECT_THROW(d.LoadFile(dir.path()), QzError);
    EXPECT_THROW(TXmlStrumien::Sprawdz(fifo), QzError);
    const QString path = Write(dir, "<R><A>1</A></R>");
    d.LoadFile(path);
    EXPECT_EQ(d.Root().Child("A").Text(), "1");
}

// libxml2's texts ("Document is empty", "Premature end of data...") never
// reach the user: the document model and the stream say in Polish what is
// wrong, on which line, and what to do; libxml2's words go to the log.
TEST(XmlDoc, ParserErrorsAreSaidInPolishWithWhatToDo)
{
    TempDataDir data;
    QTemporaryDir dir;
    const struct {
        const char* co;
        QByteArray xml;
        QString expected;
    } cases[] = {
        {"pusty", "", "Błąd parsowania XML: plik jest pusty albo nie zawiera dokumentu XML"},
        {"same odstępy", "  \n", "Błąd parsowania XML: plik jest pusty albo nie zawiera dokumentu XML"},
        {"urwany", "<R>\n<A>1</A>\n<B>2", "Błąd parsowania XML: dokument XML urywa się przed końcem"},
        {"zły znacznik", "<R>\n<A>1</B>\n</R>", "Błąd parsowania XML: znacznik zamykający nie pasuje do otwierającego (linia 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.co);
        const QString path = Write(dir, c.xml);
        for (const bool strumien : {false, true}) {
            QString seen;
            try {
                if (strumien)
                    TXmlStrumien::Sprawdz(path);
                else
                    TXmlDoc().LoadFile(path);
            } catch (const QzError& e) {
                seen = e.Message();
            }
            // The stream sees an empty file as one that ends too early.
            const bool pusty = c.xml.trimmed().isEmpty();
            const QString expected = strumien && pusty ? "Błąd parsowania XML: dokument XML urywa się przed końcem" : c.expected;
            EXPECT_TRUE(seen.startsWith(expected)) << (strumien ? "strumień: " : "dokument: ") << seen.toStdString();
            for (const char* en : {"Document", "Premature", "mismatch", "Extra content"})
                EXPECT_FALSE(seen.contains(en)) << seen.toStdString();
            EXPECT_TRUE(seen.contains("zapisz go ponownie") || seen.contains("wskaż")) << seen.toStdString();
        }
    }
    EXPECT_TRUE(data.LogLines().join('\n').contains("libxml2")) << data.LogLines().join('\n').toStdString();
}

namespace {

// An element with `n` attributes, each of whose values holds "=" and ">".
QByteArray Attributes(int n)
{
    QByteArray tag = "<D";
    for (int k = 0; k < n; ++k)
        tag += " a" + QByteArray::number(k) + "=\"x=>'\"";
    return tag + "/>";
}

}  // namespace

TEST(XmlDoc, AnElementWithTooManyAttributesIsRefusedBeforeAnyParserReadsIt)
{
    // Parsers compare each attribute with every one before it: tens of
    // thousands on one element hold the reader for minutes. Such a file is
    // refused at once, in every reader and encoding, with the file named.
    QTemporaryDir dir;
    const QByteArray hostile = "<?xml version=\"1.0\"?>\n<configuration><R>" + Attributes(20000) + "</R></configuration>";
    const QString utf16Text = QString::fromUtf8(hostile).replace("?>", " encoding=\"UTF-16\"?>");
    const QByteArray utf16 = "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    for (const QByteArray& bytes : {hostile, utf16}) {
        const QString path = Write(dir, bytes);
        const QString expected = "Plik \"" + path + "\" nie został wczytany: jeden z jego elementów ma ponad 1000 "
                                 "atrybutów, a żaden obsługiwany format XML takich elementów nie ma.";
        const std::vector<std::pair<const char*, std::function<void()>>> readers = {
            {"LoadFile", [&] { TXmlDoc().LoadFile(path); }},
            {"LoadBytes", [&] { TXmlDoc().LoadBytes(bytes, path); }},
            {"Sprawdz", [&] { TXmlStrumien::Sprawdz(path); }},
            {"Przejdz", [&] { TXmlStrumien::Przejdz(path, {}, [](const QString&, const TXmlNode&) { return true; }); }},
        };
        for (const auto& [name, read] : readers) {
            try {
                read();
                ADD_FAILURE() << name << " read the file";
            } catch (const QzError& e) {
                EXPECT_EQ(e.Message(), expected) << name;
            }
        }
    }
    // The settings files: no keys, as from a file that is not XML.
    const QString cfg = Write(dir, "<configuration><k>1</k><R>" + Attributes(20000) + "</R></configuration>");
    TXmlKeyValueFile settings;
    settings.Reload(cfg);
    EXPECT_FALSE(settings.Has("k"));
}

TEST(XmlDoc, AttributesAreCountedOnlyInTheirElements)
{
    // 1000 attributes on one element are read; "=" in values, text,
    // comments, CDATA and instructions is no attribute.
    QByteArray many(50000, '=');
    const QByteArray ok = "<?xml version=\"1.0\"?><?p " + many + "?><R>" + Attributes(1000) + "<!-- " + many +
                          " --><T a='" + many + "' b=\"" + many + "\">" + many + "<![CDATA[<" + many + ">]]></T></R>";
    TXmlDoc doc;
    ASSERT_NO_THROW(doc.LoadBytes(ok, "ok.xml"));
    EXPECT_EQ(doc.Root().Child("D").Attr("a999"), "x=>'");
    EXPECT_EQ(doc.Root().Child("T").Attr("a").size(), many.size());
    TXmlDoc over;
    EXPECT_THROW(over.LoadBytes("<R>" + Attributes(1001) + "</R>", "x.xml"), QzError);
}

TEST(XmlDoc, AFileOfTooManyDistinctNamesIsRefusedBeforeAnyParserReadsIt)
{
    // The system's parser slows down with every distinct name it has seen:
    // hundreds of thousands of them hold it for minutes. 11,000 distinct
    // attribute names are refused, in every reader; the same number of
    // elements with ten names repeated is read.
    QTemporaryDir dir;
    QByteArray distinct = "<R>", repeated = "<R>";
    for (int e = 0; e < 1100; ++e) {
        distinct += "<D";
        repeated += "<D";
        for (int a = 0; a < 10; ++a) {
            distinct += " a" + QByteArray::number(e * 10 + a) + "='1'";
            repeated += " a" + QByteArray::number(a) + "='1'";
        }
        distinct += "/>";
        repeated += "/>";
    }
    distinct += "</R>";
    repeated += "</R>";
    const QString path = Write(dir, distinct);
    const QString expected = "Plik \"" + path + "\" nie został wczytany: ma ponad 10000 różnych nazw elementów i "
                             "atrybutów, a żaden obsługiwany format XML tylu nie ma.";
    const std::vector<std::pair<const char*, std::function<void()>>> readers = {
        {"LoadFile", [&] { TXmlDoc().LoadFile(path); }},
        {"Sprawdz", [&] { TXmlStrumien::Sprawdz(path); }},
    };
    for (const auto& [name, read] : readers) {
        try {
            read();
            ADD_FAILURE() << name << " read the file";
        } catch (const QzError& e) {
            EXPECT_EQ(e.Message(), expected) << name;
        }
    }
    TXmlDoc doc;
    ASSERT_NO_THROW(doc.LoadBytes(repeated, "ok.xml"));
    EXPECT_EQ(doc.Root().Children().size(), 1100);
}

namespace {

using namespace xmlksztalty;

QByteArray Fixture(const QString& name)
{
    QFile f(FixturePath("xml/" + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// Runs every XML reader of the program over the bytes: the message of the
// first to refuse, or empty when a reader took them (the settings readers
// log a refusal and give no keys).
struct Odczyty {
    QStringList bledy;      // per reader: its refusal, empty when it read the file
    quint64 parsowania = 0; // parsers started meanwhile
};

Odczyty CzytajWszedzie(const QTemporaryDir& dir, const QByteArray& bytes)
{
    Odczyty o;
    const quint64 przed = TXmlDoc::Parsowania();
    const QString path = Write(dir, bytes);
    auto blad = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const QzError& e) {
            return e.Message();
        }
        return QString();
    };
    TXmlDoc d;
    o.bledy << blad([&] { d.LoadBytes(bytes, "s.xml"); });
    o.bledy << blad([&] { d.LoadFile(path); });
    o.bledy << blad([&] { TXmlStrumien::Sprawdz(path); });
    o.bledy << blad([&] { TXmlStrumien::Przejdz(path, {}, [](const QString&, const TXmlNode&) { return true; }); });
    TXmlKeyValueFile cfg;
    cfg.Reload(path);
    o.bledy << (cfg.Has("haslo") || cfg.Has("D") ? QString() : QStringLiteral("brak kluczy"));
    o.parsowania = TXmlDoc::Parsowania() - przed;
    return o;
}

}  // namespace

// An encoding whose "<", "=" and quotes are not ASCII's would hide the
// markup from the look before parsing: EBCDIC and UTF-7 files (and UTF-32,
// and UTF-16 declaring an 8-bit page) are refused by every reader before any
// parser starts, naming the encoding, and so is a declaration that does not
// end within 400 bytes, whatever it declares after its blanks (the settings
// readers fall back to their defaults). The formats' own encodings still
// read, a declaration of a few hundred bytes among them.
TEST(XmlPrzeglad, EncodingsThatHideTheMarkupAreRefusedByEveryReader)
{
    QTemporaryDir dir;
    auto kodowanie = [](const QString& k) { return "w kodowaniu \"" + k + "\", którego żaden obsługiwany format XML nie używa"; };
    const QString dluga = "jego deklaracja XML (<?xml ... ?>) nie kończy się w pierwszych 400 bajtach";
    const QByteArray ustawienia = "<configuration><haslo>x</haslo>" + Atrybuty(80000) + "</configuration>\n";
    QByteArray odwolania;
    while (odwolania.size() < 256 * 1024)
        odwolania += "&c;&c;&c;&c;&c;&c;&c;&c;\n";
    const QByteArray doctype = "<!DOCTYPE configuration [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><configuration><haslo>" + odwolania +
                               "</haslo></configuration>\n";
    struct Przypadek {
        const char* nazwa;
        QByteArray bajty;
        QString powod;
    } przypadki[] = {
        {"EBCDIC, 2000 atrybutów", UkryteAtrybuty("IBM037", 2000), kodowanie("IBM037")},
        {"UTF-7, 2000 atrybutów", UkryteAtrybuty("UTF-7", 2000), kodowanie("UTF-7")},
        {"EBCDIC (plik)", Fixture("ibm037.xml"), kodowanie("IBM037")},
        {"UTF-7 (plik)", Fixture("utf7.xml"), kodowanie("UTF-7")},
        {"UTF-7, ustawienia (plik)", Fixture("ustawienia_utf7.xml"), kodowanie("UTF-7")},
        {"UTF-32 (plik)", Fixture("utf32.xml"), kodowanie("UTF-32")},
        {"UTF-16 deklarujący windows-1250 (plik)", Fixture("utf16_jako_1250.xml"),
         "znacznik kolejności bajtów wskazuje UTF-16, a deklaracja XML podaje kodowanie \"windows-1250\""},
        {"UTF-16 bez znacznika deklarujący ISO-8859-2",
         [] {
             QByteArray b;
             for (char c : QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><configuration/>"))
                 b += c, b += '\0';
             return b;
         }(),
         "pierwsze bajty pliku wskazują UTF-16, a deklaracja XML podaje kodowanie \"ISO-8859-2\""},
        {"UTF-16BE ze znacznikiem deklarujący UTF-16LE",
         [] {
             QByteArray b("\xFE\xFF");
             for (char c : QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><configuration/>"))
                 b += '\0', b += c;
             return b;
         }(),
         "znacznik kolejności bajtów wskazuje UTF-16BE, a deklaracja XML podaje kodowanie \"UTF-16LE\""},
        {"UTF-8 ze znacznikiem deklarujący UTF-7", "\xEF\xBB\xBF" + UkryteAtrybuty("UTF-7", 10), kodowanie("UTF-7")},
        {"kodowanie puste", "<?xml version=\"1.0\" encoding=\"\"?><R/>", kodowanie("(puste)")},
        // The declaration padded: its encoding past any window of the start.
        {"UTF-7 za 5000 odstępami, 80 000 atrybutów", WydluzonaDeklaracja("UTF-7", ustawienia), dluga},
        {"IBM037 za 5000 odstępami deklaracji ASCII", WydluzonaDeklaracja("IBM037", ustawienia), dluga},
        {"DOCTYPE w UTF-7 za 5000 odstępami", WydluzonaDeklaracja("UTF-7", doctype), dluga},
        {"deklaracja bez kodowania z 5000 odstępami", WydluzonaDeklaracja("", ustawienia), dluga},
        {"UTF-16 z deklaracją z 5000 odstępami",
         [&] {
             const QString t = QString::fromLatin1(WydluzonaDeklaracja("", "<configuration><haslo>x</haslo></configuration>"))
                                   .replace("?>", " encoding=\"UTF-16\"?>");
             return "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
         }(),
         dluga},
        {"UTF-7 za 300 odstępami", WydluzonaDeklaracja("UTF-7", ustawienia, 300), kodowanie("UTF-7")},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        const Odczyty o = CzytajWszedzie(dir, p.bajty);
        EXPECT_EQ(o.parsowania, 0u);
        for (const QString& b : o.bledy.mid(0, 4))
            EXPECT_TRUE(b.contains(p.powod)) << b.toStdString();
        EXPECT_EQ(o.bledy.value(4), "brak kluczy");
    }
    // The formats' own encodings, declared in any usual name, still read.
    const QString tekst = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<configuration><haslo>Łódź</haslo></configuration>\n");
    struct Dobry {
        QString kodowanie;
        QByteArray bajty;
    };
    QList<Dobry> dobre;
    for (const char* n : {"UTF-8", "utf8", "windows-1250", "CP1250", "ISO-8859-2", "latin2", "CP852", "IBM852"}) {
        const QString t = tekst.arg(n);
        const QString ln = QString(n).toLower();
        const int strona = ln.contains("1250") ? RowWindows1250 : ln.contains("852") ? RowCP852
                           : ln.startsWith("utf") ? 0 : RowISO8859_2;
        dobre.append({n, strona ? EncodeCodePage(t, strona) : t.toUtf8()});
    }
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : tekst.arg("UTF-16"))
        le += char(c.unicode() & 0xFF), le += char(c.unicode() >> 8), be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
    dobre.append({"UTF-16 LE", le});
    dobre.append({"UTF-16 BE", be});
    dobre.append({"US-ASCII", tekst.arg("US-ASCII").replace("Łódź", "Lodz").toLatin1()});
    dobre.append({"windows-1250 za 300 odstępami",
                  EncodeCodePage(QString(tekst.arg("windows-1250")).replace("version=\"1.0\"", "version=\"1.0\"" + QString(300, u' ')),
                                 RowWindows1250)});
    for (const Dobry& p : dobre) {
        SCOPED_TRACE(p.kodowanie.toStdString());
        const Odczyty o = CzytajWszedzie(dir, p.bajty);
        EXPECT_EQ(o.bledy, QStringList(5, QString())) << o.bledy.join('\n').toStdString();
        TXmlDoc d;
        d.LoadBytes(p.bajty);
        EXPECT_EQ(d.Root().Child("haslo").Text(), p.kodowanie == "US-ASCII" ? "Lodz" : "Łódź");
    }
}

namespace {

QByteArray Utf16Bajty(const QString& t, bool le)
{
    QByteArray b(le ? "\xFF\xFE" : "\xFE\xFF");
    for (QChar c : t)
        if (le)
            b += char(c.unicode() & 0xFF), b += char(c.unicode() >> 8);
        else
            b += char(c.unicode() >> 8), b += char(c.unicode() & 0xFF);
    return b;
}

}  // namespace

// UTF-16 text that is not whole - half of a surrogate pair inside a value
// or at the end, an odd last byte - is refused by every reader, naming the
// line and the byte, never read with a stand-in character ("ta?jne"); a
// whole pair reads as its character.
TEST(XmlPrzeglad, BrokenUtf16IsRefusedNamingWhere)
{
    QTemporaryDir dir;
    const QString poczatek = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<configuration><haslo>ta";
    const QString koniec = "jne</haslo></configuration>\n";
    // The byte of the character at `i` of the text (after the 2-byte mark).
    auto bajt = [](qsizetype i) { return QString::number(2 + 2 * i); };
    const QString wysoki(QChar(0xD800)), niski(QChar(0xDC00));
    const QString naKoncu = poczatek + koniec + wysoki;
    const QByteArray dobryLe = Utf16Bajty(poczatek + koniec, true);
    struct {
        const char* co;
        QByteArray bajty;
        QString powod;
    } const przypadki[] = {
        {"wysoka połowa w wartości (LE)", Utf16Bajty(poczatek + wysoki + koniec, true),
         "w wierszu 2 (bajt " + bajt(poczatek.size()) + " pliku) ma niepełny znak UTF-16"},
        {"niska połowa w wartości (BE)", Utf16Bajty(poczatek + niski + koniec, false),
         "w wierszu 2 (bajt " + bajt(poczatek.size()) + " pliku) ma niepełny znak UTF-16"},
        {"dwie wysokie połowy", Utf16Bajty(poczatek + wysoki + wysoki + "x" + koniec, true),
         "w wierszu 2 (bajt " + bajt(poczatek.size()) + " pliku) ma niepełny znak UTF-16"},
        {"wysoka połowa na końcu pliku", Utf16Bajty(naKoncu, true),
         "w wierszu 3 (bajt " + bajt(naKoncu.size() - 1) + " pliku) ma niepełny znak UTF-16"},
        {"nieparzysty ostatni bajt", dobryLe + '\n',
         "zapisany w UTF-16 kończy się niepełnym znakiem (pojedynczy bajt " + QString::number(dobryLe.size()) +
             " pliku, w wierszu 3)"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.co);
        const Odczyty o = CzytajWszedzie(dir, p.bajty);
        EXPECT_EQ(o.parsowania, 0u);
        for (const QString& b : o.bledy.mid(0, 4))
            EXPECT_TRUE(b.contains(p.powod)) << b.toStdString();
        EXPECT_EQ(o.bledy.value(4), "brak kluczy") << "a settings value read with a stand-in character";
        // The same place named however the bytes come in pieces.
        for (const qsizetype kawalek : {1, 3, 7}) {
            TXmlPrzeglad pr;
            for (qsizetype i = 0; i < p.bajty.size(); i += kawalek)
                pr.Dodaj(QByteArrayView(p.bajty).sliced(i, qMin(kawalek, p.bajty.size() - i)));
            pr.Zakoncz();
            EXPECT_FALSE(pr.Dobry()) << kawalek;
            EXPECT_TRUE(pr.Komunikat("p.xml").contains(p.powod)) << kawalek << pr.Komunikat("p.xml").toStdString();
        }
    }
    // A whole pair, also split between two pieces of the reading.
    const QString para = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (bool le : {true, false}) {
        const QByteArray b = Utf16Bajty(poczatek + para + koniec, le);
        const Odczyty o = CzytajWszedzie(dir, b);
        EXPECT_EQ(o.bledy, QStringList(5, QString())) << o.bledy.join('\n').toStdString();
        TXmlKeyValueFile cfg;
        cfg.Reload(Write(dir, b));
        EXPECT_EQ(cfg.ReadString("haslo"), "ta" + para + "jne");
    }
}

// A document type declaration is refused before any parser builds a tree or
// expands an entity: the same message from every reader, and no parser run.
TEST(XmlPrzeglad, DoctypeIsRefusedBeforeAnyTreeIsBuilt)
{
    QTemporaryDir dir;
    // Entities of entities, referred to many times (about 2 MB of references).
    QByteArray odwolania;
    while (odwolania.size() < 2 * 1024 * 1024)
        odwolania += "&c;&c;&c;&c;&c;&c;&c;&c;\n";
    const QByteArray duzy = "<?xml version=\"1.0\"?><!DOCTYPE ROOT [<!ENTITY a \"aaaaaaaaaa\">"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                            "<ROOT><D>" + odwolania + "</D></ROOT>";
    QByteArray utf16("\xFF\xFE");
    for (char c : QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE R [<!ENTITY x \"y\">]><R>&x;</R>"))
        utf16 += c, utf16 += '\0';
    for (const QByteArray& b : {duzy, Fixture("doctype.xml"), utf16,
                                QByteArray("<!DOCTYPE configuration><configuration><haslo>x</haslo></configuration>")}) {
        SCOPED_TRACE(b.left(60).toStdString());
        const Odczyty o = CzytajWszedzie(dir, b);
        EXPECT_EQ(o.parsowania, 0u);
        for (const QString& m : o.bledy.mid(0, 4))
            EXPECT_TRUE(m.contains("dokument XML z deklaracją DTD (<!DOCTYPE>) nie jest obsługiwany")) << m.toStdString();
        EXPECT_EQ(o.bledy.value(4), "brak kluczy");
    }
    // The same words inside a comment or a CDATA section are text.
    TXmlDoc d;
    d.LoadBytes("<R><!-- <!DOCTYPE R> --><![CDATA[<!DOCTYPE R>]]></R>");
    EXPECT_EQ(d.Root().Text(), "<!DOCTYPE R>");
}

// Elements nested deeper than any format nests them are refused by every
// reader before any parser starts (the settings readers too, whose parser
// has no limit of its own); 200 levels, and any number of empty elements
// side by side, still read.
TEST(XmlPrzeglad, ElementsNestedTooDeepAreRefusedByEveryReader)
{
    QTemporaryDir dir;
    auto zagniezdzone = [](int poziomow) {
        QByteArray b = "<configuration><haslo>x</haslo>";
        for (int i = 0; i < poziomow; ++i)
            b += "<g><e/><e a='1' />";
        for (int i = 0; i < poziomow; ++i)
            b += "</g>";
        return b + "</configuration>";
    };
    const Odczyty o = CzytajWszedzie(dir, zagniezdzone(300));
    EXPECT_EQ(o.parsowania, 0u);
    for (const QString& b : o.bledy.mid(0, 4))
        EXPECT_TRUE(b.contains("ma elementy zagnieżdżone na ponad 256 poziomach")) << b.toStdString();
    EXPECT_EQ(o.bledy.value(4), "brak kluczy");
    EXPECT_EQ(CzytajWszedzie(dir, zagniezdzone(200)).bledy, QStringList(5, QString()));
}

// The look decides the encoding from the start however the file comes in
// pieces: given in pieces of 1, 3 or 7 bytes, a file gives the parser the
// same text, or the same refusal, as given whole.
TEST(XmlPrzeglad, AFileInSmallPiecesReadsAsTheWholeFile)
{
    const QString t = "<?xml version=\"1.0\" encoding=\"%1\"?>\n<configuration><haslo>Łódź</haslo></configuration>\n";
    const QString t16 = t.arg("UTF-16");
    const QList<QByteArray> pliki = {
        EncodeCodePage(t.arg("windows-1250"), RowWindows1250),
        EncodeCodePage(t.arg("CP852"), RowCP852),
        t.arg("UTF-8").toUtf8(),
        "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(t16.utf16()), t16.size() * 2),
        UkryteAtrybuty("IBM037", 20),
        WydluzonaDeklaracja("UTF-7", "<a/>"),
        WydluzonaDeklaracja("", "<R/>", 350),
        "<R/>",
        "<?xml",
        // A surrogate pair in UTF-16, whatever piece each half comes in.
        "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(t16.utf16()), t16.size() * 2)
            .replace(QByteArray("\x41\x01", 2), QByteArray("\x3D\xD8\x00\xDE", 4)),
    };
    for (const QByteArray& b : pliki) {
        SCOPED_TRACE(b.left(40).toStdString());
        QString odmowa;
        QByteArray caly;
        try {
            caly = TXmlPrzeglad::Tekst(b, "p.xml");
        } catch (const QzError& e) {
            odmowa = e.Message();
        }
        for (const qsizetype kawalek : {1, 3, 7}) {
            TXmlPrzeglad p;
            QByteArray tekst;
            for (qsizetype i = 0; i < b.size(); i += kawalek)
                p.Dodaj(QByteArrayView(b).sliced(i, qMin(kawalek, b.size() - i)), &tekst);
            p.Zakoncz(&tekst);
            EXPECT_EQ(p.Dobry() ? QString() : p.Komunikat("p.xml"), odmowa) << kawalek;
            EXPECT_EQ(tekst, caly) << kawalek;
        }
    }
    // What the parser reads of a converted file: the text, its declaration
    // saying UTF-8.
    TXmlDoc d;
    d.LoadBytes(pliki[3]);
    EXPECT_EQ(d.Root().Child("haslo").Text(), "Łódź");
    EXPECT_TRUE(TXmlPrzeglad::Tekst(pliki[0], "p.xml").startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}
