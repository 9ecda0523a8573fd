/*
 * Matches a foreign item from an imported document against the ERP goods table, or adds it as a
 * new goods record. TWyborTowaruEngine runs the list and price-type queries on two shared
 * data-module datasets and builds the new record through the ERP session. The dialog reads those
 * same datasets directly to fill its list, its detail panel and its price combo. Typing in the
 * filter or picking a match field restarts a one-second single-shot timer, and its timeout reruns
 * the filtered query and refills the list, so a burst of keystrokes costs one query. src must be
 * set before exec, which copies it into the labels.
 */
#include "trade/documents/wybortowaru.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/writers.h"
#include "platform/db/adodataset.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>

namespace {

// One row per TWyborTowaruEngine::Pole value, in enum order, because Filtruj indexes kFiltry by
// the enum. wybor is the expression shown as KodNazwa, pole is the column matched with LIKE, and
// aktywne adds the exclusion of inactive goods.
struct Filtr {
    const char* wybor;
    const char* pole;
    // False only in the name row, so a name search also lists inactive goods.
    bool aktywne;
};

// The list statement of each filter field; the text is bound, never pasted.
const Filtr kFiltry[] = {
    {"Twr_Nazwa", "twr_Nazwa", false},
    {"Twr_Kod+'  |  '+Twr_Nazwa", "twr_kod", true},
    {"Twr_ean+'  |  '+Twr_Nazwa", "twr_ean", true},
    {"Twr_KodDostawcy+'  |  '+Twr_Nazwa", "twr_KodDostawcy", true},
    {"Twr_NumerKat+'  |  '+Twr_Nazwa", "twr_NumerKat", true},
    {"Twr_PLU+'  |  '+Twr_Nazwa", "twr_PLU", true},
    {"Twr_Kod+'  |  '+Twr_Nazwa", "twr_Opis", true},
};

// A price or rate as a person types it: decimal comma or dot, thousands grouped.
bool CzytajKwote(const QString& s, TCurrency& wynik)
{
    // TryStrToFloatPl does the parsing; magnitudes above 9e14 are refused so that v × 10000 stays
    // below the 64-bit limit of about 9.22e18 that llround returns into.
    double v = 0;
    if (!TryStrToFloatPl(s, v) || std::fabs(v) > 9e14)
        return false;
    // Stored as ten-thousandths, rounded to nearest: "23" becomes 230000 and "12.34567" becomes
    // 123457.
    wynik = TCurrency(std::llround(v * 10000.0));
    return true;
}

QString TekstKwoty(TCurrency c)
{
    // Reverses the scaling in CzytajKwote and always prints four decimals, so 123457 prints as
    // "12.3457"; used only for the log.
    return QString::number(double(c) / 10000.0, 'f', 4);
}

}  // namespace

// Every engine log line goes to the log file, and also to the Log callback when one is set.
void TWyborTowaruEngine::WriteLog(const QString& s) const
{
    LogToFile(s);
    if (Log)
        Log(s);
}

// Reopens the list dataset without a filter, inactive goods included; ClearParams drops the :filtr
// binding a previous Filtruj left behind.
void TWyborTowaruEngine::OtworzPelnaListe()
{
    lista_.Close();
    lista_.ClearParams();
    // KodNazwa is the column the dialog lists; here code and name are joined with three blanks.
    lista_.SetSQL("select *,Twr_Kod+'   '+Twr_Nazwa as KodNazwa from cdn.towary");
    lista_.Open();
}

void TWyborTowaruEngine::OtworzTypyCen()
{
    ceny_.Close();
    ceny_.ClearParams();
    // DfC_Lp is the price-type number that the combo stores as item data and that Dodaj later
    // locates; Cena is the label shown.
    ceny_.SetSQL("SELECT DfC_Lp,DfC_Nazwa+' '+DfC_Waluta as Cena FROM CDN.DefCeny");
    ceny_.Open();
}

