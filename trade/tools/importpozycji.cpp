/*
 * Builds the positions window and links it to its TImportPozycjiEngine. The constructor lays out
 * the widgets, hooks the engine's callbacks to the log, the progress bar, the event pump, message
 * boxes, the data field and the goods-matching dialog, and loads three settings from a file that
 * done writes back. Each import button first copies the window's options into the engine with
 * Ustawienia, then runs the work through Przebieg. Przebieg clears the account, runs the work
 * inside PrzebiegImportu and closes the window only when the run answered true. Export fills the
 * data field and, when it succeeds, the clipboard.
 */
#include "trade/tools/importpozycji.h"

#include "core/globals.h"
#include "core/textutils.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/orvform.h"
#include "platform/shell/ui_service.h"
#include "trade/documents/wybortowaru.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Holds three lines in order: the feature code, the supplier-code attribute and the transfer
// program's name.
QString PlikUstawien() { return DataDir + "/qz_murvek.cfg"; }

// Makes a label with the parent's font turned bold; the parent owns the label.
QLabel* Pogrubiona(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

TFrmImportPozycji::TFrmImportPozycji(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmImportPozycji");
    setWindowTitle("QZ:murvek - Import/eksport pozycji dokumentu");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(845, 689);
    auto* main = new QVBoxLayout(this);

    gb_imp = new QGroupBox("| Import |", this);
    gb_imp->setObjectName("gb_imp");
    auto* gi = new QGridLayout(gb_imp);
    auto button = [](const char* name, const QString& text, QWidget* p) {
        auto* b = new QPushButton(text, p);
        b->setObjectName(name);
        return b;
    };
    const QString schowekHint = "Jeśli pole poniżej jest puste - import jest dokonywany ze schowka";
    btnImportzXLS = button("btnImportzXLS", "z XLS", gb_imp);
    ImpCsvbtn = button("ImpCsvbtn", "z CSV", gb_imp);
    ImpCsvbtn->setToolTip("Tutaj również import np. z kolektora danych....");
    DodajPozycje = button("DodajPozycje", "z pola", gb_imp);
    DodajPozycje->setToolTip(schowekHint);
    btnImportZeSchowka = button("btnImportZeSchowka", "ze schowka", gb_imp);
    btnImportZeSchowka->setToolTip(schowekHint);
    btnKolektor = button("btnKolektor", "z kolektora", gb_imp);
    btnKolektor->setToolTip("Odczyt danych z kolektora przy użyciu programu transmisyjnego 232_read.exe");
    cb_cecha = new QCheckBox("Cecha zamiast nazwy:", gb_imp);
    cb_cecha->setObjectName("cb_cecha");
    cb_cecha->setToolTip("Importowane pole nazwy może być traktowane jako wartość dla partii (cechy towaru)");
    n_cechy = new QLineEdit("CECHA1", gb_imp);
    n_cechy->setObjectName("n_cechy");
    n_cechy->setToolTip("Kod atrybutu, który może stać się partią dostawy");
    CheckBox1 = new QCheckBox("Rozpoznawaj kod u dostawcy:", gb_imp);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    // The box is always checked and cannot be changed, and Ustawienia never reads it, so it only
    // shows that look-up by the supplier's code is on.
    CheckBox1->setEnabled(false);
    CheckBox1->setToolTip("Oprócz kodów będą rozpoznawane towary po polu \"kod u dostawcy\" oraz atrybutach towarów, "
                          "które są zależne od kontrahenta. Dzięki temu dla jednego towaru można utworzyć różne kody "
                          "u różnych jego dostawców.");
    n_kuk = new QLineEdit("KOD_U_KONTRAHENTA", gb_imp);
    n_kuk->setObjectName("n_kuk");
    n_kuk->setToolTip("Kod atrybutu towaru zależnego od kontrahenta. ");
    auto* Label5 = new QLabel("Program transmisyjny kolektora:", gb_imp);
    rs232read_name = new QLineEdit("232_read.exe", gb_imp);
    rs232read_name->setObjectName("rs232read_name");
    rs232read_name->setToolTip("Kod atrybutu towaru zależnego od kontrahenta. ");
    cb_kumuluj = new QCheckBox("Kumulacja ilości z kolektora", gb_imp);
    cb_kumuluj->setObjectName("cb_kumuluj");
    cb_kumuluj->setChecked(true);
    cb_kumuluj->setToolTip("Po zaznaczeniu opcji ilości powtórnie skanowanych kodów będą sumowane");
    cb_often = new QCheckBox("Zapis po każdej importowanej linii", gb_imp);
    cb_often->setObjectName("cb_often");
    gi->addWidget(btnImportzXLS, 0, 0);
    gi->addWidget(ImpCsvbtn, 0, 1);
    gi->addWidget(DodajPozycje, 0, 2);
    gi->addWidget(btnImportZeSchowka, 0, 3);
    gi->addWidget(btnKolektor, 0, 4);
    gi->addWidget(cb_cecha, 1, 0);
    gi->addWidget(n_cechy, 1, 1);
    gi->addWidget(CheckBox1, 1, 2);
    gi->addWidget(n_kuk, 1, 3, 1, 2);
    gi->addWidget(Label5, 2, 0);
    gi->addWidget(rs232read_name, 2, 1);
    gi->addWidget(cb_kumuluj, 2, 2);
    gi->addWidget(cb_often, 2, 3, 1, 2);

    GroupBox1 = new QGroupBox("| Eksport |", this);
    GroupBox1->setObjectName("GroupBox1");
    auto* ge = new QHBoxLayout(GroupBox1);
    btnEksport = button("btnEksport", "do schowka", GroupBox1);
    ge->addWidget(btnEksport);
    ge->addWidget(Pogrubiona("Formaty eksportu:", GroupBox1));
    rb_eanilosc = new QRadioButton("EAN,ilość", GroupBox1);
    rb_kodilosc = new QRadioButton("KOD,ilość", GroupBox1);
    rb_kic = new QRadioButton("KOD,ilość,cena", GroupBox1);
    rb_kic_n = new QRadioButton("KOD,ilość,cena,nazwa", GroupBox1);
    rb_eanilosc->setObjectName("rb_eanilosc");
    rb_kodilosc->setObjectName("rb_kodilosc");
    rb_kic->setObjectName("rb_kic");
    rb_kic_n->setObjectName("rb_kic_n");
    // Ustawienia falls back to KodIlosc whenever none of the other three buttons is checked, so
    // this is also the format used by default.
    rb_kodilosc->setChecked(true);
    for (auto* r : {rb_eanilosc, rb_kodilosc, rb_kic, rb_kic_n})
        ge->addWidget(r);

    auto* Label2 = Pogrubiona("Akceptowane formaty importu:", this);
    Label2->setToolTip("UWAGA: ilości oraz ceny muszą mieć kropkę jako separator dziesiętny!");
    auto* Label1 = new QLabel("<EAN>,<ilość>   lub  <KOD>,<ilość> lub <KOD>,<ilość>,<cena> lub "
                              "<KOD>,<ilość>,<cena>,<zmieniona nazwa>",
                              this);
    // Plain text keeps the angle-bracketed field names on screen instead of letting Qt read them
    // as rich-text tags.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setToolTip(Label2->toolTip());
    const QFont courier("Courier New");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setFont(courier);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    pg = new QProgressBar(this);
    pg->setObjectName("pg");
    pg->setValue(0);
    mlog = new QPlainTextEdit(this);
    mlog->setObjectName("mlog");
    mlog->setFont(courier);
    mlog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mlog->setReadOnly(true);
    Button2 = button("Button2", "przerwij", this);

    main->addWidget(gb_imp);
    main->addWidget(GroupBox1);
    main->addWidget(Label2);
    main->addWidget(Label1);
    main->addWidget(Pogrubiona("Dane do importowania:", this));
    // The data field and the log split the spare height 3:2; for example, 500 spare pixels give
    // about 300 to the field and 200 to the log.
    main->addWidget(Memo1, 3);
    main->addWidget(pg);
    main->addWidget(Pogrubiona("Przebieg operacji:", this));
    main->addWidget(mlog, 2);
    main->addWidget(Button2, 0, Qt::AlignRight);

    // The engine's WriteLog logs to its file first and then calls this. The progress callback sets
    // the maximum before the value, so the value stays in range. It repaints at once because the
    // event loop only runs when the engine pumps it.
    engine_.OnLog = [this](const QString& t) { mlog->appendPlainText(t); };
    engine_.OnProgress = [this](int pos, int max) {
        pg->setMaximum(max);
        pg->setValue(pos);
        pg->repaint();
    };
    // Pumping events is what lets a click on "przerwij" reach Button2Click while a run is working.
    engine_.OnPump = [] { YieldMessages(); };
    engine_.OnKomunikat = [this](const QString& t) {
        Ui().Message(this, windowTitle(), t, UiService::Icon::None, UiService::Ok);
    };
    // The engine fills the data field through this callback, for example with sheet names,
    // collector output or the lines it read.
    engine_.OnDane = [this](const QStringList& l) { Memo1->setPlainText(l.join('\n')); };
    // The engine calls this when a key finds no goods; the answer tells it to take the code
    // chosen, take a newly added code, or skip such lines from then on.
    engine_.DopasujTowar = [this](const TTowarZrodlowy& z, QString& kod) { return DopasujTowarOknem(this, z, kod); };

    connect(btnImportZeSchowka, &QPushButton::clicked, this, [this] { btnImportZeSchowkaClick(); });
    PrzyciskImportu(
        DodajPozycje, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { DodajPozycjeClick(); });
    PrzyciskImportu(
        ImpCsvbtn, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { ImpCsvbtnClick(); });
    PrzyciskImportu(
        btnKolektor, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { btnKolektorClick(); });
    PrzyciskImportu(
        btnImportzXLS, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { btnImportzXLSClick(); });
    connect(btnEksport, &QPushButton::clicked, this, [this] { btnEksportClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    DopiszWersjeDoTytulu(this);
    // A failure to bring the window to the front is ignored, and the window opens anyway.
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
    // A file that cannot be opened, or that holds fewer than three lines, leaves the defaults set
    // above. Any lines past the third are ignored.
    QFile f(PlikUstawien());
    if (f.open(QIODevice::ReadOnly)) {
        const QStringList l = LinieTekstu(QString::fromUtf8(f.readAll()), SamotneCR::ZostajeWLinii);
        if (l.size() > 2) {
            n_cechy->setText(l[0]);
            n_kuk->setText(l[1]);
            rs232read_name->setText(l[2]);
        }
    }
}

void TFrmImportPozycji::done(int r)
{
    // Writes the settings on every close, whether accepted or rejected; if the file cannot be
    // opened for writing, they are not saved and no error is shown.
    QFile f(PlikUstawien());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write((n_cechy->text() + "\n" + n_kuk->text() + "\n" + rs232read_name->text() + "\n").toUtf8());
    QDialog::done(r);
}

// The engine reads only its own fields, never the widgets, so this must run before every run or
// the engine uses the values from the previous one.
void TFrmImportPozycji::Ustawienia()
{
    engine_.n_kuk = n_kuk->text();
    engine_.n_cechy = n_cechy->text();
    engine_.rs232read_name = rs232read_name->text();
    engine_.cb_cecha = cb_cecha->isChecked();
    engine_.cb_often = cb_often->isChecked();
    engine_.format = rb_eanilosc->isChecked()  ? TImportPozycjiEngine::Format::EanIlosc
                     : rb_kic->isChecked()     ? TImportPozycjiEngine::Format::KodIloscCena
                     : rb_kic_n->isChecked()   ? TImportPozycjiEngine::Format::KodIloscCenaNazwa
                                               : TImportPozycjiEngine::Format::KodIlosc;
}

// An empty field gives an empty list rather than one empty line; the text import then answers
// false after opening the session and checking the buffer.
QStringList TFrmImportPozycji::Linie() const
{
    const QString t = Memo1->toPlainText();
    if (t.isEmpty())
        return {};
    return t.split('\n');
}

// ok is set only when PrzebiegImportu actually ran f. When PrzebiegImportu answers false, the run
// is not ended with ZakonczImport and the window stays open.
void TFrmImportPozycji::Przebieg(const std::function<bool()>& f)
{
    engine_.Rozliczenie.Wyczysc();
    auto log = [this](const QString& l) { engine_.WriteLog(l); };
    bool ok = false;
    if (!PrzebiegImportu(this, engine_.Rozliczenie, [&] { ok = f(); }, log))
        return;
    ZakonczImport(this, engine_.Rozliczenie, log);
    // A run that ended whole closes the window; otherwise the log stays.
    if (ok)
        accept();
}

void TFrmImportPozycji::btnImportZeSchowkaClick()
{
    Memo1->clear();
    Memo1->setPlainText(QApplication::clipboard()->text());
    // Lets the field repaint with the pasted text before the run blocks the window.
    YieldMessages();
    DodajPozycjeClick();
}

void TFrmImportPozycji::DodajPozycjeClick()
{
    Ustawienia();
    // DodajPozycjeDokumentu does not clear the flag itself, so a stop left over from an earlier
    // run would otherwise end this run after its first line.
    engine_.stop = false;
    Przebieg([this] { return engine_.DodajPozycjeDokumentu(Linie()); });
}

void TFrmImportPozycji::ImpCsvbtnClick()
{
    Ustawienia();
    const QString plik = Ui().OpenFile(this, "Import pliku CSV lub TXT z kolektora jako pozycje dokumentu z partiami",
                                       DataDir, "Pliki CSV (*.csv);;Pliki TXT (*.txt)");
    if (plik.isEmpty())
        return;
    // A file that cannot be read is logged and shown as a warning; no run starts and the account
    // is left as it was.
    try {
        Memo1->setPlainText(WczytajTekstPozycji(plik));
    } catch (const QzError& e) {
        engine_.WriteLog(e.Message());
        Ui().Message(this, windowTitle(), e.Message(), UiService::Icon::Warning, UiService::Ok);
        return;
    }
    engine_.stop = false;
    Przebieg([this] { return engine_.DodajPozycjeDokumentu(Linie()); });
}

void TFrmImportPozycji::btnKolektorClick()
{
    Ustawienia();
    // The button stays disabled while the run pumps events, so a second click cannot start another
    // transfer on top of this one.
    btnKolektor->setEnabled(false);
    Przebieg([this] { return engine_.Kolektor(); });
    btnKolektor->setEnabled(true);
}

void TFrmImportPozycji::btnImportzXLSClick()
{
    Ustawienia();
    const QString plik = Ui().OpenFile(this, "Import pliku XLS jako pozycje dokumentu", DataDir, "Pliki XLS (*.xls)");
    if (plik.isEmpty())
        return;
    // Capturing plik by reference is sound because Przebieg calls the function before this method
    // returns.
    Przebieg([&] { return engine_.ImportujXls(plik); });
}

void TFrmImportPozycji::btnEksportClick()
{
    Ustawienia();
    Memo1->clear();
    bool ok = false;
    // The lines go into the field even when ok is false, so a list cut short by a stop or an error
    // can still be seen. Only a whole list goes to the clipboard and closes the window.
    const QStringList lines = engine_.EksportujPozycjeDokumentu(ok);
    Memo1->setPlainText(lines.join('\n'));
    if (!ok)
        return;
    QApplication::clipboard()->setText(lines.join('\n'));
    accept();
}

// This only raises the flag; the engine checks it after each line. In the text import the click is
// handled only when the engine pumps events, which is on every 20th line.
void TFrmImportPozycji::Button2Click() { engine_.stop = true; }
