/*
 * Builds the sender window around a TDokMailSender it owns and moves data between the controls and
 * that engine. On the first show the window loads the ERP selection, the stored settings and the
 * print tree. On the prints tab, a print is assigned to a document class by double-clicking a
 * print under a set while that class's radio item is checked. Before saving or sending, ToEngine
 * copies the controls into the engine's settings, and after loading, FromEngine does the reverse.
 * The engine reports back through the callbacks wired in the constructor, and Przerwij or closing
 * the window set the engine's stop flags.
 */
#include "mail_crm/dokmailsender_form.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "platform/shell/ui_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Sets the object name and hands back the same pointer with its own type, so a widget can be
// created, named and stored in one expression.
template <class W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

TDokMailSenderForm::TDokMailSenderForm(TSenderKind kind, const QString& caption, QWidget* parent)
    : QDialog(parent), engine_(std::make_unique<TDokMailSender>(kind))
{
    setWindowTitle(caption);
    const bool batch = kind == TSenderKind::Batch;
    auto* top = new QVBoxLayout(this);
    Tabs = Named(new QTabWidget(this), "Tabs");
    top->addWidget(Tabs);

    // Dispatch tab.
    auto* tabWysylka = new QWidget;
    auto* w = new QGridLayout(tabWysylka);
    Wyslij_Faktury = Named(new QPushButton(QString::fromUtf8("Rozpocznij wysyłanie")), "Wyslij_Faktury");
    Button2 = Named(new QPushButton("Przerwij"), "Button2");
    w->addWidget(Wyslij_Faktury, 0, 0);
    w->addWidget(Button2, 0, 1);
    w->addWidget(new QLabel("Liczba pozycji:"), 0, 2);
    LblIloscPoz = Named(new QLabel("0"), "LblIloscPoz");
    w->addWidget(LblIloscPoz, 0, 3);
    w->addWidget(new QLabel("Adres testowy:"), 1, 0);
    eml = Named(new QLineEdit, "eml");
    eml->setToolTip(QString::fromUtf8("Jeśli wpiszesz tu adres mailowy - na niego będą wysyłane faktury zamiast do "
                                      "docelowych odbiorców"));
    w->addWidget(eml, 1, 1, 1, 3);
    Memo1 = Named(new QPlainTextEdit, "Memo1");
    Memo1->setReadOnly(true);
    // A plain text edit receives its mouse events on the viewport, not on the edit itself, so the
    // filter watches the viewport; eventFilter clears the memo on a double click.
    Memo1->viewport()->installEventFilter(this);
    w->addWidget(Memo1, 2, 0, 1, 4);
    pg1 = Named(new QProgressBar, "pg1");
    pg1->setValue(0);
    w->addWidget(pg1, 3, 0, 1, 4);
    Tabs->addTab(tabWysylka, QString::fromUtf8("Wysyłka"));

    // Prints tab.
    auto* tabWydruki = new QWidget;
    auto* p = new QGridLayout(tabWydruki);
    rg1 = Named(new QGroupBox(QString::fromUtf8("| Typy wydruków |")), "rg1");
    auto* rgl = new QVBoxLayout(rg1);
    // The labels follow TKlasa order, so radio item i and Edit(i) refer to the same document
    // class.
    const char* items[5] = {"PLN, VAT:", "PLN, bez VAT:", "Waluta, UE:", "Waluta, poza UE:", "Waluta, UE, VAT PLN:"};
    for (int i = 0; i < 5; ++i) {
        rgItems[i] = new QRadioButton(QString::fromUtf8(items[i]));
        rgItems[i]->setObjectName(QString("rg1_%1").arg(i));
        rgl->addWidget(rgItems[i]);
    }
    auto* gb = Named(new QGroupBox(QString::fromUtf8("| Przypisane wydruki |")), "GroupBox1");
    auto* gbl = new QVBoxLayout(gb);
    ePLN = Named(new QLineEdit, "ePLN");
    eBezVat = Named(new QLineEdit, "eBezVat");
    eUE = Named(new QLineEdit, "eUE");
    epUE = Named(new QLineEdit, "epUE");
    eUEvPLN = Named(new QLineEdit, "eUEvPLN");
    eUEvPLN->setToolTip(QString::fromUtf8("Faktury dla Kontrahenta krajowego w walucie innej niż PLN"));
    for (QLineEdit* e : {ePLN, eBezVat, eUE, epUE, eUEvPLN})
        gbl->addWidget(e);
    p->addWidget(rg1, 0, 0);
    p->addWidget(gb, 0, 1);
    p->addWidget(new QLabel(QString::fromUtf8("Lista zestawów wydruków dostępnych dla faktur:")), 1, 0, 1, 2);
    tv1 = Named(new QTreeWidget, "tv1");
    tv1->setHeaderHidden(true);
    tv1->setToolTip(QString::fromUtf8(
        "Dwuklik na wzorze wydruku przypisuje go do jednego z czterech typów potrzebnych podczas wysyłki"));
    p->addWidget(tv1, 2, 0, 1, 2);
    Tabs->addTab(tabWydruki, "Wydruki");

    // Mail settings tab.
    auto* tabPoczta = new QWidget;
    auto* f = new QFormLayout(tabPoczta);
    auto edit = [&](QLineEdit*& e, const char* name, const char* label) {
        e = Named(new QLineEdit, name);
        f->addRow(QString::fromUtf8(label), e);
    };
    edit(mailfrom, "mailfrom", "Nazwa Nadawcy");
    edit(replyto, "replyto", "E-mail Nadawcy");
    edit(serveraddress, "serveraddress", "Serwer SMTP");
    edit(serverport, "serverport", "Port SMTP");
    // Only whole numbers from 0 to 65535 can be typed; the value still reaches the settings as
    // text.
    serverport->setValidator(new QIntValidator(0, 65535, serverport));
    edit(smtpuser, "smtpuser", "Nazwa Użytkownika SMTP");
    edit(smtppassword, "smtppassword", "Hasło Użytkownika SMTP");
    smtppassword->setEchoMode(QLineEdit::Password);
    edit(sciezka, "sciezka", "Ścieżka do katalogu załączników");
    edit(subject, "subject", "Temat wiadomości");
    body = Named(new QPlainTextEdit, "body");
    f->addRow(QString::fromUtf8("Treść wiadomości"), body);
    cbTlsMode = Named(new QComboBox, "cbTlsMode");
    cbTlsMode->addItem(QString::fromUtf8("Według portu (465: TLS od początku połączenia, inne: STARTTLS)"));
    cbTlsMode->addItem(QString::fromUtf8("TLS od początku połączenia (SMTPS) na każdym porcie"));
    cbTlsMode->setToolTip(QString::fromUtf8(
        "Wybierz „TLS od początku połączenia”, gdy serwer wymaga szyfrowania od razu po połączeniu na porcie innym niż 465"));
    f->addRow("Tryb TLS", cbTlsMode);
    // Only the invoice sender gets these check boxes; for the notifier ck_tls and the other three
    // stay null, and ToEngine and FromEngine test ck_tls before touching any of them.
    if (batch) {
        ck_tls = Named(new QCheckBox(QString::fromUtf8("Wymuszaj protokół TLS")), "ck_tls");
        ck_addSubFaNr = Named(new QCheckBox("Dodawaj NrFa w temacie"), "ck_addSubFaNr");
        ck_addSubKntKod = Named(new QCheckBox("Dodawaj KntKod w temacie"), "ck_addSubKntKod");
        ck_addSubOdbKod = Named(new QCheckBox("Dodawaj OdbKod w temacie"), "ck_addSubOdbKod");
        for (QCheckBox* c : {ck_tls, ck_addSubFaNr, ck_addSubKntKod, ck_addSubOdbKod})
            f->addRow(c);
    }
    saveCfg = Named(new QPushButton(QString::fromUtf8("Zapisz konfigurację")), "saveCfg");
    f->addRow(saveCfg);
    Tabs->addTab(tabPoczta, "Ustawienia poczty");

    // These four are never shown; btn1, loadCfg and btnDrukFa keep their click handlers, which
    // showEvent also calls directly.
    btn1 = Named(new QPushButton("btn1", this), "btn1");
    loadCfg = Named(new QPushButton("loadCfg", this), "loadCfg");
    btnDrukFa = Named(new QPushButton("btnDrukFa", this), "btnDrukFa");
    RDOK = Named(new QLineEdit(this), "RDOK");
    for (QWidget* h : {static_cast<QWidget*>(btn1), static_cast<QWidget*>(loadCfg), static_cast<QWidget*>(btnDrukFa),
                       static_cast<QWidget*>(RDOK)})
        h->hide();

    connect(Wyslij_Faktury, &QPushButton::clicked, this, [this] { Wyslij_FakturyClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(saveCfg, &QPushButton::clicked, this, [this] { saveCfgClick(); });
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(loadCfg, &QPushButton::clicked, this, [this] { loadCfgClick(); });
    connect(btnDrukFa, &QPushButton::clicked, this, [this] { btnDrukFaClick(); });
    // Only the item is passed on; the column is ignored.
    connect(tv1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it, int) { tv1DblClick(it); });

    TDokMailSender& e = *engine_;
    e.OnLog = [this](const QString& t) { WriteLog(t); };
    // The maximum is set before the value because QProgressBar ignores a value outside its current
    // range: value 7 arriving while the old maximum is 5 would otherwise be dropped.
    e.OnProgress = [this](int v, int max) {
        pg1->setMaximum(max);
        pg1->setValue(v);
    };
    e.OnMessage = [this](const QString& t) { Ui().Message(this, windowTitle(), t, UiService::Icon::None, UiService::Ok); };
    // Lets the window repaint and accept clicks, such as Przerwij or closing, while the engine's
    // run is still inside this thread's call.
    e.OnPump = [] { QCoreApplication::processEvents(); };

    DopiszWersjeDoTytulu(this);
    resize(720, 560);
}

TDokMailSenderForm::~TDokMailSenderForm()
{
    // The engine's callbacks point at this window: cut them before the controls go.
    engine_->OnLog = nullptr;
    engine_->OnProgress = nullptr;
    engine_->OnMessage = nullptr;
    engine_->OnPump = nullptr;
}

// Indices follow TKlasa; 4 and any other value yield eUEvPLN.
QLineEdit* TDokMailSenderForm::Edit(int klasa) const
{
    switch (klasa) {
    case KlasaPln: return ePLN;
    case KlasaPlnBezVat: return eBezVat;
    case KlasaWue: return eUE;
    case KlasaPue: return epUE;
    default: return eUEvPLN;
    }
}

// Each line goes to the program's log file as well as to the memo on the dispatch tab.
void TDokMailSenderForm::WriteLog(const QString& text)
{
    LogToFile(text);
    Memo1->appendPlainText(text);
}

void TDokMailSenderForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The loading below runs once per window: later shows, and a show after a dispatch was
    // started, keep whatever the controls hold.
    if (activated_)
        return;
    activated_ = true;
    // The selection count comes first, then the stored settings are read and copied into the
    // controls, then the print tree is filled.
    btn1Click();
    loadCfgClick();
    btnDrukFaClick();
}

