#pragma once
// One ERP trade or warehouse document in the buffer from the current header
// row of clds1 and all rows of clds2: contractor (with the swap to the seller
// for documents the own company received and the catch-all contractor),
// payment form through the payment map, warehouse, series, dates, currency,
// due date and, per position, the goods (by code, EAN, supplier code or PLU,
// or through the goods matching dialog). Shared by every document importer.
#include "common/memtable.h"
#include "common/transakcjaodczytu.h"
#include "trade/documents/qzconfig.h"
#include "vat_import/vatpattern.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSet>
#include <functional>
#include <memory>

class TAdoConnection;
class TAdoQuery;
class TRejestrImportowPlikow;
struct TTozsamoscPliku;
namespace erp {
class Session;
class BusinessObject;
}  // namespace erp

// A number of a document's row read exactly, as TryStrToFloatPl reads it:
// false, with `blad` saying why, when its text is no number or carries more
// decimals than the field keeps (a quantity and a price four, a value two:
// no part of a grosz), which a rounding would change into another number.
bool LiczbaDokladna(const QString& tekst, int miejsc, double& v, QString& blad);

// Kind pairs the import accepts (source kind's thousands to the window's kind).
bool DozwolonaPara(int rodzajZrodla, int rodzajOkna);
// The pairs for which a payer that is the own company is swapped for the seller.
bool ParaSprzedawcy(int rodzajZrodla, int rodzajOkna);

// What the goods matching dialog is given about a foreign item.
struct TTowarZrodlowy {
    QString szukany;     // the code or the EAN searched for
    bool poEan = false;  // searched by EAN
    QString kod, ean, numerKat, vatFlaga, vat, opis, nazwa, waluta, cenaNetto, jm;
    int dostawcaId = 0;
};

// Results of the goods matching dialog.
enum TWynikDopasowania { DopasowanieWybrano = 1, DopasowanieDodano = 6, DopasowanieAnulowano = 2, DopasowaniePomin = 50 };

class TOdczytDokumentu;

class TTworcaDokumentu {
public:
    enum class Wariant {
        Xml,     // the XML document import window
        Petrax,  // the Petrax goods-issue import: nothing needs to exist, no seller swap
    };

    TTworcaDokumentu(Tqz_config& cfg, TMemTable& clds1, TMemTable& clds2, TAdoQuery& aq)
        : cfg_(cfg), clds1_(clds1), clds2_(clds2), aq_(aq)
    {
    }

    std::function<void(const QString&)> Log;         // the window's log (program log and memo)
    std::function<void(const QString&)> LogProgram;  // the program log only
    std::function<void()> ProcessEvents;
    // Opens the goods matching dialog; answers its result and the chosen code.
    // Empty: no dialog may open (automatic mode), the position is skipped.
    std::function<int(const TTowarZrodlowy&, QString& kod)> DopasujTowar;

    // Saves the finished document (the importers that record their files
    // save it and the record in one unit); empty: the session's Save. False:
    // another program booked the same source meanwhile, nothing was saved
    // (UtworzDokument then answers false and ZapisalInny() is true).
    std::function<bool(const std::shared_ptr<erp::Session>&, const std::shared_ptr<erp::BusinessObject>&)>
        ZapiszDokument;

    TMapaPlatnosci MapaPlatnosci;
    QList<QPair<QString, QString>> MapaJednostek;
    QString NipFirmy;
    Wariant wariant = Wariant::Xml;

    // Creates and saves the document of kind `rodzaj` (the window's kind, or
    // the source kind where the window takes any) from a source of kind
    // `rodzajZrodla`. False when it stopped: nothing of the document stays in
    // the session.
    bool UtworzDokument(const std::shared_ptr<erp::Session>& sesja, int rodzajZrodla, int rodzaj, bool strictKnt,
                        bool strictTow);

    qint64 OstatniId() const { return ostatniId_; }
    // The last UtworzDokument made nothing because another program had
    // booked the same source by the time its document was to be saved.
    bool ZapisalInny() const { return zapisalInny_; }
    QString OstatniNumer() const { return ostatniNumer_; }

