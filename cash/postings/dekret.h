#pragma once
// Journal postings from text: the posting file (".hd": a source line, then
// one line of eight comma-separated fields per posting line), the check of its
// accounts against the chart of the chosen accounting year (contractor
// references "303-" + EAN or tax id turned into dictionary accounts), and the
// one routine that builds an ERP posting ("CDN.Dekrety") with its lines. The
// hotel conversion and both production imports build their postings through
// TDekretEngine; what differs between them are the lines they hand over.
#include "common/zatrzymanie.h"
#include "common/importyplikow.h"
#include "common/rozliczenie.h"
#include "core/qzerror.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/oledecimal.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace erp {
class Collection;
}

// ---------------------------------------------------------------------------
// Small routines of the posting file.

// What the log says of a source with nothing in it (the posting file, the
// hotel export, the production file alike).
extern const QString kPusty;

// The file name without folder, cut before its first "." (a name without a
// "." stays whole).
QString NazwaBezRozszerzenia(const QString& path);

// A day as yyyyMMdd, as QDate::toString("yyyyMMdd") writes it.
QString DzienBezKresek(const QDate& d);

// Amounts: "," read as ".", blanks around ignored; QzConvertError for a text
// that is no number. KwotaNaTekst gives the shortest form completed to two
// decimals (1230 -> "1230.00", 12.5 -> "12.50", -7 -> "-7.00").
TCurrency KwotaZTekstu(const QString& text);
// The amount of a named field of a source line, as KwotaZTekstu reads it:
// an empty text, one that is no number and an amount with a part of a
// grosz (the ledger is kept to the grosz; a rounding would post another
// amount) throw QzConvertError naming the field and its text.
TCurrency KwotaPolaDekretu(const QString& pole, const QString& text);
QString KwotaNaTekst(TCurrency value);
inline double KwotaNaDouble(TCurrency v) { return double(v) / 10000.0; }

// The date and the account-check kind of a source line (line 1 of the file):
// "CLHF..." (kind 1), "GL..." (kind 2), "DEKRET yyyy-mm-dd" (kind 1), else a
// bare "yyyy-mm-dd" (kind 1). QzConvertError when the characters are no date
// (a year before kNajwczesniejszyRok is none).
constexpr int kNajwczesniejszyRok = 1900;
struct TZrodloDekretu {
    QDate data;
    int rodzaj = 1;  // 1: plain accounts under the parent account; 2: in the chosen year
};
TZrodloDekretu ZrodloDekretu(const QString& linia);

// The fields of one posting line, trimmed and without double quotes, in a
// list of the line's own.
QStringList PolaLinii(const QString& linia);

// The contractor an account text of a posting file refers to when it is no
// account of the chart: four characters, then a 13-digit EAN or a 10-digit
// tax id (dashes allowed) whose check digit is right. Both empty: no reference.
struct TOdwolanieKnt {
    QString ean;
    QString nip;
};
TOdwolanieKnt OdwolanieKontrahenta(const QString& konto);

// The identity of a posting file by what it posts: its source line's date
// and kind and its posting lines' fields, in any order. The same posting
// written again with other line ends, blanks between fields, its lines in
// another order, another code page or under another name is the same
// posting. Not Ok when the file cannot be read or posts nothing.
TTozsamoscPliku TozsamoscDekretu(const QString& plik);

// A posting line rebuilt from its fields: fields 1 to 8 (or 1 to 7 when the
// line had no eighth), each followed by ",".
QString ZlozLinie(const QStringList& pola);

// ---------------------------------------------------------------------------
// The chart of accounts, read once per run and looked up by hash, so that no
// check scans the chart.
struct TKonto {
    qint64 id = 0;
    qint64 oobId = 0;
    qint64 parId = 0;  // 0: a main account
    qint64 slownikId = 0;
    int slownikTyp = 0;
    QString numer;
};

class TIndeksKont {
public:
    // Reads every account of CDN.Konta through the data module's atKonta
    // (opened when closed, read again when open). A chart this index read
    // last of the data module's database, with no row of CDN.Konta written
    // since (TAdoConnection::TableCache tells), is not read again.
    void Wczytaj();
    void Dodaj(const TKonto& k);
    // The account of that number in the year (numbers compare without case
    // and trailing blanks); null when none.
    const TKonto* WRoku(qint64 oobId, const QString& numer) const;
    // Whether an account of that number exists in any year.
    const TKonto* WDowolnymRoku(const QString& numer) const;
    // The dictionary accounts of a contractor under a parent account.
    QList<const TKonto*> Slownikowe(qint64 parId, qint64 slownikId) const;
    int Count() const { return int(konta_.size()); }

private:
    static QString Klucz(const QString& numer);
    quint64 odczyt_ = 0;  // the read this index holds (0: none)
    QList<TKonto> konta_;
    QHash<QString, QList<int>> poNumerze_;
    QHash<QPair<qint64, qint64>, QList<int>> poSlowniku_;
};

