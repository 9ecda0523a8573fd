#pragma once
// Generated files for every import, and the one check each run of them gets.
//
// A format's generator writes valid files of that format from a seed, varying
// what real exports vary: amounts in the system currency and in a foreign
// one (with and without system amounts, equal to and unlike the file's
// amounts), parties the company knows, lacks or knows by another id, twins,
// corrections, Polish letters in every text, one record or many. The harness
// then imports the file into a fresh company and asserts, after each run:
//
//  a. the company keeps the ERP's own rules (`optima-sim check`);
//  b. the run's account equals what the company gained;
//  c. every record of the file is in the company once, with the file's
//     number, date, party and amounts as the generator wrote them, or is
//     refused with its reason named;
//  d. the same file again books nothing; nor does the same records exported
//     again with other bytes, nor a run after the company changed (a missing
//     party added, an id the first run matched by taken off, a contractor's
//     tax id corrected or its code taken by another, the year closed; after
//     the last three a new record of that party or year is read too and
//     booked or refused as the change says). An import that
//     adds on purpose at every run (Format::KazdyPrzebiegDodaje) books the
//     file's records again at each of these runs, exactly those and nothing
//     else, each once more in the company with the file's values;
//  e. after every run: no record of the run on an inactive contractor, no
//     second contractor of one tax id made, and no English or SQL words in
//     the account (what the run's box shows).
//
// A fault found is shrunk: records are left out one by one while the fault
// stays, and the smallest failing file is kept under the build folder
// ("generated-failures/FORMAT-SEED/") and named with its seed.
//
// The fixed seeds run in the suite; QZ_GEN_SEEDS=N runs N seeds more (from
// QZ_GEN_FIRST, default 1000), QZ_GEN_SEED=S only seed S
// (scripts/generated.sh runs the campaign over every format).
#include "common/rozliczenie.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cmath>
#include <functional>
#include <random>

namespace gen {

// The seed's random source: the same seed gives the same file on every
// machine (no std::distribution, whose results differ between libraries).
class Los {
public:
    explicit Los(quint64 ziarno) : g_(ziarno) {}
    quint64 Nastepna() { return g_(); }
    // An integer in [od, do_] (both included).
    int Od(int od, int do_);
    // True with this chance in percent.
    bool Czy(int procent) { return Od(1, 100) <= procent; }
    // An amount in [od, do_], in grosze.
    double Kwota(double od, double do_);
    QDate Data(const QDate& od, const QDate& do_);
    template <class T>
    const T& Z(const QList<T>& lista) { return lista.at(Od(0, int(lista.size()) - 1)); }
    template <class T>
    void Tasuj(QList<T>& lista)
    {
        for (qsizetype i = lista.size() - 1; i > 0; --i)
            lista.swapItemsAt(i, Od(0, int(i)));
    }

private:
    std::mt19937_64 g_;
};

// A text of Polish words (every letter of the alphabet appears over a few
// of them), at most `maks` characters; never empty.
QString Tekst(Los& los, int maks = 40);
// A valid tax id (NIP, ten digits with its check digit), another each call.
QString Nip(Los& los);
// A valid Polish bank account number (26 digits, IBAN check).
QString Konto(Los& los);
// Rounded to the grosz, halves away from zero, as the ERP rounds.
double Grosze(double kwota);
// "1234.50", the dot form most formats write.
QString Kropka(double kwota);

// A party of a record and what the company knows of it before the run.
struct Strona {
    enum class Stan {
        Znana,   // the company has it, by the id the file gives
        Brak,    // the company lacks it
        InnyId,  // the company has it, by another id than the file gives
    };
    Stan stan = Stan::Znana;
    QString Nip, Kod, Nazwa, Konto, Simp, Ean, Miasto;
};

// One rate line, or one position, of a record: amounts in the record's
// currency, system amounts (PLN) beside them.
struct Linia {
    QString Stawka = QStringLiteral("23");
    double Netto = 0, Vat = 0;
    double NettoSys = 0, VatSys = 0;
    double Ilosc = 1;
    QString Towar;
    double Brutto() const { return Grosze(Netto + Vat); }
};

// One record of a generated file as the file states it, and what becomes of it.
struct Rekord {
    QString Rodzaj;  // the kind in the file ("FS", "FZ", "KOR", "operacja", ...)
    QString Numer;
    QDate Data;
    gen::Strona Strona;
    QString Waluta;  // empty: the system currency
    double Kurs = 1;  // of a foreign currency
    QList<Linia> Linie;
    double Kwota = 0;  // a record without rate lines (a bank operation): signed amount
    QVariantMap Inne;  // what else the format writes of it
    // Not empty: the run refuses the record, and its reason holds this word.
    QString Odrzucony;
    // Not empty: the run passes the record over on purpose (a kind it was
    // told to leave out) and settles it so, its reason holding this word.
    QString Pominiety;
    // >= 0: the index of the earlier record of this file that this one
    // repeats; booked once, the repetition counts as already there. Where a
    // format books equal records each (two equal payments of one statement),
    // they are records of their own (Kopia -1), and the company is to hold
    // as many of them.
    int Kopia = -1;
    // In a next file (Format::Nastepny): >= 0, the index of the record of
    // the earlier file that this one is, exported again (an export that
    // overlaps the earlier one): already there. -1: a record of its own,
    // also where it equals one of the earlier file in every value the
    // format reads back (the file shows it new: another reference, a
    // continuing balance, another balance after).
    int Wczesniejszy = -1;

