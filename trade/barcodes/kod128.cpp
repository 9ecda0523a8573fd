/*
 * The barcode generator window and its widget-free engine. TFrmKod128 copies the widget texts into
 * an Ustawienia, and TKod128Engine::Generuj parses them leniently, with unreadable numbers falling
 * back to defaults. It then draws through DrawCode128 into obraz, which the window shows in kod
 * and Zapisz writes as BMP. Batch mode (JedenClick) walks lista row by row, filling the fields and
 * calling generate and then save for each row. The ZPL, print and preview buttons all work on
 * DefaultLabel(). nazwaZDanych_ is shared state: it is set when the file name came from data,
 * cleared when the user types in nazwa, and it decides whether saving picks a fresh, non-existing
 * name.
 */
#include "trade/barcodes/kod128.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/textutils.h"
#include "platform/shell/ui_service.h"
#include "trade/barcodes/code128.h"
#include "trade/barcodes/etykieta.h"
#include "trade/barcodes/labelprint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Trimmed integer parse: " 25 " gives 25, while "", "12a" or a number out of int range gives the
// fallback.
int IntOr(const QString& t, int fallback)
{
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// The module width as typed: the Polish decimal comma or a point.
double ModuleOr(const QString& t, double fallback)
{
    bool ok = false;
    QString s = t.trimmed();
    s.replace(',', '.');
    const double v = s.toDouble(&ok);
    return ok && v > 0 && v < 1000 ? v : fallback;
}

// Turns any text into a file-name base: letters, digits, '-', '_' and '.' are kept and every other
// character becomes '_', so "(01)12 3" gives "_01_12_3". Leading dots are stripped ("..x" gives
// "x"), the result is cut to 100 characters, and an empty result becomes "kod".
QString Sanitized(const QString& base)
{
    QString out;
    for (QChar c : base)
        out += (c.isLetterOrNumber() || c == '-' || c == '_' || c == '.') ? c : QChar('_');
    while (out.startsWith('.'))
        out.remove(0, 1);
    out = out.left(100);
    return out.isEmpty() ? QStringLiteral("kod") : out;
}

}  // namespace

QString TKod128Engine::Generuj(const Ustawienia& u)
{
    // Blank or unreadable fields fall back to 30, 50, 150 and 10. These differ from the Ustawienia
    // defaults, which apply only to members the caller leaves unset.
    const int top = IntOr(u.mtop, 30), left = IntOr(u.mleft, 50), h = IntOr(u.bheight, 150),
              fs = IntOr(u.fnt_size, 10);
    const double mw = ModuleOr(u.modx, 1);
    // Caption and data are converted by ToAnsi8 before encoding. The returned width in pixels is
    // read as 0 when the text cannot be encoded, and logKodera receives the encoder's report.
    const int w = DrawCode128(obraz, rozmiarObrazu, top, u.txtprint, mw, h, left, u.debug, ToAnsi8(u.podpis), fs, u.fnc,
                              ToAnsi8(u.dane), u.gs1, false, logKodera);
    // The width check adds the left margin: left 25 plus a 700 px symbol gives 725 > 675, so the
    // note reads "725 px z 675 px".
    QString line = "px.len=" + QString::number(w);
    if (w == 0)
        line += QStringLiteral(" (tekstu nie można zakodować w Code 128: niedozwolony znak)");
    else if (left + w > rozmiarObrazu.width())
        line += QStringLiteral(" (kod szerszy niż obraz: %1 px z %2 px, nie da się go odczytać)")
                    .arg(left + w)
                    .arg(rozmiarObrazu.width());
    return line;
}

QString TKod128Engine::NazwaZDanych(const QString& dane)
{
    const QString base = Sanitized(dane);
    QString name = base + ".bmp";
    // Tries base.bmp, then base_1.bmp, base_2.bmp and so on in DataDir. With abc.bmp and abc_1.bmp
    // present, the result is DataDir/abc_2.bmp.
    for (int i = 1; QFileInfo::exists(DataDir + "/" + name); ++i)
        name = base + "_" + QString::number(i) + ".bmp";
    return DataDir + "/" + name;
}

QString TKod128Engine::SciezkaPliku(const QString& nazwa)
{
    // An absolute path or a name containing '/' is used as typed; a bare "kod.bmp" becomes
    // DataDir/kod.bmp.
    return QDir::isAbsolutePath(nazwa) || nazwa.contains('/') ? nazwa : DataDir + "/" + nazwa;
}

bool TKod128Engine::Zapisz(const QString& sciezka) const
{
    // Before the first Generuj, obraz is null, so the answer is false and no file is written.
    return !obraz.isNull() && obraz.save(sciezka, "BMP");
}