// ---------------------------------------------------------------------------
// One posting line as the builders hand it over.
struct TZapisDekretu {
    QString kontoWn;
    QString kontoMa;
    TCurrency kwota = 0;
    QString opis;
    QString waluta;
    double kurs = 0;
    TCurrency kwotaWal = 0;
    std::optional<QDate> termin;
};

// A posting line of the file (fields 1 to 8) as a TZapisDekretu; the
// conversion errors of fields 3, 6, 7 and 8 are QzConvertError.
TZapisDekretu ZapisZLinii(const QStringList& pola);

// A record of a source with the identity of what it is: a posting line of
// a hotel file, a production document. `klucz` is what tells it apart from
// every other record of its kind (numbered by NumerujWystapienia when equal
// ones repeat); `tresc` what must be the same when the record is met again
// (an amount), empty when the key says it all. `co` names it in the account,
// `wiersz` is its line of the file.
struct TZapisZrodla {
    QString klucz;
    QString tresc;
    QString co;
    int wiersz = 0;
    // Not empty: the source refuses the record when it is new (its party is
    // kept only inactive), for this reason; booked before, it is already there.
    QString odmowa;
};

// Two equal records of one source are two records: the second of a key gets
// " #2" appended, the third " #3", so that a source holding one posting
// twice books it twice, and a longer source books only the repeats it adds.
void NumerujWystapienia(QList<TZapisZrodla>& zapisy);

// What the register of a module knows of a record: not there (or its booked
// rows deleted in the ERP), there with the same content, or there with
// another content (`gdzieKiedy` says when and from which file; `inaczej` what
// differs).
struct TStanZapisu {
    enum Rodzaj { Nowy, JuzByl, Inny } rodzaj = Nowy;
    QString gdzieKiedy;
    QString inaczej;
};
// Entry i for zapisy[i]; the register is read a batch of records at a time.
// `zastepowane` as TRejestrImportowPlikow::Wpisy gives it.
QList<TStanZapisu> StanyZapisow(TRejestrImportowPlikow& rejestr, const QList<TZapisZrodla>& zapisy,
                                QList<qint64>* zastepowane = nullptr);
// Records each record zapisy[i] as booked from file `plik` by the rows
// obiekty[i], inside the unit the caller holds open (with the `zastepowane`
// StanyZapisow gave in this unit for a superset of them, when it did).
void ZapiszZapisyZrodla(TRejestrImportowPlikow& rejestr, const QList<TZapisZrodla>& zapisy, const QString& plik,
                        const QList<QList<TObiektImportu>>& obiekty, const QList<qint64>* zastepowane = nullptr);

// The posting lines of a converted hotel file with their identities: entry i
// belongs to posting line i + 1 of the file (line 0 is the source line); a
// posting line past them is the converter's closing line, made again from
// the lines booked (`kontoZamkniecia`, described as `opisZamkniecia`).
struct TZapisyPliku {
    QList<TZapisZrodla> zapisy;
    QString kontoZamkniecia;
    QString opisZamkniecia;
    QString plik;  // the source file's name, for the log and the account
};

// Raised by Pump when the user pressed "Przerwij": the run ends, nothing of
// the current posting is saved. Not a QzError, so no per-line guard takes it.
struct TPrzerwanie {};

class TDekretEngine {
public:
    bool OstatniBladZapisu = false;  // the last Zapisz failed
    TFlagaStopu STOPFLAGA;  // set by "Przerwij"; cleared by the window when a run starts
    // Where the engine reports; the window binds them.
    std::function<void(const QString&)> OnLog;    // the window's log memo (the program log is written here)
    std::function<void(const QString&)> OnInfo;   // an information box
    std::function<void(int, int)> OnProgress;     // position, maximum
    std::function<void()> OnPump;                 // pending window events

    // Settings the window copies in before a run.
    QString KontoNadrzedne;  // number of the parent account of the dictionary accounts
    qint64 DziId = 0;        // the chosen journal
    qint64 OObId = 0;        // the chosen accounting year
    // Set by a caller that has just read the chart into Konta(): the next
    // import does not read it again.
    bool IndeksWczytany = false;