    // Steps shared with the importers that build documents row by row (sheets,
    // CSV and time-clock files); each logs through Log as UtworzDokument does.
    // An EAN that finds goods gives an empty code that goods' code and replaces
    // a different one (logged); false when the EAN finds nothing.
    bool KodZEan(const QString& ean, QString& kod);
    // The goods matching dialog for one unmatched code (or EAN): result 1 takes
    // the chosen code (logged), 6 too when `zDodaniem`, 50 sets `pomin` so that
    // no further dialog opens for the document. No dialog while `pomin` is on
    // or no DopasujTowar is set (answers 0).
    int DopasujTowarDialogiem(const TTowarZrodlowy& z, QString& kod, bool& pomin, bool zDodaniem = true);
    // The position attribute (definition of type 1 with that code) with its
    // value; false when the ERP has no such definition.
    bool DodajAtrybutPozycji(const std::shared_ptr<erp::BusinessObject>& el, const QVariant& typDokumentu,
                             const QString& kod, const QString& wartosc);
    // Id of the catch-all contractor StrNIEOKRESLONY; 0 when the ERP has none.
    qint64 KontrahentZastepczy();
    // A document on the catch-all contractor keeps the party the source
    // names (its tax id, its name or the code the source knows it by) as
    // the document's own payer data: the document stays that party's, and
    // another party's document of the same number is not taken for it.
    static void ZachowajStronePliku(const std::shared_ptr<erp::BusinessObject>& dok, const QString& nip,
                                    const QString& nazwa);
    // Protection against a file imported again (twice in one window, or
    // again after an interruption): a document of the kind with the foreign
    // number this import writes and the contractor (0: none) that an earlier
    // run created is logged as skipped, with its full number, and answers
    // true. Documents of the current run do not count, so two runs of rows of
    // one source in a file still make two documents. NowyPrzebieg starts a
    // run; Utworzony records a document the run saved.
    // `numer` gets the full number of the document found. With `dzien` only
    // a document issued that day counts (a foreign number that reads as more
    // than one day, made by an earlier version, is told apart by its date);
    // `cichy`: nothing logged. `stronaPliku`: the party the source names
    // (tax id or code); on the catch-all contractor only a document that
    // keeps that party (ZachowajStronePliku), or keeps none, counts.
    bool JuzUtworzony(int rodzaj, const QString& numerObcy, qint64 kntId, const QString& kodKnt,
                      QString* numer = nullptr, const QDate& dzien = QDate(), bool cichy = false,
                      const QString& stronaPliku = QString());
    void NowyPrzebieg() { tegoPrzebiegu_.clear(); }
    void Utworzony(qint64 id) { tegoPrzebiegu_.insert(id); }
    // A new document of kind `rodzaj` in the buffer, dated now, priced by
    // `typNB`, with the contractor (when given) as payer and recipient.
    static std::shared_ptr<erp::BusinessObject> NowyDokument(const std::shared_ptr<erp::Session>& sesja, int rodzaj,
                                                             int typNB, const std::shared_ptr<erp::BusinessObject>& knt);

private:
    friend class TOdczytDokumentu;
    TOdczytDokumentu* odczyt_ = nullptr;  // the read transaction of the document being built
    QSet<qint64> tegoPrzebiegu_;
    void WriteLog(const QString& s) const;
    void WriteProgramLog(const QString& s) const;
    QString Naglowek(const QString& pole) const;  // throws QzError for a missing field
    QString Pozycja(const QString& pole) const;
    // The position's field into wartosc; false (wartosc untouched) when the source has no such field.
    bool PolePozycji(const QString& pole, QString& wartosc) const;

    Tqz_config& cfg_;
    TMemTable& clds1_;
    TMemTable& clds2_;
    TAdoQuery& aq_;
    qint64 ostatniId_ = 0;
    QString ostatniNumer_;
    bool zapisalInny_ = false;
};

