#pragma once
// A small DOM over libxml2 for the XML files the importers read. Files come
// from outside, so loading never reads a DTD, never expands entities, never
// touches the network and refuses files above a size bound; the declared
// encoding (windows-1250, ISO-8859-2, UTF-8...) is honoured.
#include "core/outsidefile.h"

#include <QByteArray>
#include <QList>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringDecoder>
#include <functional>
#include <memory>
#include <optional>

// The one way into every XML reader of the program (the DOM and
// element-by-element readers below, the settings files): the file's bytes
// are decoded here, and the parsers read only what this hands over, UTF-8
// that they are told to take as it is, whatever its declaration says. The
// limits are held over that decoded text, so no form of the declaration or
// the encoding can show the parser markup the look did not see.
//
// The encoding is decided once, here, by the rules the parsers share (a
// byte-order mark, the first bytes, the declaration): only the encodings of
// the formats read here (UTF-8, UTF-16, Windows-1250, ISO-8859-2, CP852,
// ASCII, ISO-8859-1 and their usual names) are decoded; EBCDIC, UTF-7,
// UTF-32 and the rest are refused naming the encoding, and so is a UTF-16
// file that declares an 8-bit one or the other byte order (the sentence
// names both), and a declaration that does not end within MaxDeklaracji
// bytes (no format writes a longer one). UTF-16 text that is not whole
// (half of a surrogate pair, an odd last byte) is refused naming its line
// and byte, never read with a stand-in character.
//
// The limits: parsers compare each attribute of an element with every one
// before it, and the system's libxml2 slows down with every distinct name it
// has seen, so one element with tens of thousands of attributes, or a file of
// hundreds of thousands of distinct names, holds a reader for many minutes;
// no format read here has more than a few dozen attributes on an element, a
// few hundred names or a few dozen levels of elements. A document type
// declaration is refused too, before any parser builds (and expands) what it
// declares: no format read here has one.
class TXmlPrzeglad {
public:
    static constexpr int MaxAtrybutow = 1000;
    static constexpr int MaxNazw = 10000;
    static constexpr int MaxGlebokosc = 256;
    static constexpr int MaxDeklaracji = 400;

    // The next piece of the file's bytes (pieces of any size, in order).
    // The text they decode to, looked over, is appended to `tekst` when it
    // is given: UTF-8 for a parser told to read UTF-8. Bytes up to the end
    // of the declaration are held back until the encoding is known.
    void Dodaj(QByteArrayView bajty, QByteArray* tekst = nullptr);
    // The end of the file: what was held back.
    void Zakoncz(QByteArray* tekst = nullptr);
    // False once the file was refused: its encoding or declaration, some
    // element with more than MaxAtrybutow attributes, more than MaxNazw
    // distinct element and attribute names, elements nested more than
    // MaxGlebokosc deep, or a document type declaration.
    bool Dobry() const { return powod_ == Brak; }

    // The refusal, naming the file (or "Dokument XML" when it has no name).
    QString Komunikat(const QString& plik) const;
    // The text a parser reads of the whole bytes (the bytes themselves when
    // they are UTF-8 already); QzError with the message when refused.
    static QByteArray Tekst(const QByteArray& bajty, const QString& plik);
    // The whole look over a file read in pieces; QzError when refused (a
    // file that cannot be read is left to its parser, which says so).
    static void SprawdzPlik(const QString& plik);
    // A settings file's text for Qt's reader (which takes a QString as
    // decoded already); nothing, and the refusal in the log, when refused.
    static std::optional<QString> TekstUstawien(QByteArrayView bajty, const QString& plik);

private:
    enum Dekoder : unsigned char { Nieznany, Utf8, Utf16LE, Utf16BE, Strona, Latin1 };
    enum Stan : unsigned char { Tresc, Lt, Wykrzyknik, WykrzyknikMinus, Komentarz, Komentarz1, Komentarz2, Cdata,
                                Cdata1, Cdata2, Instrukcja, Instrukcja1, Znacznik, Cudzyslow };
    enum Powod : unsigned char { Brak, Atrybuty, Nazwy, Glebokosc, Dtd, Kodowanie, Niezgodne, Deklaracja, Znaki,
                                 Nieparzysty };

    // Decides the encoding from the start of the file; false while more
    // bytes are needed (and not at the end) or when refused.
    bool Rozpoznaj(QByteArrayView poczatek, bool koniec);
    void Przetworz(QByteArrayView bajty, QByteArray* tekst);
    void Przejrzyj(QByteArrayView utf8);
    // UTF-16 bytes into text, checked: false (refused, naming where) at half
    // a surrogate pair. A high half at the end of the piece waits for the next.
    bool Utf16(QByteArrayView bajty, QString& t);
    // The end of the bytes: a character still waiting for its rest is refused.
    void Domknij();
    void Znak(uchar c);
    void KoniecNazwy();

