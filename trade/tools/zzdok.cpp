/*
 * Confirms in bulk the trade documents marked in an ERP list. CzytajFiltr turns the list's filter
 * into a record id or an open query over the marked documents, and Zatwierdz walks that query,
 * handing each row to ZatwierdzDokument. ZatwierdzDokument checks and saves one document inside a
 * work unit on the data module's connection, then books the outcome in Rozliczenie. The window
 * binds the engine's callbacks to its memo, message box and progress bar, and reads the filter
 * when shown. It runs the batch through PrzebiegImportu, while Button2 only sets the stop flag.
 */
#include "trade/tools/zzdok.h"
#include "core/textutils.h"
#include "common/zatrzymanie.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/erpobject.h"
#include "platform/shell/ui_service.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

void TZZdokEngine::WriteLog(const QString& text)
{
    // Without a bound Log, as when the engine runs without its window, text reaches only the file
    // log.
    if (Log)
        Log(text);
    else
        LogToFile(text);
}

int TZZdokEngine::CzytajFiltr(TOptimaObj& ctx, TAdoQuery& zaznaczenia)
{
    // The shared list may still hold an earlier call's rows: only this
    // filter's marking may ever be confirmed.
    zaznaczenia.Close();
    const QString f = ctx.Filtr();
    const TOptimaFilter filtr = ParseOptimaFilter(f);
    // A single-record filter only sets the context's record id: the list stays closed, and -1
    // tells the caller to leave the count label alone.
    if (filtr.kind == TOptimaFilter::Record) {
        ctx.SetrecID(uint32_t(filtr.recId));
        return -1;
    }
    if (filtr.kind != TOptimaFilter::Selection)
        return -1;
    WriteLog("są zaznaczenia");
    OpenSelection(zaznaczenia,
                  "select TraNag.* FROM [CDN].[TraNag] inner join [CDN].[RptZaznaczenia2] "
                  " on Trn_TrnID=RpZ2_GIDNumer",
                  filtr.guid);
    const int n = zaznaczenia.RecordCount();
    // Exactly one marked document also points the context at it, as the single-record filter does.
    if (n == 1) {
        zaznaczenia.First();
        ctx.SetrecID(uint32_t(zaznaczenia.AsInteger("Trn_TrnId")));
    }
    return n;
}

bool TZZdokEngine::ZatwierdzDokument(TOptimaObj& ctx, int trnId, const QString& numer)
{
    QString numerPelny = numer;
    // Booked as read before anything can fail, so each call counts once whatever its outcome.
    Rozliczenie.Przeczytano();
    // The unit holds the company's write lock from the check to the commit:
    // a document another program confirms meanwhile is not saved twice.
    TAdoConnection& baza = DM->AC;
    try {
        TJednostkaPracy jednostka(baza);
        TAdoQuery q(&baza);
        q.SetSQL("select TrN_Bufor, TrN_NumerPelny from CDN.TraNag where TrN_TrNID = :id");
        q.SetParam("id", trnId);
        q.Open();
        // Bufor 0 means the document is already out of the buffer: the unit is rolled back
        // unwritten, and the database's number replaces the one passed in. A missing row falls
        // through to the ERP save.
        if (!q.Eof() && q.AsInteger("TrN_Bufor") == 0) {
            numerPelny = q.AsString("TrN_NumerPelny");
            q.Close();
            jednostka.Wycofaj();
            WriteLog(numerPelny + " zatwierdzony już wcześniej - pomijam");
            Rozliczenie.JuzByl("dokument " + numerPelny, "zatwierdzony wcześniej");
            return false;
        }
        q.Close();
        const erp::ObjectPtr login = ctx.Login();
        const erp::ObjectPtr sesja = CreateSessionFromLogin(login);
        login->Call("PushBackConnection", {sesja->Get("Connection"), 0});
        const QVariant dokumenty = sesja->Call("CreateObject", {"CDN.DokumentyHaMag", QVariant()});
        const QVariant dok = erp::CallMethod(dokumenty, "Item", {"Trn_TrnId=" + QString::number(trnId)});
        numerPelny = erp::GetProperty(dok, "NumerPelny").toString();
        // Clearing Bufor and saving the session confirms the document; the unit commits only after
        // Save returns, so a throw from Save skips the commit.
        erp::SetProperty(dok, "Bufor", 0);
        sesja->Call("Save");
        jednostka.Zatwierdz();
        WriteLog(numerPelny + " zatwierdzono");
        Rozliczenie.Zaksiegowano();
        return true;
    } catch (...) {
        // numerPelny is the ERP's number if it was read before the failure, otherwise the number
        // the caller passed.
        const QString powod = DescribeException(std::current_exception()).message;
        const QString text = "Nie udało się zatwierdzić dokumentu " + numerPelny + " Błąd: \"" + powod + "\"";
        WriteLog(text);
        // An error that would stop every later document is rethrown with this document unbooked;
        // any other is booked as refused and the run continues.
        if (BiezacyBladZatrzymujePrace())
            throw;
        Rozliczenie.Odrzucono("dokument " + numerPelny, powod);
        if (Message)
            Message(text);
        return false;
    }
}

