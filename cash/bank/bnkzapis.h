#pragma once
// Data-module routines of the cash/bank modules: one row of the report's bank
// records (CDN.BnkZapisy) appended directly, with the payer found by the
// counter-account number (payment scheme, tax office, contractor) or a fee
// text (the home bank), and the payer's name and address copied in. The
// readers of the CSV statement kinds differ only in the member table below.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <array>
#include <compare>
#include <functional>
#include <string_view>
#include <vector>

// The open report and its account, with the next numbers.
struct TRaportKontekst {
    bool ok = false;        // the report row was found
    int brpId = 0;
    int braId = 0;
    QDate dataDok;          // opening date
    QDate dataZam;          // closing date
    QString numerPelny;
    QString braSymbol;
    int braTyp = 0;
    QString braWaluta;
    QString braRachunekNr;
    int kursNumer = 0;
    double kursL = 1;
    int kursM = 1;
    int nextLp = 1;
    int nextKP = 1;
    int nextKW = 1;
    // The creation and change time of the records of one reading (they go
    // in together, in one transaction); the current time when not set.
    QDateTime teraz;
    // The account's currency, "PLN" when empty.
    QString WalutaRaportu() const { return braWaluta.isEmpty() ? QStringLiteral("PLN") : braWaluta; }
};

struct TDefinicjaKB {
    int id = 0;
    QString symbol;
    QString numeracja;
};

struct TBankMacierzysty {
    int id = 0;
    QString nazwa;
};

// What differs between the statement kinds that write rows directly.
struct TWariantBnk {
    QString nazwa;
    bool bladPlatnikaKonczy;  // an error of the payer lookup ends the import (else " Błąd e5:" and the row goes on)
    bool logKontr;            // payer type 1: "kontr:" + id
    bool logTyp4;             // payer type 4: "??4:" + id
    bool czyscKontoPrzeciw;   // bzp_KontoPrzeciwstawne set empty before the payer's account
    bool logNumeracji;        // "    szablon numeracji:" line
};
const TWariantBnk& WariantMBiznes();
const TWariantBnk& WariantMultiPlus();
const TWariantBnk& WariantSantander();

// What tells one bank operation from another, as the bank gives it: kept
// on its record (BZp_Tozsamosc), so that a statement read again, or an
// export that overlaps one read before, finds the operations it holds, while
// an equal operation of another statement (the same payee, day, amount and
// title) is booked. Each reader family fills it beside its reader
// (TozsamoscMt940, TozsamoscMBank, TozsamoscSantander); every bank import
// checks it through TZapisyRaportu.
struct TTozsamoscBnk {
    QString rodzaj;        // the reader family: "MT940", "MBANK", "SANTANDER"
    QString rachunek;      // the statement's account, its digits
    QDate dzien;           // the booking day
    qint64 grosze = 0;     // the signed amount
    // The bank's own reference of the operation (empty when it gives none,
    // "NONREF"): with it the operation is known by it whatever the order of
    // the export.
    QString referencja;
    // Without a reference: the balance after the operation, as the bank
    // gives it (CSV) or as the statement's opening balance and operations up
    // to it make it (MT940).
    bool maSaldo = false;
    qint64 saldoPo = 0;
    // What else the file says of it (title, names, counter-account, SIMP id,
    // card, time): an equal operation differs in none of them.
    QStringList teksty;
    // The text kept on the record: the family, account, day, amount, the
    // reference or balance, and a digest of the texts.
    QString Tekst() const;
};

// One operation as a reader hands it over.
struct TOperacjaBnk {
    double kwota = 0;        // signed
    QDate data;              // booking date
    QString opis;            // the record's description
    QString opisOperacji;    // compared with the fee texts; first part of the description without counter-account
    QString tytul;           // second part of the description without counter-account
    QString kontoPrzeciw;    // may be empty
    QString nazwaPlatnika;
    QString kartaNr;
    QString numerObcy;
    QString tozsamosc;       // TTozsamoscBnk::Tekst(), kept on the record
};

// An amount of a statement read exactly: TryStrToFloatPl's forms, and no
// part of a grosz ("12,345" is no amount). False otherwise.
bool KwotaDoGrosza(const QString& tekst, double& kwota);

// Inserts one row into the report's records (CDN.BnkZapisy) and advances
// the context's counters (also when the insert fails).
// `bankId` is the home bank's key; `platna` tells a fee text. Returns whether
// the row was posted; throws QzError when the kind ends the import on a
// payer lookup error.
bool DodajZapisBnk(TRaportKontekst& ctx, const TDefinicjaKB& kp, const TDefinicjaKB& kw, int bankId,
                   const TOperacjaBnk& op, const TWariantBnk& w, const std::function<void(const QString&)>& log,
                   const std::function<bool(const QString&)>& platna);

