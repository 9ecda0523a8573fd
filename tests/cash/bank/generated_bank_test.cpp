// Bank statements written anew from a seed, in every kind the bank window
// reads (ING and PKO BP MT940, mBank MBiznes and MultiPlus, Santander), in the
// system currency and, where the layout names one, in a foreign one; read
// into a fresh company and checked by the shared harness of generated files.
// The payers vary: contractors known by their account or by their SIMP id,
// strangers with an account, a SIMP id or names only, a contractor the
// company knows by another id, fees of the home bank; twins of one day and
// amount, one payer on two days, the very same operation twice.
#include "tests/cash/cash_fixture.h"
#include "tests/support/generated.h"

#include "platform/db/adodataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSet>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace cashtest;

namespace {

// The report the fixture opens: March 2025 on the account below.
const QDate kOd(2025, 3, 1), kDo(2025, 3, 31);
const QString kRachunekFirmy = QStringLiteral("12114020040000310276543210");
const QString kNieokreslony = QStringLiteral("!NIEOKREŚLONY!");

// The contractors the generated payers are drawn from: each known by an
// account and a SIMP id; the last one by its SIMP id alone (the file gives
// an account it does not know: the company knows it by another id).
struct Znany {
    QString kod, nazwa, konto, simp;
};
const QList<Znany>& Znani()
{
    static const QList<Znany> z = [] {
        QList<Znany> l;
        gen::Los los(4242);
        const QStringList nazwy = {"ŁĄKA SPÓŁKA Z O.O.", "ŹRÓDŁO ŻÓŁW S.J.", "PIEKARNIA GĘŚ", "MŁYN ĆMA",
                                   "HURTOWNIA ŚWIERK"};
        for (int i = 0; i < nazwy.size(); ++i)
            l << Znany{"GEN" + QString::number(i + 1), nazwy[i], gen::Konto(los),
                       "SIMPGEN" + QString::number(i + 1).rightJustified(8, u'0')};
        return l;
    }();
    return z;
}

enum class Rodzaj { Ing, Pko, MBiznes, MultiPlus, Santander };

bool Mt940(Rodzaj r)
{
    return r == Rodzaj::Ing || r == Rodzaj::Pko;
}

// The payer kinds of a generated operation.
enum Platnik {
    PoKoncie,      // a contractor by its account
    PoSimp,        // a contractor by its SIMP id, no account
    PoSimpIKoncie, // a contractor by its SIMP id, with an account nobody has
    ObcyKonto,     // a stranger with an account
    ObcySimp,      // a stranger with a SIMP id, no account
    ObcyNazwa,     // a stranger by names only
    InnyId,        // a contractor the company knows by its SIMP id; the file gives an account
    Oplata,        // a fee of the home bank (no account, a fee text)
};

// The names the records of the catch-all keep, without blanks (the ERP cuts
// them into parts of 50, where a blank may fall at a cut).
QString BezBialych(const QString& t)
{
    QString w;
    for (QChar c : t)
        if (!c.isSpace())
            w += c;
    return w;
}

class GeneratedBank : public CashTest {
protected:
    void TearDown() override
    {
        // Each format's last company is checked by the harness after every run.
        sprawdzRegulyFirmy = false;
        CashTest::TearDown();
    }

    // A fresh company as the fixture makes it, with the known contractors;
    // the report's account in the currency asked for.
    void NowaFirma(const QString& waluta, bool zKursem = true)
    {
        if (ctx) {
            SetUiService(oldUi);
            OptimaObj = nullptr;
            delete ctx;
            ctx = nullptr;
            sesja.reset();
            login.reset();
            DM->AC.Close();
        }
        const bool wlasny = ownDm;
        CashTest::SetUp();
        ownDm = ownDm || wlasny;
        kody_.clear();
        for (const Znany& z : Znani()) {
            TAdoQuery q(&DM->AC);
            q.SetSQL("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_RachunekNr, Knt_RachunekNr0, Knt_KontoOdb,"
                     " Knt_KontoDost, Knt_Zezwolenie) values (:k, :n, :r, :r0, '201-2', '202-2', :s)");
            q.SetParam("k", z.kod);
            q.SetParam("n", z.nazwa);
            const bool tylkoSimp = &z == &Znani().last();
            q.SetParam("r", tylkoSimp ? QString() : z.konto);
            q.SetParam("r0", tylkoSimp ? QString() : z.konto);
            q.SetParam("s", z.simp);
            q.ExecSQL();
        }
        // A currency account as the ERP keeps one: its rate with the type it
        // was taken from, which its records carry.
        if (waluta != "PLN" && zKursem)
            Exec("update CDN.BnkRachunki set BRa_Waluta = '" + waluta + "', BRa_KursL = 4.2954, BRa_KursM = 1,"
                 " BRa_KursNumer = (select WKu_WKuID from CDN.TypyKursowWalut where WKu_Symbol = 'NBP')"
                 " where BRa_Symbol = 'BANK'");
        // One kept without its rate type, at the placeholder rate 1.
        if (waluta != "PLN" && !zKursem)
            Exec("update CDN.BnkRachunki set BRa_Waluta = '" + waluta + "', BRa_KursL = 1, BRa_KursM = 1,"
                 " BRa_KursNumer = 0 where BRa_Symbol = 'BANK'");
    }

