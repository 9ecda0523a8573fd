#include "trade/tools/prp.h"

#include "core/log.h"
#include "core/globals.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/connstr.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>

namespace {

TCurrency Cur(double v) { return static_cast<TCurrency>(std::llround(v * 10000.0)); }
TCurrency Obetnij(TCurrency c) { return c - c % 100; }  // towards zero, to 0.01

// a * b / c to the grosz, halves away from zero (c > 0). Worked out whole:
// the product of two amounts overflows 64 bits, and a double would not keep
// the grosz of a large one.
TCurrency CzescDoGrosza(TCurrency a, TCurrency b, TCurrency c)
{
    const __int128 l = static_cast<__int128>(a) * b;
    const __int128 m = static_cast<__int128>(c) * 100;
    const __int128 q = l >= 0 ? (l + m / 2) / m : -((-l + m / 2) / m);
    return static_cast<TCurrency>(q * 100);
}

QString NowaUwaga(const QString& uwagi, const QString& tekst)
{
    return uwagi + (uwagi.isEmpty() ? QString() : QStringLiteral("\r\n")) + tekst;
}

}  // namespace

void TPrpEngine::WriteLog(const QString& text)
{
    LogToFile(text);
    if (OnLog)
        OnLog(text);
}

double TPrpEngine::CzytajLiczbe(const QString& text)
{
    QString t = text;
    const int c = t.indexOf(',');
    if (c >= 0)
        t[c] = '.';
    return StrToFloat(t, FmtDot);
}

QString TPrpEngine::Kwota(TCurrency c) { return FloatToStr(double(c) / 10000.0, FmtDot); }

std::shared_ptr<erp::BusinessObject> TPrpEngine::BiezacyDokument()
{
    if (!OptimaObj)
        throw QzError("Brak kontekstu Optimy", "EOleException");
    if (auto d = std::dynamic_pointer_cast<erp::BusinessObject>(erp::FromVariant(OptimaObj->DokHaMag())))
        return d;
    // Without the current object the document is taken from the ERP's own session.
    auto s = erp::SessionOf(OptimaObj->Sesja());
    if (!s)
        throw QzError("Brak sesji Optimy", "EOleException");
    const int id = recID ? recID : int(OptimaObj->recID());
    return s->CreateObject("CDN.DokumentyHaMag")->Item("Trn_TrnId=" + QString::number(id));
}

const QString TPrpEngine::kZnakRabatu = QStringLiteral("Udzielono proporcjonalnego rabatu ");
const QString TPrpEngine::kZnakPowiekszenia = QStringLiteral("Powiększono rabat każdej pozycji o ");

QString TPrpEngine::Adnotacja(const QString& uwagi, const QString& znak)
{
    static const QRegularExpression kKoniecLinii("\r?\n");
    for (const QString& linia : uwagi.split(kKoniecLinii))
        if (linia.startsWith(znak))
            return linia;
    return QString();
}

bool TPrpEngine::JuzByl(const QString& uwagi, const QString& znak, const QString& co, const QString& numer,
                        const QString& czego)
{
    // Work done on the document once is not done again by a repeated run:
    // the remarks say it was done. Removing that note in the document is
    // how the work is asked for again on purpose.
    const QString linia = Adnotacja(uwagi, znak);
    if (linia.isEmpty())
        return false;
    WriteLog("Dokument " + numer + " ma już " + czego + " - pomijam");
    Rozliczenie.JuzByl(co, "uwagi dokumentu: " + Quoted(linia) + " (aby powtórzyć, usuń tę adnotację z uwag dokumentu)");
    return true;
}

bool TPrpEngine::WJednostce(const QString& polaczenie, const std::function<bool()>& praca)
{
    TAdoConnection baza;
    baza.SetConnectionString(polaczenie);
    TJednostkaPracy jednostka(baza);
    const bool zapisac = praca();
    if (zapisac)
        jednostka.Zatwierdz();
    else
        jednostka.Wycofaj();
    return zapisac;
}