// An account number by its digits: blanks (also no-break ones), "/", "-",
// ";", apostrophes and double quotes taken out, and the country code "PL"
// before the 26 digits dropped (":25:/PL12 1140 ..." and "12114..." are one
// account).
QString CyfryRachunku(const QString& numer);

struct TObiektImportu;
// The rows of the report's records with these positions (BZp_BRpLp), for the
// register of imported sources.
QList<TObiektImportu> ObiektyZapisowBnk(int brpId, const QList<int>& lps);

// The payer of a counter-account that is not a contractor, on the data
// module's AQSel: payment schemes of other payers first, then tax-office
// accounts, then rows of the contractors' table that are other payers
// (column "src" 1, 2, 3). A contractor is found by the rule of every import
// (common/podmiotimportu.h) before this is asked; this never answers with
// one, so a contractor that rule refuses or leaves out (the catch-all) is not
// booked on by this road.
bool SzukajPlatnikaPoRachunku(const QString& nrKonta);

// A column of the bank records that a row being built may set; named by a
// literal, checked when compiled ("BZp_Nazwa1").
inline constexpr std::array<std::string_view, 60> kKolumnyBnk = {
    "BZp_BRpID",         "BZp_BRaID",          "BZp_Typ",           "BZp_BRpLp",          "BZp_DDfID",
    "BZp_Kierunek",      "BZp_NumerNr",        "BZp_NumerString",   "BZp_TS_Mod",         "BZp_TS_Zal",
    "BZp_OpeModID",      "BZp_OpeZalID",       "BZp_StaZalId",      "BZp_StaModId",       "BZp_Waluta",
    "BZp_WalutaDok",     "BZp_KursNumer",      "BZp_KursL",         "BZp_KursM",          "BZp_KwotaSys",
    "BZp_Kwota",         "BZp_KwotaRozSys",    "BZp_KwotaRoz",      "BZp_KwotaRozSysMW",  "BZp_KwotaRozMW",
    "BZp_Rozliczono",    "BZp_RozliczonoMW",   "BZp_Rozliczono2",   "BZp_Rozliczono2MW",  "BZp_Opis",
    "BZp_RachunekNr",    "BZp_KartaNr",        "BZp_NumerObcy",     "BZp_IBAN",           "BZp_PodmiotRachunekLp",
    "BZp_PodmiotTyp",    "BZp_PodmiotID",      "BZp_Nazwa1",        "BZp_Nazwa2",         "BZp_Nazwa3",
    "BZp_Kraj",          "BZp_Wojewodztwo",    "BZp_Powiat",        "BZp_Gmina",          "BZp_Ulica",
    "BZp_NrDomu",        "BZp_NrLokalu",       "BZp_Miasto",        "BZp_KodPocztowy",    "BZp_Poczta",
    "BZp_Adres2",        "BZp_ZapisAutomatyczny", "BZp_AutoOffline", "BZp_MagazynWalut",  "BZp_WgKursuMW",
    "BZp_Wynagrodzenie", "BZp_KontoPrzeciwstawne", "BZp_DataDok",   "BZp_DataKur",       "BZp_Tozsamosc"};
struct TKolBnk {
    int i;
    consteval TKolBnk(const char* nazwa) : i(-1)
    {
        for (int k = 0; k < int(kKolumnyBnk.size()); ++k)
            if (kKolumnyBnk[k] == nazwa)
                i = k;
        if (i < 0)
            throw "nieznana kolumna zapisu bankowego";  // stops the build
    }
};

// A record being built: the columns set so far with their values (a column
// left out takes the table's default). Rows of a statement set the same
// columns again and again: a fixed slot per column, no map of names.
class TWierszBnk {
public:
    QVariant& operator[](TKolBnk k)
    {
        ustawione_ |= quint64(1) << k.i;
        return wartosci_[k.i];
    }
    quint64 Ustawione() const { return ustawione_; }
    const QVariant& Wartosc(int k) const { return wartosci_[k]; }

private:
    std::array<QVariant, kKolumnyBnk.size()> wartosci_;
    quint64 ustawione_ = 0;
};
static_assert(kKolumnyBnk.size() <= 64);

