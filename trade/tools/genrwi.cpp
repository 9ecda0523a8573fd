/*
 * Builds an internal release (document type 304, symbol RWI) from a warehouse's current stock. On
 * first show the window fills the warehouse list. Picking a warehouse writes its goods as
 * "code,quantity" lines into the memo, and the add button passes those lines to
 * DodajPozycjeDokumentu. That method opens an ERP session and adds one element per line. Under the
 * company write lock it refuses to save when an identical buffered release exists, and it records
 * each line's outcome in Rozliczenie. STOPFLAGA is shared by the loop, the stop button and done().
 */
#include "trade/tools/genrwi.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "common/podmiotimportu.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "trade/tools/pozycje.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>
#include <cmath>
#include <optional>

// Every message goes to the file log; OnStatus, when set, also receives it, which in the window
// means the status bar and mlog.
void TGenRwiEngine::WriteLog(const QString& text)
{
    LogToFile(text);
    if (OnStatus)
        OnStatus(text);
}

// Answers the symbols of active warehouses only (Mag_Nieaktywny=0). It uses the shared DM->AQc1
// query, closing whatever that query held.
QStringList TGenRwiEngine::Magazyny()
{
    TAdoQuery& q = DM->AQc1;
    q.Close();
    q.SetSQL(QStringList{"select * FROM [CDN].[Magazyny]  ", "  where Mag_Nieaktywny=0"});
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.AsString("Mag_Symbol");
    return out;
}

int TGenRwiEngine::IdMagazynu(const QString& symbol)
{
    // Answers 0 when SzukajMagazynu finds no warehouse with this symbol; otherwise it reads
    // Mag_MagId from DM->AQ.
    return SzukajMagazynu(DM->AQ, symbol) ? DM->AQ.AsInteger("Mag_MagId") : 0;
}

bool TGenRwiEngine::sprawdzStany(int numermag, QStringList& lines)
{
    lines.clear();
    TAdoQuery& q = DM->AQSel;
    q.Close();
    // One row per goods code of type 1, summing only resource rows with positive quantity: rows of
    // ABC with 2 and 3.5 become "ABC,5.5", the form DodajPozycjeDokumentu parses.
    q.SetSQL(QStringList{" SELECT distinct Twr_KOD,sum(TwZ_Ilosc) as Ilosc", "   FROM CDN.Towary ",
                         "    inner JOIN CDN.TwrZasoby ON Twz_TwrId=Twr_TwrId",
                         "    where Twz_MagId=:numermag and twr_typ=1 and Twz_Ilosc>0", "    group by twr_KOD"});
    q.SetParam("numermag", numermag);
    WriteLog(q.SQL());
    WriteLog("Numer Mag:" + QString::number(numermag));
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        lines << q.AsString("Twr_KOD") + "," + FloatToStr(q.AsFloat("Ilosc"), FmtDot);
    // Answers false when the warehouse holds no such stock, with lines left empty.
    return !lines.isEmpty();
}

namespace {

// The buffered release of the warehouse that holds exactly these goods
// (code and quantity); its number, or empty.
QString TakieSamoRwi(TAdoConnection& baza, int magId, QList<QPair<QString, double>> pozycje)
{
    TAdoQuery q(&baza);
    q.SetSQL("select n.TrN_TrNID, n.TrN_NumerPelny, coalesce(t.Twr_Kod, e.TrE_TwrKod) as Kod, e.TrE_Ilosc"
             " from CDN.TraNag n join CDN.TraElem e on e.TrE_TrNId = n.TrN_TrNID"
             " left join CDN.Towary t on t.Twr_TwrId = e.TrE_TwrId"
             " where n.TrN_TypDokumentu = 304 and n.TrN_Bufor = 1 and n.TrN_MagZrdId = :mag"
             " order by n.TrN_TrNID");
    q.SetParam("mag", magId);
    q.Open();
    // Groups element rows under their document id; QMap then iterates the ids in ascending order.
    QMap<int, QList<QPair<QString, double>>> dokumenty;
    QMap<int, QString> numery;
    for (q.First(); !q.Eof(); q.Next()) {
        const int id = q.AsInteger("TrN_TrNID");
        numery[id] = q.AsString("TrN_NumerPelny");
        dokumenty[id] << qMakePair(q.AsString("Kod").toUpper(), q.AsFloat("TrE_Ilosc"));
    }
    // Codes are compared without letter case and without regard to order: both lists are sorted by
    // (code, quantity). So ("abc", 2), ("X", 1) matches a document holding X 1 and ABC 2.
    for (auto& p : pozycje)
        p.first = p.first.toUpper();
    std::sort(pozycje.begin(), pozycje.end());
    for (auto it = dokumenty.begin(); it != dokumenty.end(); ++it) {
        QList<QPair<QString, double>> d = it.value();
        std::sort(d.begin(), d.end());
        // A document with two lines of the same goods counts as two entries, so it matches only a
        // list that also has that code twice.
        if (d.size() != pozycje.size())
            continue;
        bool rowne = true;
        for (int i = 0; i < d.size() && rowne; ++i)
            rowne = d[i].first == pozycje[i].first && std::abs(d[i].second - pozycje[i].second) < 1e-9;
        if (rowne)
            return numery.value(it.key());
    }
    return QString();
}

}  // namespace