bool TPrpEngine::RabatKwotowy(const QString& kwotaTekst)
{
    std::shared_ptr<erp::Login> login = login_;
    if (!login && OptimaObj)
        login = std::dynamic_pointer_cast<erp::Login>(OptimaObj->Login());
    if (!login)
        throw QzError("Brak sesji Optimy: nie można otworzyć sesji", "EOleException");
    const int id = recID ? recID : (OptimaObj ? int(OptimaObj->recID()) : 0);
    const TCurrency D = Cur(CzytajLiczbe(kwotaTekst));
    Rozliczenie.Przeczytano();
    QString co = "rabat dokumentu o ID " + QString::number(id);
    auto sesja = login->CreateSession();
    WriteLog(" sesja obj created");
    try {
        if (auto own = erp::SessionOf(OptimaObj ? OptimaObj->Sesja() : QVariant()))
            own->GetLogin()->PushBackConnection(erp::ToVariant(sesja->GetConnection()), 0);
    } catch (const QzError&) {
    }
    if (DebugLevel > 1 && OptimaObj)
        WriteLog("ACStr:" + MaskConnectionString(OptimaObj->AdoConnectionString()));
    const auto odmowa = [&](const QString& powod) {
        WriteLog(powod);
        Rozliczenie.Odrzucono(co, powod);
        return false;
    };
    // The positions are worked out in the session, outside any unit (nothing
    // is written until the save), serving the window's events between them;
    // a stop withdraws them all.
    // The positions as the database holds them, taken before the document is
    // read and again in the unit that saves it: positions another program
    // saved in between would be overwritten by the ones worked out here.
    const QString polaczenie = sesja->GetConnection()->ConnectionString();
    const auto stanPozycji = [&polaczenie, id] {
        TAdoConnection baza;
        baza.SetConnectionString(polaczenie);
        TAdoQuery q(&baza);
        q.SetSQL("select TrE_TrEID, TrE_TwrKod, TrE_Ilosc, TrE_Cena0, TrE_CenaT, TrE_Rabat, TrE_WartoscNetto,"
                 " TrE_WartoscBrutto from CDN.TraElem where TrE_TrNId = :id order by TrE_TrEID");
        q.SetParam("id", id);
        q.Open();
        QStringList stan;
        for (; !q.Eof(); q.Next()) {
            QStringList wiersz;
            for (const QString& pole : q.FieldNames())
                wiersz << q.Value(pole).toString();
            stan << wiersz.join(u'|');
        }
        return stan;
    };
    const QStringList pozycjePrzed = stanPozycji();
    auto lista = sesja->CreateObject("CDN.DokumentyHaMag");
    WriteLog(" dokumenty list obj created");
    auto dok = lista->Item("Trn_TrnId=" + QString::number(id));
    WriteLog(" dokument obj created");
    const QString numer = dok->Get("NumerPelny").toString();
    co = "rabat dokumentu " + numer;
    // A confirmed document cannot take a discount.
    if (dok->Get("Bufor").toInt() != 1)
        return odmowa("Dokument " + numer + " NIE jest w buforze.");
    const QString uwagiPrzed = dok->Get("Uwagi").toString();
    if (JuzByl(uwagiPrzed, kZnakRabatu, co, numer, "rabat proporcjonalny"))
        return false;
    const bool odNetto = dok->Get("TypNB").toInt() == 1;
    const QString pole = odNetto ? "WartoscNettoWal" : "WartoscBruttoWal";
    const auto pozycje = dok->Children("Elementy")->All();
    TCurrency S = 0;
    for (const auto& p : pozycje)
        S += Cur(p->Get(pole).toDouble());
    WriteLog(Quoted(odNetto ? "od Netto" : "od Brutto") + ", ilosc el.: " + QString::number(pozycje.size()) +
             ", suma: " + Kwota(S));
    if (S == 0)
        return odmowa("Suma wartości pozycji dokumentu wynosi 0 - nie ma czego rabatować.");
    // An amount beyond the total would turn prices negative.
    if (D < 0 || D > S)
        return odmowa("Kwota rabatu " + Kwota(D) + " musi mieścić się w przedziale od 0 do " + Kwota(S) + ".");
    // The discount of a position is a step of a running total: the discount
    // up to a position is the amount times the share of the values up to it,
    // to the grosz, so the steps add up to the amount asked however many
    // positions share it (a part of a grosz cut off each of 1,500 positions
    // would have added up to zlotys). What a position cannot take - its
    // price is kept to the grosz and its value is the quantity times that
    // price - is carried to the next one. A position of quantity 1, where
    // there is one, is worked out last: it can take what is left to the grosz.
    QList<int> kolejnosc;
    kolejnosc.reserve(pozycje.size());
    for (int i = 0; i < pozycje.size(); ++i)
        kolejnosc << i;
    for (int i = int(pozycje.size()) - 1; i >= 0; --i)
        if (pozycje[i]->Get("Ilosc").toDouble() == 1.0) {
            kolejnosc.move(kolejnosc.indexOf(i), kolejnosc.size() - 1);
            break;
        }
    STOPFLAGA = 0;
    TCurrency C = 0;
    TCurrency sumaWartosci = 0;  // of the positions worked out so far
    TCurrency rabatDotad = 0;    // the discount they were given
    for (int n = 0; n < kolejnosc.size(); ++n) {
        if (n > 0) {
            if (ProcessEvents)
                ProcessEvents();
            if (STOPFLAGA) {
                KoniecPrzerwanego(TekstPrzerwania(), n, int(pozycje.size()), "pozycji",
                                  "Rabat nie został udzielony - dokument " + numer + " pozostaje bez zmian.",
                                  [this](const QString& l) { WriteLog(l); });
                Rozliczenie.Przerwano();
                return false;
            }
        }
        const int i = kolejnosc[n];
        const auto& p = pozycje[i];
        const TCurrency V = Cur(p->Get(pole).toDouble());
        const double cenaPrzed = p->Get("CenaWWD").toDouble();
        sumaWartosci += V;
        const TCurrency rabatPo = CzescDoGrosza(D, sumaWartosci, S);
        const TCurrency T0 = V - (rabatPo - rabatDotad) + C;
        rabatDotad = rabatPo;
        const TCurrency T = Obetnij(T0);
        const double ilosc = p->Get("Ilosc").toDouble();
        if (opRabatem) {
            const double c0 = p->Get("Cena0WD").toDouble();
            // The percent is worked out per unit, so any quantity reaches T.
            if (c0 != 0 && ilosc != 0)
                p->Set("Rabat", 100.0 * (1.0 - (double(T) / 10000.0 / ilosc) / c0));
        } else {
            p->Set(pole, double(T) / 10000.0);
        }
        const double cenaPo = p->Get("CenaWWD").toDouble();
        const TCurrency P = Obetnij(Cur(cenaPo));
        const TCurrency W = static_cast<TCurrency>(std::llround(ilosc * double(P)));
        C = T0 - W;
        if (Cur(p->Get(pole).toDouble()) != W)
            p->Set(pole, double(W) / 10000.0);
        WriteLog("poz[" + QString::number(i) + "]: cena:" + FloatToStr(cenaPrzed, FmtDot) + ",  wartość:" + Kwota(V) +
                 ", po rabacie: " + Kwota(T0) + ", cena po rab= " + FloatToStr(cenaPo, FmtDot) +
                 ", cena po obcieciu= " + Kwota(P) + ", ilosc= " + FloatToStr(ilosc, FmtDot) +
                 ", iloscJM= " + FloatToStr(p->Get("IloscJM").toDouble(), FmtDot) + ", wart_test= " + Kwota(W) +
                 ", roznica= " + Kwota(C));
    }
    dok->Call("PrzeliczAgregaty", {0});
    const TCurrency S2 = Cur(dok->Get(odNetto ? "RazemNettoWal" : "RazemBruttoWal").toDouble());
    const QString waluta = dok->Get("WalutaSymbol").toString();
    // Only the quantities of the last positions can keep the amount from
    // being reached to the grosz; the remarks say what was given.
    if (S - S2 != Obetnij(D + 50))
        WriteLog("Uwaga: udzielono rabatu " + Kwota(S - S2) + " " + waluta + " zamiast " + Kwota(Obetnij(D + 50)) +
                 " - ceny pozycji są liczone z dokładnością do grosza.");
    const QString tekst = trybProcentowy ? kZnakRabatu + procentTekst + " procentowego w wysokości " +
                                               Kwota(S - S2) + " " + waluta
                                         : kZnakRabatu + "kwotowego w wysokości " + Kwota(S - S2) + " " + waluta;
    const QString uwagi = NowaUwaga(uwagiPrzed, tekst);
    // The unit holds the company's write lock from asking the database
    // whether the document is still in the buffer and without a discount to
    // its save: a discount another run saved meanwhile is seen, not doubled.
    const bool zapisano = WJednostce(polaczenie, [&] {
        TAdoConnection baza;
        baza.SetConnectionString(polaczenie);
        TAdoQuery q(&baza);
        q.SetSQL("select TrN_Uwagi, TrN_Bufor from CDN.TraNag where TrN_TrNID = :id");
        q.SetParam("id", id);
        q.Open();
        if (!q.IsEmpty()) {
            const QString uwagiWBazie = q.AsString("TrN_Uwagi");
            const int bufor = q.AsInteger("TrN_Bufor");
            q.Close();
            if (bufor != 1)
                return odmowa("Dokument " + numer + " NIE jest w buforze.");
            if (JuzByl(uwagiWBazie, kZnakRabatu, co, numer, "rabat proporcjonalny"))
                return false;
        }
        if (stanPozycji() != pozycjePrzed)
            return odmowa("Pozycje dokumentu " + numer +
                          " zmieniono w czasie liczenia rabatu - rabat nie został udzielony. Uruchom go ponownie.");
        WriteLog("opis:" + uwagi);
        dok->Set("Uwagi", uwagi);
        sesja->Save();
        return true;
    });
    if (!zapisano)
        return false;
    WriteLog("zapisano sesję");
    Rozliczenie.Zaksiegowano();
    return true;
}

