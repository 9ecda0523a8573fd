/*
 * Builds the payment-schedule change dialog and binds it to its engine, handing the engine
 * callbacks for memo lines, modal messages and event pumping. Loading runs from the constructor
 * through PokazClick, which either schedules the window to close or, when the selection loaded,
 * selects Firma and fills the payer list. Picking a payer enables the contractor change once the
 * selection is known to be non-empty; changing the date enables the date change. Each change
 * clears the memo, disables both buttons, runs to its end and then closes the window.
 */
#include "cash/advances/zmkonpp_form.h"
#include "common/orvform.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/optimaobj.h"
#include "platform/shell/ui_service.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

TFrmZmKonPP::TFrmZmKonPP(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmZmKonPP");
    setWindowTitle(QStringLiteral("Zmiana Kontrahenta w Preliminarzu Płatności"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(720, 520);

    auto* root = new QVBoxLayout(this);
    auto* gk = new QGroupBox(QStringLiteral("Wybierz Kontrahenta:"));
    auto* kl = new QVBoxLayout(gk);
    auto* radios = new QHBoxLayout;
    auto radio = [&](const char* name, const QString& caption) {
        auto* r = new QRadioButton(caption);
        r->setObjectName(name);
        radios->addWidget(r);
        return r;
    };
    PodmiotFirma = radio("PodmiotFirma", QStringLiteral("Firma"));
    PodmiotPracownik = radio("PodmiotPracownik", QStringLiteral("Pracownik"));
    PodmiotBank = radio("PodmiotBank", QStringLiteral("Bank"));
    PodmiotUrzad = radio("PodmiotUrzad", QStringLiteral("Urząd"));
    radios->addStretch(1);
    kl->addLayout(radios);
    DBLookupComboBox1 = new QComboBox;
    DBLookupComboBox1->setObjectName("DBLookupComboBox1");
    DBLookupComboBox1->setMaxVisibleItems(25);
    kl->addWidget(DBLookupComboBox1);
    Zmien = new QPushButton(QStringLiteral("Zmień Kontrahenta w zaznaczonych płatnościach na wybranego powyżej."));
    Zmien->setObjectName("Zmien");
    Zmien->setEnabled(false);
    kl->addWidget(Zmien);
    root->addWidget(gk);

    auto* gd = new QGroupBox(QStringLiteral("Data realizacji płatności:"));
    auto* dl = new QHBoxLayout(gd);
    dt1 = new QDateEdit;
    dt1->setObjectName("dt1");
    dt1->setCalendarPopup(true);
    dt1->setDisplayFormat("dd.MM.yyyy");
    dl->addWidget(dt1);
    ZmienDaty = new QPushButton(QStringLiteral("Zmień daty przelewów"));
    ZmienDaty->setObjectName("ZmienDaty");
    ZmienDaty->setEnabled(false);
    PowodNieaktywnego(ZmienDaty, QStringLiteral("Dostępny, gdy w preliminarzu zaznaczono płatności i ustawiono datę."));
    dl->addWidget(ZmienDaty);
    dl->addStretch(1);
    root->addWidget(gd);

    root->addWidget(new QLabel(QStringLiteral("Przebieg zamiany:")));
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    root->addWidget(Memo1, 1);
    // The hidden button still routes a click to PokazClick; the constructor calls PokazClick
    // itself.
    Pokaz = new QPushButton(QStringLiteral("0. Pokaz"), this);
    Pokaz->setObjectName("Pokaz");
    Pokaz->hide();

    engine_.OnMemo = [this](const QString& t) { Memo1->appendPlainText(t); };
    // Pumping events between entries keeps the window responsive during a long change.
    engine_.ProcessEvents = [] { QCoreApplication::processEvents(); };
    engine_.OnMessage = [this](const QString& text, const QString& title, bool error) {
        Ui().Message(this, title, text, error ? UiService::Icon::Critical : UiService::Icon::None, UiService::Ok);
    };
    connect(PodmiotFirma, &QRadioButton::clicked, this, [this] { Wybierz(TZmKonPP::TPodmiot::Firma); });
    connect(PodmiotPracownik, &QRadioButton::clicked, this, [this] { Wybierz(TZmKonPP::TPodmiot::Pracownik); });
    connect(PodmiotBank, &QRadioButton::clicked, this, [this] { Wybierz(TZmKonPP::TPodmiot::Bank); });
    connect(PodmiotUrzad, &QRadioButton::clicked, this, [this] { Wybierz(TZmKonPP::TPodmiot::Urzad); });
    connect(DBLookupComboBox1, qOverload<int>(&QComboBox::activated), this, [this](int) { DBLookupComboBox1CloseUp(); });
    connect(Zmien, &QPushButton::clicked, this, [this] { PozmieniajKontrahentowExecute(); });
    // Any date change, whether by the user or the program, enables the date change. The
    // constructor therefore sets today's date with signals blocked and lets the loading result
    // decide.
    connect(dt1, &QDateEdit::dateChanged, this, [this](const QDate&) { ZmienDaty->setEnabled(true); });
    connect(ZmienDaty, &QPushButton::clicked, this, [this] { PozmieniajDatyExecute(); });
    connect(Pokaz, &QPushButton::clicked, this, [this] { PokazClick(); });

    LogToFile("MY_PATH=\"" + ProgramDir + "\"");
    // A failure to add the version to the title or to bring the window forward is ignored, so
    // loading still runs.
    try {
        DopiszWersjeDoTytulu(this);
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
    PokazClick();
    {
        const QSignalBlocker b(dt1);
        dt1->setDate(QDate::currentDate());
    }
    // The date is set: the dates of the marked payments can be changed.
    ZmienDaty->setEnabled(engine_.Zaladowano());
    Zmien->setToolTip(QStringLiteral("Dostępny po wybraniu płatnika z listy „Wybierz Kontrahenta”."));
}

// The deferred reject runs once control returns to the event loop, so it works both from the
// constructor and from inside a button handler.
void TFrmZmKonPP::ZamknijPozniej()
{
    // The window may not be shown yet (its constructor runs the loading).
    QTimer::singleShot(0, this, [this] { reject(); });
}

void TFrmZmKonPP::PokazClick()
{
    // Without an ERP context there is nothing to load, so the window closes.
    if (!OptimaObj) {
        ZamknijPozniej();
        return;
    }
    if (!engine_.Pokaz(*OptimaObj)) {
        ZamknijPozniej();
        return;
    }
    // Firma is preselected only when the selection loaded; after a failed connection the list
    // stays empty and both change buttons stay disabled.
    if (engine_.Zaladowano()) {
        PodmiotFirma->setChecked(true);
        Wybierz(TZmKonPP::TPodmiot::Firma);
    }
}

void TFrmZmKonPP::Wybierz(TZmKonPP::TPodmiot kind)
{
    // Clearing before the query means a failed query leaves an empty list with Zmien disabled,
    // never the previous kind's payers.
    podmioty_.clear();
    DBLookupComboBox1->clear();
    Zmien->setEnabled(false);
    try {
        podmioty_ = engine_.WybierzPodmiot(kind);
    } catch (const QzError& e) {
        LogToFile(e.Message());
        Ui().Message(this, QStringLiteral("Błąd"), e.Message(), UiService::Icon::Critical, UiService::Ok);
    }
    for (const auto& p : podmioty_)
        DBLookupComboBox1->addItem(p.Nazwa, p.Id);
    // No payer is preselected: the user must pick one, and that activation then runs
    // DBLookupComboBox1CloseUp.
    DBLookupComboBox1->setCurrentIndex(-1);
}

void TFrmZmKonPP::DBLookupComboBox1CloseUp()
{
    // An empty selection ends the session: the message is shown and the window closes without a
    // change.
    if (engine_.LiczbaZaznaczonych() == 0) {
        LogToFile(QStringLiteral("Brak zaznaczeń."));
        Ui().Message(this, "QZ", QStringLiteral("Brak zaznaczeń."), UiService::Icon::None, UiService::Ok);
        ZamknijPozniej();
        return;
    }
    if (DBLookupComboBox1->currentIndex() >= 0)
        Zmien->setEnabled(true);
}

void TFrmZmKonPP::PozmieniajKontrahentowExecute()
{
    const int i = DBLookupComboBox1->currentIndex();
    // Guards against no payer being picked (index -1) and against a list emptied by a failed
    // Wybierz.
    if (i < 0 || i >= podmioty_.size())
        return;
    Memo1->clear();
    // Both buttons are turned off before the run, because ProcessEvents inside the change would
    // otherwise let a second click start another run.
    Zmien->setEnabled(false);
    ZmienDaty->setEnabled(false);
    engine_.PozmieniajKontrahentow(podmioty_[i]);
    ZamknijPozniej();
}

void TFrmZmKonPP::PozmieniajDatyExecute()
{
    Memo1->clear();
    Zmien->setEnabled(false);
    ZmienDaty->setEnabled(false);
    engine_.PozmieniajDaty(dt1->date());
    ZamknijPozniej();
}
