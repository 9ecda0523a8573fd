#pragma once
// Positions of the ERP document open in the user's window: lines of text
// ("<key>,<quantity>[,<price>[,<name or feature>]]") added as positions, a
// sheet's rows added as positions, the positions copied out as such lines,
// and the data collector's transfer program whose file brings the lines.
// The engine has no widgets; the window copies its controls into the
// settings below and shows the log, the progress and the messages.
#include "common/zatrzymanie.h"
#include "common/rozliczenie.h"
#include "platform/erp/oledecimal.h"
#include "trade/tools/pozycjelinia.h"
#include "trade/documents/utworzdok.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace erp {
class Login;
class Session;
class BusinessObject;
}  // namespace erp

class TImportPozycjiEngine {
public:
    enum class Format { EanIlosc, KodIlosc, KodIloscCena, KodIloscCenaNazwa };

    // Settings the window copies in.
    QString n_kuk = "KOD_U_KONTRAHENTA";
    QString n_cechy = "CECHA1";
    QString rs232read_name = "232_read.exe";
    bool cb_cecha = false;
    bool cb_often = false;
    Format format = Format::KodIlosc;
    // The document (0: the context's recID).
    int recID = 0;
    // Every text run logs whole, with nothing the parse refused in silence.
    std::function<void(const QString&)> OnLog;        // a line of "Przebieg operacji:"
    std::function<void(int, int)> OnProgress;         // position, maximum
    std::function<void()> OnPump;                     // serve the window's messages
    std::function<void(const QString&)> OnKomunikat;  // a message box (default: the dialog service)
    // The goods matching dialog (results 1, 6, 2, 50); empty: never shown.
    std::function<int(const TTowarZrodlowy&, QString&)> DopasujTowar;
    // The data field's text replaced (collector output, sheet names).
    std::function<void(const QStringList&)> OnDane;

    void SetLogin(std::shared_ptr<erp::Login> l) { login_ = std::move(l); }

    // STOPFLAGA: set by "przerwij", cleared when a run starts.
    TFlagaStopu stop;

    void WriteLog(const QString& text);

    // The line import: answers true when the run ended without any error
    // (the window then closes).
    bool DodajPozycjeDokumentu(const QStringList& lines);
    // The sheet import of an .xls file (sheet "Arkusz1", header row first).
    bool ImportujXls(const QString& file);
    // The positions as lines of the chosen format (empty when nothing to copy
    // or when stopped); `ok` tells whether the run ended whole.
    QStringList EksportujPozycjeDokumentu(bool& ok);
    // The data collector: runs the transfer program (from ProgramDir only)
    // writing DataDir/dane.txt and imports what it wrote. An older dane.txt
    // is moved aside first, so it is never imported again.
    bool Kolektor();

    int OstatnieZapisy() const { return zapisy_; }  // session saves of the last run

    // The account of the last line, sheet or collector run: each position
    // line (or sheet row) booked once its save committed, refused with its
    // line of the source (counted from the source's first line), or not
    // reached when the user stopped. An error that stops work (company held
    // by another program, full disk) is thrown: no later line is tried.
    TRozliczenieImportu Rozliczenie;

private:
    std::shared_ptr<erp::Session> OtworzSesje();
    std::shared_ptr<erp::BusinessObject> Dokument(const std::shared_ptr<erp::Session>& s);
    void Komunikat(const QString& text);
    // The goods of a line: by code, EAN, catalogue number, supplier's code or
    // the contractor's code attribute; src (1 to 4, 6) tells by which.
    struct TTowar {
        bool jest = false;
        int src = 0;
        int twrId = 0;
    };
    TTowar Szukaj(const QString& klucz, int podId);
    // Lines added since the last save: what they are and their line.
    QList<QPair<QString, int>> czekajace_;
    // How the lines waiting for their save were changed on the way (a text
    // cut at NUL), by their line: counted as changed once their save commits.
    QHash<int, QString> zmiany_;
    void Zaksiegowane(const QList<QPair<QString, int>>& pozycje);
    void Zapisane();                          // the save committed them
    void Niezapisane(const QString& powod);   // the save failed: refused
    std::shared_ptr<erp::Login> login_;
    int zapisy_ = 0;
};