    bool Obca() const { return !Waluta.isEmpty() && Waluta != QLatin1String("PLN"); }
    double Netto() const;
    double Vat() const;
    double Brutto() const;
    double NettoSys() const;
    double VatSys() const;
    // The record is to be booked (no repetition, not refused, not passed over).
    bool DoKsiegowania() const { return Kopia < 0 && Odrzucony.isEmpty() && Pominiety.isEmpty(); }
};

// What the company holds of one record, read back by the format. A field
// left NaN (or empty) is not compared.
struct Odczyt {
    QString Numer;
    QDate Data;
    QString Strona;  // the party as kept on the record (tax id, code, account)
    QString Waluta;
    double Netto = NAN, Vat = NAN, Brutto = NAN;
    double NettoSys = NAN, VatSys = NAN;
    double Kwota = NAN;
    QString Gdzie;  // table and id, for the messages
};

// How one file of the records is written. A format reads the choices it
// allows and ignores the others (an export again "with other bytes").
struct Zapis {
    QString Nazwa = QStringLiteral("pierwszy");  // for the messages
    quint64 Kolejnosc = 0;  // 0: records in order; other: shuffled by this seed
    bool Crlf = false;      // line ends CR LF
    bool Odstepy = false;   // blanks between elements or fields where allowed
    QString Kodowanie;      // empty: the format's default
    QString NazwaPliku;     // empty: the format's default
    // Where a format writes a record as several rows (the positions of a
    // document): other than 0, each record's rows in another order, by
    // this seed.
    quint64 KolejnoscWierszy = 0;
    // Numbers in the other forms the format allows ("1,5" as "1,50", "10"
    // as "10,00", thousands grouped), references in their other forms (a
    // goods' EAN for its code): the same values written otherwise.
    bool InneLiczby = false;
    // The export carries one record more than these, where the format allows
    // one that books nothing (a statement exported again later with an
    // operation after the company's period): the same records in a longer
    // file. That record is refused with its reason, beside the records' own.
    bool Wiecej = false;
};
// The records in the order a writing asks for (copies stay after their
// originals' place is not kept: a shuffled file may hold a copy first).
QList<Rekord> WKolejnosci(const QList<Rekord>& rekordy, const Zapis& z);
// The usual exports again: shuffled, CR LF, blanks, another file name.
QList<Zapis> InneBajty(bool odstepy = true, const QStringList& kodowania = {});

// What becomes of a new record after a change of the company.
struct NowyPoZmianie {
    enum class Los {
        Zaksiegowany,  // booked once, with the file's values
        Odrzucony,     // refused, its reason holding `Slowo`
        Dowolny,       // booked, or refused with `Slowo` in its reason
    };
    Los los = Los::Zaksiegowany;
    QString Slowo;
};

// A change of the company between two runs.
struct ZmianaFirmy {
    QString Nazwa;
    // Changes the company (adds the missing parties, takes an id off, ...).
    std::function<void(const QList<Rekord>&)> Wykonaj;
    // How the expectations change with it (a record refused for its missing
    // party is booked now: its Odrzucony cleared); optional.
    std::function<void(QList<Rekord>&)> Oczekiwania;
    // After the change, these exports of the same records are read too and
    // book nothing (where the file read again is known by its bytes, only
    // another export reaches the records' own identities).
    QList<Zapis> Zapisy;
    // After the change and its reruns, a record of the file's own the
    // company lacks (Format::Nowy), made like the record `Wzor` names (-1:
    // none), is read in a file of its own; `Nowy` says what becomes of it.
    // Both optional (the shared changes of the parties and the year give
    // them).
    std::function<int(const QList<Rekord>&)> Wzor;
    std::function<NowyPoZmianie(const Rekord&)> Nowy;
    // Optional: undoes the change once its runs are checked (a closed year
    // opened again for the next seed's company).
    std::function<void()> Cofnij;
};


// The company changes of a record's party, shared by every import. Each
// finds the contractors the company holds for the file's parties (by the
// keys the file gives: tax id in any form, code, EAN, account, SIMP id) and
// changes them as a person does in the ERP between two runs; applied
// together, in one rerun (each change on a contractor of its own, as far as
// the file names several):
//  - the first party's contractor made inactive;
//  - the next one's account and SIMP id moved to a new contractor;
//  - the goods of the first line that names goods: another EAN.
// Nothing the first run booked is booked again or refused, nothing is
// booked on the inactive contractor (the harness checks every run so).
// `baza` gives the company's database file.
ZmianaFirmy StronyZmienione(std::function<QString()> baza);

// A contractor's tax id corrected in the ERP: the first contractor of the
// file's parties that has one gets another. The file again books nothing
// (its records are there, on that contractor). A new record of the old tax
// id: booked where the file names the party by a key the contractor still
// holds (code, EAN, account, SIMP id); else the import may book it (a party
// it adds anew, or the one without data) or refuses it naming the
// contractor that holds the code a new one would take, never a second
// contractor of a tax id.
ZmianaFirmy NipPoprawiony(std::function<QString()> baza);

// A contractor's code taken by another: the first contractor of the file's
// parties is given another code, and a new contractor (of another tax id)
// takes its old one. The file again books nothing; a new record of that
// party is booked (on the contractor of the key the import reads first).
ZmianaFirmy KodZajety(std::function<QString()> baza);

// The accounting year of the records closed (OOb_Zamkniety): the file
// again books nothing and refuses nothing (what it booked is there); a new
// record is refused naming the closed year where the import posts into the
// year (`ksiegujeWRoku`), else booked.
ZmianaFirmy RokZamkniety(std::function<QString()> baza, bool ksiegujeWRoku);

// What a format gives the harness.
struct Format {
    QString Nazwa;
    // A fresh company for a run (and the data module, login and context on
    // it); shrinking asks for many.
    std::function<void()> NowaFirma;
    // The company database file of the current company (for the rules).
    std::function<QString()> BazaFirmy;
    // The records of one file from the seed's random source.
    std::function<QList<Rekord>(Los&)> Generuj;
    // Optional: what becomes of each record worked out again from the
    // records a file holds (where one record's fate follows another's, as a
    // document refused with its row that does not read): called on every
    // set of records checked, also those the shrinking leaves.
    std::function<void(QList<Rekord>&)> Uzgodnij;
    // Writes the records as asked into `folder`; answers what the import is
    // given (a file's path, a folder, a connection string).
    std::function<QString(const QList<Rekord>&, const Zapis&, const QString& folder)> Zapisz;
    // The same records exported again with other bytes.
    QList<Zapis> InneZapisy;
    // Runs the import as its window runs it; answers the run's account.
    std::function<TRozliczenieImportu(const QString& zrodlo)> Importuj;
    // How many records the company holds of the kinds the import books.
    std::function<int()> Stan;
    // The company's records that are this one (by its number, date and
    // party, as the format keeps them).
    std::function<QList<Odczyt>(const Rekord&)> Odczytaj;
    // What the company is to hold of a record; by default its number, date,
    // currency and sums (in its currency and in PLN) as generated.
    std::function<Odczyt(const Rekord&)> Spodziewany;
    // The import counts each record of the file as read (false where it
    // counts other units, e.g. lines).
    bool LiczyRekordy = true;
    // Each run adds the file's records on purpose (positions added to an
    // open document): a run again books the records the file holds to book
    // once more, each with the file's values, and nothing else; instead of
    // "the same file again books nothing".
    bool KazdyPrzebiegDodaje = false;
    QList<ZmianaFirmy> Zmiany;
    // The records of the next file the source gives after this one (a
    // bank's next statement, a later export), read last: its own records
    // book (twins of the earlier file's included), the earlier file's
    // records again (Rekord::Wczesniejszy) are already there. Given the
    // earlier records as the last run left them; optional.
    std::function<QList<Rekord>(const QList<Rekord>&, Los&)> Nastepny;
    // After the format's own changes, the parties' shared ones
    // (StronyZmienione) in one rerun; not for an import that adds at every run.
    bool ZmianyStron = true;
    // The shared changes each in a rerun of its own after the next file
    // (not for an import that adds at every run): a contractor's tax id
    // corrected (NipPoprawiony), a contractor's code taken by another
    // (KodZajety), the accounting year closed (RokZamkniety). A format
    // whose reading makes one meaningless leaves it out, saying why.
    bool ZmianaNipu = true;
    bool ZmianaKodu = true;
    bool ZamkniecieRoku = true;
    // The import posts into the accounting year (postings, a register of
    // the books): a closed year refuses a new record.
    bool KsiegujeWRoku = false;
    // Optional: a record of the file's kind that the company lacks, made
    // like `wzor` (its party and day; another number and amount), for the
    // new records read after a change of the company.
    std::function<Rekord(const Rekord& wzor, Los&)> Nowy;
};

// The default expectation: number, date, currency and the sums.
Odczyt SpodziewanyZRekordu(const Rekord& r);

// The faults of one seed (empty: none). With `rekordy` given, those records
// are checked instead of the seed's own (the shrinking's way).
QStringList Sprawdz(const Format& f, quint64 ziarno, const QList<Rekord>* rekordy = nullptr);

// The test's seeds: these fixed ones, or as the environment asks (see
// above). Each fault is a test failure naming the seed, its faults and the
// smallest failing file kept.
void Uruchom(const Format& f, const QList<quint64>& ziarna = {1, 2, 3});

// What a person saw of a run through a window: its memo (or log) holds the
// run's one-line account, and its last box says what the account says, in
// Polish (no English or SQL words: ObceSlowa).
void SprawdzOkno(const QString& memo, const QString& ostatnieOkno, const TRozliczenieImportu& r);

// The English or SQL words of a text a person reads ("UNIQUE constraint
// failed", "no such table", "select"), empty when there are none.
QStringList ObceSlowa(const QString& tekst);

}  // namespace gen
