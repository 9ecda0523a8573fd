/*
 * The window that imports supplier invoices in PDF into a purchase VAT register, and the preview
 * window where page listings are drawn. TFrmPDF2Vat adds its own controls to the TORV_vatForm
 * layout and binds the engine's callbacks to its progress bars, its PendingLog queue and itself as
 * the drawing target; the destructor unbinds them. A start click copies the controls into the
 * engine, runs Importuj over the chosen files and reports the engine's account through
 * ZakonczImport. Reader lines wait in PendingLog until Timer1Timer moves them into LOG. Drawing
 * goes into TPdfViewForm's QImage and is shown at most once per pass of the event loop.
 */
#include "pdf/ui/updf2vat.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "common/wyborlisty.h"
#include "pdf/pdfparser.h"
#include "platform/shell/ui_service.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

// --- preview ---------------------------------------------------------------

TPdfViewForm::TPdfViewForm(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("PdfViewForm");
    setWindowTitle("PdfViewForm");
    resize(736, 1041);
    img = new QLabel(this);
    img->setObjectName("img");
    img->setScaledContents(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(img);
}

void TPdfViewForm::Przygotuj()
{
    // A widget not yet shown can report an invalid or empty size; the fallback is the same
    // 736x1041 the constructor sets.
    const QSize s = size().isValid() && !size().isEmpty() ? size() : QSize(736, 1041);
    // A new image each time, so whatever was drawn before is dropped and every page starts white.
    Obraz = QImage(s, QImage::Format_RGB32);
    Obraz.fill(Qt::white);
    Odswiez();
}

void TPdfViewForm::Odswiez()
{
    img->setPixmap(QPixmap::fromImage(Obraz));
}

void TPdfViewForm::Tekst(int x, int y, const QString& text)
{
    // Text drawn before any Przygotuj first gets a white picture, so the painter never opens on a
    // null image.
    if (Obraz.isNull())
        Przygotuj();
    QPainter p(&Obraz);
    QFont f("Tahoma");
    f.setPointSize(7);
    p.setFont(f);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // With TextDontClip the 4000x40 rectangle only anchors the text's top-left corner at (x, y);
    // longer text is not cut off.
    p.drawText(QRect(x, y, 4000, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

// --- window ------------------------------------------------------------------

TFrmPDF2Vat::TFrmPDF2Vat(QWidget* parent)
    : TORV_vatForm(std::make_unique<TPdf2VatEngine>(), parent)
{
    setObjectName("FrmPDF2Vat");
    setWindowTitle("QZ:Pdf2Vat");
    resize(1075, 693);
    MODULENAME->setText("qz_pdf2vat");
    // Stays disabled until a register is chosen; FormShow or lkRejVatZakCloseUp enable it.
    STARTBUTTON->setEnabled(false);
    lkRejVat->setEnabled(false);
    cb_bez_kat->setVisible(false);
    cb_bez_knt->setVisible(false);
    OD.DefaultExt = "pdf";
    OD.Filter = "Pliki PDF do importu (*.pdf)";
    OD.Multi = true;
    OD.Title = "Import plików PDF do rejestru VAT Comarch Optima";
    // Only the first tick comes after 100 ms; Timer1Timer then sets 500 ms.
    Timer1->setInterval(100);

    // Returns the widget it named, so each control is created, named and stored in one expression.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    Label2 = named(new QLabel("Logowanie [7=max]", this), "Label2");
    LogLevel = named(new QSpinBox(this), "LogLevel");
    LogLevel->setRange(1, 7);
    LogLevel->setValue(1);
    BtnShowDoc = named(new QPushButton("Pokaż dane strony:", this), "BtnShowDoc");
    BtnShowDoc->setEnabled(false);
    BtnShowDoc->setAutoDefault(false);
    PowodNieaktywnego(BtnShowDoc, QStringLiteral("Dostępny po wczytaniu pliku PDF."));
    PowodNieaktywnego(STARTBUTTON, QStringLiteral("Dostępny po wybraniu rejestru VAT zakupu."));
    e_str = named(new QLineEdit("1", this), "e_str");
    e_str->setMaximumWidth(50);
    e_delay = named(new QLineEdit("0", this), "e_delay");
    e_delay->setToolTip("Opóźnienie wyświetlania elementów");
    e_delay->setMaximumWidth(50);
    cb_onlyfirst = named(new QCheckBox("Parsuj tylko 1. stronę", this), "cb_onlyfirst");
    cb_sort = named(new QCheckBox("Sortuj wg pozycji", this), "cb_sort");
    cb_save = named(new QCheckBox("Zapisuj do pliku", this), "cb_save");
    cb_till_the_end = named(new QCheckBox("Wszystkie strony do końca", this), "cb_till_the_end");
    cb_show = named(new QCheckBox("Pokaż graficznie", this), "cb_show");
    cb_show_alt = named(new QCheckBox("Pokaż graficznie inaczej", this), "cb_show_alt");
    cb_no_ffsets = named(new QCheckBox("Bez przesunięć x/y", this), "cb_no_ffsets");
    cb_donotimport = named(new QCheckBox("Blokuj import dokumentu do Optimy", this), "cb_donotimport");
    PdfPreviewBtn = named(new QPushButton("Podgląd PDF", this), "PdfPreviewBtn");
    PdfPreviewBtn->setAutoDefault(false);
    pg2 = named(new QProgressBar(this), "pg2");
    pg2->setVisible(false);

    QGridLayout* g = Gora();
    g->addWidget(Label2, 0, 0);
    g->addWidget(LogLevel, 0, 1);
    g->addWidget(BtnShowDoc, 0, 2);
    g->addWidget(e_str, 0, 3);
    g->addWidget(e_delay, 0, 4);
    g->addWidget(PdfPreviewBtn, 0, 5);
    g->addWidget(cb_onlyfirst, 1, 0, 1, 2);
    g->addWidget(cb_sort, 1, 2);
    g->addWidget(cb_save, 1, 3, 1, 2);
    g->addWidget(cb_till_the_end, 1, 5);
    g->addWidget(cb_show, 2, 0, 1, 2);
    g->addWidget(cb_show_alt, 2, 2);
    g->addWidget(cb_no_ffsets, 2, 3, 1, 2);
    g->addWidget(cb_donotimport, 2, 5);
    g->setColumnStretch(6, 1);
    Opcje()->addWidget(pg2);
    // The settings panel: the lines of "<MODULENAME>.cfg", among them the
    // issuer texts the recognisers compare ("Play.NIP=NIP: ...").
    auto* lblCfg = named(new QLabel("Ustawienia (teksty wystawców, klucz=wartość):", this), "lblCFG");
    CFG->setVisible(true);
    CFG->setLineWrapMode(QPlainTextEdit::NoWrap);
    CFG->setMaximumHeight(130);
    Opcje()->addWidget(lblCfg);
    Opcje()->addWidget(CFG);

    // Passes STARTBUTTON together with a getter of the engine's account, a log writer and the
    // start handler.
    PrzyciskImportu(

        STARTBUTTON, this, [this]() -> TRozliczenieImportu& { return Engine().Rozliczenie; },

        [this](const QString& l) { WriteLog(l); }, [this] { STARTBUTTONClick(); });
    connect(BtnShowDoc, &QPushButton::clicked, this, [this] { BtnShowDocClick(); });
    connect(PdfPreviewBtn, &QPushButton::clicked, this, [this] { PdfPreviewBtnClick(); });
    connect(lkRejVatZak, &TLookupCombo::CloseUp, this, [this] { lkRejVatZakCloseUp(); });

    TPdf2VatEngine& e = Engine();
    // Reader lines are only queued here; Timer1Timer appends them to LOG in batches.
    e.OnReaderLog = [this](const QString& l) { PendingLog << l; };
    e.OnPgRange = [this](int pmin, int pmax) {
        // A range of zero width would make QProgressBar show a busy indicator, so (0, 0) becomes
        // (0, 1).
        pg->setRange(pmin, qMax(pmax, pmin + 1));
        YieldMessages();
    };
    e.OnPgPos = [this](int v) {
        // Clamped to the current range, so a position past the maximum shows as a full bar.
        pg->setValue(qBound(pg->minimum(), v, pg->maximum()));
        YieldMessages();
    };
    e.OnFiles = [this](int pos, int max, bool shown) {
        pg2->setVisible(shown);
        pg2->setMaximum(qMax(max, 1));
        pg2->setValue(pos);
    };
    e.OnFileRead = [this] { BtnShowDoc->setEnabled(true); };
    // The engine's listing draws through this window's Przygotuj, NowaStrona and Tekst.
    e.Rysownik = this;
    FormCreate();
}

TFrmPDF2Vat::~TFrmPDF2Vat()
{
    TPdf2VatEngine& e = Engine();
    // The callbacks capture this window, so they are cleared before it goes, and the stop flag
    // ends a run that is still going.
    e.STOPFLAGA = 1;
    e.OnReaderLog = nullptr;
    e.OnPgRange = nullptr;
    e.OnPgPos = nullptr;
    e.OnFiles = nullptr;
    e.OnFileRead = nullptr;
    e.Rysownik = nullptr;
}

void TFrmPDF2Vat::FormCreate()
{
    TORV_vatForm::FormCreate();
    PendingLog.clear();
}

void TFrmPDF2Vat::UstawTekstyWystawcow()
{
    QStringList linie = CFG->toPlainText().split(u'\n');
    // Splitting an empty text gives one empty string, which counts as no lines at all.
    if (linie.size() == 1 && linie.first().isEmpty())
        linie.clear();
    // Every issuer text the recognisers compare is shown in the settings,
    // with its default until the user changes it.
    const QStringList brak = PdfIssuerMissingLines(linie);
    if (!brak.isEmpty()) {
        linie += brak;
        CFG->setPlainText(linie.join(u'\n'));
    }
    // Applied from all lines, the added defaults included.
    SetPdfIssuerConstants(PdfIssuerConstantsFromLines(linie));
}

void TFrmPDF2Vat::FormShow()
{
    TORV_vatForm::FormShow();
    UstawTekstyWystawcow();
    STARTBUTTON->setEnabled(false);
    // Without OptimaObj the filter is empty and no register can be taken from the list.
    const QString filtr = OptimaObj ? OptimaObj->Filtr() : QString();
    // The register as the list writes it: a filter typed in another case
    // names none.
    const TRejestrZFiltraCS r = UstawRejestrZFiltraCS(filtr);
    WriteLog("rej:" + (r.Fraza ? r.Kod : filtr));
    // The register the purchase list names; else the only one, else the one
    // chosen last. Chosen, "Importuj" works at once; otherwise the list is
    // dropped down for the person to pick.
    const bool zakupu = filtr.contains(QStringLiteral("VaN_Typ = 1 "));
    int i = zakupu && r.Fraza ? lkRejVatZak->findText(r.Kod, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    if (i >= 0)
        lkRejVatZak->setCurrentIndex(i);
    else
        i = WybierzNaStarcie(lkRejVatZak, OstatniWybor(objectName(), lkRejVatZak->objectName()));
    if (i >= 0) {
        STARTBUTTON->setEnabled(true);
    } else if (zakupu) {
        lkRejVatZak->showPopup();
        YieldMessages();
    }
}

void TFrmPDF2Vat::lkRejVatZakCloseUp()
{
    // Any close-up enables Start; STARTBUTTONClick refuses an empty choice itself.
    STARTBUTTON->setEnabled(true);
}

bool TFrmPDF2Vat::STARTBUTTONClick()
{
    TPdf2VatEngine& e = Engine();
    if (lkRejVatZak->currentText().isEmpty()) {
        WriteLog("ERR: Nie wybrano rejestru zakupu VAT - import nie został rozpoczęty.");
        Ui().Message(this, windowTitle(), "Wybierz rejestr zakupu VAT.", UiService::Icon::Warning, UiService::Ok);
        return false;
    }
    // Remembered before the base check, so the choice is kept even if the run is refused.
    ZapamietajWybor(objectName(), lkRejVatZak);
    if (!TORV_vatForm::STARTBUTTONClick())
        return false;
    // The settings as the panel holds them now, edited or not.
    UstawTekstyWystawcow();
    STARTBUTTON->setEnabled(false);
    // Enabled again however the run ends (a fault of the program included).
    struct Wlacz {
        QPushButton* b;
        ~Wlacz() { b->setEnabled(true); }
    } wlacz{STARTBUTTON};
    // Copied on every run, so settings changed between runs take effect.
    e.Rejestr = lkRejVatZak->currentText();
    e.Mapa = Mapa();
    e.LogLevel = LogLevel->value();
    e.ParseOnlyFirst = cb_onlyfirst->isChecked();
    e.DoNotImport = cb_donotimport->isChecked();
    e.ShowFlag = cb_show->isChecked();
    e.ShowAlt = cb_show_alt->isChecked();
    e.NoOffsets = cb_no_ffsets->isChecked();
    pg->setValue(0);
    auto log = [this](const QString& l) { WriteLog(l); };
    try {
        e.Importuj(OD.Files);
    } catch (const QzError& blad) {
        // What was entered before stays; the account says where it stopped.
        WriteLog("ERR: Import przerwany błędem: " + blad.Message());
        // The documents not reached get one entry in the account, with the error's message as the
        // reason.
        e.Rozliczenie.NieOdczytano(QStringLiteral("dalsze dokumenty"), blad.Message());
        ZakonczImport(this, e.Rozliczenie, log);
        // True because the run did start, even though it ended with a fault.
        return true;
    }
    ZakonczImport(this, e.Rozliczenie, log);
    // Errors the account does not hold (a payment name missing from the map,
    // booked with the map's first form): the box of the errors as well.
    if (e.Rozliczenie.Czyste() && e.BledyPrzebiegu() > 0)
        Ui().Message(this, "Błędy przetwarzania", "Wystąpiły błędy. PRZEJRZYJ listę dokonanych operacji !!!",
                     UiService::Icon::Critical, UiService::Ok);
    return true;
}

void TFrmPDF2Vat::STOPBUTTONClick()
{
    TORV_vatForm::STOPBUTTONClick();
    // After a stop the run can be started again.
    STARTBUTTON->setEnabled(true);
}

void TFrmPDF2Vat::Timer1Timer()
{
    TORV_vatForm::Timer1Timer();
    // Checked first so the running timer is not reset on every tick.
    if (Timer1->interval() != 500)
        Timer1->setInterval(500);
    if (PendingLog.isEmpty())
        return;
    // Repainting stays off while the batch goes in, so there is one repaint instead of one per
    // line.
    LOG->setUpdatesEnabled(false);
    LOG->appendPlainText(PendingLog.join('\n'));
    // Past 2000 blocks the whole log is cleared, the batch just added included.
    if (LOG->document()->blockCount() > 2000)
        LOG->clear();
    LOG->setUpdatesEnabled(true);
    PendingLog.clear();
}

void TFrmPDF2Vat::BtnShowDocClick()
{
    TPdf2VatEngine& e = Engine();
    // Nothing to list until a file has been read.
    if (!e.CurrentPdf)
        return;
    bool ok = false;
    int strona = e_str->text().trimmed().toInt(&ok);
    // Text that is not a number, such as "abc", lists page 1; a bad delay below becomes 0.
    if (!ok)
        strona = 1;
    int opoznienie = e_delay->text().trimmed().toInt(&ok);
    if (!ok)
        opoznienie = 0;
    // The dump files are named after the file the listed reader read.
    e.ShowData(*e.CurrentPdf, strona, !cb_sort->isChecked(), QFileInfo(e.CurrentFile).fileName(),
               cb_save->isChecked(), cb_till_the_end->isChecked(), opoznienie, cb_show->isChecked(),
               cb_show_alt->isChecked(), cb_no_ffsets->isChecked());
}

void TFrmPDF2Vat::PdfPreviewBtnClick()
{
    // QPointer turns null once the preview is destroyed; while it exists it is only shown and
    // brought to the front again.
    if (preview_) {
        preview_->show();
        preview_->raise();
        preview_->activateWindow();
        return;
    }
    preview_ = new TPdfViewForm(this);
    preview_->show();
    // Prepared after show, so the picture takes the size of the shown window.
    preview_->Przygotuj();
}

void TFrmPDF2Vat::Przygotuj()
{
    // Drawing before the preview was ever opened opens it.
    PdfPreviewBtnClick();
    // A preview created just now was already prepared; one that existed before is cleared here.
    preview_->Przygotuj();
}

void TFrmPDF2Vat::NowaStrona(double ratio, int& szerokosc, int& wysokosc)
{
    if (!preview_)
        PdfPreviewBtnClick();
    // The ratio is height over width, so the width needed is height / ratio: a height of 1041 at
    // ratio 1.414 needs 736. The window is only ever widened, never narrowed.
    const int potrzebna = int(std::lround(preview_->height() / ratio));
    if (preview_->width() < potrzebna)
        preview_->resize(potrzebna, preview_->height());
    preview_->Przygotuj();
    // Reports the picture's size, which is what the listing places its texts in.
    szerokosc = preview_->Obraz.width();
    wysokosc = preview_->Obraz.height();
}

void TFrmPDF2Vat::Tekst(int x, int y, const QString& tekst)
{
    // No preview means nothing is drawn; Przygotuj and NowaStrona are the calls that open one.
    if (!preview_)
        return;
    preview_->Tekst(x, y, tekst);
    // One refresh of the shown picture per pass of the event loop, not one
    // per text.
    if (!odswiezenie_) {
        odswiezenie_ = true;
        QTimer::singleShot(0, this, [this] {
            // The flag is cleared first so that texts drawn later schedule a new refresh; the
            // preview may be gone by the time this runs.
            odswiezenie_ = false;
            if (preview_)
                preview_->Odswiez();
        });
    }
}
