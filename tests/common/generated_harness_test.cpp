// The harness of generated files catches what it is there for: a record
// booked twice, a rerun that books again, a record kept with other amounts,
// an account that does not match the company; and shrinks a failing file to
// the record that shows the fault. Over an import that books into a list
// beside a real company (whose rules the harness checks too).
#include "platform/erp/demo.h"
#include "tests/support/generated.h"
#include "tests/support/rawdb.h"
#include "tests/testsupport.h"

#include <QFile>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A record of a line of the test imports' own format
// (number;date;net;VAT;...), its net moved by `doNetto`.
gen::Rekord RekordLinii(const QStringList& pola, double doNetto = 0)
{
    gen::Rekord x;
    x.Numer = pola[0];
    x.Data = QDate::fromString(pola[1], Qt::ISODate);
    gen::Linia li;
    li.Netto = pola[2].toDouble() + doNetto;
    li.Vat = pola[3].toDouble();
    x.Linie << li;
    return x;
}

// The fake import's faults, one at a time.
enum class Wada { Brak, PodwajaZ, PonawiaPoZmianie, InnaKwota, KontoZawyza, GubiBlizniaka };

// How the fake import treats a file met again: as already there, or (an
// import that adds on purpose) booked again; `nieDodaje` is an adding
// import that wrongly passes over what it booked before.
enum class Ponownie { JuzJest, Dodaje, NieDodaje };

struct Lista {
    QList<gen::Rekord> ksiegi;
};

gen::Format Fake(Wada wada, Lista& l, const QString& baza, Ponownie ponownie = Ponownie::JuzJest)
{
    gen::Format f;
    f.KazdyPrzebiegDodaje = ponownie != Ponownie::JuzJest;
    f.Nazwa = "próba";
    f.NowaFirma = [&l] { l.ksiegi.clear(); };
    f.BazaFirmy = [baza] { return baza; };
    f.Generuj = [ponownie](gen::Los& los) {
        QList<gen::Rekord> r;
        const int n = los.Od(3, 8);
        for (int i = 0; i < n; ++i) {
            gen::Rekord x;
            x.Numer = "FS/" + QString::number(i + 1) + (i == n - 2 ? "Z" : "");
            x.Data = los.Data(QDate(2025, 1, 1), QDate(2025, 12, 31));
            x.Strona.Nip = gen::Nip(los);
            gen::Linia li;
            li.Netto = los.Kwota(1, 1000);
            li.Vat = gen::Grosze(li.Netto * 0.23);
            x.Linie << li;
            r << x;
        }
        // A repeated record: already there, or (where each run adds) one more of its own.
        gen::Rekord kopia = r.first();
        kopia.Kopia = ponownie == Ponownie::JuzJest ? 0 : -1;
        r << kopia;
        return r;
    };
    f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
        QString t;
        for (const auto& x : gen::WKolejnosci(r, z))
            t += x.Numer + ";" + x.Data.toString(Qt::ISODate) + ";" + gen::Kropka(x.Netto()) + ";" +
                 gen::Kropka(x.Vat()) + ";" + x.Strona.Nip + (x.Inne.contains("nowy") ? ";N" : "") +
                 (z.Crlf ? "\r\n" : "\n");
        const QString p = folder + "/" + (z.NazwaPliku.isEmpty() ? "plik.txt" : z.NazwaPliku);
        QFile o(p);
        o.open(QIODevice::WriteOnly);
        o.write(t.toUtf8());
        return p;
    };
    f.InneZapisy = gen::InneBajty();
    f.Importuj = [&l, wada, ponownie](const QString& p) {
        QFile in(p);
        in.open(QIODevice::ReadOnly);
        TRozliczenieImportu k;
        k.Wyczysc();
        for (const QByteArray& w : in.readAll().split('\n')) {
            const QStringList pola = QString::fromUtf8(w).trimmed().split(';');
            if (pola.size() < 4)
                continue;
            k.Przeczytano();
            const gen::Rekord x = RekordLinii(pola, wada == Wada::InnaKwota ? 0.01 : 0);
            const bool byl = std::any_of(l.ksiegi.begin(), l.ksiegi.end(), [&](const gen::Rekord& y) {
                return y.Numer == x.Numer && y.Data == x.Data;
            });
            // A record the file marks new ("N") is one of its own, however
            // equal to one booked before.
            const bool nowy = pola.size() > 5 && pola[5] == "N" && wada != Wada::GubiBlizniaka;
            if (byl && !nowy && ponownie != Ponownie::Dodaje && !(wada == Wada::PodwajaZ && x.Numer.endsWith('Z'))) {
                k.JuzByl(x.Numer, "wcześniej");
                continue;
            }
            l.ksiegi << x;
            k.Zaksiegowano(wada == Wada::KontoZawyza && x.Numer.endsWith('Z') ? 2 : 1);
        }
        return k;
    };
    f.Stan = [&l] { return int(l.ksiegi.size()); };
    f.Odczytaj = [&l](const gen::Rekord& r) {
        QList<gen::Odczyt> o;
        for (const auto& y : l.ksiegi)
            if (y.Numer == r.Numer && y.Data == r.Data) {
                gen::Odczyt x = gen::SpodziewanyZRekordu(y);
                x.Gdzie = "lista " + y.Numer;
                o << x;
            }
        return o;
    };
    // The next file: the first record again, and one equal to the second
    // that the file marks new.
    f.Nastepny = [](const QList<gen::Rekord>& r, gen::Los&) {
        if (r.size() < 2)
            return QList<gen::Rekord>();
        gen::Rekord znowu = r[0];
        znowu.Wczesniejszy = 0;
        gen::Rekord blizniak = r[1];
        blizniak.Inne["nowy"] = true;
        return QList<gen::Rekord>{znowu, blizniak};
    };
    if (wada == Wada::PonawiaPoZmianie)
        f.Zmiany << gen::ZmianaFirmy{"zapomniano", [&l](const QList<gen::Rekord>&) { l.ksiegi.removeFirst(); }, {}};
    return f;
}

