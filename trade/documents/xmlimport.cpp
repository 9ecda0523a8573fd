/*
 * Lists the XML documents of an import folder, shows their headers and positions, and books the
 * current one as an ERP document, moving its file to the imported or errors folder. TXmlImportBaza
 * joins the reader and the document creator over the shared tables clds1 and clds2, and routes
 * their log lines to the window. It also keeps the register of booked files and moves files that
 * another program may take first. TXmlImportEngine is driven in order: PrzyPokazaniu when the
 * window is shown, Odswiez to list the folder, PozycjeBiezacego for the selected row, and Importuj
 * for that row's file only. TFrmXML_import is the Qt dialog over one engine, with the unit and
 * payment mapping grids, the folder path kept in sciezka.txt and a 10-second automatic mode.
 * ImportujWOknieXml runs one import and reports its account in a box or, in automatic mode, in the
 * log.
 */
#include "trade/documents/xmlimport.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/importyplikow.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "core/textutils.h"
#include "platform/db/connstr.h"
#include "platform/db/dberror.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "common/memtablemodel.h"
#include "trade/documents/pliki.h"
#include "trade/documents/wybortowaru.h"
#include "core/outsidefile.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

namespace {
}  // namespace

// The creator's unit map before the window copies its grid: pairs of source unit and target unit,
// in this order; a grid loaded from qz_jed.cfg replaces it.
QList<QPair<QString, QString>> DomyslnaMapaJednostek()
{
    return {{"szt.", "szt"}, {"op.", "szt"}, {"opak.", "szt"}, {"", ""}};
}

// The payment-form map used until the window's grid (loaded from the shared map file) is copied in
// by KopiujUstawienia.
QList<QPair<QString, QString>> DomyslnaMapaPlatnosciDokumentow()
{
    return {{QStringLiteral("gotówka"), QStringLiteral("gotówka")}, {"przelew", "przelew (PK-B1)"}};
}

// Reads one "key=value" pair per line, split at the first '=' only: "a=b=c" gives key "a" and
// value "b=c", and a line without '=' gives the whole line as key with an empty value. CR endings
// are cut and empty lines skipped. When the file cannot be opened it returns false and leaves rows
// as it was.
bool WczytajMape(const QString& path, QList<QPair<QString, QString>>& rows)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QList<QPair<QString, QString>> out;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const int eq = line.indexOf('=');
        if (eq < 0)
            out.append({line, QString()});
        else
            out.append({line.left(eq), line.mid(eq + 1)});
    }
    // rows is replaced only after the whole file was read, never half-filled.
    rows = out;
    return true;
}

