// The VAT register imports over generated files: VAT_R, the MC invoice file,
// EPP of Subiekt GT and of PetroRetail/Lotos, the Kamsoft DBF table and the
// XLS register with its postings. Each format's generator writes files as its
// exporting system writes them, the shared harness imports each into a fresh
// company and checks it after every run; one seed of each goes through the
// format's window, used through its controls.
#include "common/dm.h"
#include "common/optimaobj.h"
#include "core/codepages.h"
#include "core/globals.h"
#include "core/textutils.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/support/generated.h"
#include "tests/testsupport.h"
#include "tests/vat_import/dbfwrite.h"
#include "tests/vat_import/epp_support.h"
#include "tests/vat_import/mc_lines.h"
#include "tests/vat_import/vatr_lines.h"
#include "tests/vat_import/xlsregister.h"
#include "vat_import/dbf2vat.h"
#include "vat_import/epp2vat.h"
#include "vat_import/mc2vat.h"
#include "vat_import/vatr2vat.h"
#include "vat_import/xls2vk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using gen::Linia;
using gen::Rekord;
using gen::Strona;

// What a format's files can carry, for the one generator of VAT documents.
struct Cechy {
    bool brakStrony = true;    // a party the company lacks (the import makes it or leaves it without data)
    bool innyId = true;        // a party the company keeps under the tax id written otherwise
    bool lancuch = false;      // parties by EAN, stores of one chain sharing a tax id (MC)
    bool korekty = true;
    bool zwolniona = true;     // exempt lines ("zw")
    bool sprzecznaStawka = true;  // a line of an exempt rate with VAT: refused
    // A VAT with a part of a grosz (the first line's, "…5" written after
    // its two decimals): the register is kept to the grosz, refused.
    bool grosz = true;
    // Not empty: a record with one numeric or date field unreadable or
    // empty (Inne["Zepsute"]: "netto" or "data", Inne["Jak"]: the text
    // written), refused with a reason holding this word.
    QString zepsute;
    // MC: an invoice whose rate lines the file splits under its header
    // written twice (Inne["Podzial"]: the first line after the second one).
    bool podzial = false;
    int rok = 2025;
};

QString Cyfry(const QString& s)
{
    QString o;
    for (QChar c : s)
        if (c.isDigit())
            o += c;
    return o;
}

QString NipZKreskami(const QString& n)
{
    return n.left(3) + "-" + n.mid(3, 3) + "-" + n.mid(6, 2) + "-" + n.mid(8, 2);
}

Linia NowaLinia(gen::Los& los, const QString& stawka, int znak)
{
    Linia l;
    l.Stawka = stawka;
    l.Netto = znak * los.Kwota(0.01, los.Czy(80) ? 2000 : 99999);
    const double proc = stawka == "zw" ? 0 : stawka.toDouble();
    l.Vat = gen::Grosze(l.Netto * proc / 100.0);
    // Some exports round VAT per position: a grosz away from the rate.
    if (proc > 0 && los.Czy(10))
        l.Vat = gen::Grosze(l.Vat + znak * 0.01);
    if (l.Netto == 0 && l.Vat == 0)
        l.Netto = znak * 0.01;
    l.NettoSys = l.Netto;
    l.VatSys = l.Vat;
    return l;
}