    // The codes of the contractors records were read back on, by id.
    QHash<qint64, QString> kody_;

    // The records of one statement file.
    QList<gen::Rekord> Generuj(gen::Los& los, Rodzaj rodzaj, const QString& waluta, bool bledy = true)
    {
        QList<gen::Rekord> r;
        const int n = los.Czy(10) ? los.Od(13, 30) : los.Od(1, 12);
        const int wyciagi = Mt940(rodzaj) ? los.Od(1, std::min(3, n)) : 1;
        QList<int> rodzaje = {PoKoncie, ObcyKonto, ObcyNazwa, Oplata};
        if (Mt940(rodzaj))
            rodzaje << PoSimp << PoSimpIKoncie << ObcySimp << InnyId;
        else if (rodzaj == Rodzaj::Santander)
            rodzaje = {PoKoncie};  // every card payment has the installation's one counter-account
        const QStringList oplaty = TRaZozIz::DomyslnePlatneOperacje();
        for (int i = 0; i < n; ++i) {
            gen::Rekord x;
            x.Rodzaj = "operacja";
            x.Waluta = waluta == "PLN" ? QString() : waluta;
            x.Inne["wyciag"] = Mt940(rodzaj) ? i * wyciagi / n : 0;
            // A twin of an earlier operation: one day, amount and title, another
            // payer; or one payer on another day; or the very same operation.
            const int blizniak = i > 0 && los.Czy(25) ? los.Od(0, i - 1) : -1;
            const int jak = los.Od(0, 2);
            // The bank's own reference of the operation: its own whatever the
            // order the statement is exported in (PKO BP prints it among the
            // payer's names); an operation repeated is another transaction.
            x.Inne["ref"] = QString::number(i + 1).rightJustified(13, u'0');
            if (blizniak >= 0 && jak == 2 && int(r[blizniak].Inne["wyciag"].toInt()) == x.Inne["wyciag"].toInt()) {
                gen::Rekord k = r[blizniak];
                k.Inne["ref"] = x.Inne["ref"];
                r << k;
                continue;
            }
            x.Data = los.Data(kOd, kDo);
            x.Kwota = los.Kwota(0.01, 20000) * (los.Czy(50) ? 1 : -1);
            x.Inne["tytul"] = "Zapłata nr " + QString::number(i + 1) + " " + gen::Tekst(los, 20);
            int kto = los.Z(rodzaje);
            if (blizniak >= 0 && jak == 0) {
                x.Data = r[blizniak].Data;
                x.Kwota = r[blizniak].Kwota;
                x.Inne["tytul"] = r[blizniak].Inne["tytul"];
            }
            // Operations after the report's last day are refused (a twin of
            // one of them too).
            if (rodzaj != Rodzaj::Santander && los.Czy(8))
                x.Data = kDo.addDays(los.Od(1, 3));
            if (x.Data > kDo)
                x.Odrzucony = "poza zakresem raportu";
            if (rodzaj == Rodzaj::Santander) {
                x.Inne["karta"] = QString::number(los.Od(1000, 9999));
                x.Inne["sklep"] = "SKLEP " + gen::Tekst(los, 20);
                x.Inne["tytul"] = "OSOBA " + QString::number(i + 1) + " " + gen::Tekst(los, 20);
            }
            gen::Strona& s = x.Strona;
            const Znany& z = rodzaj == Rodzaj::Santander ? Znani().first() : Znani()[los.Od(0, int(Znani().size()) - 2)];
            s.stan = gen::Strona::Stan::Brak;
            s.Nazwa = gen::Tekst(los, 30).toUpper();
            switch (kto) {
            case PoKoncie:
                s = {gen::Strona::Stan::Znana, {}, z.kod, z.nazwa, z.konto};
                break;
            case PoSimp:
                s = {gen::Strona::Stan::Znana, {}, z.kod, z.nazwa, {}, z.simp};
                break;
            case PoSimpIKoncie:
                s = {gen::Strona::Stan::Znana, {}, z.kod, z.nazwa, gen::Konto(los), z.simp};
                break;
            case ObcyKonto:
                s.Konto = gen::Konto(los);
                break;
            case ObcySimp:
                s.Simp = "SIMPX" + QString::number(los.Od(100000, 999999));
                break;
            case ObcyNazwa:
                break;
            case InnyId:
                s = {gen::Strona::Stan::InnyId, {}, Znani().last().kod, Znani().last().nazwa, gen::Konto(los)};
                break;
            case Oplata:
                s.Nazwa.clear();
                x.Inne["oplata"] = los.Z(oplaty);
                break;
            }
            x.Inne["platnik"] = kto;
            r << x;
        }
        // Some operations carry no reference of the bank ("NONREF"): the
        // balance after them tells them apart. Santander's payments have
        // their time of day.
        for (gen::Rekord& x : r) {
            if (Mt940(rodzaj) && los.Czy(20))
                x.Inne["nonref"] = true;
            if (rodzaj == Rodzaj::Santander)
                x.Inne["czas"] = QString("%1:%2:%3").arg(los.Od(6, 21), 2, 10, QChar('0')).arg(los.Od(0, 59), 2, 10, QChar('0'))
                                     .arg(los.Od(0, 59), 2, 10, QChar('0'));
        }
        Salda(r, 1000);
        // A number or date that cannot be read, is empty or holds part of a
        // grosz in one row: its statement is refused whole, by that field's
        // name (never booked with a default in its place).
        if (bledy && los.Czy(8)) {
            const int i = los.Od(0, int(r.size()) - 1);
            const QStringList pola = Mt940(rodzaj)                   ? QStringList{"kwota", "data", "dataks", "saldo"}
                                     : rodzaj == Rodzaj::Santander ? QStringList{"kwota", "data", "czas"}
                                                                    : QStringList{"kwota", "data", "dataop", "saldo"};
            const QString pole = los.Z(pola);
            r[i].Inne["zle"] = pole;
            r[i].Inne["zleJak"] = los.Od(0, 2);  // unreadable, empty, below the grosz
            // Each record of the statement knows it (a smaller file made of
            // some of them still has the fault, in its first row).
            for (gen::Rekord& x : r)
                if (!Mt940(rodzaj) || x.Inne["wyciag"] == r[i].Inne["wyciag"]) {
                    x.Odrzucony = ZleSlowo(rodzaj, pole);
                    x.Inne["zleWyciag"] = pole;
                    x.Inne["zleJak"] = r[i].Inne["zleJak"];
                }
        }
        return r;
    }