// Writes the pairs back in the format WczytajMape reads. An empty list returns false before the
// file is opened, so an emptied grid leaves the saved file as it was.
bool ZapiszMape(const QString& path, const QList<QPair<QString, QString>>& rows)
{
    if (rows.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream s(&f);
    for (const auto& [k, v] : rows)
        s << k << "=" << v << "\n";
    return true;
}

// ---------------------------------------------------------------- engine

TXmlImportBaza::TXmlImportBaza() : czytnik(cfg, clds1, clds2), tworca(cfg, clds1, clds2, DM->AQ)
{
    // Every reader and creator line passes through WriteLog, so it reaches the log file, the
    // last-line store and the window's memo alike.
    czytnik.Log = [this](const QString& s) { WriteLog(s); };
    tworca.Log = [this](const QString& s) { WriteLog(s); };
    tworca.LogProgram = [](const QString& s) { LogToFile(s); };
    // The creator yields to the window's event loop through Pump during long work; with no window
    // attached this does nothing.
    tworca.ProcessEvents = [this] { Pump(); };
    // Defaults only: KopiujUstawienia overwrites both maps from the grids before each refresh and
    // import.
    tworca.MapaPlatnosci = TMapaPlatnosci(DomyslnaMapaPlatnosciDokumentow());
    tworca.MapaJednostek = DomyslnaMapaJednostek();
}

// Clears every callback that captures the window, so that the engine never calls into widgets that
// are gone; the window's destructor calls it.
void TXmlImportBaza::OdlaczOkno()
{
    OnMemo = nullptr;
    OnProgress = nullptr;
    OnPump = nullptr;
    OnTabele = nullptr;
    OnPlik = nullptr;
    OnPlikNiePrzeniesiony = nullptr;
    DopasujTowarOkno = nullptr;
    tworca.DopasujTowar = nullptr;
}

// The last line is kept before forwarding, so it survives even when no window listens.
void TXmlImportBaza::WriteLog(const QString& text)
{
    ostatniaLinia_ = text;
    LogToFile(text);
    if (OnMemo)
        OnMemo(text);
}

void TXmlImportBaza::Pump()
{
    if (OnPump)
        OnPump();
}

// Text that is not an integer gives 0, which Importuj reads as "use the file's own kind": " 309000
// " gives 309000, "" gives 0.
void TXmlImportBaza::UstawRodzajOkna(const QString& rdok)
{
    bool ok = false;
    rodzajOkna_ = rdok.trimmed().toInt(&ok);
    if (!ok)
        rodzajOkna_ = 0;
}

// A login set on the engine wins; otherwise the one of OptimaObj when it has one; the result may
// be null.
std::shared_ptr<erp::Login> TXmlImportBaza::Login() const
{
    std::shared_ptr<erp::Login> login = login_;
    if (!login && OptimaObj)
        login = std::dynamic_pointer_cast<erp::Login>(OptimaObj->Login());
    return login;
}

// Importuj calls this first, so a missing session fails before any table or file is touched.
std::shared_ptr<erp::Login> TXmlImportBaza::LoginImportu() const
{
    std::shared_ptr<erp::Login> login = Login();
    if (!login)
        throw QzError("Brak sesji Optimy: nie można otworzyć sesji importu", "EOleException");
    return login;
}

// Books one document with its register entries in one unit of the register. The save hook is
// installed only for this UtworzDokument call and removed on return and on exception, because it
// captures this call's arguments by reference. Result: Utworzono when the creator succeeded,
// JuzByl when the creator reports that another program saved it, otherwise Nieutworzono.
TXmlImportBaza::Zapis TXmlImportBaza::UtworzZRejestrem(TRejestrImportowPlikow& rejestr, const TTozsamoscPliku& tozsamosc,
                                      const QString& czesc, const TTozsamoscPliku& dokument,
                                      const std::shared_ptr<erp::Session>& sesja, int zrodlo, int okno, bool strictKnt,
                                      bool strictTow)
{
    tworca.ZapiszDokument = [&](const std::shared_ptr<erp::Session>& s, const std::shared_ptr<erp::BusinessObject>& d) {
        // ZapiszRazem keys the unit by the file's identity; the last two lambdas give the document
        // number and the database rows it names, for the register entry of the file.
        return rejestr.ZapiszRazem(
            tozsamosc, czesc,
            [&] {
                // Asked inside the unit: another file of the same document
                // may have been booked since this run looked.
                if (dokument.Ok() && rejestr.Zaimportowany(dokument))
                    return false;
                // Saved only after the document check inside the unit passed; the document's
                // register entry follows the save so that it can name the full number and the
                // TraNag ID.
                s->Save();
                if (dokument.Ok())
                    rejestr.Zapisz(dokument, QString(), d->Get("NumerPelny").toString(),
                                   {{"CDN.TraNag", "TrN_TrNID", d->ID()}});
                return true;
            },
            [&] { return d->Get("NumerPelny").toString(); },
            [&] { return QList<TObiektImportu>{{"CDN.TraNag", "TrN_TrNID", d->ID()}}; });
    };
    bool ok = false;
    try {
        ok = tworca.UtworzDokument(sesja, zrodlo, okno, strictKnt, strictTow);
    } catch (...) {
        // The hook is removed before rethrowing, or a later call would run with references into a
        // finished frame.
        tworca.ZapiszDokument = nullptr;
        throw;
    }
    tworca.ZapiszDokument = nullptr;
    if (ok)
        return Zapis::Utworzono;
    return tworca.ZapisalInny() ? Zapis::JuzByl : Zapis::Nieutworzono;
}

// Builds a document's identity from its header fields, independent of the file that carried it.
// The buyer is the normalised NIP, or KOD when the NIP is empty; the seller has only SNIP. A
// missing field counts as empty. Example: rodzaj "309012 jako 309000", number FA/7, buyer without
// NIP but KOD K1 gives "dokument 309012 jako 309000 nr FA/7 z <first 10 chars of date>, nabywca
// K1, sprzedawca <seller NIP>".
TTozsamoscPliku TXmlImportBaza::TozsamoscDokumentu(const QString& rodzaj) const
{
    auto pole = [this](const char* nazwa) { return clds1.HasField(nazwa) ? clds1.AsString(nazwa).trimmed() : QString(); };
    auto strona = [&](const char* nip, const char* kod) {
        const QString n = NormalizujNip(pole(nip));
        return n.isEmpty() ? (kod ? pole(kod) : QString()) : n;
    };
    const QString numer = pole("NUMER_PELNY");
    // Without a number there is nothing to tell documents apart, so an empty identity is returned.
    if (numer.isEmpty())
        return {};
    return TozsamoscZrodla("dokument " + rodzaj + " nr " + numer + " z " + pole("DATA_WYSTAWIENIA").left(10) +
                           ", nabywca " + strona("NIP", "KOD") + ", sprzedawca " + strona("SNIP", nullptr));
}

// True only when the identity is valid and the register holds it. The message names the time and
// the documents booked then; it is logged and counted as booked before under co.
bool TXmlImportBaza::DokumentByl(TRejestrImportowPlikow& rejestr, const TTozsamoscPliku& dokument, const QString& co,
                                 QString& komunikat)
{
    QDateTime kiedy;
    QString dokumenty, nazwa;
    if (!dokument.Ok() || !rejestr.Wpis(dokument, QString(), kiedy, dokumenty, nazwa))
        return false;
    const QString gdzie = "zaimportowany już " + kiedy.toString("yyyy-MM-dd HH:mm:ss") +
                          (dokumenty.isEmpty() ? QString() : " (" + dokumenty + ")");
    komunikat = "Dokument " + Quoted(clds1.AsString("NUMER_PELNY")) + " " + gdzie + " - pomijam.";
    WriteLog(komunikat);
    Rozliczenie.JuzByl(co, gdzie);
    return true;
}

// True when the file is no longer in the folder, which is logged; false when it is still there.
bool TXmlImportBaza::PlikZabrany(const QString& plik)
{
    if (QFileInfo::exists(plik))
        return false;
    WriteLog("Pliku " + Quoted(plik) + " nie ma już w folderze (zabrał go inny program lub użytkownik) - pomijam.");
    return true;
}

// Records a file that could not be read during a refresh, for RozliczNieodczytane to count at the
// next import.
void TXmlImportBaza::Nieodczytany(const QString& plik, const QString& powod)
{
    // A file another window took meanwhile is that window's to book.
    if (!QFileInfo::exists(plik))
        return;
    WriteLog("Błąd podczas przetwarzania pliku " + Quoted(plik) + ". Opis:" + Quoted(powod));
    nieodczytane_.append({plik, powod});
}

// Called at the start of Importuj: only files still present are counted, each with its reason.
void TXmlImportBaza::RozliczNieodczytane()
{
    for (const auto& [plik, powod] : nieodczytane_)
        if (QFileInfo::exists(plik))
            Rozliczenie.NieOdczytano("plik " + Quoted(QFileInfo(plik).fileName()),
                                     powod + " - plik pozostaje w folderze");
}

// Returns ok also when the file vanished, before or after a failed move, since then another
// program took it. Only a failed move of a file that is still there returns the failure from
// PrzeniesPlik.
TWynikPrzeniesienia TXmlImportBaza::PrzeniesZaimportowany(const QString& plik, const QString& cel,
                                                          const QString& sufiks, bool licznik)
{
    // Two windows (or workstations) over one folder: the one that finds the
    // file booked may move it before the one that booked it does.
    TWynikPrzeniesienia w;
    if (!PlikZabrany(plik)) {
        w = PrzeniesPlik(plik, cel, sufiks, [this](const QString& s) { WriteLog(s); }, licznik);
        if (w.ok || !PlikZabrany(plik))
            return w;
    }
    w.ok = true;
    return w;
}

// Creates the tables empty so the grids have their columns before the first show.
TXmlImportEngine::TXmlImportEngine()
{
    cfg.Forma = 35;
    UstawProfilStandardowy(cfg);
    czytnik.UtworzTabele();
}

// Runs on each show: settings are read again, the XML profile is chosen from them and the tables
// are rebuilt empty. RDOK's text sets the window kind, and the last source kind is reset.
void TXmlImportEngine::PrzyPokazaniu(const QString& rdok)
{
    const TUstawieniaDokumentow u = TUstawieniaDokumentow::Wczytaj();
    WybierzProfilXml(cfg, u);
    czytnik.Ustawienia = u;
    tworca.NipFirmy = u.NipFirmy;
    czytnik.UtworzTabele();
    UstawRodzajOkna(rdok);
    ostatniRodzaj_ = 0;
}

// Lists the folder's XML files, skipping the imported and errors folders (passed together,
// ';'-separated) and files blocked in this window. One header row is read per file; a file that
// adds no row or throws is recorded as unread. It then loads the first row's positions.
void TXmlImportEngine::Odswiez()
{
    QString folder = sciezkaxml;
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += "/";
    QString wykl = importedFilesPath;
    if (!errorsFilesPath.isEmpty())
        wykl += (wykl.isEmpty() ? "" : ";") + errorsFilesPath;
    QStringList pliki;
    if (!folder.isEmpty())
        ZnajdzPliki(pliki, folder, "*.xml", wykl, 2);
    // Backwards, so removeAt never shifts an index not yet visited.
    for (int i = int(pliki.size()) - 1; i >= 0; --i)
        if (zablokowane_.contains(pliki[i]))
            pliki.removeAt(i);
    // Files booked before (moved back from the imported files, sent again,
    // or left by a crash between the commit and the move) are listed: the
    // import names them as booked before, counts them so and moves them on.
    czytnik.UtworzTabele();
    nieodczytane_.clear();
    if (OnTabele)
        OnTabele();
    if (pliki.isEmpty())
        return;
    for (int i = 0; i < pliki.size(); ++i) {
        if (OnProgress)
            OnProgress(i, int(pliki.size()));
        // An unknown format returns -1 without throwing; only an unchanged row count shows that
        // the file gave nothing.
        const int przed = clds1.RecordCount();
        try {
            czytnik.WczytajNaglowek(pliki[i]);
            if (clds1.RecordCount() == przed)
                Nieodczytany(pliki[i], "nierozpoznany format dokumentu XML");
        } catch (const QzError& e) {
            Nieodczytany(pliki[i], e.Message());
        }
        if (OnProgress)
            OnProgress(int(pliki.size()), int(pliki.size()));
        Pump();
    }
    // The first row becomes current, matching the selection the window sets after the refresh.
    clds1.First();
    if (!clds1.IsEmpty())
        PozycjeBiezacego();
    if (OnTabele)
        OnTabele();
}

// Positions of the current header row only. clds2 is emptied first because WczytajPozycje appends.
void TXmlImportEngine::PozycjeBiezacego()
{
    if (clds1.IsEmpty())
        return;
    const QString plik = clds1.AsString("PLIK");
    if (plik.isEmpty())
        return;
    clds2.EmptyDataSet();
    czytnik.WczytajPozycje(plik);
    if (OnTabele)
        OnTabele();
}

// Imports the file of clds1's current row only. The checks run in order: blocked in this window,
// registered by file identity, readable header, registered by document identity, reader's
// rejection, allowed kind pair. Only then is the document created. A failure after reading moves
// the file to the errors folder, and a success moves it to the imported folder. A read error is
// rethrown to the caller.
TXmlImportEngine::Wynik TXmlImportEngine::Importuj()
{
    Rozliczenie.Wyczysc();
    RozliczNieodczytane();
    const int rodzajOkna = rodzajOkna_;
    const std::shared_ptr<erp::Login> login = LoginImportu();
    auto sesja = login->CreateSession();
    if (!automat)
        LogToFile("  Firma: " + Quoted(login->GetFirm()->Database()) +
                  ", Baza:" + Quoted(login->GetFirm()->Database()));
    const QString plik = clds1.IsEmpty() ? QString() : clds1.AsString("PLIK");
    if (OnPlik)
        OnPlik(plik);
    // Both tables are emptied so that the header read below gives the only row, and the creator
    // sees this file's document alone.
    clds1.EmptyDataSet();
    clds2.EmptyDataSet();
    if (plik.isEmpty()) {
        if (OnTabele)
            OnTabele();
        return Wynik::Nic;
    }
    QString co = "plik " + Quoted(QFileInfo(plik).fileName());
    // The document was created in this window but its file could not be moved; it is counted as
    // booked before and not read again.
    if (zablokowane_.contains(plik)) {
        Rozliczenie.Przeczytano();
        WriteLog("Dokument z pliku " + Quoted(plik) +
                 " został już utworzony - plik nie zostanie zaimportowany ponownie.");
        Rozliczenie.JuzByl(co, "dokument utworzony w tym oknie, pliku nie udało się przenieść");
        return Wynik::Nic;
    }
    // The record of booked files lives in the company database, written with
    // the document: a file whose move failed, or that a crash left in the
    // folder after its commit, is found there and never booked again.
    TRejestrImportowPlikow rejestr(sesja->GetConnection()->ConnectionString(), ModulRejestru());
    const TTozsamoscPliku tozsamosc = TozsamoscPliku(plik);
    // Without a file identity, a file that is gone ends the import with nothing counted.
    if (!tozsamosc.Ok() && PlikZabrany(plik))
        return Wynik::Nic;
    QString juz;
    if (JuzZaimportowany(rejestr, plik, tozsamosc, &juz)) {
        Rozliczenie.Przeczytano();
        Rozliczenie.JuzByl(co, juz);
        return Wynik::Nic;
    }
    int rodzaj = -1;
    try {
        // zachowaj keeps the parsed file for the WczytajPozycje below, so the file is parsed once.
        rodzaj = czytnik.WczytajNaglowek(plik, true);
    } catch (const QzError& e) {
        // A file that vanished while being read is not counted; any other read error is counted as
        // rejected and goes on to ImportujWOknieXml.
        if (PlikZabrany(plik))
            return Wynik::Nic;
        Rozliczenie.Przeczytano();
        Rozliczenie.Odrzucono(co, "nie można odczytać pliku XML: " + e.Message());
        throw;
    }
    Rozliczenie.Przeczytano();
    ostatniRodzaj_ = rodzaj;
    if (clds1.IsEmpty()) {
        // Not a document of a known format: it stays in the folder, and says so.
        Rozliczenie.Odrzucono(co, "nierozpoznany format dokumentu XML - plik pozostaje w folderze");
        if (OnTabele)
            OnTabele();
        return Wynik::Nic;
    }
    // From here the account names the document, not only its file.
    if (!clds1.AsString("NUMER_PELNY").trimmed().isEmpty())
        co = "dokument " + Quoted(clds1.AsString("NUMER_PELNY").trimmed()) + " z pliku " +
             Quoted(QFileInfo(plik).fileName());
    // A document is its own, whatever bytes carry it: the same document in
    // another file (exported again, sent again) is not booked twice as the
    // same kind (one source may still become an invoice and a receipt).
    const int oknoDokumentu = rodzajOkna == 0 ? (rodzaj < 0 ? rodzaj : rodzaj / 1000 * 1000) : rodzajOkna;
    const TTozsamoscPliku dokument =
        TozsamoscDokumentu(QString::number(rodzaj) + " jako " + QString::number(oknoDokumentu));
    {
        QString komunikat;
        // The document register is checked only for a file the reader did not reject. A duplicate
        // is moved with a counter; a failed move blocks the file in this window.
        if (czytnik.Odrzucenie.isEmpty() && DokumentByl(rejestr, dokument, co, komunikat)) {
            clds1.EmptyDataSet();
            if (OnTabele)
                OnTabele();
            if (!PrzeniesZaimportowany(plik, importedFilesPath, FormatSufiksu(), true).ok)
                zablokowane_.insert(plik);
            return Wynik::Nic;
        }
    }
    czytnik.WczytajPozycje(plik);
    if (OnTabele)
        OnTabele();
    // Integer division drops the last three digits: 309012 gives 309000, while a negative kind
    // stays as it is.
    const int zrodlo = rodzaj < 0 ? rodzaj : rodzaj / 1000 * 1000;
    const int okno = rodzajOkna == 0 ? zrodlo : rodzajOkna;
    // Gone already means another window failed it and moved it, so nothing is done.
    auto bladPrzeniesienia = [&](const QString& sufiks) {
        // A failed file never blocks the folder: time stamp, and a counter on
        // a collision (gone already: another window failed it too and moved it).
        if (!QFileInfo::exists(plik))
            return;
        PrzeniesPlik(plik, errorsFilesPath, sufiks, [this](const QString& s) { WriteLog(s); }, true);
    };
    if (!czytnik.Odrzucenie.isEmpty()) {
        // The reader said why (logged); nothing of the file is booked.
        Rozliczenie.Odrzucono(co, czytnik.Odrzucenie);
        WriteLog("Błąd przetwarzania pliku");
        bladPrzeniesienia(FormatSufiksu());
        return Wynik::Odrzucono;
    }
    // A negative source or a pair DozwolonaPara refuses is rejected and moved to errors before
    // anything is created.
    if (zrodlo < 0 || !DozwolonaPara(zrodlo, okno)) {
        WriteLog("Błąd: niedozwolona zamiana typu src->opt (np. import obcego RO jako nasza FA) (" +
                 QString::number(rodzaj) + "," + QString::number(rodzajOkna) + ")");
        Rozliczenie.Odrzucono(co, "niedozwolona zamiana typu dokumentu (" + QString::number(rodzaj) + " na " +
                                      QString::number(rodzajOkna) + ")");
        bladPrzeniesienia(FormatSufiksu());
        return Wynik::Odrzucono;
    }
    clds1.First();
    clds2.First();
    // Interactive goods matching only by hand; automatic mode never opens a window.
    tworca.DopasujTowar = automat ? nullptr : DopasujTowarOkno;
    const Zapis zapis =
        UtworzZRejestrem(rejestr, tozsamosc, QString(), dokument, sesja, zrodlo, okno, strictKnt, strictTow);
    // The register unit found this file booked by another program meanwhile; that program moves
    // it, so this one leaves it.
    if (zapis == Zapis::JuzByl) {
        // Another window or workstation booked this file while this one
        // read it: its document is there once, and that program moves it.
        const QString t = "zaimportowany w tym czasie przez inny program";
        WriteLog("Plik " + Quoted(plik) + " " + t + " - pomijam.");
        Rozliczenie.JuzByl(co, t);
        if (OnPlik)
            OnPlik(QString());
        return Wynik::Nic;
    }
    if (zapis == Zapis::Utworzono) {
        Rozliczenie.Zaksiegowano();
        WriteLog("Przetwarzanie zakończone poprawnie");
        // A failed move blocks the file here, and OnPlikNiePrzeniesiony turns automatic mode off
        // and shows a box.
        const TWynikPrzeniesienia w = PrzeniesZaimportowany(plik, importedFilesPath, FormatSufiksu(), false);
        if (!w.ok) {
            zablokowane_.insert(plik);
            const QString t = "Dokument " + tworca.OstatniNumer() + " utworzono, ale nie udało się przenieść pliku " +
                              Quoted(plik) + " - plik nie zostanie zaimportowany ponownie.";
            WriteLog(t);
            if (OnPlikNiePrzeniesiony)
                OnPlikNiePrzeniesiony(t);
        } else if (OnPlik) {
            OnPlik(QString());
        }
        return Wynik::Zaimportowano;
    }
    // Nieutworzono: the reason given is the last line the creator logged.
    Rozliczenie.Odrzucono(co, OstatniaLinia());
    WriteLog("Błąd przetwarzania pliku");
    bladPrzeniesienia(FormatSufiksu());
    return Wynik::Blad;
}

// True when the register already holds this file. The message is logged and returned, and the file
// is moved on with a counter; if the move fails, it is blocked for this window.
bool TXmlImportEngine::JuzZaimportowany(TRejestrImportowPlikow& rejestr, const QString& plik,
                                        const TTozsamoscPliku& tozsamosc, QString* komunikatOut)
{
    QString komunikat;
    if (!rejestr.Sprawdz(plik, tozsamosc, QString(), komunikat))
        return false;
    WriteLog(komunikat);
    if (komunikatOut)
        *komunikatOut = komunikat;
    const TWynikPrzeniesienia w = PrzeniesZaimportowany(plik, importedFilesPath, FormatSufiksu(), true);
    if (!w.ok)
        zablokowane_.insert(plik);  // one attempt per window: the record keeps it out anyway
    return true;
}

// ---------------------------------------------------------------- window

TFrmXML_import::TFrmXML_import(QWidget* parent) : QDialog(parent)
{
    // Builds the widgets, their layout and the engine's callbacks. Object names let the widgets be
    // found by name.
    setObjectName("FrmXML_import");
    setWindowTitle("Import Dokumentów z pliku XML");
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    sciezkaxml = named(new QLineEdit(this), "sciezkaxml");
    Image1 = named(new QPushButton("...", this), "Image1");
    Image1->setToolTip("Wskaż nowy folder importu...");
    plikdoimportu = named(new QLineEdit(this), "plikdoimportu");
    importedFilesPath = named(new QLineEdit("Imported", this), "importedFilesPath");
    errorsFilesPath = named(new QLineEdit("Errors", this), "errorsFilesPath");
    Odswiez_dokumenty_btn = named(new QPushButton("Odswież dokumenty", this), "Odswiez_dokumenty_btn");
    Importuj_dok = named(new QPushButton("Importuj dokument", this), "Importuj_dok");
    MapaPlatnosci = named(new QTableWidget(0, 2, this), "MapaPlatnosci");
    MapaJednostek = named(new QTableWidget(0, 2, this), "MapaJednostek");
    PrzygotujMapy(MapaPlatnosci, MapaJednostek);
    cbAutomat = named(new QCheckBox("Import automatyczny [co 10s.]", this), "cbAutomat");
    ck_strict_knt = named(new QCheckBox("Kontrahent musi istnieć w optimie", this), "ck_strict_knt");
    ck_strict_knt->setChecked(true);
    ck_strict_knt->setToolTip("Gdy zaznaczone - brak kontrahenta w Optimie spowoduje błąd importu. Gdy niezaznaczone "
                              "- jest podstawiany kontrahent nieokeślony.");
    ck_strict_tow = named(new QCheckBox("Towar musi istnieć w optimie", this), "ck_strict_tow");
    ck_strict_tow->setChecked(true);
    ck_strict_tow->setToolTip("Jeśli zaznaczone - brak towaru w optimie wywołuje błąd. Gdy niezaznaczone - można "
                              "dopasować/dodać towar interaktywnie");
    dbg1 = named(new QTableView(this), "dbg1");
    dbg2 = named(new QTableView(this), "dbg2");
    // Read-only grids with whole-row single selection, so a row click names one header.
    for (QTableView* g : {dbg1, dbg2}) {
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    model1_ = new TMemTableModel(engine_.clds1, this);
    model2_ = new TMemTableModel(engine_.clds2, this);
    // The positions grid shows these ten fields in this order; szer below follows the same order.
    model2_->SetColumns({"KodTowaru", "EAN", "NAZWA", "NUMER_KATALOGOWY", "CENA_NETTO", "STAWKA_VAT", "CENA_BRUTTO",
                         "JM", "ILOSC", "Opis"});
    model2_->SetTitles({"Kod", "EAN", "Nazwa produktu", "NUMER_KATALOGOWY", "Cena netto", "Stawka VAT", "Cena brutto",
                        "JM", "ILOSC", "Opis"});
    dbg1->setModel(model1_);
    dbg2->setModel(model2_);
    {
        // Widths for the ten position columns; a -1 entry keeps that column's default width.
        const int szer[] = {90, 113, 206, 119, 59, -1, -1, 38, 65, 343};
        for (int i = 0; i < 10; ++i)
            if (szer[i] > 0)
                dbg2->setColumnWidth(i, szer[i]);
        FitColumnsToHeaders(dbg1);
        FitColumnsToHeaders(dbg2);
    }
    Memo2 = named(new QPlainTextEdit(this), "Memo2");
    Memo2->setReadOnly(true);
    Memo2->setLineWrapMode(QPlainTextEdit::NoWrap);
    pg = named(new QProgressBar(this), "pg");
    pg->setValue(0);
    btnLog = named(new QPushButton("Log?", this), "btnLog");
    // Hidden; its text is the window kind passed to UstawRodzajOkna on show and on each refresh.
    RDOK = named(new QLineEdit("309000", this), "RDOK");
    RDOK->setVisible(false);
    // AkcjaImport drives automatic mode: each timeout refreshes and imports once.
    AkcjaImport = named(new QTimer(this), "AkcjaImport");
    AkcjaImport->setInterval(10000);
    Timer1 = named(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [] {});
    Timer1->start();

    auto* g = new QGridLayout(this);
    int r = 0;
    g->addWidget(new QLabel("Ścieżka importu:", this), r, 0);
    g->addWidget(sciezkaxml, r, 1, 1, 2);
    g->addWidget(Image1, r++, 3);
    g->addWidget(new QLabel("Importowany plik:", this), r, 0);
    g->addWidget(plikdoimportu, r++, 1, 1, 3);
    g->addWidget(new QLabel("Ścieżka dla zaimportowanych dokumentów:", this), r, 0);
    g->addWidget(importedFilesPath, r++, 1, 1, 3);
    g->addWidget(new QLabel("Ścieżka dla błędnych dokumentów:", this), r, 0);
    g->addWidget(errorsFilesPath, r++, 1, 1, 3);
    auto* przyciski = new QHBoxLayout;
    przyciski->addWidget(Odswiez_dokumenty_btn);
    przyciski->addWidget(Importuj_dok);
    przyciski->addWidget(cbAutomat);
    przyciski->addStretch(1);
    przyciski->addWidget(btnLog);
    g->addLayout(przyciski, r++, 0, 1, 4);
    // The two checks on a row of their own: beside the buttons their texts
    // would not fit the window's width.
    auto* opcje = new QHBoxLayout;
    opcje->addWidget(ck_strict_knt);
    opcje->addWidget(ck_strict_tow);
    opcje->addStretch(1);
    g->addLayout(opcje, r++, 0, 1, 4);
    g->addWidget(new QLabel("Mapowanie form płatności:", this), r, 0, 1, 2);
    g->addWidget(new QLabel("Mapowanie jednostek miar", this), r++, 2, 1, 2);
    g->addWidget(MapaPlatnosci, r, 0, 1, 2);
    g->addWidget(MapaJednostek, r++, 2, 1, 2);
    g->addWidget(new QLabel("Lista dokumentów do importu:", this), r++, 0, 1, 4);
    g->addWidget(dbg1, r++, 0, 1, 4);
    g->addWidget(new QLabel("Pozycje bieżącego dokumentu:", this), r++, 0, 1, 4);
    g->addWidget(dbg2, r++, 0, 1, 4);
    g->addWidget(Memo2, r++, 0, 1, 4);
    g->addWidget(pg, r++, 0, 1, 4);
    g->addWidget(RDOK, r++, 0);
    resize(980, 760);

    // The version goes into the caption once, when the window is made.
    DopiszWersjeDoTytulu(this);

    // While ladowanie_ is set, lines still reach the log file through WriteLog but not the memo.
    engine_.OnMemo = [this](const QString& l) {
        if (!ladowanie_)
            Memo2->appendPlainText(l);
    };
    engine_.OnProgress = [this](int pos, int max) {
        pg->setMaximum(max);
        pg->setValue(pos);
    };
    engine_.OnPump = [] { YieldMessages(); };
    // Called after the engine changed clds1 or clds2: both models reset and columns refit.
    engine_.OnTabele = [this] {
        model1_->Reset();
        model2_->Reset();
        FitColumnsToHeaders(dbg1);
        FitColumnsToHeaders(dbg2);
    };
    engine_.OnPlik = [this](const QString& p) { plikdoimportu->setText(p); };
    // Automatic mode is switched off first, so that no tick imports while the box waits.
    engine_.OnPlikNiePrzeniesiony = [this](const QString& t) {
        if (cbAutomat->isChecked()) {
            cbAutomat->setChecked(false);
            cbAutomatClick();
        }
        Ui().Message(this, windowTitle(), t, UiService::Icon::Warning, UiService::Ok);
    };
    engine_.DopasujTowarOkno = [this](const TTowarZrodlowy& z, QString& kod) {
        return DopasujTowarOknem(this, z, kod);
    };

    connect(Odswiez_dokumenty_btn, &QPushButton::clicked, this, [this] { Odswiez_dokumenty_btnClick(); });
    PrzyciskImportu(
        Importuj_dok, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { Importuj_dokClick(); });
    connect(cbAutomat, &QCheckBox::clicked, this, [this] { cbAutomatClick(); });
    connect(AkcjaImport, &QTimer::timeout, this, [this] { AkcjaImportTimer(); });
    connect(Image1, &QPushButton::clicked, this, [this] { Image1Click(); });
    connect(btnLog, &QPushButton::clicked, this, [this] { btnLogClick(); });
    // A row click makes that header current and loads its positions.
    connect(dbg1, &QTableView::clicked, this, [this](const QModelIndex& i) { dbg1CellClick(i.row()); });
    dbg1->installEventFilter(this);
}

// The grids' models read the engine's tables, and engine_ is destroyed after this body, so the
// grids go first. The callbacks are then cleared.
TFrmXML_import::~TFrmXML_import()
{
    // The grids read the engine's tables: they go before the engine does.
    delete dbg1;
    delete dbg2;
    dbg1 = dbg2 = nullptr;
    engine_.OdlaczOkno();
}

// One pair per grid row; a missing cell gives an empty string.
QList<QPair<QString, QString>> TFrmXML_import::MapaZTabeli(QTableWidget* t)
{
    QList<QPair<QString, QString>> rows;
    for (int r = 0; r < t->rowCount(); ++r) {
        auto* k = t->item(r, 0);
        auto* v = t->item(r, 1);
        rows.append({k ? k->text() : QString(), v ? v->text() : QString()});
    }
    return rows;
}

// Replaces the grid's rows; the grid takes ownership of the new items.
void TFrmXML_import::MapaDoTabeli(QTableWidget* t, const QList<QPair<QString, QString>>& rows)
{
    t->setRowCount(0);
    for (const auto& [k, v] : rows) {
        const int r = t->rowCount();
        t->insertRow(r);
        t->setItem(r, 0, new QTableWidgetItem(k));
        t->setItem(r, 1, new QTableWidgetItem(v));
    }
}

// Default maps until FormShow loads the saved ones.
void TFrmXML_import::PrzygotujMapy(QTableWidget* platnosci, QTableWidget* jednostki)
{
    for (QTableWidget* t : {platnosci, jednostki}) {
        t->horizontalHeader()->setStretchLastSection(true);
        t->verticalHeader()->setVisible(false);
    }
    MapaDoTabeli(platnosci, DomyslnaMapaPlatnosciDokumentow());
    MapaDoTabeli(jednostki, DomyslnaMapaJednostek());
}

// The payment grid is used as the map's starting rows, and the shared file is loaded over it. The
// grid and baza change only when the load succeeds with rows. Units come from qz_jed.cfg under the
// same non-empty rule.
void TFrmXML_import::WczytajMapy(QTableWidget* platnosci, QTableWidget* jednostki,
                                 QList<QPair<QString, QString>>& baza)
{
    {
        TMapaPlatnosci m(MapaZTabeli(platnosci));
        if (m.Load(TMapaPlatnosci::DefaultPath()) && !m.Rows().isEmpty()) {
            MapaDoTabeli(platnosci, m.Rows());
            baza = m.Base();
        }
    }
    QList<QPair<QString, QString>> rows;
    if (WczytajMape(DataDir + "/qz_jed.cfg", rows) && !rows.isEmpty())
        MapaDoTabeli(jednostki, rows);
}

// An empty grid writes nothing, so saved maps are kept. The payment rows are merged with baza, the
// rows loaded at show, in the shared file.
void TFrmXML_import::ZapiszMapy(QTableWidget* platnosci, QTableWidget* jednostki,
                                const QList<QPair<QString, QString>>& baza)
{
    const auto plat = MapaZTabeli(platnosci);
    if (!plat.isEmpty()) {
        // Merged into the shared file: the rows of the other importers stay.
        TMapaPlatnosci m(plat);
        m.SetBase(baza);
        m.Save(TMapaPlatnosci::DefaultPath());
    }
    const auto jed = MapaZTabeli(jednostki);
    if (!jed.isEmpty())
        ZapiszMape(DataDir + "/qz_jed.cfg", jed);
}

// Copies the widgets' state into the engine; refresh and import call it first, so edits made in
// the window apply to the next run.
void TFrmXML_import::KopiujUstawienia()
{
    engine_.sciezkaxml = sciezkaxml->text();
    engine_.importedFilesPath = importedFilesPath->text();
    engine_.errorsFilesPath = errorsFilesPath->text();
    engine_.strictKnt = ck_strict_knt->isChecked();
    engine_.strictTow = ck_strict_tow->isChecked();
    engine_.automat = cbAutomat->isChecked();
    engine_.tworca.MapaPlatnosci = TMapaPlatnosci(MapaZTabeli(MapaPlatnosci));
    engine_.tworca.MapaJednostek = MapaZTabeli(MapaJednostek);
}

// FormShow runs only while zamknieto_ is set; done sets it, so each reopening after a close loads
// settings once.
void TFrmXML_import::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (zamknieto_) {
        zamknieto_ = false;
        FormShow();
    }
}

// Loads the window kind, the folder path, the maps and the database connection. Each failure is
// logged and the rest still runs.
void TFrmXML_import::FormShow()
{
    engine_.PrzyPokazaniu(RDOK->text());
    MapaPlatnosci->setHorizontalHeaderLabels({"Źródłowa", "W Optimie"});
    MapaJednostek->setHorizontalHeaderLabels({"Źródłowa", "W Optimie"});
    const QString plikSciezki = DataDir + "/sciezka.txt";
    try {
        engine_.WriteLog("Wczytuję ścieżkę z " + Quoted(plikSciezki));
        YieldMessages();
        QFile f(plikSciezki);
        QString pierwsza;
        bool jest = false;
        // Only the first line counts. A file holding only a newline splits into two empty strings,
        // so it counts as present and sets an empty path.
        if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            const QStringList linie = QString::fromUtf8(f.readAll()).split('\n');
            if (!linie.isEmpty() && !(linie.size() == 1 && linie[0].isEmpty())) {
                jest = true;
                pierwsza = linie[0].trimmed();
            }
        } else if (f.exists()) {
            // A file that exists but cannot be opened is an error; a missing file gives only the
            // warning below.
            throw QzError("Nie można odczytać pliku \"" + plikSciezki + "\": " + FileErrorText(f), "EFOpenError");
        }
        if (!jest)
            engine_.WriteLog("Uwaga - pusty plik ścieżki ");
        else
            sciezkaxml->setText(pierwsza);
        // The memo is cleared after the path is read, so this show's earlier lines stay only in
        // the log file.
        Memo2->clear();
        engine_.WriteLog("Wczytano ścieżkę z " + Quoted(plikSciezki) + ": " + Quoted(sciezkaxml->text()));
    } catch (const QzError& e) {
        engine_.WriteLog("Błąd: nie udało się wczytać ścieżki. Opis błędu: " + Quoted(e.Message()));
    }
    WczytajMapy(MapaPlatnosci, MapaJednostek, bazaMapy_);
    // The AC connection is reopened with the session's connection string; a failure is only
    // logged.
    if (OptimaObj) {
        DM->AC.Close();
        DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
        if (DebugLevel > 1)
            engine_.WriteLog("ACStr:" + MaskConnectionString(OptimaObj->AdoConnectionString()));
        try {
            DM->AC.Open();
            engine_.WriteLog("AC.connected!");
        } catch (const QzError& e) {
            engine_.WriteLog("Błąd połączenia z bazą: " + Quoted(e.Message()));
        }
    }
    engine_.WriteLog("CFG " + engine_.cfg.Str_orv_ConfigName + " loaded");
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError& e) {
        engine_.WriteLog("Błąd: nie udało się ustawić okna na pierwszym planie. Opis błędu: " + Quoted(e.Message()));
    }
    model1_->Reset();
    model2_->Reset();
    FitColumnsToHeaders(dbg1);
    FitColumnsToHeaders(dbg2);
}