void TKod128Engine::PodzielWiersz(const QString& wiersz, QString& dane, QString& podpis)
{
    // With no comma, comma is -1: dane is empty and mid(0, 99) makes the whole line the caption.
    // "123,abc" gives dane "123" and podpis "abc".
    const int comma = static_cast<int>(wiersz.indexOf(','));
    dane = comma < 0 ? QString() : wiersz.left(comma);
    podpis = wiersz.mid(comma + 1, 99);
}

namespace {
// Small factories that create a widget owned by parent and set its objectName to the field's name.
QLineEdit* Edit(const QString& name, const QString& text, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}
QCheckBox* Check(const QString& name, const QString& text, bool on, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
}
QPushButton* Button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}
}  // namespace

TFrmKod128::TFrmKod128(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmKod128");
    setWindowTitle(QStringLiteral("Generator kodów Code128/EAN128"));
    Edit1 = Edit("Edit1", "3311226478639830908", this);
    Edit2 = Edit("Edit2", "", this);
    modx = Edit("modx", "4", this);
    mleft = Edit("mleft", "25", this);
    mtop = Edit("mtop", "20", this);
    bheight = Edit("bheight", "95", this);
    fnt_size = Edit("fnt_size", "25", this);
    txtprint = Check("txtprint", "Tekst pod kodem", true, this);
    cb_ean = Check("cb_ean", "GS1/UCC/EAN", false, this);
    cbFNC = Check("cbFNC", "*x jako FNCx", false, this);
    dbg = Check("dbg", "Debug", false, this);
    btnGeneruj = Button("btnGeneruj", "Generuj kod", this);
    kod = new QLabel(this);
    kod->setObjectName("kod");
    // kod has the engine's picture size, so the drawing is shown at 1:1.
    kod->setFixedSize(engine_.rozmiarObrazu);
    kod->setStyleSheet("background: white");
    nazwa = Edit("nazwa", "kod.bmp", this);
    cb_gen_fname = Check("cb_gen_fname", QStringLiteral("Twórz nazwę pliku z kodu"), false, this);
    btnZapisz = Button("btnZapisz", "Zapisz graficznie", this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setPlainText("211214\n211232\n2331112\n411131\n113141\n114131");
    cb1 = new QComboBox(this);
    cb1->setObjectName("cb1");
    btnZPL = Button("btnZPL", "btnZPL", this);
    btnPreview = Button("btnPreview", "btnPreview", this);
    btnPrint = Button("btnPrint", "btnPrint", this);
    lista = new QPlainTextEdit(this);
    lista->setObjectName("lista");
    lista->setPlainText("3311226478639830908,test\n3312335264432603054,3312335264441\n");
    nr = Edit("nr", "1", this);
    ile = Edit("ile", "1000", this);
    Jeden = Button("Jeden", "Jeden", this);
    btnAddChkDigit = Button("btnAddChkDigit", "AddChkDigit", this);
    Button1 = Button("Button1", "AddWghtChkDigit", this);
    btnFont = Button("btnFont", "btnFont", this);
    // These three buttons stay connected but hidden, so their handlers run only when called
    // directly.
    for (QPushButton* b : {btnAddChkDigit, Button1, btnFont})
        b->hide();

    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(new QLabel(QStringLiteral("Tekst do zakodowania:"), this), r, 0);
    grid->addWidget(Edit1, r, 1, 1, 3);
    grid->addWidget(Edit2, r++, 4, 1, 2);
    const std::pair<const char*, QLineEdit*> params[] = {{"Wielkość modułu:", modx},   {"Lewy margines:", mleft},
                                                         {"Górny margines:", mtop},    {"Wysokość:", bheight},
                                                         {"Podpis (pt):", fnt_size}};
    auto* row = new QHBoxLayout;
    for (const auto& [caption, edit] : params) {
        row->addWidget(new QLabel(QString::fromUtf8(caption), this));
        edit->setMaximumWidth(50);
        row->addWidget(edit);
    }
    grid->addLayout(row, r++, 0, 1, 6);
    auto* checks = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{txtprint, cb_ean, cbFNC, dbg, btnGeneruj})
        checks->addWidget(w);
    grid->addLayout(checks, r++, 0, 1, 6);
    grid->addWidget(kod, r++, 0, 1, 6);
    auto* save = new QHBoxLayout;
    save->addWidget(new QLabel(QStringLiteral("Nazwa pliku do zapisu:"), this));
    for (QWidget* w : std::initializer_list<QWidget*>{nazwa, cb_gen_fname, btnZapisz})
        save->addWidget(w);
    grid->addLayout(save, r++, 0, 1, 6);
    auto* label = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{cb1, btnZPL, btnPreview, btnPrint, new QLabel("Było: 1200x220", this)})
        label->addWidget(w);
    grid->addLayout(label, r++, 0, 1, 6);
    grid->addWidget(Memo1, r, 0, 1, 4);
    auto* batch = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{lista, nr, ile, Jeden, btnAddChkDigit, Button1, btnFont})
        batch->addWidget(w);
    grid->addLayout(batch, r++, 4, 1, 2);
    setLayout(grid);

    connect(btnGeneruj, &QPushButton::clicked, this, &TFrmKod128::btnGenerujClick);
    connect(btnZapisz, &QPushButton::clicked, this, &TFrmKod128::btnZapiszClick);
    connect(Jeden, &QPushButton::clicked, this, &TFrmKod128::JedenClick);
    connect(btnZPL, &QPushButton::clicked, this, &TFrmKod128::btnZPLClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmKod128::btnPrintClick);
    connect(btnPreview, &QPushButton::clicked, this, &TFrmKod128::btnPreviewClick);
    connect(btnAddChkDigit, &QPushButton::clicked, this, &TFrmKod128::btnAddChkDigitClick);
    connect(Button1, &QPushButton::clicked, this, &TFrmKod128::Button1Click);
    connect(btnFont, &QPushButton::clicked, this, [this] { QFontDialog::getFont(nullptr, font(), this); });
    // textEdited fires only on user typing, not on setText, so the window's own name updates keep
    // nazwaZDanych_ set. A typed name is then saved as is, even over an existing file.
    connect(nazwa, &QLineEdit::textEdited, this, [this] { nazwaZDanych_ = false; });
    connect(cb1, &QComboBox::activated, this, [this](int i) { TLabelPrinters::Instance().SetCurrent(cb1->itemText(i)); });
}