    // The words a refusal of a field names.
    static QString ZleSlowo(Rodzaj rodzaj, const QString& pole)
    {
        if (Mt940(rodzaj))
            return pole == "kwota" ? "kwoty księgowania" : pole == "data" ? "daty waluty" : pole == "dataks" ? "daty księgowania"
                                                                                                           : "salda początkowego";
        if (pole == "kwota")
            return "Kwota(";
        if (pole == "data")
            return "daty księgowania";
        if (pole == "dataop")
            return "daty operacji";
        if (pole == "czas")
            return "czasu operacji";
        return "Saldo po operacji(";
    }

    // The balances as the bank gives them, in the order it booked the
    // operations from `stan`: each MT940 statement's opening balance, each
    // CSV row's balance after it.
    static double Salda(QList<gen::Rekord>& r, double stan)
    {
        int wyciag = -1;
        double otwarcie = stan;
        for (gen::Rekord& x : r) {
            if (x.Inne["wyciag"].toInt() != wyciag) {
                wyciag = x.Inne["wyciag"].toInt();
                otwarcie = stan;
            }
            stan = gen::Grosze(stan + x.Kwota);
            x.Inne["otwarcie"] = otwarcie;
            x.Inne["saldo"] = stan;
        }
        return stan;
    }

    // A field's text written wrong as a record asks: unreadable, empty, or
    // with part of a grosz.
    static QString Zle(const gen::Rekord& x, const QString& pole, const QString& dobry, const QStringList& zle)
    {
        return x.Inne["zle"].toString() == pole ? zle.value(x.Inne["zleJak"].toInt()) : dobry;
    }

    // The records as written: in a statement refused for a field whose bad
    // row was left out (a smaller file), its first row takes the fault.
    static QList<gen::Rekord> ZBledami(QList<gen::Rekord> r)
    {
        QSet<int> zle, wyciagi;
        for (const gen::Rekord& x : r)
            if (x.Inne.contains("zle"))
                zle.insert(x.Inne["wyciag"].toInt());
        for (gen::Rekord& x : r) {
            const int w = x.Inne["wyciag"].toInt();
            if (x.Inne.contains("zleWyciag") && !zle.contains(w) && !wyciagi.contains(w))
                x.Inne["zle"] = x.Inne["zleWyciag"];
            wyciagi.insert(w);
        }
        return r;
    }