// The VAT documents of one file: parties known, lacking or known by their id
// written otherwise; twins (one number of two parties, one party's number on
// two dates, a record repeated); corrections of records before; Polish
// letters in names and numbers; amounts from a grosz to tens of thousands.
QList<Rekord> GenerujDokumenty(gen::Los& los, const Cechy& c)
{
    QList<Strona> strony;
    const int ileStron = los.Od(1, 4);
    const QString nipLancucha = gen::Nip(los);
    for (int i = 0; i < ileStron; ++i) {
        Strona s;
        s.Nazwa = gen::Tekst(los, 30);
        s.Miasto = gen::Tekst(los, 20);
        s.Nip = c.lancuch && los.Czy(60) ? nipLancucha : gen::Nip(los);
        s.Kod = "GEN" + QString::number(i + 1);
        s.Ean = QString::number(5900000000LL + los.Od(1, 99999) * 100 + i);
        const int r = los.Od(1, 100);
        if (c.brakStrony && r <= 25)
            s.stan = Strona::Stan::Brak;
        else if (c.innyId && r <= 40)
            s.stan = Strona::Stan::InnyId;
        strony << s;
    }
    const int n = los.Czy(90) ? los.Od(1, 12) : los.Od(13, 40);
    QList<Rekord> out;
    QList<QString> stawki = {"23", "8", "5"};
    if (c.zwolniona)
        stawki << "zw";
    for (int i = 0; i < n; ++i) {
        const int ksztalt = los.Od(1, 100);
        if (!out.isEmpty() && ksztalt <= 8) {
            // The same record again in the same file.
            const int k = los.Od(0, int(out.size()) - 1);
            if (out[k].Kopia < 0 && out[k].Odrzucony.isEmpty()) {
                Rekord r = out[k];
                r.Kopia = k;
                out << r;
                continue;
            }
        }
        Rekord r;
        r.Rodzaj = "FV";
        r.Strona = los.Z(strony);
        r.Data = los.Data(QDate(c.rok, 1, 1), QDate(c.rok, 12, 31));
        const QString seria = los.Czy(20) ? QStringLiteral("FS/ŁÓDŹ/") : QStringLiteral("FV/");
        r.Numer = seria + QString::number(i + 1) + "/" + QString::number(c.rok);
        int znak = 1;
        if (!out.isEmpty() && ksztalt > 8 && ksztalt <= 20) {
            // A twin: the number of an earlier record, of another party or on another day.
            const int k = los.Od(0, int(out.size()) - 1);
            const Rekord& b = out[k];
            r.Numer = b.Numer;
            QList<Strona> inne;
            for (const Strona& s : strony)
                if (s.Nip != b.Strona.Nip || (c.lancuch && s.Ean != b.Strona.Ean))
                    inne << s;
            if (!inne.isEmpty() && los.Czy(60)) {
                r.Strona = los.Z(inne);
                if (!c.lancuch && r.Strona.Nip == b.Strona.Nip)
                    r.Numer += "A";
            } else {
                r.Strona = b.Strona;
                r.Data = b.Data.addDays(b.Data.month() == 12 ? -los.Od(1, 20) : los.Od(1, 20));
                r.Inne.remove("Do");
            }
        } else if (c.korekty && !out.isEmpty() && ksztalt > 20 && ksztalt <= 32) {
            // A correction of a record before it.
            const Rekord& b = out[los.Od(0, int(out.size()) - 1)];
            r.Rodzaj = "KOR";
            r.Numer = "KOR/" + QString::number(i + 1) + "/" + QString::number(c.rok);
            r.Strona = b.Strona;
            r.Inne["Do"] = b.Numer;
            r.Data = std::max(r.Data, b.Data);
            znak = -1;
        }
        const int linii = los.Od(1, 3);
        QList<QString> wolne = stawki;
        for (int k = 0; k < linii && !wolne.isEmpty(); ++k) {
            const QString s = wolne.takeAt(los.Od(0, int(wolne.size()) - 1));
            r.Linie << NowaLinia(los, s, znak);
        }
        if (c.sprzecznaStawka && los.Czy(6)) {
            // An exempt line carrying VAT: no entry may hold it.
            Linia l;
            l.Stawka = "zw";
            l.Netto = znak * los.Kwota(1, 500);
            l.Vat = znak * los.Kwota(0.01, 50);
            l.NettoSys = l.Netto;
            l.VatSys = l.Vat;
            r.Linie.removeIf([](const Linia& x) { return x.Stawka == "zw"; });
            r.Linie << l;
            r.Odrzucony = "przy stawce";
        }
        r.Inne["Termin"] = r.Data.addDays(los.Od(0, 60));
        r.Inne["Sys"] = QString::number(los.Od(1, 999999));
        if (r.Odrzucony.isEmpty()) {
            const int co = los.Od(1, 100);
            if (c.grosz && co <= 5 && r.Linie.first().Vat != 0) {
                r.Inne["Grosz"] = true;
                r.Odrzucony = "grosza";
            } else if (!c.zepsute.isEmpty() && co > 5 && co <= 10) {
                r.Inne["Zepsute"] = los.Czy(50) ? QStringLiteral("netto") : QStringLiteral("data");
                r.Inne["Jak"] = los.Czy(50) ? QString() : QStringLiteral("1x5");
                r.Odrzucony = c.zepsute;
            } else if (c.podzial && r.Linie.size() > 1 && co > 10 && co <= 30) {
                r.Inne["Podzial"] = los.Od(1, int(r.Linie.size()) - 1);
            }
        }
        out << r;
    }
    // One identity, one document: a later record of the number, party and
    // date of an earlier one is only a repetition (then exactly the same).
    for (int i = 0; i < out.size(); ++i) {
        if (out[i].Kopia >= 0)
            continue;
        for (int k = 0; k < i; ++k) {
            const Rekord& b = out[k];
            const bool tenSam = b.Numer == out[i].Numer && b.Data == out[i].Data &&
                                (c.lancuch ? b.Strona.Ean == out[i].Strona.Ean : b.Strona.Nip == out[i].Strona.Nip);
            if (tenSam && b.Kopia < 0) {
                out[i].Numer += "B";
                break;
            }
        }
    }
    return out;
}

// A format that refuses records after the generator made them: the
// repetitions of a record refused are left out (a repetition stands for a
// record booked once), and the others keep pointing at their originals.
QList<Rekord> BezKopiiOdrzuconych(const QList<Rekord>& r)
{
    QList<int> nowy(r.size(), -1);
    QList<Rekord> w;
    for (int j = 0; j < r.size(); ++j) {
        Rekord x = r[j];
        if (const int k = x.Kopia; k >= 0) {
            if (!r[k].Odrzucony.isEmpty())
                continue;
            x = r[k];
            x.Kopia = nowy[k];
        }
        nowy[j] = int(w.size());
        w << x;
    }
    return w;
}

QString Kwota(double v)
{
    return gen::Kropka(v);
}

// The shortest form of an amount with a dot ("1.5", "10", "-0.01").
QString Krotka(double v)
{
    QString t = gen::Kropka(v);
    if (t.contains('.')) {
        while (t.endsWith('0'))
            t.chop(1);
        if (t.endsWith('.'))
            t.chop(1);
    }
    return t;
}

// What a record's values become as written: a VAT with a part of a grosz,
// the net or the date unreadable or empty.
void Zepsuj(const Rekord& r, QString& netto, QString& vat, QString& data)
{
    if (r.Inne.value("Grosz").toBool())
        vat = Kwota(r.Linie.first().Vat) + "5";
    const QString co = r.Inne.value("Zepsute").toString();
    if (co == "netto")
        netto = r.Inne.value("Jak").toString();
    else if (co == "data")
        data = r.Inne.value("Jak").toString();
}

// The demo company made afresh for every run, with the data module, the
// login and the context of the register list on it.
class GeneratedVat : public ::testing::Test {
protected:
    void SetUp() override
    {
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        savedCtx = OptimaObj;
        OptimaObj = &ctx;
        savedUi = SetUiService(std::make_shared<ScriptedUi>());
    }
    void TearDown() override
    {
        SetUiService(savedUi);
        OptimaObj = savedCtx;
        DM->AC.Close();
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }

    void NowaFirma(const QString& rejestr, int typ)
    {
        DM->AC.Close();
        if (!company.dir.isEmpty())
            QDir(company.dir).removeRecursively();
        company = erp::InitDemoCompany(data.path() + "/firma" + QString::number(++numer), true);
        DM->AC.SetConnectionString(company.companyConnStr);
        DM->AC.Open();
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        ctx.SetLogin(login);
        ctx.SetAdoConnectionString(company.companyConnStr);
        ctx.SetFiltr(QString("VaN_Typ = %1 AND VaN_Rejestr = '%2'").arg(typ).arg(rejestr));
        ui = std::make_shared<ScriptedUi>();
        SetUiService(ui);
        znane.clear();
    }