void TFrmKod128::showEvent(QShowEvent* e)
{
    // The printer combo is handed to SelectLabelPrinter on every show, before the base handler.
    SelectLabelPrinter(cb1);
    QDialog::showEvent(e);
}

void TFrmKod128::btnGenerujClick()
{
    TKod128Engine::Ustawienia u;
    u.modx = modx->text();
    u.mleft = mleft->text();
    u.mtop = mtop->text();
    u.bheight = bheight->text();
    u.fnt_size = fnt_size->text();
    u.dane = Edit1->text();
    // An empty caption takes the data, and stays in Edit2 for later clicks.
    if (Edit2->text().isEmpty())
        Edit2->setText(Edit1->text());
    u.podpis = Edit2->text();
    u.txtprint = txtprint->isChecked();
    u.gs1 = cb_ean->isChecked();
    u.fnc = cbFNC->isChecked();
    u.debug = dbg->isChecked();
    if (cb_gen_fname->isChecked()) {
        // A name made from data: safe characters, resolved in the data folder on save.
        nazwa->setText(QFileInfo(TKod128Engine::NazwaZDanych(Edit1->text())).fileName());
        nazwaZDanych_ = true;
    }
    const QString line = engine_.Generuj(u);
    kod->setPixmap(QPixmap::fromImage(engine_.obraz));
    Memo1->appendPlainText(line);
    // Only lines with a note contain a space, so a plain "px.len=N" is not logged.
    if (line.contains(QChar(0x20)))
        LogToFile("Generator kodów: " + line + " dla \"" + u.dane + "\"");
}

void TFrmKod128::btnZapiszClick()
{
    QString path;
    if (nazwaZDanych_) {
        // Never replace a file silently: a name from data gets a counter suffix.
        QString base = nazwa->text();
        // ".bmp" is cut off so that NazwaZDanych does not produce "x.bmp.bmp"; the base also
        // passes through Sanitized again.
        if (base.endsWith(".bmp", Qt::CaseInsensitive))
            base.chop(4);
        path = TKod128Engine::NazwaZDanych(base);
    } else {
        path = TKod128Engine::SciezkaPliku(nazwa->text());
    }
    const QString msg = engine_.Zapisz(path) ? QStringLiteral("Zapisano kod w pliku ") + path
                                             : QStringLiteral("Nie można zapisać pliku ") + path;
    Memo1->appendPlainText(msg);
    LogToFile(msg);
}