// The fake import's faults against the company's changes of a party and
// of the year: none; a record known by its party's tax id or code as the
// contractor holds it now (not by the contractor); a new record posted
// into a closed year.
enum class WadaStron { Brak, TozsamoscPoNip, TozsamoscPoKodzie, KsiegujeWZamknietym };

// Over the fake: each record's party is the contractor of its tax id, added
// as "PRÓBA-" + tax id when the company has none (the routine's rule: not
// over an inactive one, nor over a code another holds), and the import
// posts into the year, so a closed one refuses a new record.
gen::Format FakeZeStronami(WadaStron wada, Lista& l, const QString& baza, QHash<QString, qint64>& strony)
{
    gen::Format f = Fake(Wada::Brak, l, baza);
    f.NowaFirma = [&l, &strony, baza] {
        l.ksiegi.clear();
        strony.clear();
        killtest::RawDb db(baza);
        db.Open();
        db.Scalar("delete from Kontrahenci where Knt_Kod like 'PRÓBA-%' or Knt_Nazwa1 in"
                  " ('Nowy właściciel kodu', 'Następca rachunku')");
        db.Scalar("update OkresyObrach set OOb_Zamkniety = 0");
    };
    f.KsiegujeWRoku = true;
    // The records of the company's year (the one it holds).
    const auto generuj = f.Generuj;
    f.Generuj = [generuj](gen::Los& los) {
        QList<gen::Rekord> r = generuj(los);
        for (gen::Rekord& x : r)
            x.Data = QDate(QDate::currentDate().year(), x.Data.month(), std::min(x.Data.day(), 28));
        return r;
    };
    f.Nowy = [](const gen::Rekord& w, gen::Los& los) {
        gen::Rekord n = w;
        n.Numer = "NOWY/" + QString::number(los.Od(1, 99999));
        n.Linie.first().Netto = los.Kwota(1, 1000);
        return n;
    };
    f.Importuj = [&l, &strony, baza, wada](const QString& p) {
        QFile in(p);
        in.open(QIODevice::ReadOnly);
        killtest::RawDb db(baza);
        db.Open();
        TRozliczenieImportu k;
        k.Wyczysc();
        for (const QByteArray& w : in.readAll().split('\n')) {
            const QStringList pola = QString::fromUtf8(w).trimmed().split(';');
            if (pola.size() < 5)
                continue;
            k.Przeczytano();
            gen::Rekord x = RekordLinii(pola);
            x.Strona.Nip = pola[4];
            // The party: by its tax id (an active contractor first), or
            // (a fault) by the code the import gives it first.
            qint64 knt = 0;
            if (wada == WadaStron::TozsamoscPoKodzie)
                knt = db.Scalar("select Knt_KntId from Kontrahenci where Knt_Kod = ?", {"PRÓBA-" + x.Strona.Nip})
                          .toLongLong();
            if (knt == 0)
                knt = db.Scalar("select Knt_KntId from Kontrahenci where Knt_Nip = ? order by Knt_Nieaktywny,"
                                " Knt_KntId limit 1",
                                {x.Strona.Nip})
                          .toLongLong();
            // What the record is known by: the tax id its file gives, or
            // (the faults) the tax id its contractor holds now, or the
            // contractor the code finds now.
            // A record the file marks new ("N") is one of its own.
            const bool nowy = pola.size() > 5 && pola[5] == "N";
            const bool byl = !nowy && std::any_of(l.ksiegi.begin(), l.ksiegi.end(), [&](const gen::Rekord& y) {
                if (y.Numer != x.Numer || y.Data != x.Data)
                    return false;
                const qint64 jego = strony.value(y.Numer + y.Data.toString());
                if (wada == WadaStron::TozsamoscPoNip)
                    return db.Scalar("select Knt_Nip from Kontrahenci where Knt_KntId = ?", {jego}).toString() ==
                           x.Strona.Nip;
                if (wada == WadaStron::TozsamoscPoKodzie)
                    return jego == knt;
                return y.Strona.Nip == x.Strona.Nip;
            });
            if (byl) {
                k.JuzByl(x.Numer, "wcześniej");
                continue;
            }
            if (wada != WadaStron::KsiegujeWZamknietym &&
                db.Scalar("select count(*) from OkresyObrach where OOb_Zamkniety <> 0 and substr(OOb_DataOtw, 1, 10)"
                          " <= ? and substr(OOb_DataZam, 1, 10) >= ?",
                          {pola[1], pola[1]})
                        .toInt() > 0) {
                k.Odrzucono(x.Numer, "okres obrachunkowy jest zamknięty");
                continue;
            }
            if (knt > 0 && db.Scalar("select Knt_Nieaktywny from Kontrahenci where Knt_KntId = ?", {knt}).toInt()) {
                k.Odrzucono(x.Numer, "NIP ma tylko nieaktywny kontrahent");
                continue;
            }
            if (knt == 0) {
                const QString kod = "PRÓBA-" + x.Strona.Nip;
                if (db.Scalar("select count(*) from Kontrahenci where Knt_Kod = ?", {kod}).toInt() > 0) {
                    k.Odrzucono(x.Numer, "kod \"" + kod + "\" ma już inny kontrahent");
                    continue;
                }
                db.Scalar("insert into Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE) values (?, 'Próba', ?, ?)",
                          {kod, x.Strona.Nip, x.Strona.Nip});
                knt = db.Scalar("select Knt_KntId from Kontrahenci where Knt_Kod = ?", {kod}).toLongLong();
            }
            strony.insert(x.Numer + x.Data.toString(), knt);
            l.ksiegi << x;
            k.Zaksiegowano();
        }
        return k;
    };
    return f;
}