QString TZZdokEngine::Zatwierdz(TOptimaObj& ctx, TAdoQuery& zaznaczenia)
{
    // Cleared so a "Przerwij" from an earlier run does not end this one at once.
    stop = false;
    n_ = 0;
    k_ = 0;
    Rozliczenie.Wyczysc();
    // An inactive list (the filter was not a marking) leaves n_ at 0, so the loop never runs.
    if (zaznaczenia.Active()) {
        zaznaczenia.First();
        n_ = zaznaczenia.RecordCount();
    }
    if (SetProgressMax)
        SetProgressMax(n_);
    if (SetProgress)
        SetProgress(0);
    int zrobione = 0;
    while (zaznaczenia.Active() && !zaznaczenia.Eof() && !stop) {
        const int id = zaznaczenia.AsInteger("Trn_TrnId");
        const QString numer = zaznaczenia.AsString("Trn_NumerPelny");
        // zrobione counts attempts, k_ only confirmations; progress shows k_, so a refused
        // document does not advance the bar.
        ++zrobione;
        const bool ok = ZatwierdzDokument(ctx, id, numer);
        zaznaczenia.Next();
        if (ok)
            ++k_;
        if (SetProgress)
            SetProgress(k_);
        // "Przerwij" pressed meanwhile is honoured before the next document.
        if (ProcessEvents)
            ProcessEvents();
    }
    // The end line names the entries processed, never the whole selection:
    // a stopped run ("Przerwij", or its window closed by the program) first
    // says so and how far it got.
    QString text = "Zakończono przetwarzanie " + LiczbaPoPolsku(zrobione, "wpisu", "wpisów", "wpisów") +
                   ". Zatwierdzono " + LiczbaPoPolsku(k_, "dokument", "dokumenty", "dokumentów");
    // Example: stopped after 3 of 10 entries gives zrobione 3 < n_ 10 and the interrupted text
    // from KoniecPrzerwanego. A stop after the last entry still books Przerwano but keeps the
    // normal text and a full bar.
    if (stop && zrobione < n_) {
        Rozliczenie.Przerwano();
        text = KoniecPrzerwanego(TekstPrzerwania(), zrobione, n_, "wpisów", text,
                                 [this](const QString& l) { WriteLog(l); }, "wpisu");
    } else {
        if (stop)
            Rozliczenie.Przerwano();
        if (SetProgress)
            SetProgress(n_);
        WriteLog(text);
    }
    if (Message)
        Message(text);
    return text;
}

