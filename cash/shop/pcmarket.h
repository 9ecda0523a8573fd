#pragma once
// Daily till reports of the point-of-sale database (PCMarket) into the ERP,
// without widgets: the connection template and the settings files of the
// three windows, the report and position queries of both table layouts, the
// internet sales of a day, the store number and cash account of a report,
// and the imports: receipts or invoices with KW records (TFrmVaRar2, older
// layout; TFrmVaRar3, newer layout) and cash reports with KP/KW
// (TFrmPcm2RapKas).
//
// One report row is one unit of work: its documents and records are
// written together or not at all, with the record of the report (the
// point-of-sale database, in the newer layout the store, and the document
// id) that keeps it from being booked twice. Every run accounts for each
// report row it read (Rozliczenie).
//
// An error no later report escapes (the company held by another program, a
// full or failing disk), in a report's unit or at a batch's commit, ends
// Importuj at once by throwing it: no later report is tried, the reports of
// the batches committed before stay booked, those of a batch that could not
// be committed are counted back, and the list stands on the first report
// not booked, so the next run begins there.
#include "common/zatrzymanie.h"
#include "cash/shop/shopsales.h"
#include "common/rozliczenie.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace erp {
class Session;
}

enum class TPcmWariant { VaRar2, VaRar3, RapKas };

// The store number of a report row's NR_SKLEPU: reduced by 2000 while above
// 2000 when `redukuj` (the older layout's till numbers).
int PcmNumerSklepu(int nrSklepu, bool redukuj);
// "NR" + the store number padded with "0" to three digits (NR089, NR1089).
QString PcmSymbolKasy(int sklep);
// The template with the first %PWD%, %USR%, %BASE%, %SERVER% replaced by
// the values (quoted when they hold ";" or quotes).
QString PcmWypelnijSzablon(const QString& szablon, const QString& pwd, const QString& usr, const QString& base,
                           const QString& server);
// Whether a text may stand in the SQL as the assortment list (digits and
// commas; empty is allowed) and as the table prefix (a name and ".").
bool PcmPoprawnaListaAsort(const QString& lista);
bool PcmPoprawnyPrefiks(const QString& prefiks);

class TPcmImport {
public:
    explicit TPcmImport(TPcmWariant w);

    TPcmWariant Wariant;
    std::function<void(const QString&)> OnLog;      // a line for Memo2
    std::function<void()> OnPump;
    std::function<void(const QString&)> OnWarning;  // a warning box
    std::function<void()> OnLista;                  // the report list was reopened or moved

    // The window's fields.
    QString ktow = "T999";
    QString ckg = "3";
    QString eserwer = "pcmarket-srv\\PCMARKET";
    QString ebaza = "pcmarket_19";
    QString euser = "sa";
    QString epwd;
    QString ekarty = "KARTY";
    QString Szablon;  // the connection template (empty: the default)
    QString edtAsort_NieOdziez = "2,26";
    QStringList ListaGrup = {"TOWARY HANDLOWE_CH"};
    QString epfx;
    QString edata;
    QString tylko_sklep;
    bool wczorajszy_raport = false;
    bool cbAutomat = false;
    int Rodzaj = 305000;
    TFlagaStopu STOPFLAGA;
    bool Ladowanie = false;
    QString Memo2;  // everything shown in the memo since the window opened
    TRozliczenieImportu Rozliczenie;  // the account of the last Importuj

    TAdoConnection aCon;
    TAdoQuery aq1;
    TAdoQuery aq2;
    TAdoConnection* Baza = nullptr;  // the company database the sessions write to
    std::function<std::shared_ptr<erp::Session>()> NowaSesja;

    static QString DomyslnySzablon();
    QString Nazwa() const;  // "VaRar2", "VaRar3", "Pcm2RapKas"
    QString PlikUstawien() const;
    void WriteLog(const QString& text);
    void WczytajUstawienia();
    void ZapiszUstawienia();
    QString ConnStr() const;
    bool Polacz();

    QString Prefiks() const;
    QString SqlListy() const;
    QString SqlPozycji() const;
    static QString SqlInternet();

    void Odswiez();
    bool PobierzPozycje();
    // Moves the list (the positions follow).
    void Nastepny();
    // Puts the list on its row of that number (1: the first).
    void NaWiersz(int recNo);
    double GetInternetSell(const QString& data, int numerSklepu);
    void Importuj();

    // The identity of the current report row in the register of imported
    // sources: the database and the document id; in the newer layout, whose
    // document ids are numbered per store, the store's id too.
    QString KluczWiersza() const;
    // The register's module name of this window and kind.
    QString ModulRejestru() const;

private:
    // The rows of the list from the current one, in batches.
    void ImportujListe();
    enum class TWynikWiersza { Zaksiegowany, JuzByl, Odrzucony };
    TWynikWiersza ImportujWiersz();
    bool WierszDokumentow(const std::shared_ptr<erp::Session>& sesja, QList<TObiektImportu>& obiekty);
    bool WierszRaportu(const std::shared_ptr<erp::Session>& sesja, QList<TObiektImportu>& obiekty);
    // Whether the row is recorded as booked (under its key, or under the key
    // an older version wrote for the newer layout: the document id alone,
    // with the report's number); `gdzieKiedy` says when. `zastepowane`, when
    // given, gets the records of the row's key whose booked rows are all gone
    // (those the row's new record replaces).
    bool ZarejestrowanyWiersz(TRejestrImportowPlikow& rejestr, QString& gdzieKiedy,
                              QList<qint64>* zastepowane = nullptr);
    // Whether this run asked the register outside a unit (its first row).
    bool rejestrGotowy_ = false;
    // A line that names why the current row failed ("Uwaga: brak ...",
    // "Błąd ...", "Nie udało się ..."): the last one is the row's reason.
    void Zanotuj(const QString& text);
    bool wWierszu_ = false;
    QString powodWiersza_;
    TShopMemo Memo();
    void Pump();
    // The positions query's text and what it was made from.
    QString sqlPozycji_, sqlPozycjiKlucz_;
    // The internet sales query of every report, its text and the prefix it was made with.
    TAdoQuery aqInternet_;
    QString sqlInternet_, sqlInternetPfx_;
};