class GeneratedHarness : public ::testing::Test {
protected:
    void SetUp() override { company = erp::InitDemoCompany(data.path() + "/optima", true); }
    TempDataDir data;
    erp::DemoCompany company;
    Lista lista;
};

TEST_F(GeneratedHarness, ASoundImportPassesEverySeed)
{
    for (const Ponownie p : {Ponownie::JuzJest, Ponownie::Dodaje}) {
        const gen::Format f = Fake(Wada::Brak, lista, company.companyPath, p);
        for (quint64 z : {1, 2, 3, 4, 5})
            EXPECT_EQ(gen::Sprawdz(f, z), QStringList()) << "ziarno " << z << (p == Ponownie::Dodaje ? " (dodaje)" : "");
    }
}

// A next file's record equal to an earlier one that the file shows to be
// new, taken for the earlier one, is a fault the harness names.
TEST_F(GeneratedHarness, ANextFilesEqualRecordTakenForAnEarlierOneIsAFault)
{
    const gen::Format f = Fake(Wada::GubiBlizniaka, lista, company.companyPath);
    const QStringList b = gen::Sprawdz(f, 1);
    ASSERT_FALSE(b.isEmpty());
    EXPECT_TRUE(b.join('\n').contains("następny plik: zaksięgowano 0, już było 2")) << b.join('\n').toStdString();
    EXPECT_TRUE(b.join('\n').contains("jest w firmie 1 razy (ma być 2)")) << b.join('\n').toStdString();
}

// Where each run adds on purpose, a run again that adds nothing, or adds
// more than the file, or adds other values, is a fault.
TEST_F(GeneratedHarness, AnImportThatAddsAtEveryRunMustAddTheFileAgainExactly)
{
    const struct {
        Wada wada;
        Ponownie ponownie;
        const char* slowo;
    } przypadki[] = {
        {Wada::Brak, Ponownie::NieDodaje, "ten sam plik ponownie: zaksięgowano 0"},
        {Wada::KontoZawyza, Ponownie::Dodaje, "firma zyskała"},
        {Wada::InnaKwota, Ponownie::Dodaje, "zapisany inaczej niż w pliku"},
    };
    for (const auto& p : przypadki) {
        const gen::Format f = Fake(p.wada, lista, company.companyPath, p.ponownie);
        const QStringList b = gen::Sprawdz(f, 1);
        EXPECT_TRUE(b.join('\n').contains(QString::fromUtf8(p.slowo))) << p.slowo << "\n"
                                                                         << b.join('\n').toStdString();
    }
}