    void WriteLog(const QString& text) const;
    void Info(const QString& text) const;
    void Pump() const;
    void Progress(int pos, int max) const;

    // The import of the lines of a posting file (line 0 the source line) as
    // one posting: checks every line's accounts, then builds and saves the
    // posting in `sesja`. `nazwa` is the document name. True when saved.
    // Conversion errors of the source line or of a field are QzConvertError
    // (nothing saved).
    // With `zapisy`, each posting line is a record of its own: those booked
    // before (by the module UstawZrodlo named) are passed over and counted as
    // already there, the rest is booked with a closing line of its own sum;
    // the check, the posting and the records are one unit.
    bool ImportujLinie(const QStringList& linie, const QString& nazwa, const erp::ObjectPtr& sesja,
                       const TZapisyPliku* zapisy = nullptr);
    // The same for a file (Windows-1250, CR LF); the document name is the
    // file's name without folder and extension.
    bool ImportujPlik(const QString& plik, const erp::ObjectPtr& sesja);

    // Step 7 of the import: the account checks, with contractor references
    // replaced by dictionary accounts in `linie` (from line 1 on). False (and
    // the message shown) when a check stops the import.
    // `pola`, when given, gets the fields of every line as the check read
    // them (index as in `linie`; a blank line has none), so that the posting
    // is built without splitting each line a second time.
    bool SprawdzKonta(QStringList& linie, int rodzaj, QList<QStringList>* pola = nullptr);

    // A new posting in the session with year, journal, the flag, document name
    // and date set; the lines are added with DodajZapis.
    erp::ObjectPtr NowyDekret(const erp::ObjectPtr& sesja, const QString& dokument, const QDate& data);
    // Why a posting of this date cannot go into the chosen accounting year
    // (OObId): its date lies outside the year's dates. Empty when it can.
    QString PozaOkresem(const QString& dokument, const QDate& data) const;
    // Adds one line to the posting's lines, looking its accounts (and its
    // currency) up in the chosen year. False when an account or the currency
    // could not be found or set (logged with the texts of the posting file
    // import); the posting must then not be saved.
    bool DodajZapis(const erp::ObjectPtr& sesja, const QVariant& elementy, const TZapisDekretu& z,
                    erp::ObjectPtr* linia = nullptr);
    // Saves the session; false (logged "Wystąpił błąd podczas dodawania
    // dekretu ") when the save fails.
    // `co` names what was saved in the success line "Zapisano dekret: " + co.
    // `jednostka`, when given, runs the save it is handed inside a unit of
    // its own (the record of an imported file committed with the posting).
    bool Zapisz(const erp::ObjectPtr& sesja, const QString& co = QString(),
                const std::function<void(const std::function<void()>&)>& jednostka = nullptr);

    // The posting of a prepared line list (layout: 0 document name, 1 the
    // source line, 2 journal id, 3 year id, 4... posting lines).
    // `pola`, when given, holds the fields of line i of m1 at i - 3 (as
    // SprawdzKonta gives them for the file's lines).
    bool UtworzDekret(const erp::ObjectPtr& sesja, const QStringList& m1, const QList<QStringList>* pola = nullptr,
                      const TZapisyPliku* zrodlo = nullptr);
    // Set when the last import settled its records in the account line by
    // line (a source of records, see ImportujLinie); the caller then
    // accounts nothing of it but a stop or an error.
    bool RozliczonoZapisy = false;

    TIndeksKont& Konta() { return konta_; }
    qint64 KontoNadrzedneId() const { return parentId_; }

    // The account of the window's current run: each source (or, where a
    // file's rows are postings of their own, each row) read, booked, already
    // there or refused. The window clears it before a run and ends with it.
    TRozliczenieImportu Rozliczenie;
    // A folder run ended by an error in file `i` of `pliki`: the files after
    // it go into the account as not read.
    void PozostaleNieOdczytane(const QStringList& pliki, int i);
    // Why the last source was not booked: the last box or error line of the
    // run ("BRAK w Optimie ...", "Błąd w linii ...", "Wystąpił błąd ...").
    const QString& OstatniPowod() const { return ostatniPowod_; }
    void NowyRekord() { ostatniPowod_.clear(); }
    // Logs why the current source is not booked; Rozlicz then gives it as the reason.
    void PowodOdrzucenia(const QString& text) const;
    // Settles one source read (Przeczytano made by the caller): booked when
    // `ok`, else refused with OstatniPowod (its line of the file, when the
    // reason names one).
    void Rozlicz(const QString& co, bool ok);
    // The line of the file a reason names ("... w linii 7 ..."), 0 when none.
    static int WierszZPowodu(const QString& powod);