void TWyborTowaruEngine::Filtruj(Pole pole, const QString& tekst)
{
    // Pole is used as a direct index, so the enum and the table must keep the same order and the
    // same count of seven.
    const Filtr& f = kFiltry[pole];
    lista_.Close();
    lista_.ClearParams();
    // Only the fixed column texts from kFiltry are joined into the statement; the person's text
    // travels as the :filtr parameter.
    lista_.SetSQL(QString("select *,") + f.wybor + " as KodNazwa from cdn.towary where " +
                  (f.aktywne ? "twr_nieaktywny=0 and " : "") + f.pole + " like :filtr");
    // Wrapped in % on both sides, so "abc" matches any value containing abc; a typed % or _ keeps
    // its LIKE meaning.
    lista_.SetParam("filtr", "%" + tekst + "%");
    lista_.Open();
}

int TWyborTowaruEngine::Ilosc() const
{
    // Zero when the dataset is closed, for example after Filtruj failed between its Close and its
    // Open, so callers need not check Active themselves.
    return lista_.Active() ? lista_.RecordCount() : 0;
}

bool TWyborTowaruEngine::CzytajStawke(const QString& tekst, TCurrency& wynik)
{
    QString s = tekst;
    // A rate such as "23 %" becomes "23" before parsing; a text that is still not a number returns
    // false.
    s.remove('%').remove(' ');
    return CzytajKwote(s, wynik);
}

bool TWyborTowaruEngine::CzytajCene(const QString& tekst, TCurrency& wynik)
{
    return CzytajKwote(tekst, wynik);
}

// Both amounts are checked before anything is created. Then a new goods object and its one price
// row are filled and the session is saved once. If any step inside the try throws QzError, the new
// object is removed from the session and the error is rethrown, so no half-built record stays
// pending.
QString TWyborTowaruEngine::Dodaj(const QVariant& sesjaV, const TTowarZrodlowy& z, const QString& filtr,
                                  bool kodZFiltra, bool ustawDostawce, int typCeny, bool modulyHandlowe)
{
    auto sesja = erp::SessionOf(sesjaV);
    // A missing session is raised as an error instead of skipping the add silently.
    if (!sesja)
        throw QzError("Brak sesji Optimy", "EOleException");
    // A rate or price that cannot be read is refused, not replaced by a made-up value.
    TCurrency stawka = 0, cena = 0;
    WriteLog("stawka_src=" + z.vat);
    if (!CzytajStawke(z.vat, stawka))
        throw QzError("Nie można odczytać stawki VAT " + QString("\"") + z.vat + "\"", "EConvertError");
    if (!CzytajCene(z.cenaNetto, cena))
        throw QzError("Nie można odczytać ceny " + QString("\"") + z.cenaNetto + "\"", "EConvertError");
    auto towary = sesja->CreateObject("CDN.Towary");
    auto t = towary->AddNew();
    try {
        // With kodZFiltra the code is whatever the filter box holds at the moment of the click,
        // not the foreign code.
        t->Set("Kod", kodZFiltra ? filtr : z.kod);
        if (!z.ean.isEmpty())
            t->Set("EAN", z.ean);
        if (!z.numerKat.isEmpty())
            t->Set("NumerKat", z.numerKat);
        t->Set("Typ", 1);
        t->Set("UdostepniajWCenniku", 1);
        // The foreign code becomes the supplier's code; the supplier link itself is set only for a
        // positive dostawcaId.
        if (ustawDostawce) {
            t->Set("KodDostawcy", z.kod);
            if (z.dostawcaId > 0)
                t->Set("Dostawca", erp::ToVariant(sesja->ObjectById(erp::FindCollection("CDN.Kontrahenci"), z.dostawcaId)));
            t->Set("NieAktywny", 0);
            // Logs the supplier id column as the object holds it before the save.
            WriteLog("iddost=" + QString::number(t->Column("Twr_DstId").toLongLong()));
        }
        bool ok = false;
        // A flag text that is not an integer, a blank one included, falls back to 2.
        const int flaga = z.vatFlaga.trimmed().toInt(&ok);
        t->Set("Flaga", ok ? flaga : 2);
        t->Set("ESklep", modulyHandlowe ? 1 : 0);
        // Stawka gets the rate as a plain number (230000 becomes 23), and the text fields get it
        // with a percent sign, "23%"; the purchase text copies the sales text.
        t->Set("Stawka", double(stawka) / 10000.0);
        t->Set("StawkaSprzedazyTxt", QString::number(double(stawka) / 10000.0) + "%");
        t->Set("StawkaZakupuTxt", t->Get("StawkaSprzedazyTxt"));
        WriteLog("stawka=" + t->Get("Stawka").toString());
        WriteLog("stawvatsprz=" + t->Get("StawkaSprzedazyTxt").toString());
        WriteLog("stawvatzak=" + t->Get("StawkaZakupuTxt").toString());
        if (!z.opis.isEmpty())
            t->Set("Opis", z.opis);
        if (!z.nazwa.isEmpty())
            t->Set("Nazwa", z.nazwa);
        t->Set("WalutaSymbol", z.waluta);
        WriteLog("walsymbol=" + t->Get("WalutaSymbol").toString());
        // NieAktywny is set to 0 here as well, so the record is active whether or not the supplier
        // branch ran.
        t->Set("NieAktywny", 0);
        WriteLog("src jm=\"" + z.jm + "\"");
        // The unit is always "szt.", whatever the source unit, which is only logged above; the
        // minimum, maximum and order units then copy it.
        t->Set("JM", "szt.");
        WriteLog("jm=" + t->Get("JM").toString());
        for (const char* p : {"JMMin", "JMMax", "JMZ"})
            t->Set(p, t->Get("JM"));
        WriteLog("min jm=" + t->Get("JMMin").toString());
        WriteLog("max jm=" + t->Get("JMMax").toString());
        WriteLog("zam jm=" + t->Get("JMZ").toString());
        // The price of the chosen type goes in with the record: one save.
        auto ceny = t->Children("Ceny");
        auto c = ceny->AddNew();
        c->Set("Numer", typCeny);
        // An empty source currency is written as PLN on the price row, while WalutaSymbol above
        // receives the source text as it is.
        c->Set("Waluta", z.waluta.isEmpty() ? QStringLiteral("PLN") : z.waluta);
        // The ten-thousandths amount goes through CurrToDecimal before it is stored as the price
        // value.
        c->Set("Wartosc", QVariant::fromValue(CurrToDecimal(cena)));
        // ceny_ is the price-type dataset from OtworzTypyCen. First makes Locate search from the
        // top, and when no row has that DfC_Lp the price row gets no name.
        ceny_.First();
        if (ceny_.Locate("DfC_Lp", typCeny))
            c->Set("NazwaCeny", ceny_.AsString("Cena"));
        // One save stores the goods record and its price row together.
        sesja->Save();
    } catch (const QzError&) {
        // Only QzError is caught here; the unsaved object is dropped from the session before the
        // error goes on to the dialog.
        sesja->RemoveObject(t);
        throw;
    }
    WriteLog("after save twr");
    WriteLog("NewTwrId=" + QString::number(t->ID()));
    WriteLog("wartosc.ceny1=" + TekstKwoty(cena));
    WriteLog("twrid=" + QString::number(t->ID()));
    WriteLog("after save cena");
    // The code as it stands after the save; the dialog writes it back into the filter box.
    return t->Get("Kod").toString();
}

