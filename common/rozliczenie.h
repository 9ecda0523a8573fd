#pragma once
// The account of one run of an import: every record the source holds ends in
// exactly one of four places (booked, already there, refused, not reached
// because the user stopped the run), and the run says so at its end. A run
// whose account does not add up (a record read and then neither booked nor
// refused) or that refused anything never ends in the plain success message:
// its end box is a warning naming the first reasons, and the log gets the
// same lines. Engines fill it; windows end with TRozliczenieImportu::Linie()
// in the log and ZakonczImport (common/orvform.h) for the box.
//
// The log line "Rozliczenie importu: przeczytano R, zaksięgowano B, już były
// J, odrzucono O, zmieniono Z." is the account in one line (with ", pominięto
// P" before its end when records were passed over); the sample-job runner
// reads it back (CzytajLinieRozliczenia).
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TRozliczenieImportu {
public:
    // One record named in the account: what it is ("dokument FV 1/2024",
    // "operacja 3 wyciągu 12"), the line or record of the source counted
    // from the file's own first line (0: none) and why.
    struct Pozycja {
        QString Co;
        int Wiersz = 0;
        QString Powod;
    };

    // How many of each kind the end box and the log name one by one.
    static constexpr int Wymienione = 10;

    // A run begins: the account cleared and given the next run number of
    // the program (the button that started the run knows by it that a run
    // began and is to be ended, see PrzyciskImportu in common/orvform.h).
    void Wyczysc();
    // The run number Wyczysc gave (0: no run begun on this account), the
    // last one given in the program, and whether the run's end was told
    // (ZakonczImport or ZakonczImportBledem).
    int NumerPrzebiegu() const { return numer_; }
    static int OstatniNumerPrzebiegu();
    bool Zakonczony() const { return zakonczony_; }
    void OznaczZakonczony() const { zakonczony_ = true; }

    // A record read from the source (each record once, whatever becomes of it).
    void Przeczytano(int ile = 1);
    // Booked in the database (counted after its unit committed).
    void Zaksiegowano(int ile = 1);
    // Skipped as booked before: `gdzieKiedy` says where and when
    // ("zaimportowany 2026-12-14 10:02:11 z pliku vat_r.txt").
    void JuzByl(const QString& co, const QString& gdzieKiedy, int wiersz = 0);
    // Not booked: the reason and the place in the source.
    void Odrzucono(const QString& co, const QString& powod, int wiersz = 0);
    // Passed over on purpose: a record of a kind the run was told to leave
    // out (a receipt in a table of invoices imported for invoices only).
    // Settles the record, with the reason; the run stays clean.
    void Pominieto(const QString& co, const QString& powod, int wiersz = 0);
    // Booked but not as the source had it: a text cut at NUL, a rounding put
    // on a line. Does not count as a record of its own.
    void Zmieniono(const QString& co, const QString& jak, int wiersz = 0);
    // Records of a batch whose commit failed (written in its transaction,
    // not yet counted as booked, which happens only once a batch commits):
    // refused with the reason.
    void Cofnieto(int ile, const QString& powod);
    // The run was stopped: what was read and not yet settled counts as not
    // reached, not as lost. The user stopped it, unless the program was
    // closing its windows then (ClosingReason: a later call from the ERP
    // ended this one), which the account names instead.
    void Przerwano();
    // The run stopped at an error no later record would escape (the company
    // held by another program, a full or failing disk): what was read and not
    // yet settled is not booked, and the rest of the source was not read.
    // `powod` is the error a person reads.
    void Zatrzymano(const QString& powod);
    // The source (or a part of it) could not be read at all: the run read
    // nothing of it, which is never a success.
    void NieOdczytano(const QString& co, const QString& powod);

    int Przeczytane() const { return przeczytane_; }
    int Zaksiegowane() const { return zaksiegowane_; }
    int JuzBylo() const { return juzByly_; }
    int Odrzucone() const { return odrzucone_; }
    int Zmienione() const { return zmienione_; }
    int Pominiete() const { return pominiete_; }
    bool Przerwany() const { return przerwany_; }
    // Why the program stopped the run; empty when the user did.
    const QString& PowodPrzerwania() const { return powodPrzerwania_; }
    bool Zatrzymany() const { return !zatrzymanie_.isEmpty(); }
    // Read but neither booked, already there nor refused (and the run not
    // stopped): a fault of the import itself, never silent.
    int Nierozliczone() const;
    const QList<Pozycja>& ListaOdrzuconych() const { return odrzucone_lista_; }
    const QList<Pozycja>& ListaJuzBylo() const { return juzByly_lista_; }
    const QList<Pozycja>& ListaZmienionych() const { return zmienione_lista_; }
    const QList<Pozycja>& ListaPominietych() const { return pominiete_lista_; }
    const QList<Pozycja>& ListaNieodczytanych() const { return nieodczytane_; }

    // Nothing refused, nothing unreadable, nothing unaccounted, not stopped.
    bool Czyste() const;

    // The one-line account ("Rozliczenie importu: ...").
    QString Podsumowanie() const;
    // The lines for the log: the one-line account, then each refused,
    // unreadable, already-there and changed record (the first Wymienione of
    // each kind, then how many more), then "Nierozliczono ..." when the
    // account does not add up.
    QStringList Linie() const;
    // The end box's text: "Przetwarzanie zakończone." and the counts when
    // the run is clean; otherwise a warning that names the first reasons.
    QString TekstOkna() const;

    // Writes Linie() through `log`.
    void Wypisz(const std::function<void(const QString&)>& log) const;

private:
    // A record settled after the stop (its batch committed or undone when
    // the run ends) is no longer among those not reached.
    void RozliczonoPoZatrzymaniu();

    int numer_ = 0;
    // Telling the end changes nothing in the account itself.
    mutable bool zakonczony_ = false;
    int przeczytane_ = 0;
    int zaksiegowane_ = 0;
    int juzByly_ = 0;
    int odrzucone_ = 0;
    int zmienione_ = 0;
    int pominiete_ = 0;
    int nieNalezne_ = 0;  // read, then not reached after a stop
    bool przerwany_ = false;
    QString powodPrzerwania_;  // the program's reason for the stop, empty: the user's
    QString zatrzymanie_;  // the error that stopped the run
    QList<Pozycja> odrzucone_lista_;
    QList<Pozycja> juzByly_lista_;
    QList<Pozycja> zmienione_lista_;
    QList<Pozycja> pominiete_lista_;
    QList<Pozycja> nieodczytane_;
};

// The one rule for a NUL in the fields of a record read from a source (no
// field of any source holds one). A key field (a number, a tax id, a code)
// cut short could name another record: the record is refused, QzError
// ("Pole <field> zawiera znak NUL: ...", class "ENulInField") thrown before
// anything is cut. A name or a description is cut at its NUL (logged); the
// result says which fields were cut (empty: none), and the import counts
// the record as changed with it (TRozliczenieImportu::Zmieniono) once the
// record is booked.
struct TPoleRekordu {
    QString Nazwa;
    QString* Wartosc = nullptr;
    bool Klucz = false;
};
QString RegulaNul(const QList<TPoleRekordu>& pola, const QString& gdzie = QString());

// The counts of an account line read back from a log (the sample-job
// runner's check); false when the text is no such line.
struct TLiczbyRozliczenia {
    int Przeczytano = 0, Zaksiegowano = 0, JuzByly = 0, Odrzucono = 0, Zmieniono = 0, Pominieto = 0;
};
bool CzytajLinieRozliczenia(const QString& linia, TLiczbyRozliczenia& wynik);