    // The register of imported sources of the session's company database.
    static std::unique_ptr<TRejestrImportowPlikow> Rejestr(const erp::ObjectPtr& sesja, const QString& modul);
    // Whether that module booked the source before: when it did, the line
    // "Plik "<nazwa>" już zaimportowany <kiedy> (<dokumenty>) - pomijam." is
    // logged and the source counted as already there (as `co`).
    bool JuzZaimportowany(TRejestrImportowPlikow& rejestr, const QString& sciezka, const TTozsamoscPliku& t,
                          const QString& co);
    // The source the next Zapisz records, with the postings built since, in
    // the register: one unit holds the postings and the record, and the record
    // names the postings (a source whose postings were deleted in the ERP may
    // be booked again). Zapisz clears it.
    void UstawZrodlo(const QString& modul, const TTozsamoscPliku& t);
    // The postings built by NowyDekret since the source was set.
    QList<TObiektImportu> NoweDekrety() const;

private:
    QDate dataDekretu_;               // the date of the posting being built (its lines' rate date)
    mutable qint64 typKursuWpisanego_ = -1;  // the id of the rate type "<-->" (a rate typed in), once read
    // The posting of the records of a file not booked before, in one unit
    // with the check and their records (ImportujLinie with `zapisy`).
    bool ZapiszNoweZapisy(const erp::ObjectPtr& sesja, const QString& dokument, const QDate& data,
                          const QList<TZapisDekretu>& zapisy, const QList<int>& linie, const TZapisyPliku& zrodlo);
    // A new posting with the lines `zapisy` in the session, logged as the
    // posting file import logs it; `linie` gets each line's object. False
    // when a line could not be made whole (nothing is saved then).
    bool ZbudujDekret(const erp::ObjectPtr& sesja, const QString& dokument, const QDate& data,
                      const QList<TZapisDekretu>& zapisy, QList<erp::ObjectPtr>* linie = nullptr);
    // What Zapisz does with an error of a save (logged, remembered; rethrown
    // when no later posting would fare better).
    void BladZapisu(const QzError& e);
    mutable QString ostatniPowod_;
    QString zrodloModul_;
    TTozsamoscPliku zrodlo_;
    QList<erp::ObjectPtr> nowe_;
    // While a posting's lines are built, program-log lines are collected and
    // written in one go when the building ends (the log opens its file per
    // write); the window's memo still gets each line at once.
    struct TPaczkaLogu {
        explicit TPaczkaLogu(const TDekretEngine& e);
        ~TPaczkaLogu();
        const TDekretEngine& e_;
    };
    mutable QStringList logBufor_;
    mutable int logPaczka_ = 0;
    // An account of the session as the lines take it: the object, the value
    // that points a line at it and its dictionary values, read once per
    // account instead of once per line.
    struct TKontoSesji {
        erp::ObjectPtr obj;
        QVariant ref;
        QVariant slownikTyp;
        int slownikId = 0;
    };
    std::shared_ptr<const TKontoSesji> Konto(const erp::ObjectPtr& sesja, const QString& numer);
    void ZapamietajKonto(const QString& klucz, const erp::ObjectPtr& k);
    // The account cache for this session and year (emptied when either changed).
    void KontaSesji(const erp::ObjectPtr& sesja);
    // Reads the accounts the lines name into the cache at once.
    void WczytajKontaZapisow(const erp::ObjectPtr& sesja, const QList<TZapisDekretu>& zapisy);
    TIndeksKont konta_;
    qint64 parentId_ = 0;
    QHash<QString, std::shared_ptr<const TKontoSesji>> kontaCache_;  // accounts of the session in kontaSesji_ and the year kontaOob_, by lower-case number
    // The same by the number as the lines spell it: no lower-case copy per line.
    QHash<QString, std::shared_ptr<const TKontoSesji>> kontaPoTekscie_;
    qint64 kontaOob_ = 0;
    std::weak_ptr<erp::ErpObject> kontaSesji_;
    std::shared_ptr<erp::Collection> kontaKolekcja_;  // "CDN.Konta" of kontaSesji_, made once per session
};

// Encoding of the posting and source files.
QStringList WczytajLinie8bit(const QString& plik);      // Windows-1250, CR LF or LF; QzError when unreadable
void ZapiszLinie8bit(const QString& plik, const QStringList& linie);  // CR LF after every line; QzError