// A trailing '/' is added to the path before the engine reads it.
void TFrmXML_import::Odswiez_dokumenty_btnClick()
{
    engine_.UstawRodzajOkna(RDOK->text());
    if (!sciezkaxml->text().isEmpty() && !sciezkaxml->text().endsWith('/'))
        sciezkaxml->setText(sciezkaxml->text() + "/");
    KopiujUstawienia();
    engine_.Odswiez();
    ZastosujSzerokosci(dbg1, engine_.cfg.Str_szerokosci);
    ZastosujSzerokosci(dbg2, engine_.cfg.Str_szerokosci);
    if (!engine_.clds1.IsEmpty())
        dbg1->selectRow(0);
}

void TFrmXML_import::dbg1CellClick(int row)
{
    if (engine_.clds1.IsEmpty())
        return;
    // The grid's 0-based row maps to record row+1: row 0 is record 1.
    engine_.clds1.MoveTo(row + 1);
    engine_.PozycjeBiezacego();
}

// The wrapper turns automatic mode off when an error stops work.
void TFrmXML_import::Importuj_dokClick()
{
    KopiujUstawienia();
    ImportujWOknieXml(this, engine_, [this] { engine_.Importuj(); }, [this] {
        if (cbAutomat->isChecked()) {
            cbAutomat->setChecked(false);
            cbAutomatClick();
        }
    });
}