    Dekoder dekoder_ = Nieznany;
    int strona_ = 0;            // the code page of Strona
    bool pierwszy_ = true;      // the next decoded piece is the file's first
    QByteArray wstrzymane_;     // the start held back until the encoding is known
    // UTF-16: the code units decoded so far (the unit k is at byte 2k of the
    // file), an odd byte waiting for its pair (-1: none), a high surrogate
    // waiting for its low one (0: none), the lines begun so far.
    qint64 jednostki_ = 0;
    int nieparzysty_ = -1;
    char16_t wysoki_ = 0;
    qint64 linia_ = 1;
    qint64 bladBajt_ = 0;   // where the text stopped being whole
    qint64 bladLinia_ = 0;
    Stan stan_ = Tresc;
    QString kodowanie_;  // the encoding refused
    QString wskazuje_;   // what the mark or the first bytes say (Niezgodne)
    Powod powod_ = Brak;
    uchar cudzyslow_ = 0;
    bool zamykajacy_ = false;  // the tag being read is an end tag
    bool ukosnik_ = false;     // the last character of the tag was "/"
    int atrybuty_ = 0;
    int glebokosc_ = 0;
    quint64 nazwa_ = 0;     // hash of the name being read (0: none)
    QSet<quint64> nazwy_;   // hashes of the names seen
};

struct _xmlNode;
struct _xmlDoc;

class TXmlNode {
public:
    TXmlNode() = default;
    explicit TXmlNode(_xmlNode* n) : n_(n) {}

    bool IsNull() const { return n_ == nullptr; }
    explicit operator bool() const { return n_ != nullptr; }
    // The element's local name (without a prefix).
    QString Name() const;
    // The text of the element and all its descendants; empty for a null node.
    QString Text() const;
    // The default namespace declared on this element ("xmlns"), empty when none.
    QString DefaultNamespace() const;
    QString Attr(const QString& name) const;

    // Element children only.
    bool HasChildren() const;
    TXmlNode FirstChild() const;
    TXmlNode NextSibling() const;
    QList<TXmlNode> Children() const;
    // The first child element of that name (case significant); null when none.
    TXmlNode Child(const QString& name) const;
    // "A/B/C" below this element; null when a step is missing.
    TXmlNode Path(const QString& path) const;
    // Text of Path(path); an absent element reads as empty.
    QString PathText(const QString& path) const { return Path(path).Text(); }

private:
    _xmlNode* n_ = nullptr;
};

class TXmlDoc {
public:
    static constexpr qint64 MaxFileSize = OutsideFiles::Xml.maxBytes;

    TXmlDoc();
    ~TXmlDoc();
    TXmlDoc(const TXmlDoc&) = delete;
    TXmlDoc& operator=(const TXmlDoc&) = delete;

    // Throws QzError (Polish text) when the file cannot be read, is larger
    // than MaxFileSize, is not well-formed XML or carries a DTD.
    void LoadFile(const QString& path);
    void LoadBytes(const QByteArray& bytes, const QString& name = QString());
    // How many times a parser was started on a document, for the checks
    // that a refused one never reached it.
    static quint64 Parsowania();
    // Releases the document (the DOM's "inactive").
    void Release();
    bool Active() const { return doc_ != nullptr; }
    TXmlNode Root() const;
    // The version of the XML declaration ("1.0"); empty when none was loaded.
    QString Version() const;

private:
    _xmlDoc* doc_ = nullptr;
};

// A file read element by element (libxml2's reader), for exports too large to
// hold as one tree: the elements below the document element are handed over
// one at a time, each as a small tree of its own that lives until the
// callback returns. An element of the document element whose name is in
// `zejdz` is not handed over itself: its child elements are, one at a time.
// The same rules as TXmlDoc: no network, no DTD, no entity expansion.
class TXmlStrumien {
public:
    struct Podsumowanie {
        QString Korzen;                 // name of the document element
        QHash<QString, int> Liczba;     // child elements handed over, by parent name (the root's own name for its children)
    };
    using TWezel = std::function<bool(const QString& rodzic, const TXmlNode& wezel)>;

    // Reads the whole file once without keeping anything: whether it is
    // well-formed, its document element, and how many elements a walk would
    // hand over. Throws QzError (Polish text with the parser's message).
    static Podsumowanie Sprawdz(const QString& path, const QSet<QString>& zejdz = {});
    // The walk; `wezel` returning false ends it early. With `tylko` given,
    // only the elements of those parents are handed over (the rest are passed
    // over unread). Throws QzError for a file that turns out not to be
    // well-formed.
    static void Przejdz(const QString& path, const QSet<QString>& zejdz, const TWezel& wezel,
                        const QSet<QString>& tylko = {});
};