bool TDokMailSenderForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == Memo1->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        Memo1->clear();
        // Returning true swallows the double click, so the edit does not also select a word.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TDokMailSenderForm::ToEngine()
{
    TMailSettings& s = engine_->S;
    for (int i = 0; i < 5; ++i)
        s.przypisania[i] = Edit(i)->text();
    s.mailfrom = mailfrom->text();
    s.replyto = replyto->text();
    s.serveraddress = serveraddress->text();
    s.serverport = serverport->text();
    s.smtpuser = smtpuser->text();
    s.smtppassword = smtppassword->text();
    s.sciezka = sciezka->text();
    s.subject = subject->text();
    s.body = body->toPlainText();
    s.testAddress = eml->text();
    // Any combo index other than TlsOdPoczatku, including -1 when nothing is chosen, is stored as
    // TlsWedlugPortu.
    s.trybTls = cbTlsMode->currentIndex() == TlsOdPoczatku ? TlsOdPoczatku : TlsWedlugPortu;
    // For the notifier the boxes do not exist, so the four flags keep whatever S already held.
    if (ck_tls) {
        s.forceTls = ck_tls->isChecked();
        s.addFaNr = ck_addSubFaNr->isChecked();
        s.addKntKod = ck_addSubKntKod->isChecked();
        s.addOdbKod = ck_addSubOdbKod->isChecked();
    }
}