// Automatic mode forces both strict checks and locks them, together with the manual buttons, until
// it is turned off.
void TFrmXML_import::cbAutomatClick()
{
    if (cbAutomat->isChecked()) {
        AkcjaImport->start();
        ck_strict_knt->setChecked(true);
        ck_strict_tow->setChecked(true);
        ck_strict_knt->setEnabled(false);
        ck_strict_tow->setEnabled(false);
        Odswiez_dokumenty_btn->setEnabled(false);
        Importuj_dok->setEnabled(false);
    } else {
        Odswiez_dokumenty_btn->setEnabled(true);
        Importuj_dok->setEnabled(true);
        AkcjaImport->stop();
        ck_strict_knt->setEnabled(true);
        ck_strict_tow->setEnabled(true);
    }
}

// The timer stops for the run, so ticks never overlap. Exceptions derived from std::exception are
// dropped, so one failed tick does not end the loop.
void TFrmXML_import::AkcjaImportTimer()
{
    AkcjaImport->stop();
    try {
        Odswiez_dokumenty_btnClick();
        YieldMessages();
        if (!zamknieto_)  // not closed during the refresh
            Importuj_dokClick();
        YieldMessages();
    } catch (const std::exception&) {
    }
    // A file that could not be moved after its import stops automatic mode;
    // a window closed meanwhile (also by the program) imports nothing more.
    if (cbAutomat->isChecked() && !zamknieto_)
        AkcjaImport->start();
}