// The reads of one document (look-ups of its contractor, goods and
// warehouse, the goods data each position takes) in one read transaction
// of the company file: one snapshot and one lock of the file instead of
// one per statement. Nothing is written inside it: it ends before the
// document is saved (the save commits on its own, before the log tells of
// the document) and before a dialog opens (which may add goods), and starts
// again after the dialog (TTransakcjaOdczytu, known to the maker).
class TOdczytDokumentu {
public:
    // Starts the transaction on the document maker's connection; the maker
    // ends it around its dialogs while this object lives.
    explicit TOdczytDokumentu(TTworcaDokumentu& tworca);
    ~TOdczytDokumentu();
    TOdczytDokumentu(const TOdczytDokumentu&) = delete;
    TOdczytDokumentu& operator=(const TOdczytDokumentu&) = delete;
    void Zacznij();
    void Zakoncz();

private:
    TTworcaDokumentu& tworca_;
    TTransakcjaOdczytu transakcja_;
};

// The file a row-by-row import (sheet, CSV, time clock) books from, in the
// register of imported sources: each document of the file is a part of it,
// recorded with the document in one unit (and naming it, so that a document
// the user deleted may come again). A run of the same bytes again, or after a
// crash, books no document twice, whatever the file is called now.
class TRejestrDokumentowPliku {
public:
    TRejestrDokumentowPliku();
    ~TRejestrDokumentowPliku();
    // For one run over `sciezka`; throws QzError when the register cannot be
    // opened. A file that cannot be read has no identity: nothing is recorded.
    void Otworz(const QString& connStr, const QString& modul, const QString& sciezka);
    void Zamknij();
    // True when the part was booked before: `komunikat` is the line to log
    // ("Dokument <czesc> z pliku "<plik>" już zaimportowany <kiedy> (<numer>) -
    // pomijam.") and `gdzieKiedy` the account's note.
    bool JuzByl(const QString& czesc, QString& komunikat, QString& gdzieKiedy);
    // The same for a document known by its own content (`tresc`: its
    // party, day and rows), whatever file carries it: the same document
    // exported again in another order, with other line ends or encoding,
    // under another name, is the same source.
    bool JuzBylaTresc(const QString& tresc, const QString& czesc, QString& komunikat, QString& gdzieKiedy);
    // Saves the session (the document `dok` in it) and records the part in
    // one unit that holds the company's write lock from before its checks to
    // its commit; false when another program booked the document meanwhile
    // (nothing saved; `gdzieKiedy` says where). `jestJuz`, when given, is
    // asked inside that unit whether the document is in the database already
    // (by its own foreign number), answering where. An empty part: a
    // document known by its own foreign number (the database is its record,
    // and a cancelled one may be made again) is saved without a record.
    bool Zapisz(const QString& czesc, const std::shared_ptr<erp::Session>& sesja,
                const std::shared_ptr<erp::BusinessObject>& dok, QString& gdzieKiedy,
                const std::function<bool(QString&)>& jestJuz = nullptr, const QString& tresc = QString(),
                const QString& trescPliku = QString());

    // Sources of their own that a document gathers (the days of a time-clock
    // card, each booked once whatever file names it again): entry i is where
    // and when zrodla[i] was booked, empty when it was not (or what it booked
    // is gone).
    QStringList Wpisy(const QList<TTozsamoscPliku>& zrodla);
    // Saves the session (the document `dok` in it) and records each source,
    // naming the document, in one unit under the company's write lock; false
    // when one of them was booked meanwhile by another program (nothing
    // saved; entry i of `gdzieKiedy` says where zrodla[i] went, empty for
    // those still free).
    bool ZapiszZrodla(const QList<TTozsamoscPliku>& zrodla, const std::shared_ptr<erp::Session>& sesja,
                      const std::shared_ptr<erp::BusinessObject>& dok, QStringList& gdzieKiedy);

private:
    std::unique_ptr<TRejestrImportowPlikow> rejestr_;
    QString plik_;
    struct Tozsamosc;
    std::unique_ptr<Tozsamosc> tozsamosc_;
};