// ---------------------------------------------------------------------------
TFrmZZdok::TFrmZZdok(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmZZdok");
    setWindowTitle("Zbiorowe zatwierdzanie dokumentów");
    setFixedSize(491, 303);

    Przepompuj_do_Optimy = new QPushButton("Rozpocznij\nzatwierdzanie", this);
    Przepompuj_do_Optimy->setObjectName("Przepompuj_do_Optimy");
    Przepompuj_do_Optimy->setGeometry(8, 8, 121, 49);
    Przepompuj_do_Optimy->setAutoDefault(false);
    Button2 = new QPushButton("Przerwij", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(137, 8, 89, 49);
    Button2->setAutoDefault(false);

    QFont bold = font();
    bold.setBold(true);
    Label2 = new QLabel("Liczba pozycji:", this);
    Label2->setObjectName("Label2");
    Label2->setFont(bold);
    Label2->setGeometry(240, 24, 110, 17);
    LblIloscPoz = new QLabel("0    ", this);
    LblIloscPoz->setObjectName("LblIloscPoz");
    LblIloscPoz->setFont(bold);
    LblIloscPoz->setGeometry(352, 24, 120, 17);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 65, 475, 205);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The viewport's events come through eventFilter, where a double-click clears the log.
    Memo1->viewport()->installEventFilter(this);

    pg1 = new QProgressBar(this);
    pg1->setObjectName("pg1");
    pg1->setGeometry(8, 278, 475, 17);
    // Range 0..1 until the engine sets the maximum; qMax in SetProgressMax keeps the range
    // non-empty when nothing is marked.
    pg1->setRange(0, 1);
    pg1->setValue(0);

    Label1 = new QLabel("R.Dok", this);
    Label1->setObjectName("Label1");
    Label1->hide();
    // Hidden controls; only btn1's handler is used, called from FormShow to read the filter.
    RDOK = new QLineEdit("309000", this);
    RDOK->setObjectName("RDOK");
    RDOK->hide();
    btn1 = new QPushButton("btn1", this);
    btn1->setObjectName("btn1");
    btn1->hide();

    engine_.Log = [this](const QString& t) { WriteLog(t); };
    engine_.Message = [this](const QString& t) { Ui().Message(this, windowTitle(), t, UiService::Icon::None, UiService::Ok); };
    engine_.SetProgressMax = [this](int n) { pg1->setRange(0, qMax(n, 1)); };
    // Clamped so a count above the current maximum cannot push the bar out of range.
    engine_.SetProgress = [this](int k) { pg1->setValue(qMin(k, pg1->maximum())); };
    engine_.ProcessEvents = [] { YieldMessages(); };

    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    // The start button's click goes through PrzyciskImportu, which also receives the account and
    // the log.
    PrzyciskImportu(
        Przepompuj_do_Optimy, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { WriteLog(l); }, [this] { Przepompuj_do_OptimyClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TFrmZZdok::~TFrmZZdok() = default;

void TFrmZZdok::WriteLog(const QString& text)
{
    LogToFile(text);
    Memo1->appendPlainText(text);
}

void TFrmZZdok::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

bool TFrmZZdok::eventFilter(QObject* o, QEvent* e)
{
    // Returning true consumes the double-click, so the text edit does not also act on it.
    if (o == Memo1->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        Memo1->clear();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TFrmZZdok::FormShow()
{
    DopiszWersjeDoTytulu(this);
    // A failure to raise the window is ignored so the filter is still read.
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
    btn1Click();
}

void TFrmZZdok::btn1Click()
{
    if (!OptimaObj || !DM)
        return;
    try {
        const int n = engine_.CzytajFiltr(*OptimaObj, DM->AQzaznaczenia);
        // A result of -1 leaves the label's previous count.
        if (n >= 0)
            LblIloscPoz->setText(QString::number(n));
    } catch (...) {
        WriteLog("Błąd interpretacji filtra: " + DescribeException(std::current_exception()).message);
    }
}

void TFrmZZdok::Przepompuj_do_OptimyClick()
{
    // ProcessEvents lets clicks be handled mid-run; running_ and the disabled button stop a second
    // batch starting inside the first.
    if (running_ || !OptimaObj || !DM)
        return;
    running_ = true;
    Przepompuj_do_Optimy->setEnabled(false);
    auto log = [this](const QString& l) { WriteLog(l); };
    // The closing account is shown only when PrzebiegImportu reports true.
    if (PrzebiegImportu(this, engine_.Rozliczenie, [this] { engine_.Zatwierdz(*OptimaObj, DM->AQzaznaczenia); }, log))
        ZakonczImport(this, engine_.Rozliczenie, log);
    Przepompuj_do_Optimy->setEnabled(true);
    running_ = false;
}

void TFrmZZdok::Button2Click()
{
    // Only raises the flag: the loop tests it before each document, so the current document still
    // finishes.
    engine_.stop = true;
}
