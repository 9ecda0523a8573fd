#pragma once
// Sales documents of the Falcon sales system, read from its PostgreSQL
// database, into the ERP's sales VAT registers: one entry per released,
// not cancelled "WZ" (sale) or "ZW" (return, booked as a correction), in one
// of six registers by document kind and the contractor's country, with
// categories from two grids, currency and rate, split payment and JPK_V7
// codes attached after the save.
#include "vat_import/vatimport.h"

#include <QAnyStringView>
#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <array>
#include <memory>

struct PrivateQuery;

// Rows read from the Falcon database at once, with a cursor over them.
class TFalconZbior {
public:
    QStringList Kolumny;
    QList<QVariantList> Wiersze;
    int Pozycja = 0;
    bool Otwarty = false;

    void Zamknij() { Kolumny.clear(); Wiersze.clear(); Pozycja = 0; Otwarty = false; }
    bool Pusty() const { return Wiersze.isEmpty(); }
    bool Eof() const { return Pozycja >= Wiersze.size(); }
    int Liczba() const { return Wiersze.size(); }
    // A column by its name as the query gives it (any case); the import
    // names its columns by literals, which need no QString made per look-up.
    QVariant Wartosc(QAnyStringView kolumna) const;
    QString Tekst(QAnyStringView kolumna) const;  // null reads as empty
};

// The texts of the six Falcon queries, one memo line each. A query over one
// document (or contractor) binds its number; the list form of the same query
// binds a PostgreSQL array text of numbers (:fak_numery, :knt_ids) and gives
// the number first, as "klucz", so that one query serves many documents.
namespace FalconSql {
QStringList fa_sql();
QStringList poz_sql(bool lista = false);
QStringList zw_sql(bool lista = false);
QStringList knt_sql(bool lista = false);
QStringList jpk_sql();  // one document's codes (a read-ahead takes them from jpk_sql2's rows)
QStringList jpk_sql2(bool lista = false);
// An array text of PostgreSQL ("{"a","b"}") holding the values, each quoted.
QString TablicaPg(const QStringList& wartosci);
}  // namespace FalconSql

// The currency mark of a document: "N" in place 1 for net mode, the currency
// in places 2-4, the rate in places 5-14.
struct TZnakWaluty {
    bool Netto = false;
    QString Waluta;
    QString KursTekst;
    double Kurs = 0;
    bool KursPoprawny = false;
    QString Blad;  // the conversion error, when the rate is no number
};
TZnakWaluty CzytajExp(const QString& exp);

// Comma text: cells joined by ","; a cell holding a blank, a comma or a
// double quote written in double quotes (a quote inside doubled).
QString ZlozCommaText(const QStringList& komorki);
QStringList RozbijCommaText(const QString& tekst);

// The import's settings ("falcon2vat_cfg.txt" in DataDir, 22 lines).
struct TFalconUstawienia {
    QString serwer;
    QString baza = "opsdb";
    QString uzytkownik = "postgres";
    QString haslo = "falco";
    std::array<QString, 6> rejestry;
    std::array<QString, 6> kategorie;        // comma texts of the rows of "Kategorie:"
    std::array<QString, 6> kategorieStrefa;  // comma texts of the rows of "Kategorie STREFA:"

    static QString Sciezka();
    static const std::array<const char*, 6>& DomyslneKategorie();
    static const std::array<const char*, 6>& DomyslneKategorieStrefa();
    // Reads the lines (the password unscrambled); false when the file cannot
    // be read or holds no line (the fields then stay).
    bool Wczytaj(QString& blad, const QString& path = Sciezka());
    // Writes the 22 lines, the password scrambled, the file the user's alone.
    bool Zapisz(const QString& path = Sciezka()) const;
};

class TFalconImport : public TVatImportEngine {
public:
    TFalconImport();
    ~TFalconImport() override;

    // The Falcon connection: server (a host name or a socket folder),
    // database, user and password as separate values. Throws QzError.
    void Polacz(const QString& serwer, const QString& baza, const QString& uzytkownik, const QString& haslo);
    bool Polaczono() const;
    void Rozlacz();

    // Fills the document list; `edata` "RRRR-MM-DD" or empty, `enumer` a
    // document number or empty. False (logged) when the date is no date.
    bool Odswiez(const QString& edata, const QString& enumer);
    // Makes a row of the list current and reads its lines, contractor and
    // corrected document.
    void UstawBiezacy(int wiersz);

    // The run over the current document, or from it to the end of the list.
    void ImportujVatClick(bool automat);

    TFalconZbior aq1, aq2, aq3, aq4, aq5, aq6;
    bool TylkoJpk = true;

    // Settings the window copies in before a run.
    std::array<QString, 6> Rejestry;
    std::array<std::array<QString, 5>, 6> Kategorie;
    std::array<std::array<QString, 5>, 6> KategorieStrefa;
    TMapaPlatnosci Mapa;
    int TypRejestru = 2;          // Van_Typ of the register list
    QString ConnStrFirmy;         // the company database, for the JPK_V7 codes

    std::function<void(int)> OnBiezacy;  // the list's current row changed
    int Zapytania = 0;                   // queries sent to the Falcon database

    // Documents of the list whose lines, codes, contractors and corrected
    // documents are read together, by one query each.
    static constexpr int kOkno = 200;

private:
    // Rows of one list query, by the number of their document (or contractor).
    struct TZbiory {
        QStringList kolumny;
        QHash<QString, QList<QVariantList>> wiersze;
        QString blad;  // the query failed: asked for, it throws this
        TFalconZbior Dla(const QString& klucz) const;
    };
    // The rows of the documents from `od` to `doWiersza` (exclusive) of the list.
    struct TOkno {
        int od = 0, doWiersza = 0;
        bool tylkoJpk = true;
        TZbiory wz, zw, jpk, jpk2, korekty;
        bool Zawiera(int wiersz, bool jpkTylko) const
        {
            return wiersz >= od && wiersz < doWiersza && tylkoJpk == jpkTylko && wz.blad.isEmpty() &&
                   zw.blad.isEmpty() && jpk.blad.isEmpty() && jpk2.blad.isEmpty() && korekty.blad.isEmpty();
        }
    };
    TFalconZbior Otworz(const QStringList& sql, const QHash<QString, QVariant>& parametry);
    // One list query over the numbers; its rows split by the column `klucz`
    // (dropped from them when it is the query's added "klucz").
    TZbiory OtworzListe(const QStringList& sql, const QString& parametr, const QStringList& numery,
                        const QString& klucz = QStringLiteral("klucz"));
    void WczytajOkno(int wiersz);
    // The goods' JPK_V7 codes of each document, taken from its goods' rows:
    // the distinct codes of the goods that have one.
    static TZbiory KodyTowarow(const TZbiory& towary);
    void ImportujDokument();
    int KodJpkV7(const QString& kod, int rodzaj);
    QString connName_;
    // The run's queries, prepared once on the connection: each document asks
    // the same four or five questions with other values, and preparing each
    // anew cost a round trip and a plan on the server per question.
    QHash<QString, QSqlQuery> przygotowane_;
    QHash<QString, TFalconZbior> kontrahenci_;  // the contractor rows of this list, by knt_id
    QHash<QString, int> kodyJpk_;                // JPK_V7 code ids found in this list's run, by kind|code
    TOkno okno_;                                 // the documents read ahead of the current one
    // The company database for the JPK_V7 codes, kept for a run: its
    // statements stay prepared on this thread's connection to the file.
    std::unique_ptr<PrivateQuery> firma_;
    bool automat_ = false;
};