    // A statement file as the bank writes it.
    QString Zapisz(Rodzaj rodzaj, const QString& waluta, const QList<gen::Rekord>& zapisywane, const gen::Zapis& z,
                   const QString& folder)
    {
        const QList<gen::Rekord> rekordy = ZBledami(zapisywane);
        QStringList linie;
        const QList<gen::Rekord> kolejne = gen::WKolejnosci(rekordy, z);
        if (Mt940(rodzaj)) {
            const QChar typ = rodzaj == Rodzaj::Ing ? u'S' : u'N';
            auto kwota = [](double v) { return QString::number(std::fabs(v), 'f', 2).replace(u'.', u','); };
            auto saldo = [&](const QDate& d, double v) {
                return QString(v < 0 ? "D" : "C") + d.toString("yyMMdd") + waluta + kwota(v);
            };
            int wyciagi = 0;
            for (const gen::Rekord& x : rekordy)
                wyciagi = std::max(wyciagi, x.Inne["wyciag"].toInt() + 1);
            double stan = 1000;
            for (int w = 0; w < wyciagi; ++w) {
                // Without the bank's reference only the order tells equal
                // operations apart: a statement holding such an operation is
                // exported in the bank's order.
                bool bezReferencji = false;
                for (const gen::Rekord& x : rekordy)
                    bezReferencji = bezReferencji || (x.Inne["wyciag"].toInt() == w && x.Inne["nonref"].toBool());
                QList<const gen::Rekord*> ops;
                for (const gen::Rekord& x : bezReferencji ? rekordy : kolejne)
                    if (x.Inne["wyciag"].toInt() == w)
                        ops << &x;
                if (ops.isEmpty())
                    continue;
                const QDate dzien = kOd.addDays(w);
                if (ops.first()->Inne.contains("otwarcie"))
                    stan = ops.first()->Inne["otwarcie"].toDouble();
                QString otwarcie = saldo(dzien, stan);
                for (const gen::Rekord* x : ops)
                    otwarcie = Zle(*x, "saldo", otwarcie,
                                   {otwarcie.left(10) + "1O00,00", otwarcie.left(10), otwarcie + "5"});
                linie << ":20:MT940" << ":25:/PL" + kRachunekFirmy << ":28C:" + QString::number(101 + w).rightJustified(5, u'0')
                      << ":60F:" + otwarcie;
                auto operacja = [&](const gen::Rekord& x) {
                    const QString simp = x.Strona.Simp;
                    const bool swrk = rodzaj == Rodzaj::Pko && !simp.isEmpty();
                    const QString ref = "REF" + x.Inne["ref"].toString();
                    QString l61 = ":61:" + Zle(x, "data", x.Data.toString("yyMMdd"), {"25x3" + x.Data.toString("dd"), "", "250230"}) +
                                  Zle(x, "dataks", x.Data.toString("MMdd"), {"1345", "0230", "0000"}) +
                                  (x.Kwota < 0 ? "D" : "C") + Zle(x, "kwota", kwota(x.Kwota), {"1O0,00", "", "12,345"}) +
                                  typ + (x.Strona.Konto.isEmpty() ? "073" : "034") +
                                  (x.Inne["nonref"].toBool() ? QStringLiteral("NONREF") : ref);
                    if (!simp.isEmpty() && !swrk)
                        l61 += "//" + simp;
                    QStringList pola;
                    pola << "~00" + QString(x.Inne.contains("oplata") ? "OPŁATA" : "PRZELEW");
                    // The title and the names in subfields of their words (the
                    // reader joins the subfields by a blank).
                    const QString tytul = x.Inne["tytul"].toString();
                    if (x.Inne.contains("oplata"))
                        pola << "~20" + x.Inne["oplata"].toString() << "~21" + tytul;
                    else
                        pola << "~20" + tytul.section(u' ', 0, 2) << "~21" + tytul.section(u' ', 3);
                    if (!x.Strona.Konto.isEmpty())
                        pola << "~29" + x.Strona.Konto;
                    if (!x.Strona.Nazwa.isEmpty()) {
                        pola << "~32" + x.Strona.Nazwa.section(u' ', 0, 0);
                        if (x.Strona.Nazwa.contains(u' '))
                            pola << "~33" + x.Strona.Nazwa.section(u' ', 1);
                    }
                    if (swrk)
                        pola << "~63SWRK " + ref + simp;
                    linie << l61;
                    if (z.Odstepy) {
                        // Each subfield on a line of its own, as some exports wrap.
                        linie << ":86:" + QString(x.Strona.Konto.isEmpty() ? "073" : "034") + pola.first();
                        linie << pola.mid(1);
                    } else {
                        linie << ":86:" + QString(x.Strona.Konto.isEmpty() ? "073" : "034") + pola.join(QString());
                    }
                };
                double suma = 0;
                for (const gen::Rekord* x : ops) {
                    operacja(*x);
                    suma += x->Kwota;
                }
                // The same statement exported again later: one operation more,
                // of a day after the report's.
                if (z.Wiecej && w == wyciagi - 1) {
                    gen::Rekord d;
                    d.Data = kDo.addDays(1);
                    d.Kwota = 12.34;
                    d.Inne["tytul"] = QStringLiteral("Później dopisana operacja");
                    d.Strona.Nazwa = QStringLiteral("DOPISANY PŁATNIK");
                    d.Inne["ref"] = QStringLiteral("9999999999999");
                    operacja(d);
                    suma += d.Kwota;
                }
                stan = gen::Grosze(stan + suma);
                linie << ":62F:" + saldo(dzien, stan);
            }
        } else if (rodzaj == Rodzaj::Santander) {
            for (const gen::Rekord& x : kolejne)
                linie << x.Inne["tytul"].toString() + ";" + x.Inne["karta"].toString() + ";" + x.Inne["karta"].toString() +
                             "XXXXXXXX0000;" + Zle(x, "kwota", gen::Kropka(x.Kwota), {"1x.00", "", "12.345"}) + ";K1;Łódź;" +
                             Zle(x, "data", x.Data.toString("yyyy-MM-dd"), {"2025-0x-05", "", "2025-02-30"}) + " " +
                             Zle(x, "czas", x.Inne.value("czas", "10:11:12").toString(), {"10:11:1x", "99:99", "24:00:00"}) +
                             ";A;B;;" + x.Inne["sklep"].toString() + ";";
        } else {
            for (const gen::Rekord& x : kolejne) {
                const QString opis = x.Inne.contains("oplata") ? x.Inne["oplata"].toString()
                                                               : QString(x.Kwota < 0 ? "PRZELEW WYCHODZĄCY" : "PRZELEW PRZYCHODZĄCY");
                QString konto = x.Strona.Konto;
                if (rodzaj == Rodzaj::MultiPlus && !konto.isEmpty())
                    konto = "'" + konto + "'";
                const QString d = x.Data.toString("yyyy-MM-dd");
                const QStringList zleDaty = {"2025-0x-05", "", "2025-02-30"};
                const QString ks = Zle(x, "data", d, zleDaty), op = Zle(x, "dataop", d, zleDaty);
                auto przecinek = [](double v) { return QString::number(v, 'f', 2).replace(u'.', u','); };
                linie << (rodzaj == Rodzaj::MBiznes ? ks + ";" + op : op + ";" + ks) + ";" + opis + ";" +
                             x.Inne["tytul"].toString() + ";" + x.Strona.Nazwa + ";" + konto + ";" +
                             Zle(x, "kwota", przecinek(x.Kwota), {"1O0,00", "", "12,345"}) + ";" +
                             Zle(x, "saldo", przecinek(x.Inne["saldo"].toDouble()), {"1O0,00", "", "12,345"}) + ";";
            }
        }
        QByteArray bajty;
        const QString nl = z.Crlf ? "\r\n" : "\n";
        if (rodzaj == Rodzaj::MBiznes || rodzaj == Rodzaj::MultiPlus) {
            QStringList naglowek = TRaZozIz::WczytajCsv(rodzaj == Rodzaj::MBiznes ? MBiznes({}, QString::number(linie.size()))
                                                                                  : MultiPlus(linie));
            naglowek = naglowek.mid(0, 37);
            naglowek[17] = waluta + ";";
            const QString t = (naglowek + linie).join(nl) + nl;
            bajty = z.Kodowanie == "UTF-8" ? t.toUtf8() : EncodeCodePage(t, RowWindows1250);
        } else if (rodzaj == Rodzaj::Santander) {
            double suma = 0;
            for (const gen::Rekord& x : rekordy)
                suma += x.Kwota;
            const QString t = QString::number(linie.size()) + ";" + gen::Kropka(suma) + nl + linie.join(nl) + nl;
            bajty = z.Kodowanie == "UTF-8" ? t.toUtf8() : EncodeCodePage(t, RowWindows1250);
        } else {
            const QString t = linie.join(nl) + nl;
            bajty = z.Kodowanie == "UTF-8" ? t.toUtf8()
                                           : ConvertPolishChars(EncodeCodePage(t, RowWindows1250), RowWindows1250, RowCP852);
        }
        const QString p =
            folder + "/" + (z.NazwaPliku.isEmpty() ? QString(Mt940(rodzaj) ? "wyciag.sta" : "wyciag.csv") : z.NazwaPliku);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bajty);
        return p;
    }