TEST_F(GeneratedHarness, EachFaultIsNamed)
{
    const struct {
        Wada wada;
        const char* slowo;
    } przypadki[] = {
        {Wada::PodwajaZ, "ten sam plik ponownie: zaksięgowano 1"},
        {Wada::PonawiaPoZmianie, "po zmianie: zapomniano: zaksięgowano 1"},
        {Wada::InnaKwota, "zapisany inaczej niż w pliku"},
        {Wada::KontoZawyza, "firma zyskała"},
    };
    for (const auto& p : przypadki) {
        const gen::Format f = Fake(p.wada, lista, company.companyPath);
        const QStringList b = gen::Sprawdz(f, 1);
        EXPECT_TRUE(b.join('\n').contains(QString::fromUtf8(p.slowo))) << p.slowo << "\n"
                                                                         << b.join('\n').toStdString();
    }
}

// A contractor's tax id corrected, its code taken by another, the year
// closed: an import that keeps its records by the contractor books none of
// them again and treats a new record by the rule; one that knows its
// records by the party's tax id or code as held now, or posts into a closed
// year, is named.
TEST_F(GeneratedHarness, ChangesOfAPartyAndTheYearAreRerunAndEachFaultNamed)
{
    QHash<QString, qint64> strony;
    const struct {
        WadaStron wada;
        const char* slowo;  // empty: no fault
    } przypadki[] = {
        {WadaStron::Brak, ""},
        {WadaStron::TozsamoscPoNip, "po zmianie: NIP kontrahenta poprawiony: odrzucono"},
        {WadaStron::TozsamoscPoKodzie, "po zmianie: kod kontrahenta zajęty przez innego: zaksięgowano"},
        {WadaStron::KsiegujeWZamknietym, "po zmianie: rok obrachunkowy zamknięty, nowy rekord NOWY/"},
    };
    for (const auto& p : przypadki) {
        const gen::Format f = FakeZeStronami(p.wada, lista, company.companyPath, strony);
        for (quint64 z : {1, 2}) {
            const QStringList b = gen::Sprawdz(f, z);
            if (*p.slowo == 0)
                EXPECT_EQ(b, QStringList()) << "ziarno " << z;
            else
                EXPECT_TRUE(b.join('\n').contains(QString::fromUtf8(p.slowo)))
                    << p.slowo << ", ziarno " << z << "\n" << b.join('\n').toStdString();
        }
    }
}

TEST_F(GeneratedHarness, AFailingFileIsShrunkToTheRecordThatShowsTheFault)
{
    const gen::Format f = Fake(Wada::PodwajaZ, lista, company.companyPath);
    ::testing::TestPartResultArray wyniki;
    {
        ::testing::ScopedFakeTestPartResultReporter r(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &wyniki);
        gen::Uruchom(f, {4});
    }
    ASSERT_EQ(wyniki.size(), 1);
    const QString tekst = QString::fromUtf8(wyniki.GetTestPartResult(0).message());
    EXPECT_TRUE(tekst.contains("najmniejszy plik (1 rekordów)")) << tekst.toStdString();
    const QString plik = tekst.section("rekordów): ", 1).section('\n', 0, 0);
    QFile in(plik);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << plik.toStdString();
    EXPECT_TRUE(in.readAll().split('\n').first().split(';').first().endsWith("Z"));
}

TEST(GeneratedValues, TaxIdsAndAccountsAreValidAndTextsPolish)
{
    gen::Los los(42);
    for (int i = 0; i < 200; ++i) {
        const QString nip = gen::Nip(los);
        static const int w[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
        int s = 0;
        for (int k = 0; k < 9; ++k)
            s += nip[k].digitValue() * w[k];
        EXPECT_EQ(s % 11, nip[9].digitValue()) << nip.toStdString();
        const QString konto = gen::Konto(los);
        ASSERT_EQ(konto.size(), 26);
        int r = 0;
        for (QChar c : konto.mid(2) + "2521" + konto.left(2))
            r = (r * 10 + c.digitValue()) % 97;
        EXPECT_EQ(r, 1) << konto.toStdString();
    }
    QString wszystko;
    for (int i = 0; i < 200; ++i)
        wszystko += gen::Tekst(los, 30);
    for (QChar c : QString("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ").left(9))
        EXPECT_TRUE(wszystko.contains(c)) << QString(c).toStdString();
    EXPECT_EQ(gen::Kropka(2.675), "2.68");
    EXPECT_EQ(gen::Kropka(-0.005), "-0.01");
}

}  // namespace