// Answers the new document's id. It answers 0 when stopped, when no line gave a position, when an
// identical buffered release exists, or after an error that does not stop the work. Errors for
// which BladZatrzymujePrace holds are rethrown.
qint64 TGenRwiEngine::DodajPozycjeDokumentu(const QStringList& lines, const QString& magazyn, bool wBuforze)
{
    Rozliczenie.Wyczysc();
    QString numer;
    // The lines read and waiting for the document's commit: what they are and their place.
    QList<QPair<QString, int>> czekajace;
    QList<QPair<QString, double>> towary;
    TAdoConnection baza;
    std::optional<TJednostkaPracy> jednostka;
    try {
        // The engine's own login is preferred; OptimaObj's login is used only when there is none.
        std::shared_ptr<erp::Login> login = login_;
        if (!login && OptimaObj)
            login = std::dynamic_pointer_cast<erp::Login>(OptimaObj->Login());
        if (!login)
            throw QzError("Brak sesji Optimy: nie można otworzyć sesji", "EOleException");
        auto sesja = login->CreateSession();
        WriteLog("x1");
        baza.SetConnectionString(sesja->GetConnection()->ConnectionString());
        auto dokumenty = sesja->CreateObject("CDN.DokumentyHaMag");
        WriteLog("x2:" + QString::number(OptimaObj ? OptimaObj->recID() : 0));
        auto dok = dokumenty->AddNew();
        WriteLog("x3");
        // An internal release has no party: the contractor without data, as
        // every import finds it.
        TAdoQuery q(&baza);
        const qint64 bezDanych = IdKontrahentaBezDanych(q);
        if (bezDanych <= 0)
            throw QzError("Brak w Optimie kontrahenta \"!NIEOKREŚLONY!\", na którym powstaje dokument RWI",
                          "EOleException");
        auto knt = sesja->CreateObject("CDN.Kontrahenci")->ItemWhere({{"Knt_KntId", bezDanych}});
        dok->Set("Podmiot", erp::ToVariant(knt));
        dok->Set("Odbiorca", erp::ToVariant(knt));
        WriteLog("x31:" + knt->Get("Akronim").toString());
        WriteLog("x4:" + dok->Get("NumerPelny").toString());
        auto el = dok->Children("Elementy");
        dok->Set("Rodzaj", 304000);
        WriteLog("rodzajdok=" + dok->Get("Rodzaj").toString());
        // The checkbox chooses a buffered document (1) or one outside the buffer (0).
        dok->Set("Bufor", wBuforze ? 1 : 0);
        WriteLog(" b assigned");
        dok->Set("DataDok", QDateTime::currentDateTime());
        dok->Set("TypDokumentu", 304);
        WriteLog("typdok=" + dok->Get("TypDokumentu").toString());
        // The numbering definition is taken by the symbol RWI and set on the document's Numerator
        // object.
        auto def = sesja->CreateObject("CDN.DefinicjeDokumentow")->Item("DDf_Symbol='RWI'");
        erp::FromVariant(dok->Get("Numerator"))->Set("DefinicjaDokumentu", erp::ToVariant(def));
        const int magId = IdMagazynu(magazyn);
        if (magId > 0) {
            WriteLog("Ustawiam Magazyn docelowy na " + Quoted(magazyn) + " ID=" + QString::number(magId));
            dok->Set("MagazynZrodlowyID", magId);
            WriteLog("Ustawiono Magazyn o ID=" + dok->Get("MagazynZrodlowyID").toString());
        } else {
            WriteLog("Nie znaleziono magazynu o symbolu " + Quoted(magazyn));
        }
        // Cleared before the loop, so a flag left set by an earlier run does not stop this one.
        STOPFLAGA = 0;
        const int wszystkie = int(lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            // Between lines the window's events are served (a later call from
            // the ERP among them); the positions so far live in the session
            // only, so a stop leaves nothing in the company.
            if (i > 0) {
                if (OnProgress)
                    OnProgress(i, wszystkie);
                if (ProcessEvents)
                    ProcessEvents();
                // Nothing has been saved yet, so returning 0 leaves the session's elements
                // unsaved.
                if (STOPFLAGA) {
                    KoniecPrzerwanego(TekstPrzerwania(), i, wszystkie, "pozycji",
                                      "Dokument RWI nie został zapisany - żadna pozycja nie została wydana.",
                                      [this](const QString& l) { WriteLog(l); });
                    Rozliczenie.Przerwano();
                    return 0;
                }
            }
            const QString line = lines[i];
            // Blank lines are skipped and not counted as read, but they still advance i, so Lp can
            // have gaps.
            if (line.trimmed().isEmpty())
                continue;
            Rozliczenie.Przeczytano();
            const int comma = line.indexOf(',');
            // "ABC,5.5" gives code "ABC" and quantity 5.5. A line without a comma gives an empty
            // code and quantity 0, and an unreadable quantity also becomes 0. At most 99
            // characters after the comma are read.
            const QString kod = comma < 0 ? QString() : line.left(comma).trimmed();
            const QString co = "pozycja " + Quoted(kod);
            std::shared_ptr<erp::BusinessObject> poz;
            try {
                // The quantity is a decimal: stock of 5.5 releases 5.5.
                double ilosc = 0;
                if (comma >= 0 && !CzytajLiczbePozycji(line.mid(comma + 1, 99), ilosc))
                    ilosc = 0;
                QString kodTowaru;
                // The lines hold goods codes: a code is looked up as a code first.
                if (SzukajTowaruPoKodzie(DM->AQ, kod)) {
                    WriteLog("Dodaję kod: " + kod);
                    kodTowaru = DM->AQ.AsString("twr_kod");
                    poz = el->AddNew();
                    poz->Set("Lp", i + 1);
                    poz->Set("TowarKod", kodTowaru);
                } else if (SzukajTowaruPoEan(DM->AQ, kod)) {
                    WriteLog("Dodaję ean: " + kod);
                    kodTowaru = DM->AQ.AsString("twr_kod");
                    poz = el->AddNew();
                    poz->Set("Lp", i + 1);
                    poz->Set("TowarID", DM->AQ.AsInteger("twr_twrid"));
                } else {
                    WriteLog("Uwaga: brak w Optimie towaru o tym kodzie (oraz kodzie EAN) " + Quoted(kod) +
                             " - pozycja NIE zostanie dodana.");
                    // An unknown code rejects only this line, with its 1-based line number; the
                    // document goes on.
                    Rozliczenie.Odrzucono(co, "brak w Optimie towaru o tym kodzie (oraz kodzie EAN)", i + 1);
                }
                if (poz) {
                    poz->Set("IloscJM", ilosc);
                    poz->Set("MagID", dok->Get("MagazynZrodlowyID"));
                    WriteLog("          el.mag.id=" + poz->Get("MagID").toString());
                    // Each line waits with its description and 1-based line number until the save
                    // decides its outcome.
                    czekajace << qMakePair(co, i + 1);
                    towary << qMakePair(kodTowaru, ilosc);
                }
            } catch (const QzError& e) {
                WriteLog("Nie udało się dodać " + Quoted(kod) + ". Błąd: " + Quoted(e.Message()));
                if (BladZatrzymujePrace(e))
                    throw;
                Rozliczenie.Odrzucono(co, e.Message(), i + 1);
                if (poz) {
                    try {
                        el->Delete(erp::ToVariant(poz));
                    } catch (const QzError&) {
                    }
                }
            }
        }
        if (OnProgress)
            OnProgress(wszystkie, wszystkie);
        if (czekajace.isEmpty()) {
            // A release without a position releases nothing.
            WriteLog("Brak pozycji do dodania - dokument nie został zapisany.");
            return 0;
        }
        // The unit holds the company's write lock from the question whether
        // this release is made already to the save: two runs make it once.
        jednostka.emplace(baza);
        // Compares against buffered releases of the source warehouse the document actually holds.
        const QString byl = TakieSamoRwi(baza, int(dok->Get("MagazynZrodlowyID").toInt()), towary);
        if (!byl.isEmpty()) {
            // On a duplicate the lock is released, no save happens, and every waiting line is
            // recorded as already present on that document.
            jednostka->Wycofaj();
            WriteLog("Te same pozycje są już na dokumencie " + byl + " w buforze - nie tworzę drugiego dokumentu");
            for (const auto& [co, wiersz] : czekajace)
                Rozliczenie.JuzByl(co, "na dokumencie " + byl + " w buforze", wiersz);
            return 0;
        }
        // The session is saved while the unit is still open, and the lock is committed only after
        // that. numer is read only after the save, so an earlier failure leaves it empty in the
        // message below.
        sesja->Save();
        jednostka->Zatwierdz();
        numer = dok->Get("NumerPelny").toString();
        Rozliczenie.Zaksiegowano(int(czekajace.size()));
        czekajace.clear();
        WriteLog("Skończono dodawać pozycje do dok. " + numer);
        return dok->ID();
    } catch (const QzError& e) {
        // The write lock is rolled back only if it was taken; errors before the duplicate check
        // have none.
        if (jednostka)
            jednostka->WycofajPoBledzie();
        const QString t = "Nie udało się zapisać dokumentu " + numer + ". Błąd: " + Quoted(e.Message());
        WriteLog(t);
        if (BladZatrzymujePrace(e))
            throw;
        // Lines still waiting share the document's error. When no line was read at all, for
        // example without a session, the whole document is recorded as not read.
        for (const auto& [co, wiersz] : czekajace)
            Rozliczenie.Odrzucono(co, e.Message(), wiersz);
        if (Rozliczenie.Przeczytane() == 0)
            Rozliczenie.NieOdczytano("dokument RWI", e.Message());
        // The window sets OnKomunikat to show a box titled with its own title; without it a
        // generic "QZ" box is shown.
        if (OnKomunikat)
            OnKomunikat(t);
        else
            Ui().Message(nullptr, "QZ", t, UiService::Icon::None, UiService::Ok);
        return 0;
    }
}