// Only the chosen file's folder is kept, with a trailing '/'.
void TFrmXML_import::Image1Click()
{
    const QString f = Ui().OpenFile(this, "Import pliku XML do dokumentu Comarch ERP Optima", sciezkaxml->text(),
                                    "Pliki XML (*.xml)");
    if (!f.isEmpty())
        sciezkaxml->setText(QFileInfo(f).absolutePath() + "/");
}

void TFrmXML_import::btnLogClick()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(LogDir + "/" + LogFileName));
}

// Enter in the header grid imports the selected document, as the button would.
bool TFrmXML_import::eventFilter(QObject* o, QEvent* e)
{
    if (o == dbg1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Importuj_dok->click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Saves the maps and the folder path; a failed path write is logged.
void TFrmXML_import::FormClose()
{
    AkcjaImport->stop();
    Timer1->stop();
    ZapiszMapy(MapaPlatnosci, MapaJednostek, bazaMapy_);
    QFile f(DataDir + "/sciezka.txt");
    Memo2->clear();
    Memo2->appendPlainText(sciezkaxml->text());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        f.write((sciezkaxml->text() + "\n").toUtf8());
    else
        engine_.WriteLog("Błąd: nie udało się zapisać ścieżki. Opis błędu: " + Quoted(FileErrorText(f)));
}

// zamknieto_ makes FormClose run once per close and lets the next show run FormShow.
void TFrmXML_import::done(int r)
{
    if (!zamknieto_) {
        zamknieto_ = true;
        FormClose();
    }
    QDialog::done(r);
}

// Runs one import and reports it. Errors that stop work end the run with a box and turn automatic
// mode off. In automatic mode any other error is logged with the account and rethrown; by hand it
// ends in the account box.
void ImportujWOknieXml(QWidget* okno, TXmlImportBaza& silnik, const std::function<void()>& importuj,
                       const std::function<void()>& wylaczAutomat)
{
    auto log = [&silnik](const QString& l) { silnik.WriteLog(l); };
    try {
        importuj();
    } catch (const QzError& e) {
        silnik.WriteLog("Błąd: " + e.Message());
        if (BladZatrzymujePrace(e)) {
            // The company held by another program, a full disk: nothing more
            // is tried (automatic mode stops too), the files stay for a rerun.
            if (wylaczAutomat)
                wylaczAutomat();
            ZakonczImportBledem(okno, silnik.Rozliczenie, e.Message(), log);
            return;
        }
        // A file that cannot be read, or no session: the log and a box say so.
        if (silnik.Rozliczenie.Przeczytane() == 0)
            silnik.Rozliczenie.NieOdczytano("import", e.Message());
        if (silnik.automat) {
            silnik.Rozliczenie.Wypisz(log);
            silnik.Rozliczenie.OznaczZakonczony();
            throw;
        }
        ZakonczImport(okno, silnik.Rozliczenie, log);
        return;
    }
    // Automatic mode never waits on a box: its account goes to the log, for
    // the ticks that found documents.
    if (silnik.automat) {
        // Only ticks that read something write their account; idle ticks leave the log quiet.
        if (silnik.Rozliczenie.Przeczytane() > 0)
            silnik.Rozliczenie.Wypisz(log);
        silnik.Rozliczenie.OznaczZakonczony();  // the log holds the run's end
    } else {
        ZakonczImport(okno, silnik.Rozliczenie, log);
    }
}