// ---------------------------------------------------------------- dialog

TFrmWyborTowaru::TFrmWyborTowaru(QWidget* owner) : QDialog(owner), engine_(DM->AQc1, DM->AQc2)
{
    // engine_ received DM->AQc1 for the goods list and DM->AQc2 for price types, and PokazListe,
    // PokazBiezacy and exec read those same two datasets directly.
    setObjectName("FrmWyborTowaru");
    setWindowTitle("Dopasuj lub dodaj towar");
    resize(632, 478);
    // Sets a widget's object name and returns the widget, so creating, naming and assigning fit in
    // one expression.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    auto* g3 = named(new QGroupBox("| Dane obcego towaru z importowanego dokumentu |", this), "GroupBox3");
    auto* l3 = new QGridLayout(g3);
    // The three arrays run in parallel, seven entries each: a member pointer, an object name and a
    // caption share each index.
    QLabel** k[] = {&k_NAZWA_TOW, &k_KOD_TOW, &k_EAN_TOW, &k_NUMER_KATALOGOWY_TOW, &k_CENA_NETTO_TOW, &k_JM_TOW, &k_OPIS_TOW};
    const char* kn[] = {"k_NAZWA_TOW", "k_KOD_TOW", "k_EAN_TOW", "k_NUMER_KATALOGOWY_TOW", "k_CENA_NETTO_TOW", "k_JM_TOW",
                        "k_OPIS_TOW"};
    const char* kc[] = {"Nazwa:", "Kod:", "EAN:", "Numer Kat.:", "Cena:", "Jednostka:", "Opis:"};
    for (int i = 0; i < 7; ++i) {
        auto* c = new QLabel(kc[i], g3);
        QFont f = c->font();
        f.setBold(true);
        c->setFont(f);
        *k[i] = named(new QLabel(g3), kn[i]);
        l3->addWidget(c, i, 0);
        l3->addWidget(*k[i], i, 1);
    }
    Filtr = named(new QLineEdit(this), "Filtr");
    Filtr->setToolTip("Filtrowanie towaru według wybranego poniżej pola");
    DBLookupListBox2 = named(new QListWidget(this), "DBLookupListBox2");
    LblIlosc = named(new QLabel(this), "LblIlosc");
    BtnOK = named(new QPushButton("Wybierz", this), "BtnOK");
    BtnOK->setToolTip("Wybiera zaznaczony towar");
    Button1 = named(new QPushButton("Anuluj", this), "Button1");
    Button1->setToolTip("Przycisk pomija dopasowanie towaru do przetwarzanefo dokumentu");
    BtnAdd = named(new QPushButton("Dodaj jako nowy towar", this), "BtnAdd");
    BtnAdd->setToolTip("Dodaje importowany towar do bazy Optimy");
    Button2 = named(new QPushButton("Pomiń następne", this), "Button2");
    Button2->setToolTip("Pomija następne niedopasowane do cennika towary z pozycji przetwarzanego dokumentu");
    lcb_ceny = named(new QComboBox(this), "lcb_ceny");
    cb_set_dostawca = named(new QCheckBox("Ustaw dostawcę i jego kod", this), "cb_set_dostawca");
    cb_set_dostawca->setChecked(true);
    cb_set_dostawca->setToolTip("Podczas tworzenia towaru - ustawia dostawcę dla tego towaru oraz kod u dostawcy");
    cb_kod_z_filtra = named(new QCheckBox("Utwórz kod tow. z pola \"Filtr\"", this), "cb_kod_z_filtra");
    cb_kod_z_filtra->setChecked(true);
    cb_kod_z_filtra->setToolTip("Podczas tworzenia towaru - nadaj kod z pola \"filtr\" zamiast obcego kodu od dostawcy");
    auto* g1 = named(new QGroupBox("| Pole dopasowania |", this), "GroupBox1");
    auto* l1 = new QVBoxLayout(g1);
    // Same order as TWyborTowaruEngine::Pole, though PoleFiltra maps the buttons by name, not by
    // position.
    QRadioButton** rb[] = {&rbNazwa, &rbKod, &rbEAN, &rbKDost, &rbNKat, &rbPLU, &rbOpis};
    const char* rn[] = {"rbNazwa", "rbKod", "rbEAN", "rbKDost", "rbNKat", "rbPLU", "rbOpis"};
    const char* rc[] = {"Nazwa:", "Kod:", "EAN:", "Kod u Dostawcy:", "Numer Katalogowy:", "PLU:", "Opis:"};
    const char* rh[] = {"Ustanawia filtrowanie według nazwy towaru", "Filtrowanie według kodu towaru",
                        "Filtrowanie za pomocą kodu kreskowego", "Filtrowanie za pomoca kodu u dostawcy",
                        "Filtrowanie po numerze katalogowym", "Filtrowanie za pomoca kodu kasowego PLU",
                        "Filtrowanie po fragmencie opisu"};
    for (int i = 0; i < 7; ++i) {
        *rb[i] = named(new QRadioButton(rc[i], g1), rn[i]);
        (*rb[i])->setToolTip(rh[i]);
        l1->addWidget(*rb[i]);
    }
    // Code is the default match field; DopasujTowarOknem switches to EAN when the item was
    // searched by EAN.
    rbKod->setChecked(true);
    auto* g2 = named(new QGroupBox("| Dane z Cennika Optimy |", this), "GroupBox2");
    auto* l2 = new QVBoxLayout(g2);
    // Six labels plus the memo below show the seven columns PokazBiezacy reads, in its order.
    QLabel** dt[] = {&DBText1, &PoleTwrKod, &DBText2, &DBText3, &DBText4, &DBText5};
    const char* dn[] = {"DBText1", "PoleTwrKod", "DBText2", "DBText3", "DBText4", "DBText5"};
    for (int i = 0; i < 6; ++i) {
        *dt[i] = named(new QLabel(g2), dn[i]);
        l2->addWidget(*dt[i]);
    }
    DBMemo1 = named(new QPlainTextEdit(g2), "DBMemo1");
    DBMemo1->setReadOnly(true);
    DBMemo1->setFocusPolicy(Qt::NoFocus);  // the description never keeps the focus
    l2->addWidget(DBMemo1);
    Timer1 = named(new QTimer(this), "Timer1");
    // Single-shot, so each restart only postpones the one refresh instead of queuing several.
    Timer1->setSingleShot(true);

    auto* g = new QGridLayout(this);
    g->addWidget(g3, 0, 0, 1, 2);
    g->addWidget(new QLabel("Filtr:", this), 1, 0);
    g->addWidget(Filtr, 1, 1);
    g->addWidget(DBLookupListBox2, 2, 0, 1, 2);
    // The buttons and checks on rows of two: side by side their texts need
    // more than the window's 632 pixels.
    auto* p = new QHBoxLayout;
    p->addWidget(LblIlosc);
    p->addStretch(1);
    p->addWidget(BtnOK);
    p->addWidget(Button1);
    g->addLayout(p, 3, 0, 1, 2);
    auto* p2 = new QHBoxLayout;
    p2->addStretch(1);
    p2->addWidget(BtnAdd);
    p2->addWidget(Button2);
    g->addLayout(p2, 4, 0, 1, 2);
    g->addWidget(new QLabel("Cena dla nowego towaru:", this), 5, 0);
    g->addWidget(lcb_ceny, 5, 1);
    g->addWidget(cb_set_dostawca, 6, 0, 1, 2);
    g->addWidget(cb_kod_z_filtra, 7, 0, 1, 2);
    g->addWidget(g1, 0, 2, 3, 1);
    g->addWidget(g2, 3, 2, 5, 1);
    // Rows kept close so that the groups fit the window's height.
    g->setVerticalSpacing(4);
    for (QLayout* l : {static_cast<QLayout*>(l1), static_cast<QLayout*>(l2)})
        l->setSpacing(2);
    l3->setVerticalSpacing(2);
    DBMemo1->setMinimumHeight(fontMetrics().height() * 2 + 8);

    // The full list shows first; the timer started below replaces it with the list filtered by the
    // current filter text about a second after the event loop runs.
    engine_.OtworzPelnaListe();
    PokazListe();
    // Price types must be open before exec, which copies them into the combo.
    engine_.OtworzTypyCen();
    Timer1->start(1000);

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Every keystroke restarts the one-second wait.
    connect(Filtr, &QLineEdit::textChanged, this, [this] { Timer1->start(1000); });
    for (QRadioButton* r : {rbNazwa, rbKod, rbEAN, rbKDost, rbNKat, rbPLU, rbOpis})
        connect(r, &QRadioButton::clicked, this, [this] { Timer1->start(1000); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { done(2); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(50); });
    connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    // Moving the selection reloads the right-hand panel from the dataset row with the same index.
    connect(DBLookupListBox2, &QListWidget::currentRowChanged, this, [this] { PokazBiezacy(); });
    connect(DBLookupListBox2, &QListWidget::itemDoubleClicked, this, [this] { BtnOKClick(); });
    // The filter box and the list share their keyboard handling through eventFilter.
    Filtr->installEventFilter(this);
    DBLookupListBox2->installEventFilter(this);
}

TFrmWyborTowaru::~TFrmWyborTowaru() = default;

// The first checked button in this order wins, and with none of the first six checked the result
// falls through to Opis.
TWyborTowaruEngine::Pole TFrmWyborTowaru::PoleFiltra() const
{
    if (rbNazwa->isChecked()) return TWyborTowaruEngine::Nazwa;
    if (rbKod->isChecked()) return TWyborTowaruEngine::Kod;
    if (rbEAN->isChecked()) return TWyborTowaruEngine::EAN;
    if (rbKDost->isChecked()) return TWyborTowaruEngine::KodDostawcy;
    if (rbNKat->isChecked()) return TWyborTowaruEngine::NumerKat;
    if (rbPLU->isChecked()) return TWyborTowaruEngine::PLU;
    return TWyborTowaruEngine::Opis;
}

void TFrmWyborTowaru::PokazListe()
{
    // Walks DM->AQc1 from First to Eof, so the cursor ends past the last row; PokazBiezacy
    // repositions it.
    TAdoQuery& q = DM->AQc1;
    DBLookupListBox2->clear();
    if (q.Active())
        for (q.First(); !q.Eof(); q.Next()) {
            auto* it = new QListWidgetItem(q.AsString("KodNazwa"), DBLookupListBox2);
            // The goods id travels with the item, but the selection is mapped back to the dataset
            // by row index.
            it->setData(Qt::UserRole, q.AsInteger("Twr_TwrId"));
        }
    LblIlosc->setText("[" + QString::number(engine_.Ilosc()) + "]");
    // Selecting row 0 fires currentRowChanged; the explicit call below also covers an empty list
    // by clearing the panel.
    if (DBLookupListBox2->count() > 0)
        DBLookupListBox2->setCurrentRow(0);
    PokazBiezacy();
}

void TFrmWyborTowaru::PokazBiezacy()
{
    TAdoQuery& q = DM->AQc1;
    const int r = DBLookupListBox2->currentRow();
    // Seven empty strings, which is what the panel shows when no row can be read.
    QStringList v(7);
    // The list row index is used as a record index: the dataset is rewound and stepped r times,
    // which holds only while the list keeps dataset order, as PokazListe builds it.
    if (r >= 0 && q.Active() && r < q.RecordCount()) {
        q.First();
        for (int i = 0; i < r; ++i)
            q.Next();
        int i = 0;
        for (const char* f : {"Twr_Nazwa", "Twr_Kod", "Twr_EAN", "Twr_KodDostawcy", "Twr_NumerKat", "Twr_PLU", "Twr_Opis"})
            v[i++] = q.AsString(f);
    }
    DBText1->setText(v[0]);
    PoleTwrKod->setText(v[1]);
    DBText2->setText(v[2]);
    DBText3->setText(v[3]);
    DBText4->setText(v[4]);
    DBText5->setText(v[5]);
    DBMemo1->setPlainText(v[6]);
}

void TFrmWyborTowaru::Timer1Timer()
{
    Timer1->stop();
    try {
        // A filter error is only logged; PokazListe still runs and, with the dataset left closed,
        // shows an empty list and "[0]".
        engine_.Filtruj(PoleFiltra(), Filtr->text());
    } catch (const QzError& e) {
        LogToFile("Błąd filtrowania towarów: " + e.Message());
    }
    PokazListe();
}

int TFrmWyborTowaru::exec()
{
    // Clears the previous answer so that cancelling returns an empty code.
    fret_KOD_TOW.clear();
    k_KOD_TOW->setText(src.kod);
    k_NUMER_KATALOGOWY_TOW->setText(src.numerKat);
    k_OPIS_TOW->setText(src.opis);
    k_NAZWA_TOW->setText(src.nazwa);
    k_EAN_TOW->setText(src.ean);
    k_JM_TOW->setText(src.jm);
    k_CENA_NETTO_TOW->setText(src.cenaNetto + " " + src.waluta);
    try {
        TAdoQuery& c = DM->AQc2;
        lcb_ceny->clear();
        // Each price type becomes an item whose data is its DfC_Lp; BtnAddClick passes that number
        // to Dodaj as the price type.
        for (c.First(); !c.Eof(); c.Next())
            lcb_ceny->addItem(c.AsString("Cena"), c.AsInteger("DfC_Lp"));
        // With no price types the index is -1, and BtnAddClick then refuses to add.
        lcb_ceny->setCurrentIndex(lcb_ceny->count() > 0 ? 0 : -1);
    } catch (const QzError&) {
        LogToFile("Błąd pobierania typów cen towarów.");
    }
    YieldMessages();
    return QDialog::exec();
}

void TFrmWyborTowaru::BtnOKClick()
{
    const int r = DBLookupListBox2->currentRow();
    // Does nothing when the list is empty or no row is selected.
    if (engine_.Ilosc() == 0 || r < 0)
        return;
    // Reloads the panel so that PoleTwrKod holds the selected record's code before it is taken as
    // the answer.
    PokazBiezacy();
    fret_KOD_TOW = PoleTwrKod->text();
    // BtnAdd is disabled only after a successful add, so the result is 1 for a plain choice and 6
    // when a record is chosen after an add in this dialog.
    done(BtnAdd->isEnabled() ? 1 : 6);
}

void TFrmWyborTowaru::BtnAddClick()
{
    // Without a chosen price type the person is told so and nothing is added.
    if (lcb_ceny->currentIndex() < 0) {
        const QString t = "Należy wybrać którą cenę w systemie ustawić dla tego towaru na wartość " +
                          k_CENA_NETTO_TOW->text();
        LogToFile(t);
        Ui().Message(this, windowTitle(), t, UiService::Icon::Information, UiService::Ok);
        return;
    }
    try {
        QVariant sesja = OptimaObj ? OptimaObj->Sesja() : QVariant();
        bool moduly = false;
        // modulyHandlowe is true when either of the two module checks on the login answers 1;
        // without a login object it stays false.
        if (OptimaObj)
            if (auto l = std::dynamic_pointer_cast<erp::Login>(OptimaObj->Login()))
                moduly = l->Moduly(5) == 1 || l->Moduly(17) == 1;
        const QString kod = engine_.Dodaj(sesja, src, Filtr->text(), cb_kod_z_filtra->isChecked(),
                                          cb_set_dostawca->isChecked(), lcb_ceny->currentData().toInt(), moduly);
        // setText restarts the timer at one second through textChanged, and the start below
        // shortens that to half a second, so the list soon shows the new record.
        Filtr->setText(kod);
        // Disabling Add stops a second add of the same item and turns a later choice into result
        // 6.
        BtnAdd->setEnabled(false);
        Timer1->start(500);
        Filtr->setFocus();
    } catch (const QzError& e) {
        // Any add error, an unreadable rate or price included, is shown and the dialog stays open.
        const QString t = "Błąd dodawania towaru: " + e.Message();
        LogToFile(t);
        Ui().Message(this, windowTitle(), t, UiService::Icon::Critical, UiService::Ok);
        Filtr->setFocus();
    }
    YieldMessages();
}

bool TFrmWyborTowaru::eventFilter(QObject* o, QEvent* e)
{
    // Keeps typing in the filter box: there, Escape cancels, Enter chooses and the arrows move to
    // the list; in the list, every key except the arrows goes back to the filter box.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (o == Filtr) {
            if (k->key() == Qt::Key_Escape) {
                done(2);
                return true;
            }
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                BtnOKClick();
                return true;
            }
            if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
                DBLookupListBox2->setFocus();
                // The arrow is sent again as a new event after the focus moves, because the
                // original one is consumed by returning true.
                QKeyEvent again(QEvent::KeyPress, k->key(), k->modifiers());
                QCoreApplication::sendEvent(DBLookupListBox2, &again);
                return true;
            }
        } else if (o == DBLookupListBox2 && k->key() != Qt::Key_Up && k->key() != Qt::Key_Down) {
            Filtr->setFocus();
            // Dropping the selection and putting the caret at the end make a forwarded character
            // extend the filter text instead of replacing it.
            Filtr->deselect();
            Filtr->end(false);
            QKeyEvent again(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
            QCoreApplication::sendEvent(Filtr, &again);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Runs the dialog modally on the stack and returns exec's result, with the picked or added code
// coming back through kod.
int DopasujTowarOknem(QWidget* owner, const TTowarZrodlowy& z, QString& kod)
{
    TFrmWyborTowaru d(owner);
    // The title names the searched value, and says so when the search was by EAN.
    d.setWindowTitle(d.windowTitle() + (z.poEan ? " zamiast EAN:" + z.szukany : " zamiast " + z.szukany));
    d.Filtr->setText(z.szukany);
    if (z.poEan)
        d.rbEAN->setChecked(true);
    // src is set before exec, which copies it into the labels.
    d.src = z;
    const int r = d.exec();
    kod = d.ret_KOD_TOW();
    return r;
}