TFrmGenRWI::TFrmGenRWI(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmGenRWI");
    setWindowTitle("Generowanie dokumentu RWI ze stanów aktualnych");
    resize(635, 384);
    auto* g = new QGridLayout(this);
    Label1 = new QLabel("Magazyn docelowy:", this);
    cbMagDoc = new QComboBox(this);
    cbMagDoc->setObjectName("cbMagDoc");
    cbMagDoc->setMaxVisibleItems(16);
    PW_w_buforze = new QCheckBox("Dokument w buforze", this);
    PW_w_buforze->setObjectName("PW_w_buforze");
    // The check box gets its text on the left.
    PW_w_buforze->setLayoutDirection(Qt::RightToLeft);
    PW_w_buforze->setChecked(true);
    DodajPozycje = new QPushButton("Dodaj te pozycje:", this);
    DodajPozycje->setObjectName("DodajPozycje");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->showMessage("Status...");
    btnOdswiezStany = new QPushButton("Odswież Stany", this);
    btnOdswiezStany->setObjectName("btnOdswiezStany");
    btnOdswiezStany->hide();
    Odswiez_magazyny = new QPushButton("Odswiez_magazyny", this);
    Odswiez_magazyny->setObjectName("Odswiez_magazyny");
    Odswiez_magazyny->hide();
    btnPrzerwij = new QPushButton("Przerwij", this);
    btnPrzerwij->setObjectName("btnPrzerwij");
    btnPrzerwij->setEnabled(false);
    PowodNieaktywnego(btnPrzerwij, QStringLiteral("Dostępny podczas tworzenia dokumentu."));
    mlog = new QPlainTextEdit(this);
    mlog->setObjectName("mlog");
    mlog->setReadOnly(true);
    mlog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mlog->setMaximumHeight(110);
    pg = new QProgressBar(this);
    pg->setObjectName("pg");
    // A 0..1 range with value 0 shows an empty bar until a run reports progress.
    pg->setRange(0, 1);
    pg->setValue(0);
    g->addWidget(Label1, 0, 0);
    g->addWidget(cbMagDoc, 0, 1);
    g->addWidget(PW_w_buforze, 0, 2);
    g->addWidget(DodajPozycje, 0, 3);
    g->addWidget(btnPrzerwij, 0, 4);
    g->addWidget(Memo1, 1, 0, 1, 5);
    g->addWidget(mlog, 2, 0, 1, 5);
    g->addWidget(pg, 3, 0, 1, 5);
    g->addWidget(StatusBar1, 4, 0, 1, 5);
    engine_.OnStatus = [this](const QString& t) {
        StatusBar1->showMessage(t);
        mlog->appendPlainText(t);
    };
    engine_.OnProgress = [this](int k, int n) {
        // With zero lines the range stays 0..1, and the value is clipped so it never exceeds the
        // maximum.
        pg->setRange(0, qMax(n, 1));
        pg->setValue(qMin(k, pg->maximum()));
    };
    engine_.ProcessEvents = [] { YieldMessages(); };
    // The button only sets the flag; the loop sees it when it next serves events between lines.
    connect(btnPrzerwij, &QPushButton::clicked, this, [this] { engine_.STOPFLAGA = 1; });
    connect(cbMagDoc, qOverload<int>(&QComboBox::activated), this, [this] { cbMagDocCloseUp(); });
    connect(btnOdswiezStany, &QPushButton::clicked, this, [this] { btnOdswiezStanyClick(); });
    connect(Odswiez_magazyny, &QPushButton::clicked, this, [this] { Odswiez_magazynyClick(); });
    // DodajPozycjeClick runs through PrzyciskImportu, which is also given the engine's Rozliczenie
    // and its log.
    PrzyciskImportu(
        DodajPozycje, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { DodajPozycjeClick(); });
    DopiszWersjeDoTytulu(this);
}

