#pragma once
// Six-line TXT till reports into receipts, without widgets: the report
// reader, the folder list, the import of one report (a cash receipt, a card
// receipt and the KW of the withdrawal, all in one transaction), the move
// into "imported", and the automatic mode's tick.
//
// A report is never booked twice: a report booked is recorded in the company
// database in the same unit as its documents (TRejestrImportowPlikow), by its
// content (the same bytes under another name are the same report) and by what
// it is (the store, till and day), with the rows it booked, so that a report
// whose documents were deleted in the ERP may be booked again. A report whose
// import failed booked nothing: it stays in the folder and can be imported
// again once the cause is mended; only the automatic mode passes it over for
// the rest of the window's life (it would fail at every tick). Every import
// accounts for the report it read (Rozliczenie). An error no report escapes
// (the company held by another program, a full or failing disk) is no
// failure of the report: Importuj throws it with nothing booked, and the
// report stays the file the next import takes.
#include "common/rozliczenie.h"

#include <QByteArray>
#include <QDateTime>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TAdoConnection;
struct TObiektImportu;
class TAdoQuery;
namespace erp {
class Session;
}

struct TRaportTxt {
    QString DATA, NR_SKLEPU, NR_KASY, SPRZEDAZ_GOTOWKA, SPRZEDAZ_KARTA, WYPLATA, PLIK;
};

// The text of a report file: decoded by its byte-order mark (UTF-8,
// UTF-16), else as UTF-8 when it is valid UTF-8, else as Windows-1250.
QString DekodujRaportTxt(const QByteArray& bytes);
// The lines of a report: true when the file holds exactly six lines (one
// line break after the sixth allowed).
bool LinieRaportuTxt(const QByteArray& bytes, QStringList& linie);
// The store number of a report's NR_SKLEPU ("089" gives 89); 0 when no number.
int NumerSklepuTxt(const QString& nrSklepu);
// The name of a booked report in "imported": the name before the first
// occurrence of its extension, "_yyyyMMdd_HHmmss", the extension.
QString NazwaPoImporcie(const QString& nazwaPliku, const QDateTime& teraz);

class TVaRar {
public:
    TVaRar();

    std::function<void(const QString&)> OnLog;  // a line for Memo2
    std::function<void()> OnPump;
    std::function<void()> OnLista;               // the list changed
    std::function<QDateTime()> Zegar;            // the moves' clock (tests)

    QString sciezkatxt;
    QString plikdoimportu;
    QString ktow = "T999";
    QString ckg = "3";
    int Rodzaj = 305000;
    QList<TRaportTxt> clds1;
    int Biezacy = 0;       // the list's current row
    bool Wybrano = false;  // the user picked a row (or a refresh listed files)
    bool Ladowanie = false;  // the window is being loaded: lines go to the log only

    TAdoConnection* Baza = nullptr;  // the company database the sessions write to
    std::function<std::shared_ptr<erp::Session>()> NowaSesja;

    TRozliczenieImportu Rozliczenie;  // the account of the last Importuj

    void WriteLog(const QString& text);
    QString PlikSciezki() const;
    QString PlikKonfiguracji() const;
    void WczytajSciezke();
    void WczytajKonfiguracje();
    void ZapiszKonfiguracje();

    // The list of the folder's reports not booked yet. `automatycznie`: the
    // automatic mode's refresh, which leaves out the reports that failed in
    // this window. An error no report escapes (the company's record of
    // booked reports cannot be read) empties the list and is thrown.
    void Odswiez(bool automatycznie = false);
    // Reads one file into the list; false when it is no six-line report.
    bool PobierzNaglowek(const QString& plik);
    // Imports the file of the current row (or plikdoimportu); true when
    // booked.
    bool Importuj();
    // One tick of the automatic mode.
    void Tick();

    bool UtworzParagon(const std::shared_ptr<erp::Session>& sesja, const TRaportTxt& r, const QString& platnosc,
                       int rodzaj, TAdoQuery& lookup, QList<TObiektImportu>* obiekty = nullptr);

    // Whether the company database records the file as booked by this window.
    bool Zaimportowany(const QString& plik, QString* komunikat = nullptr);
    static QString ModulRejestru() { return QStringLiteral("VaRar_TXT"); }
    // The identity of what a report is: its store, till and day.
    static QString KluczRaportu(int sklep, const QString& nrKasy, const QDate& dzien);

private:
    void Pump();
    // Lines that name why the report being imported failed: the last one is its reason.
    void Zanotuj(const QString& text);
    bool wRaporcie_ = false;
    QString powod_;
    QHash<QString, QString> nieudane_;  // content digest -> reason, reports that failed in this window
    QSet<QString> zgloszone_;           // failed reports the automatic mode said it passes over
    bool PrzeniesDoImported(const QString& plik);
    QStringList utworzone_;             // the documents of the report being booked
    QSet<QString> nieprzeniesione_;     // booked files whose move failed (one attempt per window)
    // Reports a refresh found booked before and left off the list: the next
    // import's account names them as already there (what, where and when).
    QList<QPair<QString, QString>> juzByly_;
    // Reports a refresh could not read (broken, half-written, not six
    // lines): they stay in the folder, and the next import's account names
    // them as not read; the automatic mode names each one once per window.
    QList<QPair<QString, QString>> nieodczytane_;
    QSet<QString> zgloszoneNieodczytane_;
    bool automatycznie_ = false;
};