    void Sql(const QString& sql, const QVariantMap& p = {})
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecSQL();
    }
    int Liczba(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? 0 : q.Value(q.FieldNames().first()).toInt();
    }

    // The parties the records' company is to know before the first run
    // (each once): by the tax id as the file writes it, or written with
    // dashes (another form of the id); by EAN for the MC files.
    void ZnaneStrony(const QList<Rekord>& rekordy)
    {
        for (const Rekord& r : rekordy) {
            const Strona& s = r.Strona;
            if (s.stan == Strona::Stan::Brak || znane.contains(s.Kod))
                continue;
            znane << s.Kod;
            const QString nipE = s.stan == Strona::Stan::InnyId ? NipZKreskami(s.Nip) : s.Nip;
            const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
            Sql("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Ean, Knt_NipE, Knt_Nip,"
                " Knt_NipPelny, Knt_Termin, Knt_Ulica, Knt_NrDomu, Knt_NrLokalu, Knt_KodPocztowy, Knt_Miasto,"
                " Knt_KrajISO, Knt_PodatekVat, Knt_Finalny, Knt_TS_Zal, Knt_TS_Mod)"
                " values (1, :kod, :nazwa, :ean, :nipe, :nip, :nipp, 14, 'Długa', '1', '', '00-001', :miasto, 'PL',"
                " 1, 0, :ts, :ts)",
                {{"kod", s.Kod}, {"nazwa", s.Nazwa}, {"ean", s.Ean}, {"nipe", nipE}, {"nip", s.Nip},
                 {"nipp", nipE}, {"miasto", s.Miasto}, {"ts", now}});
        }
    }

    // The entries of a register: how many, and those of one record (by its
    // number, issue date and party: the tax id, or the contractor's code
    // where a chain's stores share one).
    int Wpisy() { return Liczba("select count(*) from CDN.VatNag"); }
    QList<gen::Odczyt> Wpis(const QString& rejestr, const Rekord& r, bool poKodzie)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL("select VaN_VaNID, VaN_Dokument, VaN_DataWys, VaN_KntNipE, Knt_NipE, Knt_Kod, VaN_RazemNetto,"
                 " VaN_RazemVAT, VaN_RazemBrutto, VaN_Waluta,"
                 " (select sum(VaT_NettoSys) from CDN.VatTab where VaT_VaNID = VaN_VaNID) as NettoSys,"
                 " (select sum(VaT_VATSys) from CDN.VatTab where VaT_VaNID = VaN_VaNID) as VatSys"
                 " from CDN.VatNag left join CDN.Kontrahenci on Knt_KntId = VaN_PodID and VaN_PodmiotTyp = 1"
                 " where VaN_Rejestr = :rej and VaN_Dokument = :dok");
        q.SetParam("rej", rejestr);
        q.SetParam("dok", r.Numer);
        q.Open();
        QList<gen::Odczyt> out;
        for (q.First(); !q.Eof(); q.Next()) {
            gen::Odczyt o;
            o.Numer = q.AsString("VaN_Dokument");
            o.Data = q.AsDateTime("VaN_DataWys").date();
            QString nip = Cyfry(q.AsString("VaN_KntNipE"));
            if (nip.isEmpty())
                nip = Cyfry(q.AsString("Knt_NipE"));
            o.Strona = poKodzie ? q.AsString("Knt_Kod") : nip;
            if (o.Data != r.Data || o.Strona != (poKodzie ? r.Strona.Kod : r.Strona.Nip))
                continue;
            o.Waluta = q.AsString("VaN_Waluta");
            o.Netto = q.AsFloat("VaN_RazemNetto");
            o.Vat = q.AsFloat("VaN_RazemVAT");
            o.Brutto = q.AsFloat("VaN_RazemBrutto");
            o.NettoSys = q.AsFloat("NettoSys");
            o.VatSys = q.AsFloat("VatSys");
            o.Gdzie = "CDN.VatNag " + q.AsString("VaN_VaNID");
            out << o;
        }
        return out;
    }
    static std::function<gen::Odczyt(const Rekord&)> ZeStrona(bool poKodzie)
    {
        return [poKodzie](const Rekord& r) {
            gen::Odczyt o = gen::SpodziewanyZRekordu(r);
            o.Strona = poKodzie ? r.Strona.Kod : r.Strona.Nip;
            return o;
        };
    }
    // The company change of every tax-id format: the tax id the first run
    // matched a party by taken off it (the entries keep what they were
    // booked with).
    gen::ZmianaFirmy NipZdjety()
    {
        return {"NIP zdjęty z kontrahenta", [this](const QList<Rekord>& rekordy) {
                    for (const Rekord& r : rekordy)
                        Sql("update CDN.Kontrahenci set Knt_Nip = '', Knt_NipE = '', Knt_NipPelny = ''"
                            " where Knt_Nip = :nip or Knt_Nip = :nipk",
                            {{"nip", r.Strona.Nip}, {"nipk", NipZKreskami(r.Strona.Nip)}});
                },
                {}};
    }
    static QString Plik(const QString& folder, const gen::Zapis& z, const QString& domyslna)
    {
        return folder + "/" + (z.NazwaPliku.isEmpty() ? domyslna : z.NazwaPliku);
    }
    static void Zapisz(const QString& sciezka, const QByteArray& bajty)
    {
        QFile f(sciezka);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << sciezka.toStdString();
        f.write(bajty);
    }
    static QByteArray Linie(const QStringList& linie, const gen::Zapis& z, int strona)
    {
        QByteArray b;
        for (const QString& l : linie)
            b += EncodeCodePage(l, strona) + (z.Crlf ? "\r\n" : "\n");
        return b;
    }

    TempDataDir data;
    erp::DemoCompany company;
    std::shared_ptr<erp::Login> login;
    TOptimaObj ctx;
    TOptimaObj* savedCtx = nullptr;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> savedUi;
    bool ownDm = false;
    int numer = 0;
    QSet<QString> znane;
};

// ------------------------------------------------------------------ VAT_R

QString StawkaVatR(const Linia& l, QString& flaga)
{
    flaga = l.Stawka == "zw" ? "1" : "2";
    return l.Stawka == "zw" ? "0.00" : l.Stawka + ".00";
}