void TFrmGenRWI::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A failure to bring the window to the front is ignored.
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
    // The warehouse list is read once, when the window is first activated.
    if (!zaladowano_) {
        zaladowano_ = true;
        try {
            // The shared connection takes OptimaObj's connection string only when it is not
            // already connected. Errors are logged, not raised.
            if (!DM->AC.Connected() && OptimaObj)
                DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
            Odswiez_magazynyClick();
        } catch (const QzError& e) {
            engine_.WriteLog(e.Message());
        }
    }
}

void TFrmGenRWI::Odswiez_magazynyClick()
{
    cbMagDoc->clear();
    cbMagDoc->addItems(engine_.Magazyny());
    // setCurrentIndex does not emit activated, so selecting the first warehouse leaves the memo
    // untouched until the person picks one.
    if (cbMagDoc->count() > 0)
        cbMagDoc->setCurrentIndex(0);
}

// Every pick in the list, even of the same warehouse, reloads that warehouse's stock into the
// memo.
void TFrmGenRWI::cbMagDocCloseUp() { btnOdswiezStanyClick(); }

void TFrmGenRWI::btnOdswiezStanyClick()
{
    try {
        QStringList lines;
        Memo1->clear();
        // An unknown symbol gives id 0, and the memo shows whatever lines come back, often none.
        engine_.sprawdzStany(engine_.IdMagazynu(cbMagDoc->currentText()), lines);
        Memo1->setPlainText(lines.join('\n'));
    } catch (const QzError& e) {
        engine_.WriteLog(e.Message());
    }
}

