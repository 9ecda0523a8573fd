// Generated production TXT files (the comma-separated daily export of the
// production system, one document a row): raw-material issues and receipts
// of finished goods, twins of one number as an issue and a receipt or on two
// days, a row repeated in its file, Polish descriptions, one row or many;
// each run checked by the shared harness (rules, account, each document
// once, reruns after other bytes). On the demo company with its postings.
#include "cash/postings/clhffix.h"
#include "cash/postings/dekret_forms.h"
#include "cash/postings/did2uv.h"
#include "cash/postings/proxml2ks.h"
#include "platform/shell/ui_service.h"
#include "tests/cash/postings/dekret_fixture.h"
#include "tests/support/generated.h"

#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace dekrettest;

namespace {

const QString kNaglowekProdukcji = "TYP_DOK,MAG,KWOTA,JM,OPIS,NR_DOK_CAIRO,DATA_DOKUMENTU,NR_ZLEC_CAIRO,TYP";

class GeneratedPostings : public DekretTest {
protected:
    void SetUp() override
    {
        DekretTest::SetUp();
        Wire(d.Dekret);
        d.NowaSesja = [this] { return erp::ObjectPtr(login->CreateSession()); };
        Wire(c.Dekret);
        c.NowaSesja = d.NowaSesja;
        Wire(x.Dekret);
        x.NowaSesja = d.NowaSesja;
        // A second guest of the hotel system with its dictionary account.
        Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Ean) values"
             " (1, 'GOSC-2', 'Drugi Gość', '10000002')");
        Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa, Acc_ParId, Acc_SlownikTyp, Acc_SlownikId)"
             " select Acc_OObId, '201-3', 'Drugi Gość', Acc_AccId, 1, (select Knt_KntId from CDN.Kontrahenci where"
             " Knt_Kod = 'GOSC-2') from CDN.Konta where Acc_Numer = '201'");
        rokDokumentow = Scalar("select OOb_Symbol from CDN.OkresyObrach where OOb_OObID = " + QString::number(oob))
                            .toString()
                            .toInt();
    }

    // A company without postings for each run (the postings' seeds stay),
    // whose rules the harness checks.
    void Bez(gen::Format& f)
    {
        // The contractors as the company held them before the first seed:
        // the parties' changes of one seed (a guest made inactive, its tax
        // id corrected, its code taken) are not the next seed's company.
        const auto kontrahenci = Rows("select Knt_KntId, Knt_Kod, Knt_Nip, Knt_NipE, Knt_Ean, Knt_Nieaktywny,"
                                      " Knt_RachunekNr, Knt_RachunekNr0, Knt_Zezwolenie from CDN.Kontrahenci");
        const qint64 ostatni = Scalar("select max(Knt_KntId) from CDN.Kontrahenci").toLongLong();
        f.NowaFirma = [this, kontrahenci, ostatni] {
            Exec("delete from CDN.DekretyElem");
            Exec("delete from CDN.DekretyNag");
            Exec("delete from CDN.Konta where Acc_SlownikTyp = 1 and Acc_SlownikId > " + QString::number(ostatni));
            Exec("delete from CDN.Kontrahenci where Knt_KntId > " + QString::number(ostatni));
            for (const QVariantMap& k : kontrahenci) {
                TAdoQuery q(&DM->AC);
                q.SetSQL("update CDN.Kontrahenci set Knt_Kod = :kod, Knt_Nip = :nip, Knt_NipE = :nipe, Knt_Ean = :ean,"
                         " Knt_Nieaktywny = :n, Knt_RachunekNr = :r, Knt_RachunekNr0 = :r0, Knt_Zezwolenie = :z"
                         " where Knt_KntId = :id");
                q.SetParam("kod", k["knt_kod"]);
                q.SetParam("nip", k["knt_nip"]);
                q.SetParam("nipe", k["knt_nipe"]);
                q.SetParam("ean", k["knt_ean"]);
                q.SetParam("n", k["knt_nieaktywny"]);
                q.SetParam("r", k["knt_rachuneknr"]);
                q.SetParam("r0", k["knt_rachuneknr0"]);
                q.SetParam("z", k["knt_zezwolenie"]);
                q.SetParam("id", k["knt_kntid"]);
                q.ExecSQL();
            }
            Exec("update CDN.OkresyObrach set OOb_Zamkniety = 0");
            Exec("delete from CDN.DekretyElem");
            Exec("delete from CDN.DekretyNag");
            // The register of imported sources is made with its first record.
            if (Scalar("select count(*) from CDN.sqlite_master where name = 'QZ_ImportyPlikow'").toInt() > 0)
                Exec("delete from CDN.QZ_ImportyPlikow");
        };
        f.BazaFirmy = [this] { return company.companyPath; };
        // Postings go into the accounting year: a closed one takes no new one.
        f.KsiegujeWRoku = true;
    }

    // The production TXT format for the harness.
    gen::Format Produkcja()
    {
        gen::Format f;
        f.Nazwa = "produkcja TXT";
        Bez(f);
        const int rok = rokDokumentow;
        f.Generuj = [rok](gen::Los& los) {
            QList<gen::Rekord> r;
            const int n = los.Czy(20) ? 1 : los.Od(2, 10);
            const QDate od(rok, 1, 1), do_(rok, 12, 31);
            for (int i = 0; i < n; ++i) {
                gen::Rekord x;
                x.Rodzaj = los.Czy(50) ? "RWS" : "PWP";
                x.Numer = "D/" + QString::number(los.Od(1, 40)) + "/" + QString::number(rok);
                x.Data = los.Data(od, do_);
                x.Kwota = los.Kwota(0.01, 25000);
                x.Inne["opis"] = gen::Tekst(los, 30);
                x.Inne["mag"] = los.Czy(50) ? "M1" : "MAG-Ł";
                x.Inne["zlecenie"] = "ZL/" + QString::number(los.Od(1, 99));
                // Twins: the same number as the other kind, or on another day.
                if (!r.isEmpty() && los.Czy(30)) {
                    const gen::Rekord& wzor = los.Z(r);
                    x.Numer = wzor.Numer;
                    if (los.Czy(50))
                        x.Rodzaj = wzor.Rodzaj == "RWS" ? "PWP" : "RWS", x.Data = wzor.Data;
                    else
                        x.Rodzaj = wzor.Rodzaj;
                }
                // Two rows of one kind, number and day are numbered in the
                // order of their file, so only equal ones may share them
                // (one with another amount would be the same document
                // changed, which a reordered export could not tell).
                for (const gen::Rekord& y : r)
                    if (y.Rodzaj == x.Rodzaj && y.Numer == x.Numer && y.Data == x.Data)
                        x = y;
                // The export numbers equal rows: a row twice is two documents.
                if (!r.isEmpty() && los.Czy(10))
                    x = r.last();
                r << x;
            }
            return r;
        };
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            QStringList linie{kNaglowekProdukcji};
            for (const gen::Rekord& x : gen::WKolejnosci(r, z)) {
                const QString sep = z.Odstepy ? QStringLiteral(", ") : QStringLiteral(",");
                linie << QStringList{x.Rodzaj,
                                     x.Inne["mag"].toString(),
                                     gen::Kropka(x.Kwota),
                                     x.Rodzaj == "RWS" ? "kg" : "szt",
                                     x.Inne["opis"].toString(),
                                     x.Numer,
                                     x.Data.toString(Qt::ISODate),
                                     x.Inne["zlecenie"].toString(),
                                     x.Rodzaj == "RWS" ? "R" : "P"}
                             .join(z.Odstepy ? sep : QStringLiteral(","));
            }
            // The production system names its files by day and station.
            const QString nazwa = z.NazwaPliku.isEmpty() ? "260131_ABCD_a.txt" : "260201_WXYZ_b.txt";
            const QString p = folder + "/" + nazwa;
            QFile o(p);
            o.open(QIODevice::WriteOnly);
            o.write(EncodeCodePage(linie.join(z.Crlf ? "\r\n" : "\n") + (z.Crlf ? "\r\n" : "\n"), RowWindows1250));
            return p;
        };
        // The export again: another order and name, other line ends (the
        // export has no blanks between fields and one code page).
        f.InneZapisy = gen::InneBajty(false);
        f.Importuj = [this](const QString& p) {
            d.Dekret.Rozliczenie.Wyczysc();
            d.PrzetwarzajWybrany(p);
            return d.Dekret.Rozliczenie;
        };
        f.Stan = [this] { return Postings(); };
        f.Odczytaj = [this](const gen::Rekord& r) {
            QList<gen::Odczyt> o;
            const auto rows = Rows("select n.DeN_DeNId as id, n.DeN_Dokument as dok, n.DeN_DataDok as data,"
                                   " (select sum(DeE_Kwota) from CDN.DekretyElem where DeE_DeNId = n.DeN_DeNId) as kwota,"
                                   " (select w.Acc_Numer from CDN.DekretyElem e join CDN.Konta w on w.Acc_AccId ="
                                   " e.DeE_KontoWnId where e.DeE_DeNId = n.DeN_DeNId order by e.DeE_Lp limit 1) as wn"
                                   " from CDN.DekretyNag n where n.DeN_Dokument = :d",
                                   {{"d", r.Numer}});
            for (const QVariantMap& w : rows) {
                gen::Odczyt x;
                x.Numer = w["dok"].toString();
                x.Data = w["data"].toDateTime().date();
                if (!w["data"].toDateTime().isValid())
                    x.Data = QDate::fromString(w["data"].toString().left(10), Qt::ISODate);
                x.Kwota = w["kwota"].toDouble();
                // The kind shows in the debit account: production for an issue.
                x.Strona = w["wn"].toString() == d.konto_prod ? "RWS" : "PWP";
                x.Gdzie = "DekretyNag " + w["id"].toString();
                if (x.Data == r.Data && x.Strona == r.Rodzaj)
                    o << x;
            }
            return o;
        };
        f.Spodziewany = [](const gen::Rekord& r) {
            gen::Odczyt o;
            o.Numer = r.Numer;
            o.Data = r.Data;
            o.Strona = r.Rodzaj;
            o.Kwota = r.Kwota;
            return o;
        };
        return f;
    }

    // The hotel system's GL ledger file (fixed width): each entry a line of
    // the day's posting on its account, the closing account taking the sum.
    gen::Format Gl()
    {
        gen::Format f;
        f.Nazwa = "GL Fidelio";
        Bez(f);
        const int rok = rokDokumentow;
        f.Generuj = [rok](gen::Los& los) {
            QList<gen::Rekord> r;
            const int n = los.Czy(20) ? 1 : los.Od(2, 10);
            // One file holds one day's entries.
            const QDate dzien = los.Data(QDate(rok, 1, 1), QDate(rok, 12, 31));
            for (int i = 0; i < n; ++i) {
                gen::Rekord x;
                x.Rodzaj = "zapis";
                x.Strona.Kod = los.Czy(50) ? "700-01" : "700-02";
                x.Data = dzien;
                x.Kwota = los.Kwota(0.01, 9999) * (los.Czy(25) ? -1 : 1);
                x.Inne["opis"] = gen::Tekst(los, 25);
                // Twins: an equal entry (the ledger books it each time),
                // one amount and text on another account.
                if (!r.isEmpty() && los.Czy(15))
                    x = r.last();
                else if (!r.isEmpty() && los.Czy(15)) {
                    x.Kwota = r.last().Kwota;
                    x.Inne = r.last().Inne;
                }
                r << x;
            }
            return r;
        };
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            QStringList linie;
            for (const gen::Rekord& x : gen::WKolejnosci(r, z))
                linie << x.Strona.Kod.leftJustified(6) + " 000000 " + x.Data.toString("yyyyMMdd") + " " +
                             gen::Kropka(x.Kwota).rightJustified(16) + " " + x.Inne["opis"].toString().leftJustified(25);
            // The file is named by its day ("gl" and the date); an export
            // again may add a suffix.
            const QString nazwa = "gl" + r.first().Data.toString("yyyyMMdd") + (z.NazwaPliku.isEmpty() ? "" : "_2") + ".txt";
            const QString p = folder + "/" + nazwa;
            QFile o(p);
            o.open(QIODevice::WriteOnly);
            o.write(EncodeCodePage(linie.join(z.Crlf ? "\r\n" : "\n") + (z.Crlf ? "\r\n" : "\n"), RowWindows1250));
            return p;
        };
        f.InneZapisy = gen::InneBajty(false);
        f.LiczyRekordy = true;
        f.Importuj = [this](const QString& p) {
            c.Dekret.Rozliczenie.Wyczysc();
            c.PrzetwarzajPlik(p);
            return c.Dekret.Rozliczenie;
        };
        // Entries: the posting lines on the hotel accounts.
        f.Stan = [this] {
            return Scalar("select count(*) from CDN.DekretyElem e join CDN.Konta k on k.Acc_AccId ="
                          " coalesce(e.DeE_KontoWnId, e.DeE_KontoMaId) where k.Acc_Numer in ('700-01', '700-02')")
                .toInt();
        };
        f.Odczytaj = [this](const gen::Rekord& r) {
            QList<gen::Odczyt> o;
            const auto rows = Rows(
                "select e.DeE_DeEId as id, n.DeN_DataDok as data, e.DeE_Kwota as kwota, e.DeE_Opis as opis,"
                " w.Acc_Numer as wn, m.Acc_Numer as ma from CDN.DekretyElem e"
                " join CDN.DekretyNag n on n.DeN_DeNId = e.DeE_DeNId"
                " left join CDN.Konta w on w.Acc_AccId = e.DeE_KontoWnId"
                " left join CDN.Konta m on m.Acc_AccId = e.DeE_KontoMaId"
                " where (w.Acc_Numer = :k or m.Acc_Numer = :k) and e.DeE_Opis = :o",
                {{"k", r.Strona.Kod}, {"o", r.Inne["opis"].toString()}});
            for (const QVariantMap& w : rows) {
                gen::Odczyt x;
                // A credit line is the ledger's negative amount.
                x.Kwota = w["wn"].toString() == r.Strona.Kod ? w["kwota"].toDouble() : -w["kwota"].toDouble();
                x.Strona = r.Strona.Kod;
                x.Data = QDate::fromString(w["data"].toString().left(10), Qt::ISODate);
                x.Gdzie = "DekretyElem " + w["id"].toString();
                if (std::fabs(x.Kwota - r.Kwota) < 0.005)
                    o << x;
            }
            return o;
        };
        f.Spodziewany = [](const gen::Rekord& r) {
            gen::Odczyt o;
            o.Strona = r.Strona.Kod;
            o.Data = r.Data;
            o.Kwota = r.Kwota;
            return o;
        };
        // A new entry of the account on its day.
        f.Nowy = [](const gen::Rekord& w, gen::Los& los) {
            gen::Rekord n = w;
            n.Kwota = los.Kwota(0.01, 9999);
            n.Inne["opis"] = "Nowy " + gen::Tekst(los, 20);
            return n;
        };
        return f;
    }

    // The hotel system's CLHF invoice file of one day (fixed width): each
    // invoice a line of the day's posting on its guest's account.
    gen::Format Clhf()
    {
        gen::Format f = Gl();
        f.Nazwa = "CLHF Fidelio";
        const int rok = rokDokumentow;
        f.Generuj = [rok](gen::Los& los) {
            QList<gen::Rekord> r;
            const int n = los.Czy(20) ? 1 : los.Od(2, 10);
            const QDate dzien = los.Data(QDate(rok, 1, 1), QDate(rok, 12, 31));
            for (int i = 0; i < n; ++i) {
                gen::Rekord x;
                x.Rodzaj = "faktura";
                x.Strona.Ean = los.Czy(50) ? "10000001" : "10000002";
                x.Numer = "FV/" + QString::number(i + 1) + "/" + QString::number(rok);
                x.Data = dzien;
                x.Kwota = los.Kwota(0.01, 9999);
                // The hotel never repeats an invoice number: a line that
                // does (for the same or another guest) is refused by name.
                if (!r.isEmpty() && los.Czy(15)) {
                    x.Numer = r.first().Numer;
                    x.Kwota = r.first().Kwota + 1;
                    x.Odrzucony = "powtórzony numer faktury";
                }
                r << x;
            }
            return r;
        };
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            QStringList linie;
            for (const gen::Rekord& x : r)  // the order of the file decides which repeat is refused
                linie << ClhfLine(x.Strona.Ean, x.Numer, x.Data.toString("yyyyMMdd"), gen::Kropka(x.Kwota));
            const QString nazwa = "clhf" + r.first().Data.toString("yyyyMMdd") + (z.NazwaPliku.isEmpty() ? "" : "_2") + ".txt";
            const QString p = folder + "/" + nazwa;
            QFile o(p);
            o.open(QIODevice::WriteOnly);
            o.write(EncodeCodePage(linie.join(z.Crlf ? "\r\n" : "\n") + (z.Crlf ? "\r\n" : "\n"), RowWindows1250));
            return p;
        };
        f.Stan = [this] {
            return Scalar("select count(*) from CDN.DekretyElem e join CDN.Konta k on k.Acc_AccId = e.DeE_KontoWnId"
                          " where k.Acc_Numer like '201-%'")
                .toInt();
        };
        f.Odczytaj = [this](const gen::Rekord& r) {
            QList<gen::Odczyt> o;
            const auto rows = Rows("select e.DeE_DeEId as id, n.DeN_DataDok as data, e.DeE_Kwota as kwota"
                                   " from CDN.DekretyElem e join CDN.DekretyNag n on n.DeN_DeNId = e.DeE_DeNId"
                                   " where e.DeE_Opis = :o",
                                   {{"o", r.Numer + " - " + r.Strona.Ean}});
            for (const QVariantMap& w : rows) {
                gen::Odczyt x;
                x.Numer = r.Numer;
                x.Strona = r.Strona.Ean;
                x.Kwota = w["kwota"].toDouble();
                x.Data = QDate::fromString(w["data"].toString().left(10), Qt::ISODate);
                x.Gdzie = "DekretyElem " + w["id"].toString();
                if (std::fabs(x.Kwota - r.Kwota) < 0.005)
                    o << x;
            }
            return o;
        };
        f.Spodziewany = [](const gen::Rekord& r) {
            gen::Odczyt o;
            o.Numer = r.Numer;
            o.Strona = r.Strona.Ean;
            o.Data = r.Data;
            o.Kwota = r.Kwota;
            return o;
        };
        // A new invoice of the guest on its day.
        f.Nowy = [](const gen::Rekord& w, gen::Los& los) {
            gen::Rekord n = w;
            n.Numer = "FV/N" + QString::number(los.Od(1, 99999)) + "/" + QString::number(w.Data.year());
            n.Kwota = los.Kwota(0.01, 9999);
            return n;
        };
        return f;
    }

    // Falcon's production XML: a file of documents (issues RW and receipts
    // of other types, of the group PRO or others), with its zone file; the
    // file is one posting, so it is the record here and its documents are
    // its lines.
    gen::Format ProdukcjaXml()
    {
        gen::Format f;
        f.Nazwa = "produkcja XML";
        Bez(f);
        const int rok = rokDokumentow;
        f.Generuj = [rok](gen::Los& los) {
            gen::Rekord x;
            x.Rodzaj = "plik";
            x.Data = los.Data(QDate(rok, 1, 1), QDate(rok, 12, 31));
            const int n = los.Czy(20) ? 1 : los.Od(2, 8);
            double suma = 0;
            for (int i = 0; i < n; ++i) {
                gen::Linia l;
                l.Towar = QString::number(los.Od(1, 99999));  // the document's Id
                l.Stawka = los.Czy(50) ? "RW" : los.Z(QStringList{"PW", "PWP", "ZW"});
                l.Netto = los.Kwota(0.01, 20000);
                // A document of another group is not posted; the first one is PRO.
                const bool pro = i == 0 || los.Czy(80);
                l.Ilosc = pro ? 1 : 0;
                l.Vat = 0;
                if (pro)
                    suma += l.Netto;
                x.Linie << l;
                x.Inne["opis" + QString::number(i)] = gen::Tekst(los, 30);
                x.Inne["strefa" + QString::number(i)] = los.Czy(30) ? "1" : "0";
            }
            x.Kwota = gen::Grosze(suma);
            x.Numer = "N-" + x.Linie.first().Towar;
            return QList<gen::Rekord>{x};
        };
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            const gen::Rekord& x = r.first();
            const QString nl = z.Crlf ? "\r\n" : "\n";
            const QString wc = z.Odstepy ? nl + "  " : QString();
            QList<int> kolejnosc;
            for (int i = 0; i < x.Linie.size(); ++i)
                kolejnosc << i;
            // The first document dates the posting: a reordered export keeps it first.
            if (z.Kolejnosc && kolejnosc.size() > 2) {
                gen::Los los(z.Kolejnosc);
                QList<int> reszta = kolejnosc.mid(1);
                los.Tasuj(reszta);
                kolejnosc = QList<int>{0} + reszta;
            }
            QString xml = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + nl + "<Documents>";
            QStringList strefy;
            for (int i : kolejnosc) {
                const gen::Linia& l = x.Linie[i];
                xml += wc + "<Document>" + wc + "<Id>" + l.Towar + "</Id>" + wc + "<Type>" + l.Stawka + "</Type>" + wc +
                       "<Number>N-" + l.Towar + "</Number>" + wc + "<CreateDate>" + x.Data.toString(Qt::ISODate) +
                       "T08:00:00</CreateDate>" + wc + "<Group>" + (l.Ilosc > 0 ? "PRO" : "MAG") + "</Group>" + wc +
                       "<FixedValue>" + gen::Kropka(l.Netto) + "</FixedValue>" + wc + "<Description>" +
                       x.Inne["opis" + QString::number(i)].toString() + "</Description>" + wc + "</Document>";
                strefy << l.Towar + "," + x.Inne["strefa" + QString::number(i)].toString();
            }
            xml += nl + "</Documents>" + nl;
            const QString baza = z.NazwaPliku.isEmpty() ? "prod" : "prod eksport ponowny";
            QDir().mkpath(folder + "/csv");
            QFile c(folder + "/csv/" + baza + ".csv");
            c.open(QIODevice::WriteOnly);
            c.write(EncodeCodePage(strefy.join(nl) + nl, RowWindows1250));
            const QString p = folder + "/" + baza + ".xml";
            QFile o(p);
            o.open(QIODevice::WriteOnly);
            o.write(EncodeCodePage(xml, RowWindows1250));
            return p;
        };
        f.InneZapisy = gen::InneBajty(true);
        f.Importuj = [this](const QString& p) {
            // Into the watched folders, as the production system leaves them.
            x.sciezka_xml = data.path() + "/xml";
            x.sciezka_csv = data.path() + "/csvstrefy";
            QDir(x.sciezka_xml).removeRecursively();
            QDir(x.sciezka_csv).removeRecursively();
            QDir().mkpath(x.sciezka_xml);
            QDir().mkpath(x.sciezka_csv);
            const QString baza = QFileInfo(p).completeBaseName();
            QFile::copy(p, x.sciezka_xml + "/" + baza + ".xml");
            QFile::copy(QFileInfo(p).absolutePath() + "/csv/" + baza + ".csv", x.sciezka_csv + "/" + baza + ".csv");
            x.Dekret.Rozliczenie.Wyczysc();
            x.Odswiez();
            x.Importuj();
            return x.Dekret.Rozliczenie;
        };
        f.Stan = [this] { return Postings(); };
        f.Odczytaj = [this](const gen::Rekord&) {
            QList<gen::Odczyt> o;
            for (const QVariantMap& w :
                 Rows("select n.DeN_DeNId as id, n.DeN_DataDok as data, (select sum(DeE_Kwota) from CDN.DekretyElem"
                      " where DeE_DeNId = n.DeN_DeNId) as kwota from CDN.DekretyNag n")) {
                gen::Odczyt y;
                y.Kwota = w["kwota"].toDouble();
                y.Data = QDate::fromString(w["data"].toString().left(10), Qt::ISODate);
                y.Gdzie = "DekretyNag " + w["id"].toString();
                o << y;
            }
            return o;
        };
        f.Spodziewany = [](const gen::Rekord& r) {
            gen::Odczyt o;
            o.Data = r.Data;
            o.Kwota = r.Kwota;
            return o;
        };
        return f;
    }

    // The posting file (".hd"): a source line (its date, and what its
    // accounts are checked as), then one posting line of eight fields each;
    // the file is one posting, so it is the record here. A line's accounts:
    // dictionary accounts of contractors, references "201-" with a
    // contractor's EAN or tax id (with or without dashes) that the company
    // knows or lacks, plain accounts where the source allows; amounts in PLN
    // or EUR at a rate; due dates; Polish descriptions.
    struct LiniaHd {
        QString wn, ma, opis, waluta, termin;
        double kwota = 0, kurs = 0, kwotaWal = 0;
        QString konto;  // the account the posting keeps for the line's reference
        int nr = 0;     // its place among the record's lines
    };
    static QList<LiniaHd> LinieHd(const gen::Rekord& r)
    {
        QList<LiniaHd> l;
        for (int i = 0; i < r.Inne.value("linii").toInt(); ++i) {
            const QStringList p = r.Inne.value("l" + QString::number(i)).toStringList();
            LiniaHd x;
            x.wn = p[0], x.ma = p[1], x.kwota = p[2].toDouble(), x.opis = p[3], x.waluta = p[4];
            x.kurs = p[5].toDouble(), x.kwotaWal = p[6].toDouble(), x.termin = p[7], x.konto = p[8];
            x.nr = i;
            l << x;
        }
        return l;
    }
    // The lines as the posting keeps them, in an order of their own: debit,
    // credit, amount and currency amount of each.
    static QString PodpisHd(QStringList linie)
    {
        linie.sort();
        return linie.join("; ");
    }

    gen::Format Hd()
    {
        gen::Format f;
        f.Nazwa = "plik dekretu .hd";
        Bez(f);
        // Without the contractors a change added.
        f.NowaFirma = [this, bez = f.NowaFirma] {
            bez();
            Exec("delete from CDN.Konta where Acc_SlownikId in (select Knt_KntId from CDN.Kontrahenci where Knt_Kod"
                 " like 'DODANY-%')");
            Exec("delete from CDN.Kontrahenci where Knt_Kod like 'DODANY-%'");
        };
        const int rok = rokDokumentow;
        f.Generuj = [rok](gen::Los& los) {
            gen::Rekord x;
            x.Rodzaj = "dekret";
            x.Data = los.Data(QDate(rok, 1, 1), QDate(rok, 12, 31));
            // The source: "DEKRET" or "CLHF" checks every line but the last
            // as a contractor's dictionary account; "GL" any account of the year.
            const int zrodlo = los.Od(1, 3);
            x.Inne["zrodlo"] = zrodlo == 1   ? "DEKRET " + x.Data.toString(Qt::ISODate)
                               : zrodlo == 2 ? "CLHF" + x.Data.toString("yyyyMMdd")
                                             : "GL" + x.Data.toString("yyyyMMdd");
            const bool slownikowe = zrodlo != 3;
            x.Numer = los.Z(QStringList{"dek_clhf", "dek_gl", "dekret_" + x.Data.toString("MMdd")});
            QList<QStringList> linie;
            double suma = 0;
            const int n = los.Czy(20) ? 1 : los.Od(2, 8);
            for (int i = 0; i < n; ++i) {
                // The contractor: by its account, its EAN, its tax id with or
                // without dashes; or one the company lacks.
                QString wn, konto;
                const int k = los.Od(1, 100);
                if (!slownikowe && k <= 40) {
                    wn = konto = los.Z(QStringList{"700-01", "700-02", "221", "100"});
                } else if (k <= 55) {
                    wn = konto = los.Czy(50) ? "201-1" : "201-2";
                } else if (k <= 70) {
                    wn = "201-5900000000017", konto = "201-2";
                } else if (k <= 90) {
                    const bool gosc = los.Czy(50);
                    const QString nip = gosc ? "1130001234" : "6770004563";
                    wn = "201-" + (los.Czy(50) ? nip : nip.left(3) + "-" + nip.mid(3, 3) + "-" + nip.mid(6, 2) + "-" + nip.mid(8));
                    konto = gosc ? "201-1" : "201-2";
                } else {
                    const QString nip = gen::Nip(los);
                    wn = konto = "201-" + nip;
                    x.Strona.stan = gen::Strona::Stan::Brak;
                    x.Strona.Nip = nip;
                    x.Odrzucony = "BRAK w Optimie konta";
                }
                QString waluta;
                double kurs = 0, wal = 0, kwota = los.Kwota(0.01, 20000);
                if (los.Czy(25)) {
                    waluta = "EUR";
                    kurs = los.Od(40000, 45000) / 10000.0;
                    wal = los.Kwota(0.01, 5000);
                    kwota = gen::Grosze(wal * kurs);
                }
                suma += kwota;
                const QString termin = los.Czy(30) ? x.Data.addDays(los.Od(0, 60)).toString("yyyyMMdd") : QString();
                linie << QStringList{wn, "", gen::Kropka(kwota), gen::Tekst(los, 30), waluta,
                                     QString::number(kurs, 'f', 4), gen::Kropka(wal), termin, konto};
            }
            // The closing line takes the sum on the other side.
            const QString zamkniecie = los.Z(QStringList{"700-01", "700-02", "735"});
            linie << QStringList{"", zamkniecie, gen::Kropka(suma), gen::Tekst(los, 30), "", "0.0000", "0.00", "",
                                 zamkniecie};
            x.Kwota = gen::Grosze(2 * suma);
            // A line's amount, amount in the currency or due date that does
            // not read (empty, no number, a part of a grosz also past the
            // fourth decimal, no day): the posting is refused naming the
            // field and its text, never posted with another value.
            if (x.Odrzucony.isEmpty() && los.Czy(15)) {
                const int nr = los.Od(0, int(linie.size()) - 1);
                const int pole = los.Z(QList<int>{2, 6, 7});
                const QString nazwa = pole == 2 ? "kwota" : pole == 6 ? "kwota w walucie" : "termin";
                const QString v = linie[nr][pole];
                const QString jak = pole == 7 ? los.Z(QStringList{"20250230", "jutro"})
                                              : los.Z(QStringList{QString(), "1x5", v + "5", v + "001"});
                x.Inne["Zepsuta"] = nr;
                x.Inne["Pole"] = pole;
                x.Inne["Jak"] = jak;
                x.Odrzucony = jak.isEmpty() ? "pole " + nazwa + " jest puste"
                              : pole == 7   ? "pole termin: '"
                                            : "pole " + nazwa + ": '" + jak + "'";
            }
            x.Inne["linii"] = int(linie.size());
            for (int i = 0; i < linie.size(); ++i)
                x.Inne["l" + QString::number(i)] = linie[i];
            return QList<gen::Rekord>{x};
        };
        f.Zapisz = [](const QList<gen::Rekord>& r, const gen::Zapis& z, const QString& folder) {
            const gen::Rekord& x = r.first();
            QList<LiniaHd> l = LinieHd(x);
            // Another order of the posting lines; the closing line stays last.
            if (z.Kolejnosc && l.size() > 2) {
                gen::Los los(z.Kolejnosc);
                QList<LiniaHd> reszta = l.mid(0, l.size() - 1);
                los.Tasuj(reszta);
                l = reszta + l.mid(l.size() - 1);
            }
            const QString sep = z.Odstepy ? QStringLiteral(", ") : QStringLiteral(",");
            QStringList t{x.Inne.value("zrodlo").toString()};
            for (const LiniaHd& y : l) {
                QStringList pola{y.wn, y.ma, gen::Kropka(y.kwota), y.opis, y.waluta, QString::number(y.kurs, 'f', 4),
                                 gen::Kropka(y.kwotaWal)};
                if (!y.termin.isEmpty())
                    pola << y.termin;
                if (x.Inne.contains("Zepsuta") && x.Inne["Zepsuta"].toInt() == y.nr) {
                    const int pole = x.Inne["Pole"].toInt();
                    while (pola.size() <= pole)
                        pola << QString();
                    pola[pole] = x.Inne["Jak"].toString();
                }
                t << pola.join(sep) + ",";
            }
            const QString p = folder + "/" + x.Numer + (z.NazwaPliku.isEmpty() ? "" : " ponowny") + ".hd";
            QFile o(p);
            o.open(QIODevice::WriteOnly);
            const QString nl = z.Crlf ? "\r\n" : "\n";
            o.write(z.Kodowanie == "UTF-8" ? (t.join(nl) + nl).toUtf8() : EncodeCodePage(t.join(nl) + nl, RowWindows1250));
            return p;
        };
        // The converters write the code page; a file saved again by an editor may be UTF-8.
        f.InneZapisy = gen::InneBajty(true, {"UTF-8"});
        f.Importuj = [this](const QString& p) {
            if (oknem)
                return PrzezOkno(p, &TFrmCLHFFix::impDekHdBtn);
            c.Dekret.Rozliczenie.Wyczysc();
            // A value that does not read refuses the file by an error its
            // window shows in a box (the account holds the refusal).
            try {
                c.ImportujPlikHd(p);
            } catch (const QzError&) {
            }
            return c.Dekret.Rozliczenie;
        };
        f.Stan = [this] { return Postings(); };
        f.Odczytaj = [this](const gen::Rekord&) {
            QList<gen::Odczyt> o;
            for (const QVariantMap& w : Rows("select n.DeN_DeNId as id, n.DeN_Dokument as dok, n.DeN_DataDok as data"
                                             " from CDN.DekretyNag n order by n.DeN_DeNId")) {
                gen::Odczyt y;
                y.Numer = w["dok"].toString();
                y.Data = QDate::fromString(w["data"].toString().left(10), Qt::ISODate);
                y.Gdzie = "DekretyNag " + w["id"].toString();
                QStringList linie;
                double suma = 0;
                for (const QVariantMap& e :
                     Rows("select e.DeE_Kwota as kwota, e.DeE_KwotaWal as wal, coalesce(c.WNa_Symbol, '') as waluta,"
                          " coalesce(wn.Acc_Numer, '') as wn, coalesce(ma.Acc_Numer, '') as ma from CDN.DekretyElem e"
                          " left join CDN.Konta wn on wn.Acc_AccId = e.DeE_KontoWnId"
                          " left join CDN.Konta ma on ma.Acc_AccId = e.DeE_KontoMaId"
                          " left join CDN.Waluty c on c.WNa_WNaID = e.DeE_WNaId where e.DeE_DeNId = :n",
                          {{"n", w["id"]}})) {
                    suma += e["kwota"].toDouble();
                    const QString waluta = e["waluta"].toString() == "PLN" ? QString() : e["waluta"].toString();
                    linie << e["wn"].toString() + "|" + e["ma"].toString() + "|" + gen::Kropka(e["kwota"].toDouble()) +
                                 "|" + waluta + (waluta.isEmpty() ? QString() : " " + gen::Kropka(e["wal"].toDouble()));
                }
                y.Kwota = gen::Grosze(suma);
                y.Strona = PodpisHd(linie);
                o << y;
            }
            return o;
        };
        f.Spodziewany = [](const gen::Rekord& r) {
            gen::Odczyt o;
            o.Numer = r.Numer;
            o.Data = r.Data;
            o.Kwota = r.Kwota;
            QStringList linie;
            for (const LiniaHd& y : LinieHd(r))
                linie << (y.wn.isEmpty() ? QString() : y.konto) + "|" + (y.ma.isEmpty() ? QString() : y.konto) + "|" +
                             gen::Kropka(y.kwota) + "|" + y.waluta +
                             (y.waluta.isEmpty() ? QString() : " " + gen::Kropka(y.kwotaWal));
            o.Strona = PodpisHd(linie);
            return o;
        };
        // The contractor the file names by a tax id the company lacked is
        // added, with its dictionary account: the posting is booked then.
        gen::ZmianaFirmy dodany;
        dodany.Nazwa = "brakujący kontrahent dodany z NIP z pliku";
        dodany.Wykonaj = [this](const QList<gen::Rekord>& rekordy) {
            for (const gen::Rekord& x : rekordy)
                for (const LiniaHd& y : LinieHd(x))
                    if (y.wn.startsWith("201-") && y.wn == y.konto && y.wn.size() == 14 &&
                        !Scalar("select count(*) from CDN.Kontrahenci where Knt_Nip = '" + y.wn.mid(4) + "'").toInt()) {
                        const QString nip = y.wn.mid(4);
                        Exec("insert into CDN.Kontrahenci (Knt_PodmiotTyp, Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_PodatekVat,"
                             " Knt_KrajISO) values (1, 'DODANY-" + nip + "', 'Dodany " + nip + "', '" + nip + "', 1, 'PL')");
                        Exec("insert into CDN.Konta (Acc_OObId, Acc_Numer, Acc_Nazwa, Acc_ParId, Acc_SlownikTyp,"
                             " Acc_SlownikId) select Acc_OObId, '" + y.wn + "', 'Dodany', Acc_AccId, 1,"
                             " (select Knt_KntId from CDN.Kontrahenci where Knt_Kod = 'DODANY-" + nip + "')"
                             " from CDN.Konta where Acc_Numer = '201' and Acc_OObId = " + QString::number(oob));
                    }
        };
        dodany.Oczekiwania = [](QList<gen::Rekord>& rekordy) {
            for (gen::Rekord& x : rekordy)
                if (x.Odrzucony == "BRAK w Optimie konta")
                    x.Odrzucony.clear();
        };
        f.Zmiany << dodany;
        return f;
    }

    bool oknem = false;

    // A posting window's run as a person makes it: the year and the journal
    // "INNE" chosen in its lists, the file picked in its dialog by `przycisk`;
    // the memo and the end box say what the run's account says.
    template <class Okno>
    TRozliczenieImportu PrzezOkno(const QString& p, QPushButton* Okno::*przycisk)
    {
        Okno w;
        w.show();
        EXPECT_TRUE(w.Wybor->Wybierz(rok, "INNE"));
        ui->shown.clear();
        ui->fileAnswers = {p};
        QTest::mouseClick(w.*przycisk, Qt::LeftButton);
        const TRozliczenieImportu r = w.Engine().Dekret.Rozliczenie;
        const QStringList okna = Messages();
        gen::SprawdzOkno(w.mlog->toPlainText(), okna.isEmpty() ? QString() : okna.last(), r);
        return r;
    }

    TDid2Uv d;
    TClhfFix c;
    TProXML2KsEngine x;
    int rokDokumentow = 0;
};