bool TPrpEngine::RabatProcentowy(const QString& procent, QString& kwotaTekst)
{
    const double p = CzytajLiczbe(procent);
    auto dok = BiezacyDokument();
    const bool odNetto = dok->Get("TypNB").toInt() == 1;
    WriteLog(odNetto ? "typ dokumentu: od Netto" : "typ dokumentu: od Brutto");
    const TCurrency a = static_cast<TCurrency>(std::llround(p / 100.0 * 10000.0));
    const TCurrency G = Cur(dok->Get(odNetto ? "RazemNettoWal" : "RazemBruttoWal").toDouble());
    const TCurrency A = static_cast<TCurrency>(
        std::llround(static_cast<long double>(10000 - a) * static_cast<long double>(G) / 10000.0L));
    WriteLog("rabat: " + Kwota(G) + "*" + FloatToStr(double(10000 - a) / 10000.0, FmtDot) + " --> " + Kwota(A));
    trybProcentowy = true;
    procentTekst = procent;
    kwotaTekst = Kwota(G - A);
    return RabatKwotowy(kwotaTekst);
}

bool TPrpEngine::OdejmijProcenty(const QString& punkty)
{
    const TCurrency x = Cur(CzytajLiczbe(punkty));
    auto dok = BiezacyDokument();
    auto s = dok->GetSession();
    if (!s)
        throw QzError("Brak sesji dokumentu", "EOleException");
    Rozliczenie.Przeczytano();
    const QString numer = dok->Get("NumerPelny").toString();
    const QString co = "rabat pozycji dokumentu " + numer;
    const auto odmowa = [&](const QString& powod) {
        WriteLog(powod);
        Rozliczenie.Odrzucono(co, powod);
        return false;
    };
    QString t = punkty;
    const int c = t.indexOf(',');
    if (c >= 0)
        t[c] = '.';
    // The document is the one open in the ERP (its unsaved changes go with
    // it), but whether it was raised already is asked of the database inside
    // the unit that saves it: a raise another run saved since the document
    // was opened is seen, so two runs at once raise it once.
    const bool zapisano = WJednostce(s->GetConnection()->ConnectionString(), [&] {
        QString uwagiWBazie;
        if (!dok->IsNew()) {
            TAdoConnection baza;
            baza.SetConnectionString(s->GetConnection()->ConnectionString());
            TAdoQuery q(&baza);
            q.SetSQL("select TrN_Uwagi from CDN.TraNag where TrN_TrNID = :id");
            q.SetParam("id", dok->ID());
            q.Open();
            if (!q.IsEmpty())
                uwagiWBazie = q.AsString("TrN_Uwagi");
        }
        const QString uwagiPrzed = dok->Get("Uwagi").toString();
        if (JuzByl(uwagiWBazie, kZnakPowiekszenia, co, numer, "powiększony rabat pozycji") ||
            JuzByl(uwagiPrzed, kZnakPowiekszenia, co, numer, "powiększony rabat pozycji"))
            return false;
        if (dok->Get("Bufor").toInt() != 1)
            return odmowa("Dokument " + numer + " NIE jest w buforze.");
        const auto pozycje = dok->Children("Elementy")->All();
        // Every position's new discount is checked before any is changed.
        for (const auto& p : pozycje) {
            const TCurrency r = Cur(p->Get("Rabat").toDouble()) + x;
            if (r < 0 || r > 100 * 10000)
                return odmowa("Rabat pozycji " + p->Get("TowarKod").toString() + " wyniósłby " + Kwota(r) +
                              "% - musi mieścić się w przedziale od 0 do 100%.");
        }
        for (const auto& p : pozycje)
            p->Set("Rabat", double(Cur(p->Get("Rabat").toDouble()) + x) / 10000.0);
        dok->Call("PrzeliczAgregaty", {0});
        const QString uwagi = NowaUwaga(uwagiPrzed, kZnakPowiekszenia + t + "%");
        WriteLog("opis:" + uwagi);
        dok->Set("Uwagi", uwagi);
        s->Save();
        return true;
    });
    if (!zapisano)
        return false;
    WriteLog("zapisano sesję");
    Rozliczenie.Zaksiegowano();
    return true;
}