    static TRodzajPliku Plik(Rodzaj r)
    {
        switch (r) {
        case Rodzaj::Ing: return TRodzajPliku::IngMt940;
        case Rodzaj::Pko: return TRodzajPliku::PkoMt940;
        case Rodzaj::MBiznes: return TRodzajPliku::MBiznes;
        case Rodzaj::MultiPlus: return TRodzajPliku::MultiPlus;
        case Rodzaj::Santander: return TRodzajPliku::Santander;
        }
        return TRodzajPliku::IngMt940;
    }

    TRozliczenieImportu Importuj(Rodzaj rodzaj, const QString& plik)
    {
        TRaZozIz e;
        QStringList memo;
        e.OnMemo1 = [&memo](const QString& t) { memo << t; };
        e.WczytajDaneRaportu(ctx);
        e.BankId = 1;  // the home bank, payer of the fees
        e.SantanderKonto = Znani().first().konto;
        e.Importuj(Plik(rodzaj), plik);
        return e.Rozliczenie;
    }

    // The same through the window: the file chosen with its dialog, the home
    // bank picked, the kind's button pressed.
    TRozliczenieImportu ImportujOknem(Rodzaj rodzaj, const QString& plik)
    {
        TFrmRaZozIz w;
        w.show();
        ui->fileAnswers = {plik};
        ui->filterAnswers = {int(Plik(rodzaj))};
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        EXPECT_EQ(w.plik->text(), plik);
        w.dbBANK->setCurrentIndex(0);
        w.Engine().SantanderKonto = Znani().first().konto;
        QPushButton* przycisk = rodzaj == Rodzaj::Ing         ? w.ImpINGMT940
                                : rodzaj == Rodzaj::Pko       ? w.ImpMT940pkobp
                                : rodzaj == Rodzaj::MultiPlus ? w.ImportMPbtn
                                : rodzaj == Rodzaj::Santander ? w.ImpSantanderEuro
                                                              : w.Importuj;
        EXPECT_TRUE(przycisk->isEnabled());
        QTest::mouseClick(przycisk, Qt::LeftButton);
        // What the person reads: the account in the log.
        EXPECT_TRUE(w.Memo1->toPlainText().contains("Rozliczenie importu: przeczytano")) << w.Memo1->toPlainText().toStdString();
        return w.Engine().Rozliczenie;
    }