TEST_F(GeneratedPostings, ProductionTxtEachDocumentOnceWhateverTheFileRepeatsOrReorders)
{
    gen::Uruchom(Produkcja());
}

// The production TXT window: the file picked by "Wybierz plik".
TEST_F(GeneratedPostings, ProductionTxtOneSeedThroughTheWindow)
{
    gen::Format f = Produkcja();
    f.Importuj = [this](const QString& p) { return PrzezOkno(p, &TFrmDid2Uv::WybierzPlik); };
    gen::Uruchom(f, {4});
}

// The hotel window: a GL ledger file, then a CLHF invoice file, picked by
// "Wybierz plik".
TEST_F(GeneratedPostings, GlAndClhfOneSeedEachThroughTheWindow)
{
    for (gen::Format f : {Gl(), Clhf()}) {
        SCOPED_TRACE(f.Nazwa.toStdString());
        f.Importuj = [this](const QString& p) { return PrzezOkno(p, &TFrmCLHFFix::WybierzPlik); };
        gen::Uruchom(f, {4});
    }
}

}  // namespace

TEST_F(GeneratedPostings, PostingFileBookedOnceWhateverBytesItIsWrittenIn)
{
    gen::Uruchom(Hd());
}

TEST_F(GeneratedPostings, PostingFileOneSeedThroughTheWindow)
{
    oknem = true;
    gen::Uruchom(Hd(), {4});
}

TEST_F(GeneratedPostings, GlLedgerEachEntryOnceWhateverTheFileRepeatsOrReorders)
{
    gen::Uruchom(Gl());
}

TEST_F(GeneratedPostings, ClhfInvoicesEachOnceARepeatedNumberRefusedByName)
{
    gen::Uruchom(Clhf());
}

TEST_F(GeneratedPostings, ProductionXmlFileBookedOnceWhateverBytesItIsExportedIn)
{
    gen::Uruchom(ProdukcjaXml());
}