// ---------------------------------------------------------------------------

TFrmPRP::TFrmPRP(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmPRP");
    setWindowTitle("Rabaty...");
    resize(578, 275);
    auto* g = new QGridLayout(this);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setToolTip("Tu wpisz wartość rabatu...");
        return e;
    };
    Edit1 = edit("Edit1");
    RabatKwotowy = new QPushButton("Proporcjonalny Rabat Kwotowy", this);
    RabatKwotowy->setObjectName("RabatKwotowy");
    RabatKwotowy->setToolTip("Uwaga - mogą występować zaokrąglenia w górę oraz w dół.\r\n"
                             "Związane jest to ze sposobem przechywania cen w Optimie: \r\n"
                             "dokładność do 1 grosza (zamiast np. do setnych części grosza)");
    op_rabatem = new QCheckBox("Zmieniaj rabat zamiast ceny", this);
    op_rabatem->setObjectName("op_rabatem");
    op_rabatem->setToolTip("W wersjach 2016.5.1-2017.6.1 Optima posiada usterkę, przez którą\r\n"
                           " podczas ustawiania ceny pozycji - jej wartość jest również kopiowana \r\n"
                           "jako cena początkowa. W efekcie nie pokazuje się rabat pozycji. \r\n"
                           "To zaznaczenie niweluje opisywaną usterkę. Od wersji 2018.0.1 Poprawiono zachowanie programu.");
    Edit2 = edit("Edit2");
    RabatProcentowy = new QPushButton("Proporcjonalny Rabat Procentowy", this);
    RabatProcentowy->setObjectName("RabatProcentowy");
    RabatProcentowy->setToolTip("Proporcjonalny rabat procentowy do ceny towarów");
    Edit3 = edit("Edit3");
    OdejmijProcenty = new QPushButton("Powiększ rabat każdej pozycji o x%", this);
    OdejmijProcenty->setObjectName("OdejmijProcenty");
    OdejmijProcenty->setToolTip("Dodaje x % rabatu do każdej pozycji");
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setPlainText("Memo1");
    Memo1->hide();
    g->addWidget(Edit1, 0, 0);
    g->addWidget(RabatKwotowy, 0, 1);
    g->addWidget(op_rabatem, 1, 1);
    g->addWidget(Edit2, 2, 0);
    g->addWidget(RabatProcentowy, 2, 1);
    g->addWidget(Edit3, 3, 0);
    g->addWidget(OdejmijProcenty, 3, 1);
    g->addWidget(Memo1, 4, 0, 1, 2);
    engine_.OnLog = [this](const QString& t) {
        // Shown by Ctrl+Shift+U: it keeps its lines also once the window is
        // closed (a stopped run's last lines among them).
        if (!Memo1->isHidden())
            Memo1->appendPlainText(t);
    };
    engine_.ProcessEvents = [] { YieldMessages(); };
    PrzyciskImportu(
        RabatKwotowy, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { RabatKwotowyClick(); });
    PrzyciskImportu(
        RabatProcentowy, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { RabatProcentowyClick(); });
    PrzyciskImportu(
        OdejmijProcenty, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [this](const QString& l) { engine_.WriteLog(l); }, [this] { OdejmijProcentyClick(); });
    DopiszWersjeDoTytulu(this);
}