    // Who the record's party is, as the record keeps it.
    static QString Kto(const QVariantMap& z)
    {
        const int typ = z["bzp_podmiottyp"].toInt();
        const QString kod = z["knt_kod"].toString();
        if (typ == 2)
            return "bank " + z["bzp_podmiotid"].toString();
        if (typ == 1 && !kod.isEmpty() && kod != kNieokreslony)
            return "kontrahent " + kod;
        return "nieokreślony " +
               BezBialych(z["bzp_nazwa1"].toString() + z["bzp_nazwa2"].toString() + z["bzp_nazwa3"].toString());
    }

    // Who the party of a generated operation is to be.
    static QString KtoMaByc(Rodzaj rodzaj, const gen::Rekord& x)
    {
        const int kto = x.Inne["platnik"].toInt();
        if (kto == PoKoncie || kto == PoSimp || kto == PoSimpIKoncie)
            return "kontrahent " + x.Strona.Kod;
        if (kto == Oplata && !Mt940(rodzaj))
            return "bank 1";
        return "nieokreślony " + BezBialych(x.Strona.Nazwa);
    }

    // The record's description as the import makes it (a catch-all's may end
    // with the account or SIMP id after it).
    static QString OpisMaByc(Rodzaj rodzaj, const gen::Rekord& x)
    {
        const QString tytul = x.Inne["tytul"].toString();
        if (Mt940(rodzaj))
            return x.Inne.contains("oplata") ? x.Inne["oplata"].toString() + " " + tytul : tytul;
        if (!x.Strona.Konto.isEmpty())
            return tytul;
        return (x.Inne.contains("oplata") ? x.Inne["oplata"].toString()
                                          : QString(x.Kwota < 0 ? "PRZELEW WYCHODZĄCY" : "PRZELEW PRZYCHODZĄCY")) +
               "\r\n" + tytul;
    }

    QList<gen::Odczyt> Odczytaj(Rodzaj rodzaj, const gen::Rekord& x)
    {
        const QString tytul = OpisMaByc(rodzaj, x);
        QList<gen::Odczyt> o;
        const auto rows = CompanyCallTest::Rows("select z.*, k.Knt_Kod from CDN.BnkZapisy z left join CDN.Kontrahenci k on"
                               " k.Knt_KntId = z.BZp_PodmiotID and z.BZp_PodmiotTyp = 1 where z.BZp_DataDok like :d"
                               " order by z.BZp_BRpLp",
                               {{"d", x.Data.toString(Qt::ISODate) + "%"}});
        const QString kto = KtoMaByc(rodzaj, x);
        for (QVariantMap z : rows) {
            // The contractor by the code it had when its record was first
            // read back (a code taken by another later leaves the record on
            // its contractor).
            if (z["bzp_podmiottyp"].toInt() == 1) {
                const qint64 id = z["bzp_podmiotid"].toLongLong();
                if (const auto k = kody_.constFind(id); k != kody_.cend())
                    z["knt_kod"] = *k;
                else
                    kody_.insert(id, z["knt_kod"].toString());
            }
            const double kwota = gen::Grosze(z["bzp_kwota"].toDouble() * z["bzp_kierunek"].toInt());
            if (std::fabs(kwota - x.Kwota) > 0.005)
                continue;
            QString opis = z["bzp_opis"].toString();
            if (rodzaj == Rodzaj::Santander) {
                if (!opis.startsWith(tytul + ";") || !opis.contains(";" + x.Inne["karta"].toString() + ";"))
                    continue;
            } else if (opis != tytul && !opis.startsWith(tytul + " ")) {
                continue;
            }
            QString ktoJest = Kto(z);
            if (rodzaj == Rodzaj::Pko && ktoJest.startsWith("nieokreślony "))
                ktoJest = ktoJest.section("SWRK", 0, 0);
            if (ktoJest != kto && !(kto == "nieokreślony " && ktoJest.startsWith("nieokreślony ")))
                continue;
            gen::Odczyt y;
            y.Data = QDate::fromString(z["bzp_datadok"].toString().left(10), Qt::ISODate);
            y.Kwota = kwota;
            y.Waluta = z["bzp_waluta"].toString();
            y.Strona = kto;
            y.Gdzie = "CDN.BnkZapisy " + z["bzp_bzpid"].toString() + " (" + z["bzp_opis"].toString() + ", " + ktoJest + ")";
            o << y;
        }
        return o;
    }