void TDokMailSenderForm::FromEngine()
{
    const TMailSettings& s = engine_->S;
    for (int i = 0; i < 5; ++i)
        Edit(i)->setText(s.przypisania[i]);
    mailfrom->setText(s.mailfrom);
    replyto->setText(s.replyto);
    serveraddress->setText(s.serveraddress);
    serverport->setText(s.serverport);
    smtpuser->setText(s.smtpuser);
    smtppassword->setText(s.smtppassword);
    sciezka->setText(s.sciezka);
    subject->setText(s.subject);
    body->setPlainText(s.body);
    // A stored value other than TlsOdPoczatku selects the port-based item.
    cbTlsMode->setCurrentIndex(s.trybTls == TlsOdPoczatku ? TlsOdPoczatku : TlsWedlugPortu);
    if (ck_tls) {
        ck_tls->setChecked(s.forceTls);
        ck_addSubFaNr->setChecked(s.addFaNr);
        ck_addSubKntKod->setChecked(s.addKntKod);
        ck_addSubOdbKod->setChecked(s.addOdbKod);
    }
}

void TDokMailSenderForm::btn1Click()
{
    try {
        const int n = engine_->Wybor();
        // Wybor answers -1 when no selection was loaded; the label then shows 0.
        LblIloscPoz->setText(QString::number(n < 0 ? 0 : n));
    } catch (...) {
        // Errors go to the memo only; the count label keeps its previous text.
        WriteLog(DescribeException(std::current_exception()).message);
    }
}

