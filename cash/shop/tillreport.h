#pragma once
// Six-line TXT till reports into receipts, without widgets: the report
// reader, the folder list, the import of one report (a cash receipt, a card
// receipt and the KW of the withdrawal, all in one transaction), the move
// into "imported", and the automatic mode's tick.
//
// A report is never booked twice: a report booked is recorded in the company
// database in the same unit as its documents (TRejestrImportowPlikow), one
// that failed in "pa_bledne.txt" (DataDir, one line per file: its path and a
// digest of its content), and the list leaves both out.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TAdoConnection;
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

    void WriteLog(const QString& text);
    QString PlikSciezki() const;
    QString PlikKonfiguracji() const;
    QString PlikBledow() const;
    void WczytajSciezke();
    void WczytajKonfiguracje();
    void ZapiszKonfiguracje();

    void Odswiez();
    // Reads one file into the list; false when it is no six-line report.
    bool PobierzNaglowek(const QString& plik);
    // Imports the file of the current row (or plikdoimportu); true when
    // booked.
    bool Importuj();
    // One tick of the automatic mode.
    void Tick();

    bool UtworzParagon(const std::shared_ptr<erp::Session>& sesja, const TRaportTxt& r, const QString& platnosc,
                       int rodzaj, TAdoQuery& lookup);

    // The record key of a file (path and content digest); empty when unreadable.
    static QString Klucz(const QString& plik);
    bool NaLiscie(const QString& plikListy, const QString& klucz) const;
    void Dopisz(const QString& plikListy, const QString& klucz);

    // Whether the company database records the file as booked by this window.
    bool Zaimportowany(const QString& plik);
    static QString ModulRejestru() { return QStringLiteral("VaRar_TXT"); }

private:
    void Pump();
    bool PrzeniesDoImported(const QString& plik);
    QStringList utworzone_;             // the documents of the report being booked
    QSet<QString> nieprzeniesione_;     // booked files whose move failed (one attempt per window)
};