    // The next file the bank gives: the earlier export's last statement
    // (MT940) or its last operations (CSV) again, and then operations equal
    // to earlier ones in every value read back (day, amount, title, party)
    // that the file shows to be new: a next statement whose opening balance
    // continues the earlier's closing, with another reference or none
    // (MT940), another balance after (CSV), another time (Santander).
    QList<gen::Rekord> Nastepny(Rodzaj rodzaj, const QList<gen::Rekord>& rekordy, gen::Los& los)
    {
        QList<gen::Rekord> n;
        int ostatni = 0;
        for (const gen::Rekord& x : rekordy)
            ostatni = std::max(ostatni, x.Inne["wyciag"].toInt());
        double stan = 1000;
        const int od = los.Od(0, int(rekordy.size()) - 1);
        for (int i = 0; i < rekordy.size(); ++i) {
            gen::Rekord y = rekordy[i];
            if (Mt940(rodzaj)) {
                if (y.Inne["wyciag"].toInt() != ostatni)
                    continue;
                // The statement again as it was: what it refused it refuses again.
                stan = gen::Grosze(y.Inne["saldo"].toDouble());
            } else if (i < od || !y.Odrzucony.isEmpty() || y.Kopia >= 0) {
                continue;
            }
            if (y.Odrzucony.isEmpty() && y.Kopia < 0)
                y.Wczesniejszy = i;
            n << y;
        }
        if (!Mt940(rodzaj) && !rekordy.isEmpty())
            stan = rekordy.last().Inne["saldo"].toDouble();
        // Payers the company's changes between the runs leave as they were.
        const QList<int> stali = Mt940(rodzaj) ? QList<int>{ObcyKonto, ObcyNazwa, Oplata, InnyId}
                                 : rodzaj == Rodzaj::Santander ? QList<int>{PoKoncie}
                                                               : QList<int>{ObcyKonto, ObcyNazwa, Oplata};
        QList<int> wzory;
        for (int i = 0; i < rekordy.size(); ++i)
            if (rekordy[i].Odrzucony.isEmpty() && rekordy[i].Kopia < 0 && stali.contains(rekordy[i].Inne["platnik"].toInt()))
                wzory << i;
        QList<gen::Rekord> nowe;
        for (int j = 0, ile = wzory.isEmpty() ? 0 : los.Od(1, 3); j < ile; ++j) {
            gen::Rekord y = rekordy[los.Z(wzory)];
            y.Inne.remove("zle");
            y.Inne.remove("zleWyciag");
            y.Inne["wyciag"] = Mt940(rodzaj) ? ostatni + 1 : 0;
            y.Inne["ref"] = QString::number(5000 + j).rightJustified(13, u'0');
            y.Inne["nonref"] = Mt940(rodzaj) && los.Czy(50);
            if (rodzaj == Rodzaj::Santander) {
                // Another payment of the card at another time; the card's
                // account is no contractor's after the company's changes.
                y.Inne["czas"] = QString("21:%1:00").arg(10 + j);
                y.Inne["platnik"] = ObcyNazwa;
                y.Strona.stan = gen::Strona::Stan::Brak;
                y.Strona.Kod.clear();
                y.Strona.Nazwa = y.Inne["tytul"].toString();
            }
            nowe << y;
        }
        Salda(nowe, stan);
        return n + nowe;
    }