void TDokMailSenderForm::loadCfgClick()
{
    // The engine loads first, then every control is overwritten with the loaded values, so unsaved
    // edits in the window are lost.
    engine_->LoadCfg();
    FromEngine();
}

void TDokMailSenderForm::btnDrukFaClick()
{
    // Clearing first keeps a repeated call from adding the sets twice.
    tv1->clear();
    try {
        for (const TPrintSet& set : engine_->DrzewoWydrukow()) {
            // Each print set is a top-level item and each of its prints a child; both carry their
            // data under Qt::UserRole for tv1DblClick.
            auto* top = new QTreeWidgetItem(tv1, {set.name});
            top->setData(0, Qt::UserRole, set.data);
            for (const auto& [name, data] : set.prints) {
                auto* c = new QTreeWidgetItem(top, {name});
                c->setData(0, Qt::UserRole, data);
            }
        }
        tv1->expandAll();
    } catch (...) {
        WriteLog(QString::fromUtf8("Błąd pobierania listy wydruków: ") +
                 DescribeException(std::current_exception()).message);
    }
}

void TDokMailSenderForm::tv1DblClick(QTreeWidgetItem* item)
{
    // The radio items are exclusive within rg1, so at most one is checked; chosen stays -1 when
    // none is.
    int chosen = -1;
    for (int i = 0; i < 5; ++i)
        if (rgItems[i]->isChecked())
            chosen = i;
    if (chosen < 0) {
        Ui().Message(this, "Informacja", QString::fromUtf8("Najpierw zaznacz typ wydruku jaki chcesz przypisać..."),
                     UiService::Icon::Information, UiService::Ok);
        return;
    }
    // Top-level items are print sets, not prints, so only a child can be assigned.
    if (!item || !item->parent())
        return;
    // The child's data (print id, plus 32768 for a user-defined print) and its text become the
    // class's assignment text through Przypisanie; the edit is only changed, not saved.
    Edit(chosen)->setText(TDokMailSender::Przypisanie(item->data(0, Qt::UserRole).toInt(), item->text(0)));
}

void TDokMailSenderForm::saveCfgClick()
{
    // The controls are copied first so the file receives what the window shows.
    ToEngine();
    try {
        engine_->SaveCfg();
        // The memo line is on the other page: the person on this one is told here.
        Ui().Message(this, windowTitle(), QString::fromUtf8("Zapisano konfigurację w pliku ") + engine_->SettingsFile(),
                     UiService::Icon::Information, UiService::Ok);
    } catch (...) {
        // A failed write is logged to the memo and also shown in a message box.
        const QString m = DescribeException(std::current_exception()).message;
        WriteLog(m);
        Ui().Message(this, windowTitle(), m, UiService::Icon::Critical, UiService::Ok);
    }
}

void TDokMailSenderForm::Wyslij_FakturyClick()
{
    // OnPump processes events during the run, so without disabling the button a second click could
    // start a nested Wyslij.
    Wyslij_Faktury->setEnabled(false);
    // Marks the window as loaded, so a show arriving after this call does not reload the selection
    // and settings over the values in use.
    activated_ = true;
    // The current controls, the test address included, are what the run uses.
    ToEngine();
    try {
        engine_->Wyslij();
    } catch (...) {
        const QString m = DescribeException(std::current_exception()).message;
        WriteLog(m);
        Ui().Message(this, windowTitle(), m, UiService::Icon::Critical, UiService::Ok);
    }
    // The attachment folder the run settled on is shown.
    sciezka->setText(engine_->S.sciezka);
    // Enabled again after success and after an error alike.
    Wyslij_Faktury->setEnabled(true);
}

void TDokMailSenderForm::Button2Click()
{
    // Only the flag is set; the engine checks it itself and finishes the current document first.
    engine_->StopFlag = true;
}

void TDokMailSenderForm::done(int r)
{
    engine_->StopFlag = true;
    // Both flags are set before the dialog closes, so a run still pumping events sees them at its
    // next check.
    engine_->OknoZamkniete = true;
    QDialog::done(r);
}

// Only the engine's kind, the caption and the object name differ between the two windows.
TFrmBatchFaSender::TFrmBatchFaSender(QWidget* parent)
    : TDokMailSenderForm(TSenderKind::Batch, QString::fromUtf8("Zbiorowe wysyłanie faktur emailem"), parent)
{
    setObjectName("FrmBatchFaSender");
}

TFrmEmailNotifier::TFrmEmailNotifier(QWidget* parent)
    : TDokMailSenderForm(TSenderKind::Notifier, QString::fromUtf8("Notyfikacje emailowe"), parent)
{
    setObjectName("FrmEmailNotifier");
}