void TFrmGenRWI::DodajPozycjeClick()
{
    QStringList lines = Memo1->toPlainText().split('\n');
    // Splitting an empty memo gives one empty string; clearing it makes the list empty, so no
    // positions are tried. Other blank lines are passed on and skipped by the engine.
    if (lines.size() == 1 && lines[0].isEmpty())
        lines.clear();
    engine_.OnKomunikat = [this](const QString& t) { Ui().Message(this, windowTitle(), t, UiService::Icon::None, UiService::Ok); };
    auto log = [this](const QString& l) { engine_.WriteLog(l); };
    engine_.Rozliczenie.Wyczysc();
    // While the run serves the window's events, it is not started again.
    dziala_ = true;
    DodajPozycje->setEnabled(false);
    btnPrzerwij->setEnabled(true);
    // The document id is discarded. ZakonczImport runs only when PrzebiegImportu reports that the
    // run ended without error.
    const bool bezBledu = PrzebiegImportu(
        this, engine_.Rozliczenie,
        [&] { engine_.DodajPozycjeDokumentu(lines, cbMagDoc->currentText(), PW_w_buforze->isChecked()); }, log);
    dziala_ = false;
    DodajPozycje->setEnabled(true);
    btnPrzerwij->setEnabled(false);
    if (bezBledu)
        ZakonczImport(this, engine_.Rozliczenie, log);
}

void TFrmGenRWI::done(int r)
{
    // Closed during a run (by the person, or by the program when a later
    // call from the ERP ended): the run stops after its current line.
    if (dziala_)
        engine_.STOPFLAGA = 1;
    QDialog::done(r);
}