    gen::Format Format(Rodzaj rodzaj, const QString& waluta, const QString& nazwa, bool zKursem = true)
    {
        gen::Format f;
        f.Nazwa = nazwa;
        f.NowaFirma = [this, waluta, zKursem] { NowaFirma(waluta, zKursem); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [this, rodzaj, waluta, zKursem](gen::Los& los) {
            QList<gen::Rekord> r = Generuj(los, rodzaj, waluta, zKursem);
            // An account kept without its rate refuses every operation, naming it.
            if (!zKursem)
                for (gen::Rekord& x : r)
                    x.Odrzucony = QStringLiteral("nie ma typu kursu waluty");
            return r;
        };
        f.Nastepny = [this, rodzaj](const QList<gen::Rekord>& r, gen::Los& los) { return Nastepny(rodzaj, r, los); };
        f.Zapisz = [this, rodzaj, waluta](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            return Zapisz(rodzaj, waluta, r, z, folder);
        };
        f.InneZapisy = gen::InneBajty(Mt940(rodzaj), {"UTF-8"});
        gen::Zapis pozniej;
        pozniej.Nazwa = Mt940(rodzaj) ? "dłuższy plik tego samego wyciągu" : "ten sam wyciąg w innej kolejności";
        pozniej.Kolejnosc = 5;
        pozniej.Wiecej = Mt940(rodzaj);
        pozniej.NazwaPliku = Mt940(rodzaj) ? "wyciag pozniej.sta" : "wyciag pozniej.csv";
        f.InneZapisy << pozniej;
        f.Importuj = [this, rodzaj](const QString& p) { return Importuj(rodzaj, p); };
        f.Stan = [this] { return Scalar("select count(*) from CDN.BnkZapisy").toInt(); };
        f.Odczytaj = [this, rodzaj](const gen::Rekord& x) { return Odczytaj(rodzaj, x); };
        f.Spodziewany = [rodzaj](const gen::Rekord& x) {
            gen::Odczyt o = gen::SpodziewanyZRekordu(x);
            o.Strona = KtoMaByc(rodzaj, x);
            return o;
        };
        auto dopiszKontrahenta = [](const QString& kod, const QString& konto, const QString& simp) {
            TAdoQuery q(&DM->AC);
            q.SetSQL("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_RachunekNr, Knt_RachunekNr0, Knt_KontoOdb,"
                     " Knt_KontoDost, Knt_Zezwolenie) values (:k, 'DOPISANY PŁATNIK', :r, :r, '201-3', '202-3', :s)");
            q.SetParam("k", kod);
            q.SetParam("r", konto);
            q.SetParam("s", simp);
            q.ExecSQL();
        };
        f.Zmiany << gen::ZmianaFirmy{
            "brakujący płatnik dopisany z rachunkiem lub identyfikatorem SIMP z pliku",
            [dopiszKontrahenta](const QList<gen::Rekord>& r) {
                QSet<QString> dopisani;
                for (const gen::Rekord& x : r) {
                    if (x.Strona.stan != gen::Strona::Stan::Brak)
                        continue;
                    const QString id = x.Strona.Konto.isEmpty() ? x.Strona.Simp : x.Strona.Konto;
                    if (id.isEmpty() || dopisani.contains(id))
                        continue;
                    dopisani.insert(id);
                    dopiszKontrahenta("DOP" + QString::number(dopisani.size()), x.Strona.Konto, x.Strona.Simp);
                }
            },
            {}};
        f.Zmiany << gen::ZmianaFirmy{"identyfikator SIMP zdjęty z kontrahentów",
                                     [this](const QList<gen::Rekord>&) {
                                         Exec("update CDN.Kontrahenci set Knt_Zezwolenie = '' where Knt_Kod like 'GEN%'");
                                     },
                                     {}};
        f.Zmiany << gen::ZmianaFirmy{"rachunek zdjęty z kontrahentów",
                                     [this](const QList<gen::Rekord>&) {
                                         Exec("update CDN.Kontrahenci set Knt_RachunekNr = '', Knt_RachunekNr0 = ''"
                                              " where Knt_Kod like 'GEN%' or Knt_Kod like 'DOP%'");
                                     },
                                     {}};
        // After each change the statement is read again as the bank exports
        // it later: with more operations (MT940), or in another order.
        for (gen::ZmianaFirmy& zm : f.Zmiany)
            zm.Zapisy << pozniej;
        return f;
    }
};

// The statements of a PLN account and of a EUR one (both kinds name the
// statement's currency).
TEST_F(GeneratedBank, IngMt940)
{
    for (const char* waluta : {"PLN", "EUR"})
        gen::Uruchom(Format(Rodzaj::Ing, waluta, QString("ING MT940 ") + waluta));
}

TEST_F(GeneratedBank, PkoBpMt940)
{
    for (const char* waluta : {"PLN", "EUR"})
        gen::Uruchom(Format(Rodzaj::Pko, waluta, QString("PKO BP MT940 ") + waluta));
}

TEST_F(GeneratedBank, MBiznesCsv)
{
    for (const char* waluta : {"PLN", "EUR"})
        gen::Uruchom(Format(Rodzaj::MBiznes, waluta, QString("mBank MBiznes ") + waluta));
}

TEST_F(GeneratedBank, MultiPlusCsv)
{
    for (const char* waluta : {"PLN", "EUR"})
        gen::Uruchom(Format(Rodzaj::MultiPlus, waluta, QString("mBank MultiPlus ") + waluta));
}

// A currency account kept without its rate type: every kind that names the
// statement's currency refuses it, naming the account (one seed each).
TEST_F(GeneratedBank, CurrencyAccountWithoutItsRate)
{
    for (Rodzaj r : {Rodzaj::Ing, Rodzaj::MBiznes})
        gen::Uruchom(Format(r, "EUR", "bez kursu " + QString::number(int(r)), false), {5});
}

// Santander's card payments name no currency: the system currency only.
TEST_F(GeneratedBank, SantanderCsv)
{
    gen::Uruchom(Format(Rodzaj::Santander, "PLN", "Santander"));
}

// One seed of each kind through the window: the file chosen with its dialog,
// the home bank picked, the kind's button pressed.
TEST_F(GeneratedBank, OneSeedOfEachKindThroughTheWindow)
{
    for (Rodzaj r : {Rodzaj::Ing, Rodzaj::Pko, Rodzaj::MBiznes, Rodzaj::MultiPlus, Rodzaj::Santander}) {
        gen::Format f = Format(r, "PLN", "okno " + QString::number(int(r)));
        f.Importuj = [this, r](const QString& p) { return ImportujOknem(r, p); };
        gen::Uruchom(f, {4});
    }
}

}  // namespace