void TFrmKod128::JedenClick()
{
    // ile is how many rows to do (1 if unreadable). nr is the 1-based row and is re-read on each
    // pass, so it follows the increment at the end.
    const int kroki = IntOr(ile->text(), 1);
    for (int k = 0; k < kroki; ++k) {
        const int n = IntOr(nr->text(), -1);
        // A trailing newline makes split give an empty last row. That row is processed: empty
        // data, and nazwa ".bmp" becomes base "" and so the file kod.bmp (or kod_1.bmp, and so
        // on).
        QStringList lines = lista->toPlainText().split('\n');
        if (n < 1 || n > lines.size()) {
            const QString msg = QStringLiteral("Koniec listy: brak wiersza %1 (wierszy: %2)").arg(n).arg(lines.size());
            Memo1->appendPlainText(msg);
            LogToFile(msg);
            return;
        }
        QString dane, podpis;
        TKod128Engine::PodzielWiersz(lines[n - 1], dane, podpis);
        Edit1->setText(dane);
        Edit2->setText(podpis);
        // Files are named from the caption, not the data. Because nazwaZDanych_ is set, repeated
        // captions give name_1.bmp and so on instead of replacing a file.
        nazwa->setText(podpis + ".bmp");
        nazwaZDanych_ = true;
        // Lets the fields and picture repaint between rows; user clicks can also run in the middle
        // of the loop.
        QCoreApplication::processEvents();
        btnGenerujClick();
        btnZapiszClick();
        nr->setText(QString::number(n + 1));
        QCoreApplication::processEvents();
    }
}

void TFrmKod128::btnZPLClick()
{
    QString z = DefaultLabel().GetZPLCode();
    // Line endings are unified to "\n" with a lone CR kept inside its line, and the last newline
    // is dropped so the memo ends on text.
    z = UjednolicKonceLinii(z, u"\n", SamotneCR::ZostajeWLinii);
    if (z.endsWith('\n'))
        z.chop(1);
    Memo1->setPlainText(z);
}

void TFrmKod128::btnPrintClick()
{
    // Memo1 is overwritten with a fresh ZPL program first, so what gets printed is always the
    // current label, not earlier memo text.
    btnZPLClick();
    const QString path = DataDir + "/lastprint.txt";
    // Written whole (temporary file, then renamed) before the printer gets it.
    QSaveFile f(path);
    QByteArray bytes = Memo1->toPlainText().toUtf8();
    // Every "\n" becomes "\r\n", and one more "\r\n" ends the file, restoring the newline
    // btnZPLClick dropped.
    bytes.replace("\n", "\r\n");
    bytes += "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        const QString msg = QStringLiteral("Nie można zapisać pliku ") + path;
        Memo1->appendPlainText(msg);
        LogToFile(msg);
        return;
    }
    // The callback pumps the event queue whenever PrintRawFile invokes it.
    PrintRawFile(path, [] { QCoreApplication::processEvents(); });
}

void TFrmKod128::btnPreviewClick()
{
    TLabelPreview* w = LabelPreviewWindow();
    QCoreApplication::processEvents();
    w->exec();
}

void TFrmKod128::btnAddChkDigitClick()
{
    try {
        // Edit2 gets Edit1's text with its check digit appended. A QzError from the digit routine
        // is shown in a message box and Edit2 is left unchanged.
        Edit2->setText(Edit1->text() + QString::number(Gs1CheckDigit(Edit1->text())));
    } catch (const QzError& e) {
        Ui().Message(this, "Błąd", e.Message(), UiService::Icon::Critical, UiService::Ok);
    }
}

void TFrmKod128::Button1Click()
{
    try {
        // Same as btnAddChkDigitClick, but with the price/weight check digit.
        Edit2->setText(Edit1->text() + QString::number(PriceWeightCheckDigit(Edit1->text())));
    } catch (const QzError& e) {
        Ui().Message(this, "Błąd", e.Message(), UiService::Icon::Critical, UiService::Ok);
    }
}

TLabelPreview::TLabelPreview(QWidget* parent) : QDialog(parent)
{
    setObjectName("LabelPreview");
    setWindowTitle(QStringLiteral("Podgląd etykiety"));
    // Fixed 468x702 white window; both the style sheet and the palette set white.
    setFixedSize(468, 702);
    setStyleSheet("TLabelPreview { background: white; }");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

TLabelPreview* LabelPreviewWindow()
{
    // Function-local static: the dialog is built, filled by FormPreview and centred on its screen
    // only on the first call. Later calls return the same parentless dialog, which is never
    // deleted.
    static TLabelPreview* w = [] {
        auto* dlg = new TLabelPreview(nullptr);
        DefaultLabel().FormPreview(dlg);
        if (QScreen* s = dlg->screen())
            dlg->move(s->geometry().center() - dlg->rect().center());
        return dlg;
    }();
    return w;
}