// Payer data into a row being built: from the data module's AQSel, which
// afterwards holds the payer's row.
void FillKontrahentData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                        const std::function<void(const QString&)>& log);
void FillUrzadData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                   const std::function<void(const QString&)>& log);
void FillBankData(TWierszBnk& row, int id, int typ, const QString& nazwa, const QString& konto,
                  const std::function<void(const QString&)>& log);

// The operations a report already holds, so that a statement picked a second
// time (or read again after a crash, or exported again overlapping one read
// before) books none of them twice. An operation is known by its identity
// (TTozsamoscBnk), kept on its record.
// Records booked by earlier versions keep no identity: for them, and only
// for them, an operation is known by the key those versions used, its
// booking date, signed amount, counter-account (digits) and the record's
// description (the statement's title, or the operation's text; with no
// counter-account the bank's own reference is part of it). Without a
// counter-account the other party is part of it too: the SIMP id, the party
// the ERP knows (a contractor of no SIMP id, the home bank of a fee), or for
// a payer nobody knows the names the record holds.
// Whether the payer was found does not change that key: a record of the
// contractor without data keeps the counter-account or SIMP id at the end of
// its description (" Konto:..." and " SIMP:..."), and these are read back as
// the account or the SIMP id. A record of a contractor found by its SIMP id
// without an account keeps that id as its foreign number ("SIMP:..."), read
// back as the SIMP id whatever the contractor holds later (records of
// earlier versions still: the contractor's SIMP id as it is now).
// The same operation may honestly occur several times (two equal card
// payments a day): the n-th occurrence in the file is taken as recorded
// only when the report holds at least n records of that identity (or key).
// One object counts over one file: a file of several statements reads the
// report again before each, and the records the file itself booked meanwhile
// are not taken for its later operations.
class TZapisyRaportu {
public:
    // Reads the report's records (the data module's connection). Throws QzError.
    void Wczytaj(int brpId);
    // True when the report holds this occurrence already (the caller skips
    // it). `tozsamosc` as TTozsamoscBnk::Tekst() makes it; the rest is the
    // key of records without one: `konto` and `opis` as the record will hold
    // them (its BZp_RachunekNr and BZp_Opis); `kto` the other party when the
    // record has no counter-account (KtoSimp, KtoPodmiot, or the payer's
    // names as the record will hold them, Nazwa1 to Nazwa3 together).
    bool JuzJest(const QString& tozsamosc, const QDate& data, double kwotaZeZnakiem, const QString& konto,
                 const QString& opis, const QString& kto = QString());
    // An operation of this file was just recorded with this identity (its
    // report read again later holds it as the file's own, not as one booked
    // before).
    void Zaksiegowana(const QString& tozsamosc);
    static QString Klucz(const QString& data, double kwotaZeZnakiem, const QString& konto, const QString& opis,
                         const QString& kto = QString());
    // The other party of an operation without counter-account: its SIMP id,
    // or a party of the ERP (kind and id) that has none.
    static QString KtoSimp(const QString& idSimp) { return "SIMP:" + idSimp; }
    static QString KtoPodmiot(int typ, qint64 id) { return "#" + QString::number(typ) + ":" + QString::number(id); }
    // The log line of a skipped operation.
    static QString Pominieto(const QDate& data, double kwotaZeZnakiem, const QString& konto, const QString& opis);

    // An identity as kept here: the first 16 bytes of its text's SHA-256.
    // A statement of a hundred thousand operations holds one per operation
    // it booked (the texts with their hash entries took some 440 bytes).
    struct Skrot {
        quint64 a = 0, b = 0;
        friend bool operator==(const Skrot&, const Skrot&) = default;
        friend auto operator<=>(const Skrot&, const Skrot&) = default;
    };
    static Skrot SkrotTozsamosci(const QString& tozsamosc);

private:
    std::vector<Skrot> tozsamosci_;   // records with their identity, sorted (one per record)
    QHash<QString, int> zapisane_;    // records without one, by the old key
    QHash<Skrot, int> widziane_;      // occurrences in this file, of identities the report holds
    QHash<QString, int> widzianeKlucze_;  // by the old key, of those not known by identity
    // Identities recorded by this file: those of earlier statements sorted,
    // those of the statement being booked after them (merged in when the
    // report is read again, the only time they count: the report read
    // before the statement does not hold them).
    std::vector<Skrot> wlasne_;
    std::vector<Skrot> wlasneNowe_;
};
inline size_t qHash(const TZapisyRaportu::Skrot& s, size_t seed = 0) noexcept
{
    return qHashMulti(seed, s.a, s.b);
}

