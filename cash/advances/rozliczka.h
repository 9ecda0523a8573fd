#pragma once
// Settlement of a cash advance paid out to an employee: the expenses the
// employee presents are totalled against the advance, and one cash record in
// the advance's register settles the difference (KP when money comes back, KW
// when the employee gets more). The expense list is kept in a file named after
// the advance's number until the settling record exists, then it carries that
// record's number in every row.
#include "core/textutils.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// One expense of the list (a row of the data packet).
struct TWydatek {
    int lp = 0;
    QString OpisDokumentu;  // at most 200 characters
    double Kwota = 0;       // required, four decimals
    QString nrdok;          // the settling record's number (at most 20 characters)
};

// The expense list file: a client-dataset XML data packet (DATAPACKET with
// METADATA/FIELDS for lp, OpisDokumentu, Kwota, nrdok and ROWDATA with one ROW
// per expense; amounts with "." as decimal separator).
// `zaliczka`, when given, names the advance the list belongs to (an
// attribute of the packet's PARAMS that other readers pass over).
namespace RozliczkaPakiet {
QByteArray Zapisz(const QList<TWydatek>& wydatki, const QString& zaliczka = QString());
// Throws QzError (Polish text) for a file that is no such packet or holds an
// amount that is no number. Rows are taken in file order. `zaliczka`, when
// given, gets the advance the file names (empty in a file written without).
QList<TWydatek> Czytaj(const QByteArray& bytes, QString* zaliczka = nullptr);
}  // namespace RozliczkaPakiet

class TRozliczka {
public:
    TRozliczka();

    // The advance, read from the current object (a cash record).
    struct TZaliczka {
        qint64 ID = 0;
        QString NumerPelny;
        QString Zaliczkobiorca;  // Nazwa2 + " " + Nazwa1
        double Kwota = 0;
        QDateTime DataDok;
        QString Waluta;
    };

    // The window's own Polish number format (decimal comma); the program-wide
    // format is left as it is.
    static const TFormatSettings& FmtPL();
    // An amount in the general form without trailing zeros: 49,5; 50.
    static QString Kwota(double v);
    // Reads an amount typed in the Polish format ("30,5"); false when it is no number.
    static bool CzytajKwote(const QString& text, double& value);

    // "<dataDir>/xml/" + the number with every "/" replaced by "_" + ".xml".
    static QString NazwaPliku(const QString& dataDir, const QString& numer);
    // What tells this advance from another of the same number (another
    // company's, another register's): the company database and the record's id.
    QString TozsamoscZaliczki() const;

    // Loads the advance from the current object and its list from the file
    // (an empty list when there is none). Throws QzError when the object
    // cannot be read; a list file that cannot be read is traced and left
    // alone (the list starts empty and the file is not overwritten until the
    // user changes the list).
    void Wczytaj(const QVariant& dokHaMag);

    // Recomputes: renumbers lp, totals the expenses and sets the direction.
    void Przelicz();

    // The list; the window edits it through these and then calls Przelicz.
    const QList<TWydatek>& Wydatki() const { return wydatki_; }
    void DodajWydatek(const QString& opis, double kwota);
    void ZmienWydatek(int index, const QString& opis, double kwota);
    void UsunWydatek(int index);
    // Writes the list file when the list changed or the file does not exist yet.
    void ZamknijListe();
    void ZapiszListe();

    // Creates the settling record in the session's "CDN.ZapisyKB" with the
    // definitions of these symbols. Throws QzError (Polish text) on any
    // failure: then nothing is written into the list. On success the number
    // goes into every row and the list file, and is returned.
    QString UtworzDokument(const QVariant& sesja, const QString& symbolKP, const QString& symbolKW);

    // The printout as a PDF file: the template "rozliczka1.html" in DataDir
    // (a built-in one when missing) with the variables and the rows of the
    // dataset "ds" filled in. Throws QzError when it cannot be written.
    void DrukujPdf(const QString& pdfPath) const;
    // The template's text with the values filled in (HTML).
    QString WypelnijSzablon(const QString& szablon) const;
    static QString DomyslnySzablon();

    // The window's trace: "log.txt" in DataDir; errors ignored.
    static void ZapiszLogRozliczki(const QString& text);

    // "defdok.txt": the ids of the KP and KW definitions last used (-1 none).
    static QPair<qint64, qint64> CzytajDefDok();
    static void ZapiszDefDok(qint64 kp, qint64 kw);

    const TZaliczka& Zaliczka() const { return zal_; }
    const QString& Plik() const { return plik_; }
    double Razem() const { return razem_; }
    double DoWyplaty() const { return dowyplaty_; }
    int Kierunek() const { return kierunek_; }  // 1 KP (return), -1 KW (payout)
    QString EtykietaDoWyplaty() const;          // "DO ZWROTU:" / "DO WYPŁATY:"
    QString PrzyciskUtworz() const;             // "Utwórz KP" / "Utwórz KW"
    QString RazemTekst() const;                 // "Łącznie: " + total + " zł"
    const QString& DokumentZwrotu() const { return dokumentZwrotu_; }
    bool Rozliczona() const { return !dokumentZwrotu_.isEmpty(); }
    bool Zmieniona() const { return zmieniona_; }

private:
    TZaliczka zal_;
    QList<TWydatek> wydatki_;
    QString plik_;
    double razem_ = 0;
    double dowyplaty_ = 0;
    int kierunek_ = 1;
    QString dokumentZwrotu_;
    bool zmieniona_ = false;
    bool plikNieczytelny_ = false;
};
