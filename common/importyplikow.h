#pragma once
// What the importers that move a file away after its import (XML documents,
// Petrax goods issues, production XML postings, TXT till reports) remember of
// the files they booked, so that a file is never booked twice: not when its
// move fails, and not when the program is killed between the commit of its
// documents and the move.
//
// The record is a row of the company database (table CDN.QZ_ImportyPlikow,
// made on first use), keyed by the module, the file's content (size and a
// SHA-256 digest: the same bytes under another name, or a file moved back
// from the folder of imported files, are the same source; the name is kept
// for the message) and, for a file of several documents, the part (the
// document within the file). A record may name the rows it booked
// (TObiektImportu): when none of them is in the database any more (the user
// deleted what was booked), the source counts as not imported and may be
// imported again. It is written in the same unit of
// work as the documents (ZapiszRazem), so it exists exactly when they do: the
// database itself is the reconciliation after a crash. Every importer of this
// kind asks Zaimportowany before it imports a file or a part of one.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TAdoConnection;

// A file's identity: its name (without folder), size and content digest,
// read in bounded memory (fixed-size chunks) whatever the file's size.
struct TTozsamoscPliku {
    QString Nazwa;
    qint64 Rozmiar = -1;
    QString Skrot;  // SHA-256 of the content, lower-case hex
    bool Ok() const { return Rozmiar >= 0 && !Skrot.isEmpty(); }
};
// Not Ok when the file cannot be read.
TTozsamoscPliku TozsamoscPliku(const QString& sciezka);
// The identity of a record of an outside database that is booked once (a
// point-of-sale report: its database and document id): the key as the name,
// size 0, the digest of the key.
TTozsamoscPliku TozsamoscZrodla(const QString& klucz);

// A row a booked source created: its table (as "CDN.VatNag"), the id
// column and the id.
struct TObiektImportu {
    QString Tabela;
    QString KolumnaId;
    qint64 Id = 0;
};

// What the register holds of a booked source: when, what it created, and
// the name the source had then.
struct TWpisImportu {
    QDateTime kiedy;
    QString dokumenty;
    QString nazwa;
};

// One source to record (TRejestrImportowPlikow::ZapiszWiele).
struct TZapisImportu {
    TTozsamoscPliku zrodlo;
    QString czesc;
    QString dokumenty;
    QList<TObiektImportu> obiekty;
};

class TRejestrImportowPlikow {
public:
    // On a connection the caller holds (its units enclose the record)...
    TRejestrImportowPlikow(TAdoConnection& baza, QString modul);
    // ...or on a connection of its own to the company database of that ADO
    // string (on the embedded databases the same transaction as the ERP
    // sessions of this thread on that database).
    TRejestrImportowPlikow(const QString& connStr, QString modul);
    ~TRejestrImportowPlikow();
    TRejestrImportowPlikow(const TRejestrImportowPlikow&) = delete;
    TRejestrImportowPlikow& operator=(const TRejestrImportowPlikow&) = delete;

    const QString& Modul() const { return modul_; }
    TAdoConnection& Baza() { return *baza_; }

    // True when the file (or that part of it) was booked by this module.
    // Throws QzError when the database cannot be read.
    bool Zaimportowany(const TTozsamoscPliku& p, const QString& czesc = QString());
    // When it was booked and what it created (for the log); false when it was not.
    bool Wpis(const TTozsamoscPliku& p, const QString& czesc, QDateTime& kiedy, QString& dokumenty);
    // The same with the name the source had when it was booked.
    bool Wpis(const TTozsamoscPliku& p, const QString& czesc, QDateTime& kiedy, QString& dokumenty, QString& nazwa);
    // Wpis for many sources at once (the records of the lines of a file):
    // entry i answers for zrodla[i], empty when that source was not booked.
    // The records and the rows they name are read a few hundred at a time,
    // not statement by statement. `zastepowane`, when given, gets the ids of
    // the records whose booked rows are all gone (those a new record of the
    // same source replaces).
    QList<std::optional<TWpisImportu>> Wpisy(const QList<TTozsamoscPliku>& zrodla, const QString& czesc = QString(),
                                             QList<qint64>* zastepowane = nullptr);
    // Zaimportowany with the line to log when it was: "Plik "<sciezka>"
    // zaimportowano już <kiedy> (<dokumenty>) - nie zostanie zaimportowany
    // ponownie." (the part, when given, is named in place of the file).
    bool Sprawdz(const QString& sciezka, const TTozsamoscPliku& p, const QString& czesc, QString& komunikat);
    // Records the file (part) inside the unit the caller holds open, with the
    // rows it booked when given. A record of the same content whose rows are
    // all gone is replaced. Throws QzError (also when it is recorded already).
    void Zapisz(const TTozsamoscPliku& p, const QString& czesc = QString(), const QString& dokumenty = QString(),
                const QList<TObiektImportu>& obiekty = {});
    // Zapisz for many sources at once, inside the unit the caller holds
    // open: the records they replace are read in bulk and every record is
    // written through one prepared statement. A caller that asked Wpisy for
    // these very sources in this unit passes what it gave as `zastepowane`:
    // the register is not read a second time.
    void ZapiszWiele(const QList<TZapisImportu>& zapisy, const QList<qint64>* zastepowane = nullptr);
    // One unit: `zapis` saves the documents (answers false when there was
    // nothing to save: the unit is rolled back, nothing recorded), then the
    // record is written and the unit committed. Any error rolls the unit back
    // (the documents with it) and is thrown on. `dokumenty` is asked after
    // `zapis` (their numbers are known only then). True when committed.
    // `obiekty`, when given, is asked after `zapis` too. The unit takes the
    // write lock before it checks anything (two programs booking the same
    // source serialise here), and a source recorded meanwhile by another
    // program rolls the unit back: false, nothing booked twice.
    bool ZapiszRazem(const TTozsamoscPliku& p, const QString& czesc, const std::function<bool()>& zapis,
                     const std::function<QString()>& dokumenty = nullptr,
                     const std::function<QList<TObiektImportu>()>& obiekty = nullptr);

private:
    void Przygotuj();
    struct Rekord {
        qint64 id = 0;
        QString data, dokumenty, nazwa, obiekty;
        bool obecny = true;  // what it booked (any of it) is still in the database
    };
    // The records of these contents (by Klucz), each content's oldest
    // first, with `obecny` set: whether any of the rows a record names is
    // still in the database (a record that names none counts as present).
    QHash<QString, QList<Rekord>> Rekordy(const QList<TTozsamoscPliku>& zrodla, const QStringList& czesci);
    static QString Klucz(const TTozsamoscPliku& p, const QString& czesc);
    void SprawdzObiekty(QList<Rekord*>& rekordy);
    std::unique_ptr<TAdoConnection> wlasna_;
    TAdoConnection* baza_;
    QString modul_;
};