void TFrmPRP::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
}

void TFrmPRP::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_U && (e->modifiers() & Qt::ControlModifier) && (e->modifiers() & Qt::ShiftModifier))
        Memo1->show();
    QDialog::keyReleaseEvent(e);
}

void TFrmPRP::Rozlicz(const std::function<bool()>& f, bool zawszeZamknij)
{
    // While a tool serves the window's events, no tool is started again.
    if (dziala_)
        return;
    engine_.opRabatem = op_rabatem->isChecked();
    engine_.Rozliczenie.Wyczysc();
    auto log = [this](const QString& l) { engine_.WriteLog(l); };
    bool zapisano = false;
    // A failed ERP call ends the run with its reason: nothing was saved. An
    // error no later run escapes (the company held by another program, a
    // full disk) ends it as a stop.
    dziala_ = true;
    const bool bezBledu = PrzebiegImportu(this, engine_.Rozliczenie, [&] { zapisano = f(); }, log);
    dziala_ = false;
    if (!bezBledu)
        return;
    ZakonczImport(this, engine_.Rozliczenie, log);
    if (zapisano && (zawszeZamknij || !Memo1->isVisible()))
        accept();
}

void TFrmPRP::done(int r)
{
    // Closed during a tool's run (by the person, or by the program when a
    // later call from the ERP ended): the run stops after its current
    // position, and nothing of the document is saved.
    if (dziala_)
        engine_.STOPFLAGA = 1;
    QDialog::done(r);
}

void TFrmPRP::RabatKwotowyClick()
{
    Rozlicz([this] { return engine_.RabatKwotowy(Edit1->text()); });
}

void TFrmPRP::RabatProcentowyClick()
{
    Rozlicz([this] {
        QString kwota;
        const bool ok = engine_.RabatProcentowy(Edit2->text(), kwota);
        Edit1->setText(kwota);
        return ok;
    });
}

void TFrmPRP::OdejmijProcentyClick()
{
    // A number that cannot be read is bad input, not a run: its message, the
    // window stays open.
    try {
        TPrpEngine::CzytajLiczbe(Edit3->text());
    } catch (const QzError& e) {
        const QString t = "Błąd: " + e.Message();
        engine_.WriteLog(t);
        Ui().Message(this, windowTitle(), t, UiService::Icon::Critical, UiService::Ok);
        return;
    }
    // The percent-point tool closes the window also in the diagnostic state.
    Rozlicz([this] { return engine_.OdejmijProcenty(Edit3->text()); }, true);
}