class GeneratedVatR : public GeneratedVat {
protected:
    gen::Format Format()
    {
        gen::Format f;
        f.Nazwa = "VAT_R";
        f.NowaFirma = [this] { NowaFirma("SPRZEDAŻ", 2); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [](gen::Los& los) {
            Cechy c;
            c.zepsute = "nie jest poprawn";
            return GenerujDokumenty(los, c);
        };
        f.Zapisz = [this](const QList<Rekord>& rekordy, const gen::Zapis& z, const QString& folder) {
            ZnaneStrony(rekordy);
            QStringList linie;
            int n = 0;
            for (const Rekord& r : gen::WKolejnosci(rekordy, z)) {
                vatrtest::DokumentVatR d;
                d.n = ++n;
                d.wystawiony = d.sprzedaz = r.Data.toString("yy/MM/dd");
                d.termin = r.Inne["Termin"].toDate().toString("yy/MM/dd");
                d.numer = r.Numer;
                d.korygowany = r.Inne.value("Do").toString();
                d.nazwa = r.Strona.Nazwa;
                d.miasto = r.Strona.Miasto;
                d.ulica = "Długa 1";
                d.kodPocztowy = "00-001";
                d.nip = r.Strona.Nip;
                d.grupy.clear();
                for (const Linia& l : r.Linie) {
                    vatrtest::GrupaVatR g;
                    g.stawka = StawkaVatR(l, g.flaga);
                    // Another export writes the shortest number ("1.5", "10").
                    g.netto = z.Odstepy ? Krotka(l.Netto) : Kwota(l.Netto);
                    g.vat = z.Odstepy ? Krotka(l.Vat) : Kwota(l.Vat);
                    d.grupy << g;
                }
                Zepsuj(r, d.grupy.first().netto, d.grupy.first().vat, d.wystawiony);
                linie << vatrtest::LiniaTekst(d);
            }
            const QString p = Plik(folder, z, "VAT_R.txt");
            Zapisz(p, Linie(linie, z, RowMazovia));
            return p;
        };
        f.InneZapisy = gen::InneBajty(true);
        f.Importuj = [](const QString& p) {
            TVatRImport e;
            e.TakeLoginFromContext();
            e.WczytajPlik(p);
            e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
            return e.Rozliczenie;
        };
        f.Stan = [this] { return Wpisy(); };
        f.Odczytaj = [this](const Rekord& r) { return Wpis("SPRZEDAŻ", r, false); };
        f.Spodziewany = ZeStrona(false);
        f.Zmiany << NipZdjety();
        return f;
    }
};

TEST_F(GeneratedVatR, EachRecordOnceAsTheFileSays)
{
    gen::Uruchom(Format());
}

// The window: the file typed into its field, the register chosen from the
// file's list, "Importuj" clicked.
TEST_F(GeneratedVatR, OneSeedThroughTheWindow)
{
    gen::Format f = Format();
    f.Importuj = [](const QString& p) {
        TFrmVatR2VAT w;
        w.show();
        QTest::keyClicks(w.ed_wyb_plik, p);
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        EXPECT_EQ(w.cb_rej_pliku->count(), 1);
        w.cb_rej_pliku->setCurrentIndex(0);
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        return w.Engine().Rozliczenie;
    };
    gen::Uruchom(f, {4});
}

// ------------------------------------------------------------------ MC

class GeneratedMc : public GeneratedVat {
protected:
    gen::Format Format()
    {
        gen::Format f;
        f.Nazwa = "MC";
        // The entries are read back by their contractor's code as it is now
        // (the stores of a chain share one tax id): a code given to another
        // contractor would hide an entry from the read-back, not from the
        // import, so that change is left out.
        f.ZmianaKodu = false;
        f.NowaFirma = [this] { NowaFirma("SPRZEDAŻ", 2); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [](gen::Los& los) {
            Cechy c;
            // A buyer the company lacks stops the whole file's conversion
            // (by design: nothing of it is importable), and the file names
            // its buyer by EAN alone.
            c.brakStrony = false;
            c.innyId = false;
            c.lancuch = true;
            c.sprzecznaStawka = false;
            c.podzial = true;
            return GenerujDokumenty(los, c);
        };
        f.Zapisz = [this](const QList<Rekord>& rekordy, const gen::Zapis& z, const QString& folder) {
            ZnaneStrony(rekordy);
            QStringList linie;
            for (const Rekord& r : gen::WKolejnosci(rekordy, z)) {
                const QString d = r.Data.toString("yyyyMMdd"), t = r.Inne["Termin"].toDate().toString("yyyyMMdd");
                const QString sys = r.Inne["Sys"].toString();
                // A VAT with a part of a grosz: the header's and the first line's.
                const bool grosz = r.Inne.value("Grosz").toBool();
                auto kw = [&z](double v, bool g = false) {
                    const QString k = Kwota(v) + (g ? "5" : "");
                    return z.Odstepy ? k + "  " : k;
                };
                const QString naglowek = mctest::McLineZ(r.Strona.Ean, r.Numer, "  ", kw(r.Netto()),
                                                         kw(r.Brutto(), grosz), kw(r.Vat(), grosz), sys, d, t, d);
                linie << naglowek;
                // The header written again before the rest of its rate lines
                // (a repetition is written whole, under one header).
                const int podzial = r.Kopia < 0 ? r.Inne.value("Podzial", -1).toInt() : -1;
                for (int k = 0; k < r.Linie.size(); ++k) {
                    const Linia& l = r.Linie[k];
                    if (k == podzial)
                        linie << naglowek;
                    const QString id = l.Stawka == "23" ? "5" : l.Stawka == "8" ? "4" : l.Stawka == "5" ? "3" : "ZW";
                    linie << mctest::McLineZ(r.Strona.Ean, r.Numer, id, kw(l.Netto), kw(l.Brutto(), grosz && k == 0),
                                             kw(l.Vat, grosz && k == 0), sys, d, t, d);
                }
            }
            const QString p = Plik(folder, z, "inv0001.001");
            Zapisz(p, Linie(linie, z, z.Kodowanie == "UTF-8" ? RowUtf8 : RowWindows1250));
            return p;
        };
        f.InneZapisy = gen::InneBajty(true, {"UTF-8"});
        for (gen::Zapis& z : f.InneZapisy)
            if (!z.NazwaPliku.isEmpty())
                z.NazwaPliku = "inv0002.001";
        f.Importuj = [](const QString& p) {
            TMcImport e;
            e.TakeLoginFromContext();
            QStringList rej;
            const QFileInfo fi(p);
            if (!e.ConvertMcFile(fi.absolutePath(), fi.fileName(), "SPRZEDAŻ", "2025", rej)) {
                e.NowyPrzebieg();
                return e.Rozliczenie;
            }
            e.Importuj("SPRZEDAŻ", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR()));
            return e.Rozliczenie;
        };
        f.Stan = [this] { return Wpisy(); };
        f.Odczytaj = [this](const Rekord& r) { return Wpis("SPRZEDAŻ", r, true); };
        f.Spodziewany = ZeStrona(true);
        // The EAN the conversion found a buyer by taken off: the file's
        // conversion stops, nothing is booked twice.
        f.Zmiany << gen::ZmianaFirmy{"EAN zdjęty z kontrahenta", [this](const QList<Rekord>& rekordy) {
                                         for (const Rekord& r : rekordy)
                                             Sql("update CDN.Kontrahenci set Knt_Ean = '' where Knt_Kod = :kod",
                                                 {{"kod", r.Strona.Kod}});
                                     },
                                     {}};
        return f;
    }
    // The run through the window, as a person uses it.
    std::function<TRozliczenieImportu(const QString&)> Okno();
};

TEST_F(GeneratedMc, EachRecordOnceAsTheFileSays)
{
    gen::Uruchom(Format());
}

// The window as a person uses it: the settings naming the company's
// database saved, the fiscal year chosen, the file picked, the register
// chosen, "Importuj".
TEST_F(GeneratedMc, OneSeedThroughTheWindow)
{
    gen::Format f = Format();
    f.Importuj = Okno();
    gen::Uruchom(f, {5});
}

// Two stores' invoices of one number (other EANs, other system numbers,
// one tax id of their chain): two invoices, both booked, and found again;
// by the engine and through the window.
TEST_F(GeneratedMc, TwoBuyersOfOneNumberAreTwoInvoices)
{
    QList<Rekord> r;
    for (int i = 0; i < 2; ++i) {
        Rekord x;
        x.Rodzaj = "FV";
        x.Numer = "FA/7/2025";
        x.Data = QDate(2025, 3, 1);
        x.Strona.Kod = "GEN" + QString::number(i + 1);
        x.Strona.Ean = QString::number(5900000101LL + i);
        x.Strona.Nip = "5252344078";
        x.Strona.Nazwa = "Sklep " + QString::number(i + 1);
        Linia l;
        l.Netto = l.NettoSys = 100 + i;
        l.Vat = l.VatSys = gen::Grosze((100 + i) * 0.23);
        x.Linie << l;
        x.Inne["Termin"] = QDate(2025, 3, 15);
        x.Inne["Sys"] = QString::number(100 + i);
        r << x;
    }
    // The same invoices of equal amounts: no gross tells them apart.
    QList<Rekord> rowne = r;
    rowne[1].Linie = rowne[0].Linie;
    gen::Format f = Format();
    EXPECT_EQ(gen::Sprawdz(f, 0, &r), QStringList());
    EXPECT_EQ(gen::Sprawdz(f, 0, &rowne), QStringList());
    f.Importuj = Okno();
    EXPECT_EQ(gen::Sprawdz(f, 0, &r), QStringList());
}

std::function<TRozliczenieImportu(const QString&)> GeneratedMc::Okno()
{
    return [this](const QString& p) {
        TMcUstawienia u;
        u.nazwa_bazy = company.database;
        EXPECT_TRUE(u.Zapisz());
        TFrmMC2Vat w;
        w.show();
        EXPECT_TRUE(w.Polaczono());
        w.lkRokObrach->setFocus();
        QTest::keyClick(w.lkRokObrach, Qt::Key_Down);
        ui->fileAnswers << p;
        QTest::mouseClick(w.WybierzPlik, Qt::LeftButton);
        if (w.Button2->isEnabled()) {
            w.cb_rej_pliku->setCurrentIndex(0);
            QTest::mouseClick(w.Button2, Qt::LeftButton);
        } else {
            w.Engine().NowyPrzebieg();
        }
        return w.Engine().Rozliczenie;
    };
}

// ------------------------------------------------------------------ EPP

// Subiekt GT: purchase invoices ("FZ", corrections "KFZ") into "ZAKUP", the
// supplier's number in field 5; PetroRetail/Lotos: sales ("FS", "KFS") into
// "SPRZEDAŻ", the number in field 7 (field 5 empty, field 8 "0" on an
// invoice).
class GeneratedEpp : public GeneratedVat {
protected:
    gen::Format Format(TEppProfil profil)
    {
        const bool lotos = profil == TEppProfil::Lotos;
        const QString rejestr = lotos ? "SPRZEDAŻ" : "ZAKUP";
        const int typ = lotos ? 2 : 1;
        gen::Format f;
        f.Nazwa = lotos ? "EPP Lotos" : "EPP Subiekt GT";
        f.NowaFirma = [this, rejestr, typ] { NowaFirma(rejestr, typ); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [lotos](gen::Los& los) {
            Cechy c;
            // An exempt Subiekt GT line carrying VAT is refused under
            // another reason than the entry's rate check (not yet named).
            c.sprzecznaStawka = lotos;
            c.zepsute = "nie jest poprawn";
            return GenerujDokumenty(los, c);
        };
        f.Zapisz = [this, lotos](const QList<Rekord>& rekordy, const gen::Zapis& z, const QString& folder) {
            ZnaneStrony(rekordy);
            const int strona = z.Kodowanie == "852" ? RowCP852 : RowWindows1250;
            auto q = [&](const QString& t) { return "\"" + EncodeCodePage(t, strona) + "\""; };
            QList<epptest::Document> docs;
            int n = 0;
            for (const Rekord& r : gen::WKolejnosci(rekordy, z)) {
                const QString kind = QString(r.Rodzaj == "KOR" ? "K" : "") + (lotos ? "FS" : "FZ");
                QString netto0 = Kwota(r.Linie.first().Netto), vat0 = Kwota(r.Linie.first().Vat),
                        data0 = r.Data.toString("yyyyMMdd000000");
                Zepsuj(r, netto0, vat0, data0);
                const QByteArray data = data0.toLatin1();
                QMap<int, QByteArray> h = {{1, q(kind)},
                                           {5, lotos ? q("") : q(r.Numer)},
                                           {7, lotos ? q(r.Numer) : q(kind + " " + QString::number(++n) + "/2025")},
                                           {8, lotos && r.Rodzaj != "KOR" ? QByteArray("0")
                                                                          : q(r.Inne.value("Do").toString())},
                                           {14, q(r.Strona.Nazwa)},
                                           {16, q("00-001")},
                                           {17, q("Długa 1")},
                                           {18, q(r.Strona.Nip)},
                                           {22, data},
                                           {23, data},
                                           {35, r.Inne["Termin"].toDate().toString("yyyyMMdd000000").toLatin1()}};
                epptest::Document d{epptest::Header(h), {}};
                for (const Linia& l : r.Linie) {
                    const QByteArray sym = l.Stawka == "zw" ? "zw" : l.Stawka.toLatin1();
                    const QByteArray st = l.Stawka == "zw" ? "0.0000" : l.Stawka.toLatin1() + ".0000";
                    // The first line as Zepsuj left it (a VAT with a part of
                    // a grosz, in its gross too; an unreadable or empty net).
                    const bool pierwsza = d.rates.isEmpty();
                    const QByteArray g = pierwsza && r.Inne.value("Grosz").toBool() ? "5" : "";
                    d.rates << "\"" + sym + "\"," + st + "," + (pierwsza ? netto0 : Kwota(l.Netto)).toLatin1() + "," +
                                   (pierwsza ? vat0 : Kwota(l.Vat)).toLatin1() + "," + Kwota(l.Brutto()).toLatin1() + g;
                }
                docs << d;
            }
            QByteArray b = epptest::File(docs, epptest::Info("1.05", "3", z.Kodowanie == "852" ? "852" : "1250"));
            if (!z.Crlf)
                b.replace("\r\n", "\n");
            if (z.Kodowanie == "UTF-8") {
                b = "\xEF\xBB\xBF" + DecodeCodePage(b, RowWindows1250).toUtf8();
            }
            const QString p = Plik(folder, z, "eksport.epp");
            Zapisz(p, b);
            return p;
        };
        // The export writes CR LF; LF alone, another order and name, the
        // DOS code page and UTF-8 with its mark are the other bytes.
        f.InneZapisy = gen::InneBajty(false, {"852", "UTF-8"});
        for (gen::Zapis& z : f.InneZapisy) {
            z.Crlf = !z.Crlf;
            if (!z.NazwaPliku.isEmpty())
                z.NazwaPliku = "eksport ponowny.epp";
        }
        f.Importuj = [profil, rejestr, typ](const QString& p) {
            TEppImport e(profil);
            e.TakeLoginFromContext();
            e.NowyPrzebieg(p, "EPP");
            if (e.WczytajPlik(p, typ))
                e.Importuj(rejestr, typ, TMapaPlatnosci());
            return e.Rozliczenie;
        };
        f.Stan = [this] { return Wpisy(); };
        f.Odczytaj = [this, rejestr](const Rekord& r) { return Wpis(rejestr, r, false); };
        f.Spodziewany = ZeStrona(false);
        f.Zmiany << NipZdjety();
        return f;
    }
    static gen::Zapis Crlf()
    {
        gen::Zapis z;
        z.Crlf = true;
        return z;
    }
};

TEST_F(GeneratedEpp, SubiektGtEachRecordOnceAsTheFileSays)
{
    gen::Uruchom(Format(TEppProfil::SubiektGT));
}

TEST_F(GeneratedEpp, LotosEachRecordOnceAsTheFileSays)
{
    gen::Uruchom(Format(TEppProfil::Lotos));
}

// The Subiekt GT window: "Importuj", the file picked in the dialog.
TEST_F(GeneratedEpp, SubiektGtOneSeedThroughTheWindow)
{
    gen::Format f = Format(TEppProfil::SubiektGT);
    f.Importuj = [this](const QString& p) {
        TFrmSgt2VAT w;
        w.show();
        ui->fileAnswers << p;
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        return w.Engine().Rozliczenie;
    };
    gen::Uruchom(f, {6});
}

// The Lotos window: "Importuj", the files picked in the dialog.
TEST_F(GeneratedEpp, LotosOneSeedThroughTheWindow)
{
    gen::Format f = Format(TEppProfil::Lotos);
    f.Importuj = [this](const QString& p) {
        TFrmLotos2VAT w;
        w.show();
        ui->filesAnswers << QStringList{p};
        QTest::mouseClick(w.btnImportAll, Qt::LeftButton);
        return w.Engine().Rozliczenie;
    };
    gen::Uruchom(f, {7});
}

// ------------------------------------------------------------------ Kamsoft DBF

class GeneratedDbf : public GeneratedVat {
protected:
    gen::Format Format()
    {
        gen::Format f;
        f.Nazwa = "Kamsoft DBF";
        f.NowaFirma = [this] { NowaFirma("ZAKUP", 1); };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [](gen::Los& los) {
            Cechy c;
            // Three rates only (23, 8, 5 %), no exempt field; the amount
            // fields are numbers of two decimals (no part of a grosz).
            c.zwolniona = false;
            c.sprzecznaStawka = false;
            c.grosz = false;
            // The amount fields are numbers; a date field may be empty or
            // unreadable.
            c.zepsute = "DTA2";
            QList<Rekord> r = GenerujDokumenty(los, c);
            for (Rekord& x : r)
                if (x.Inne.contains("Zepsute"))
                    x.Inne["Zepsute"] = QStringLiteral("data");
            for (Rekord& x : r)
                if (x.Kopia < 0 && los.Czy(6)) {
                    // Totals that are not the sum of the rate fields.
                    x.Inne["ZleRazem"] = true;
                    x.Odrzucony = "nie sumują";
                }
            r = BezKopiiOdrzuconych(r);
            // Receipts among the invoices: a kind the window leaves out,
            // passed over by name.
            const int paragony = los.Czy(30) ? los.Od(1, 2) : 0;
            for (int i = 0; i < paragony; ++i) {
                Rekord p;
                p.Rodzaj = "PAR";
                p.Numer = "PAR/" + QString::number(i + 1) + "/2025";
                p.Data = r.first().Data;
                p.Strona = r.first().Strona;
                p.Linie = {NowaLinia(los, "23", 1)};
                p.Inne["Termin"] = p.Data;
                p.Pominiety = "PAR";
                const int gdzie = los.Od(0, int(r.size()));
                // The copies after it keep pointing at their originals.
                for (Rekord& x : r)
                    if (x.Kopia >= gdzie)
                        ++x.Kopia;
                r.insert(gdzie, p);
            }
            return r;
        };
        f.Zapisz = [this](const QList<Rekord>& rekordy, const gen::Zapis& z, const QString& folder) {
            ZnaneStrony(rekordy);
            QList<dbfwrite::Record> rec;
            for (const Rekord& r : gen::WKolejnosci(rekordy, z)) {
                dbfwrite::Record d;
                d.values["TYPD"] = r.Rodzaj == "KOR" ? "KZV" : r.Rodzaj == "PAR" ? "PAR" : "FZV";
                d.values["NDOK"] = r.Numer;
                d.values["NDKR"] = r.Inne.value("Do").toString();
                d.values["DTA2"] = r.Inne.contains("Zepsute") ? r.Inne["Jak"].toString() : r.Data.toString("yyyyMMdd");
                d.values["DTA4"] = r.Inne["Termin"].toDate().toString("yyyyMMdd");
                d.values["NIPK"] = r.Strona.Nip;
                d.values["NZWK"] = r.Strona.Nazwa;
                d.values["ADRK"] = r.Strona.Miasto;
                d.values["KODP"] = "00-001";
                for (const Linia& l : r.Linie) {
                    const QByteArray k = l.Stawka == "23" ? "1" : l.Stawka == "8" ? "2" : "3";
                    d.values["P5" + k] = Kwota(l.Netto);
                    d.values["P6" + k] = Kwota(l.Vat);
                }
                d.values["P12"] = Kwota(r.Netto() + (r.Inne.value("ZleRazem").toBool() ? 1 : 0));
                d.values["P13"] = Kwota(r.Vat());
                d.values["P11"] = Kwota(r.Brutto());
                rec << d;
                // Another export keeps a deleted record in its place.
                if (z.Kolejnosc) {
                    dbfwrite::Record usuniety = d;
                    usuniety.deleted = true;
                    usuniety.values["NDOK"] = "USUNIĘTY";
                    rec << usuniety;
                }
            }
            const QString p = folder + (z.NazwaPliku.isEmpty() ? "/REJVAT.DBF" : "/PONOWNY.dbf");
            EXPECT_TRUE(dbfwrite::Write(p, dbfwrite::KamsoftFields(), rec));
            return p;
        };
        f.InneZapisy = gen::InneBajty(false);
        f.Importuj = [](const QString& p) {
            TDbf2VatImport e;
            e.TakeLoginFromContext();
            e.Importuj(p, "ZAKUP", "FZV", "KZV", TMapaPlatnosci(TMapaPlatnosci::DomyslneWiersze()));
            return e.Rozliczenie;
        };
        f.Stan = [this] { return Wpisy(); };
        f.Odczytaj = [this](const Rekord& r) { return Wpis("ZAKUP", r, false); };
        f.Spodziewany = ZeStrona(false);
        f.Zmiany << NipZdjety();
        return f;
    }
};

TEST_F(GeneratedDbf, EachRecordOnceAsTheFileSays)
{
    gen::Uruchom(Format());
}

// The window: "Importuj", the table picked in the dialog.
TEST_F(GeneratedDbf, OneSeedThroughTheWindow)
{
    gen::Format f = Format();
    f.Importuj = [this](const QString& p) {
        TFrmDBF2VAT w;
        w.show();
        ui->fileAnswers << p;
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        return w.Engine().Rozliczenie;
    };
    gen::Uruchom(f, {8});
}

// ------------------------------------------------------------------ XLS VAT+DK

// Purchase invoices row by row, each with its posting: a supplier the
// company lacks has no dictionary account, and its invoice waits (refused)
// until the supplier is added with the sheet's tax id.
class GeneratedXls : public GeneratedVat {
protected:
    static int Rok() { return QDate::currentDate().year(); }
    void Konto(const QString& numer)
    {
        Sql("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa) select (select max(OOb_OObID) from"
            " CDN.OkresyObrach), :n, :n where not exists (select 1 from CDN.Konta where Acc_Numer = :n and"
            " Acc_OObId = (select max(OOb_OObID) from CDN.OkresyObrach))",
            {{"n", numer}});
    }
    void StronaZKontem(const Rekord& r)
    {
        if (znane.contains(r.Strona.Kod))
            return;
        Rekord z = r;
        z.Strona.stan = z.Strona.stan == Strona::Stan::Brak ? Strona::Stan::Znana : z.Strona.stan;
        ZnaneStrony({z});
        Konto("201-" + r.Strona.Ean);
    }
    TXls2VkUstawienia Ustawienia()
    {
        TXls2VkUstawienia u;
        u.Rejestr = "ZAKUP";
        u.Typ = 1;
        u.OkresId = Liczba("select max(OOb_OObID) from CDN.OkresyObrach");
        u.DziennikId = Liczba("select Dzi_DziId from CDN.Dzienniki where Dzi_Symbol = 'ZAK'");
        return u;
    }
    gen::Format Format()
    {
        gen::Format f;
        f.Nazwa = "XLS VAT+DK";
        f.NowaFirma = [this] {
            NowaFirma("ZAKUP", 1);
            erp::AddDemoPurchases(company);
        };
        f.BazaFirmy = [this] { return company.companyPath; };
        f.Generuj = [](gen::Los& los) {
            Cechy c;
            c.korekty = false;  // the sheet has no correction column
            c.rok = Rok();
            QList<Rekord> r = GenerujDokumenty(los, c);
            for (Rekord& x : r) {
                if (x.Kopia >= 0)
                    continue;
                x.Inne["Przyjeto"] = x.Data.addDays(los.Od(0, 3)).toString(Qt::ISODate);
                if (los.Czy(6)) {
                    // The gross of the invoice is not its rate lines' sum:
                    // the posting would not balance.
                    x.Inne["Brutto"] = gen::Grosze(x.Brutto() + los.Kwota(0.01, 9));
                    x.Odrzucony = "niezbilansowany";
                } else if (x.Strona.stan == Strona::Stan::Brak) {
                    // The posting is checked before the entry: a supplier
                    // without its account is named first, a fault of the
                    // entry itself once the supplier is added.
                    x.Inne["PoDodaniu"] = x.Odrzucony;
                    x.Odrzucony = "brak kont";
                }
            }
            return BezKopiiOdrzuconych(r);
        };
        f.Zapisz = [this](const QList<Rekord>& rekordy, const gen::Zapis& z, const QString& folder) {
            for (const Rekord& r : rekordy)
                if (r.Strona.stan != Strona::Stan::Brak)
                    StronaZKontem(r);
            // Appended, not braced: "rows = {QJsonArray{...}}" is a copy of the
            // inner array for one compiler and an array holding it for
            // another (the header's texts then became rows of letters).
            QJsonArray rows;
            rows.append(QJsonArray{"Numer", "NIP", "Brutto"});
            // Another export writes the amounts as texts with a decimal
            // comma in their shortest form ("1,5", "10"); a part of a grosz
            // stays.
            auto liczba = [&z](double v) -> QJsonValue {
                if (!z.Odstepy)
                    return v;
                const bool grosz = std::fabs(v * 100 - std::round(v * 100)) > 1e-6;
                return QString(grosz ? QString::number(v, 'f', 3) : Krotka(v)).replace('.', ',');
            };
            for (const Rekord& r : gen::WKolejnosci(rekordy, z)) {
                // A VAT with a part of a grosz on the first line, in the gross too.
                const double grosz = r.Inne.value("Grosz").toBool() ? (r.Linie.first().Vat < 0 ? -0.005 : 0.005) : 0;
                const double brutto =
                    (r.Inne.contains("Brutto") ? r.Inne["Brutto"].toDouble() : r.Brutto()) + grosz;
                bool pierwsza = true;
                for (const Linia& l : r.Linie) {
                    QJsonArray w;
                    if (pierwsza)
                        w = {r.Numer, z.Odstepy ? NipZKreskami(r.Strona.Nip) : r.Strona.Nip, liczba(brutto),
                             r.Inne["Przyjeto"].toString(), r.Data.toString(Qt::ISODate),
                             r.Data.toString(Qt::ISODate), r.Inne["Termin"].toDate().toString(Qt::ISODate), "przelew"};
                    else
                        w = {QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(),
                             QJsonValue(), QJsonValue()};
                    w.append("401-001-1234567");
                    w.append(l.Stawka);
                    w.append(liczba(l.Netto));
                    w.append(liczba(l.Vat + (pierwsza ? grosz : 0)));
                    pierwsza = false;
                    w.append("Zakup: " + r.Strona.Nazwa);
                    rows.append(w);
                }
                rows.append(QJsonArray{});
            }
            QString p = Plik(folder, z, "rejestr.xls");
            if (!p.endsWith(".xls"))
                p += ".xls";
            EXPECT_EQ(WriteXlsRows(p, rows), p);
            return p;
        };
        // Another order and file name; the tax id written with dashes and
        // the amounts as texts with a decimal comma.
        f.InneZapisy = gen::InneBajty(true);
        f.InneZapisy.removeIf([](const gen::Zapis& z) { return z.Crlf; });
        f.Importuj = [this](const QString& p) {
            TXls2VkImport e;
            e.TakeLoginFromContext();
            if (e.WczytajArkusz(p))
                e.Importuj(Ustawienia(), TMapaPlatnosci());
            return e.Rozliczenie;
        };
        f.Stan = [this] { return Wpisy(); };
        f.Odczytaj = [this](const Rekord& r) { return Wpis("ZAKUP", r, false); };
        f.Spodziewany = ZeStrona(false);
        f.Zmiany << gen::ZmianaFirmy{"brakujący dostawca dodany z NIP z arkusza",
                                     [this](const QList<Rekord>& rekordy) {
                                         for (const Rekord& r : rekordy)
                                             if (r.Strona.stan == Strona::Stan::Brak)
                                                 StronaZKontem(r);
                                     },
                                     [](QList<Rekord>& rekordy) {
                                         for (Rekord& r : rekordy)
                                             if (r.Odrzucony == "brak kont")
                                                 r.Odrzucony = r.Inne.value("PoDodaniu").toString();
                                     }};
        f.Zmiany << NipZdjety();
        // The year closed: what was booked is there already, nothing more
        // is posted into it (the rest stays refused).
        f.Zmiany << gen::ZmianaFirmy{"rok obrachunkowy zamknięty", [this](const QList<Rekord>&) {
                                         Sql("update CDN.OkresyObrach set OOb_Zamkniety = 1");
                                     }};
        return f;
    }
};

TEST_F(GeneratedXls, EachRecordOnceAsTheFileSays)
{
    gen::Uruchom(Format());
}

// The window: year, journal and register picked from its lists (each list
// says its choice as a person's pick does), "Importuj", the workbook picked
// in the dialog; the memo and the end box say what the run's account says.
TEST_F(GeneratedXls, OneSeedThroughTheWindow)
{
    gen::Format f = Format();
    f.Importuj = [this](const QString& p) {
        TFrmXLS2VK w;
        w.show();
        const TXls2VkUstawienia u = Ustawienia();
        auto wybierz = [](QComboBox* lista, int i) {
            EXPECT_GE(i, 0) << lista->objectName().toStdString();
            lista->setCurrentIndex(i);
            emit lista->activated(i);
        };
        wybierz(w.lkRokObrach, w.lkRokObrach->findData(u.OkresId));
        wybierz(w.lkDzienniki, w.lkDzienniki->findData(u.DziennikId));
        wybierz(w.lkRejVat, w.lkRejVat->findText("ZAKUP"));
        EXPECT_TRUE(w.Button2->isEnabled());
        ui->shown.clear();
        ui->fileAnswers << p;
        QTest::mouseClick(w.Button2, Qt::LeftButton);
        const TRozliczenieImportu r = w.Engine().Rozliczenie;
        QString okno;
        for (const auto& s : ui->shown)
            if (s.kind == "message")
                okno = s.text;
        gen::SprawdzOkno(w.Memo2->toPlainText(), okno, r);
        return r;
    };
    gen::Uruchom(f, {9});
}

}  // namespace
