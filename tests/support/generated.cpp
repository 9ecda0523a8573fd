/*
 * Drives an importer through a randomized, repeatable test and records what it got wrong. Records
 * are drawn from a seeded Los and written as a file by a Format. Sprawdz imports that file into a
 * fresh company and checks each run in turn: the first run, the same file again, other byte forms,
 * company changes with their undo, a new record after each change, and a next file. Every run
 * passes through Sprawdzanie::Przebieg, which also checks ERP rules, parties and the wording of
 * the account. Uruchom repeats this over seeds and shrinks a failing file. The shared changes edit
 * the company through BazaFirmy connections.
 */
#include "tests/support/generated.h"

#include "core/qzerror.h"
#include "core/textutils.h"
#include "platform/db/sqlitecompat.h"
#include "platform/erp/demo.h"
#include "platform/erp/regulyfirmy.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QUuid>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace gen {

// The result lies in [od, do_], both ends included, and an empty or reversed range gives od. The
// span is counted in 64 bits, so od = INT_MIN with do_ = INT_MAX gives 2^32 without overflow. For
// example, Od(3, 5) has zakres 3 and returns 3 plus g_() % 3, which is 3, 4 or 5.
int Los::Od(int od, int do_)
{
    if (do_ <= od)
        return od;
    const quint64 zakres = quint64(qint64(do_) - qint64(od)) + 1;
    return int(qint64(od) + qint64(g_() % zakres));
}

double Los::Kwota(double od, double do_)
{
    // The work is done in whole grosze. For example, Kwota(1.00, 1.05) turns into 100..105, giving
    // six possible amounts. A reversed or equal range returns od rounded to grosze.
    const qint64 a = qRound64(od * 100), b = qRound64(do_ * 100);
    if (b <= a)
        return a / 100.0;
    return (a + qint64(g_() % quint64(b - a + 1))) / 100.0;
}

QDate Los::Data(const QDate& od, const QDate& do_)
{
    // A day between od and do_, both included. When do_ comes before od, daysTo is negative, Od
    // returns 0 and the result is od.
    return od.addDays(Od(0, int(od.daysTo(do_))));
}

QString Tekst(Los& los, int maks)
{
    static const QStringList slowa = {
        "Łąka",     "Źródło", "Żółw",      "Gęś",      "Ćma",       "Świerk", "Koń", "Dłoń",     "Óśmy",   "Piekarnia",
        "Młyn",     "Złoty",  "Kłos",      "Śląska",   "Sp. z o.o.", "Hurtownia", "Łódź", "Więcbork", "Żabno",
        "Ołówek",   "Dąb",    "Źdźbło",    "Chrząszcz", "Mąka",     "Ząbki",  "Przedsiębiorstwo", "Usługowe",
        "Ryż",      "Bób",    "Pszczółka", "Węgiel",   "Ćwikła",    "Łosoś",  "Kasza",    "Jaś",    "Zażółć",
    };
    // Joins one to four words and stops before a word that would take the text past maks. The text
    // is never empty. The final left() cuts a single first word that is longer than maks, and
    // keeps one character when maks is zero or negative.
    QString t;
    const int n = los.Od(1, 4);
    for (int i = 0; i < n; ++i) {
        const QString s = los.Z(slowa);
        if (!t.isEmpty() && t.size() + 1 + s.size() > maks)
            break;
        if (!t.isEmpty())
            t += u' ';
        t += s;
    }
    if (t.isEmpty())
        t = slowa.first();
    return t.left(std::max(1, maks));
}

QString Nip(Los& los)
{
    static const int wagi[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
    // Nine random digits, the first three non-zero, then a check digit: the weighted sum mod 11.
    // For example, 1,2,3 followed by six zeros gives 6+10+21 = 37, and 37 % 11 = 4, so
    // "1230000004". A sum giving 10 has no check digit, so the whole draw is repeated.
    for (;;) {
        QString n;
        int suma = 0;
        for (int i = 0; i < 9; ++i) {
            const int c = i < 3 ? los.Od(1, 9) : los.Od(0, 9);
            n += QChar('0' + c);
            suma += c * wagi[i];
        }
        const int k = suma % 11;
        if (k == 10)
            continue;
        return n + QChar('0' + k);
    }
}

QString Konto(Los& los)
{
    QString bban;
    for (int i = 0; i < 24; ++i)
        bban += QChar('0' + los.Od(0, 9));
    // PL = 25 21; the check digits make BBAN + "2521" + check ≡ 1 (mod 97).
    const QString s = bban + "252100";
    // The remainder mod 97 is built digit by digit over the 30-digit text, so no big integer is
    // needed. Since r lies in 0..96, the check digits 98 - r lie in 2..98 and are zero-padded to
    // two places before the 24-digit BBAN.
    int r = 0;
    for (QChar c : s)
        r = (r * 10 + c.digitValue()) % 97;
    const int k = 98 - r;
    return QString("%1").arg(k, 2, 10, QChar('0')) + bban;
}

double Grosze(double kwota)
{
    // Rounds the magnitude to grosze, half away from zero, then restores the sign. The 1e-7 lifts
    // products that fall just below a half: 2.345 * 100 comes out as 234.4999…, which still rounds
    // to 235, so -2.345 gives -2.35.
    const double g = std::round(std::fabs(kwota) * 100.0 + 1e-7) / 100.0;
    return kwota < 0 ? -g : g;
}

QString Kropka(double kwota)
{
    // Always two decimals with a dot, whatever the locale: 12.3 gives "12.30".
    return QString::number(Grosze(kwota), 'f', 2);
}

// Line values are summed first and rounded to grosze once at the end, not line by line. Brutto
// adds the two already-rounded sums and rounds again.
double Rekord::Netto() const
{
    double s = 0;
    for (const Linia& l : Linie)
        s += l.Netto;
    return Grosze(s);
}
double Rekord::Vat() const
{
    double s = 0;
    for (const Linia& l : Linie)
        s += l.Vat;
    return Grosze(s);
}
double Rekord::Brutto() const
{
    return Grosze(Netto() + Vat());
}
double Rekord::NettoSys() const
{
    double s = 0;
    for (const Linia& l : Linie)
        s += l.NettoSys;
    return Grosze(s);
}
double Rekord::VatSys() const
{
    double s = 0;
    for (const Linia& l : Linie)
        s += l.VatSys;
    return Grosze(s);
}

Odczyt SpodziewanyZRekordu(const Rekord& r)
{
    // Fills in only what the file itself states. A record without lines carries just number, date,
    // currency and Kwota, and the other amounts keep their defaults. In a foreign currency the
    // system amounts come from the lines' Sys fields. In PLN they equal the document's own
    // amounts.
    Odczyt o;
    o.Numer = r.Numer;
    o.Data = r.Data;
    o.Waluta = r.Obca() ? r.Waluta : QStringLiteral("PLN");
    if (r.Linie.isEmpty()) {
        o.Kwota = r.Kwota;
        return o;
    }
    o.Netto = r.Netto();
    o.Vat = r.Vat();
    o.Brutto = r.Brutto();
    o.NettoSys = r.Obca() ? r.NettoSys() : r.Netto();
    o.VatSys = r.Obca() ? r.VatSys() : r.Vat();
    return o;
}

QList<Rekord> WKolejnosci(const QList<Rekord>& rekordy, const Zapis& z)
{
    QList<Rekord> r = rekordy;
    // Kolejnosc zero keeps the file's order. Any other value seeds a Los that shuffles a copy, so
    // the caller's list never changes.
    if (z.Kolejnosc) {
        Los los(z.Kolejnosc);
        los.Tasuj(r);
    }
    return r;
}

QList<Zapis> InneBajty(bool odstepy, const QStringList& kodowania)
{
    // Always yields the shuffled, renamed export (seed 7) and the CRLF export. Next comes the one
    // with spacing (seed 11) when odstepy is set, then one entry per encoding given.
    QList<Zapis> z;
    Zapis tasowany;
    tasowany.Nazwa = "inna kolejność i nazwa";
    tasowany.Kolejnosc = 7;
    tasowany.NazwaPliku = "eksport ponowny.dat";
    z << tasowany;
    Zapis crlf;
    crlf.Nazwa = "CR LF";
    crlf.Crlf = true;
    z << crlf;
    if (odstepy) {
        Zapis o;
        o.Nazwa = "odstępy";
        o.Odstepy = true;
        o.Kolejnosc = 11;
        z << o;
    }
    for (const QString& k : kodowania) {
        Zapis e;
        e.Nazwa = "kodowanie " + k;
        e.Kodowanie = k;
        z << e;
    }
    return z;
}

namespace {

QString Kw(double v)
{
    // NaN stands for an amount not given and prints as "-".
    return std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'f', 2);
}

QString Opis(const Rekord& r, int i)
{
    // The record number is counted from 1. The party shown is the first non-empty key in the order
    // NIP, code, account, for example "rekord 3 FV/7 z 2024-06-14 (1230000004)".
    QString s = "rekord " + QString::number(i + 1);
    if (!r.Numer.isEmpty())
        s += " " + r.Numer;
    if (r.Data.isValid())
        s += " z " + r.Data.toString(Qt::ISODate);
    const QString strona = !r.Strona.Nip.isEmpty() ? r.Strona.Nip : !r.Strona.Kod.isEmpty() ? r.Strona.Kod : r.Strona.Konto;
    if (!strona.isEmpty())
        s += " (" + strona + ")";
    return s;
}

// The differences between what was to be kept and what was read.
QStringList Roznice(const Odczyt& ma, const Odczyt& jest)
{
    // Only what the expected reading sets is compared: an empty number, an invalid date, an empty
    // party or a NaN amount is skipped.
    QStringList r;
    if (!ma.Numer.isEmpty() && ma.Numer != jest.Numer)
        r << "numer " + jest.Numer + " zamiast " + ma.Numer;
    if (ma.Data.isValid() && ma.Data != jest.Data)
        r << "data " + jest.Data.toString(Qt::ISODate) + " zamiast " + ma.Data.toString(Qt::ISODate);
    if (!ma.Strona.isEmpty() && ma.Strona != jest.Strona)
        r << "strona " + jest.Strona + " zamiast " + ma.Strona;
    auto waluta = [](const QString& w) { return w.isEmpty() ? QStringLiteral("PLN") : w; };
    // An empty currency counts as PLN. A null read currency, rather than an empty one, means the
    // format gives none back, so it is not compared.
    if (!ma.Waluta.isEmpty() && !jest.Waluta.isNull() && waluta(ma.Waluta) != waluta(jest.Waluta))
        r << "waluta " + waluta(jest.Waluta) + " zamiast " + waluta(ma.Waluta);
    auto kwota = [&](const char* co, double m, double j) {
        // Amounts differ when they are more than half a grosz apart, or when one was expected and
        // the reading gives NaN.
        if (!std::isnan(m) && (std::isnan(j) || std::fabs(m - j) > 0.005))
            r << QString::fromUtf8(co) + " " + Kw(j) + " zamiast " + Kw(m);
    };
    kwota("netto", ma.Netto, jest.Netto);
    kwota("VAT", ma.Vat, jest.Vat);
    kwota("brutto", ma.Brutto, jest.Brutto);
    kwota("netto PLN", ma.NettoSys, jest.NettoSys);
    kwota("VAT PLN", ma.VatSys, jest.VatSys);
    kwota("kwota", ma.Kwota, jest.Kwota);
    return r;
}

QString Nazwana(const QString& nazwa)
{
    QString n = nazwa;
    // Every run of characters outside ASCII letters, digits, '_', '.' and '-' becomes one
    // underscore. For example, "inna kolejność i nazwa" gives "inna_kolejno_i_nazwa".
    n.replace(QRegularExpression("[^A-Za-z0-9_.-]+"), "_");
    return n;
}

// A private connection to the company file for one call of the harness.
class BazaFirmy {
public:
    // Each instance gets a fresh uuid connection name, so several BazaFirmy can be open at once
    // without sharing a connection. An open failure throws QzError, and the SQL Server
    // compatibility layer is registered on each connection.
    explicit BazaFirmy(const QString& plik) : nazwa_("gen-" + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", nazwa_);
        db.setDatabaseName(plik);
        if (!db.open())
            throw QzError("nie można otworzyć bazy firmy " + plik + ": " + db.lastError().text());
        RegisterSqlServerCompat(db);
    }
    // Removes the named connection. The local QSqlDatabase of the constructor is gone by then.
    ~BazaFirmy() { QSqlDatabase::removeDatabase(nazwa_); }
    // Values are bound by position in list order. Any failure to prepare or execute throws QzError
    // with the SQL text. The connection is looked up without reopening it.
    QSqlQuery Zapytanie(const QString& sql, const QVariantList& wartosci = {})
    {
        QSqlQuery q(QSqlDatabase::database(nazwa_, false));
        if (!q.prepare(sql))
            throw QzError(sql + ": " + q.lastError().text());
        for (const QVariant& v : wartosci)
            q.addBindValue(v);
        if (!q.exec())
            throw QzError(sql + ": " + q.lastError().text());
        return q;
    }

private:
    QString nazwa_;
};

// What the harness checks of the parties after every run: the records on
// inactive contractors, and the contractors of each tax id (normal form).
struct TStanStron {
    // Rows in the four record tables whose contractor party is inactive, plus posting lines on an
    // inactive contractor's dictionary account.
    int naNieaktywnych = 0;
    // Number of contractors holding each normalized tax id.
    QHash<QString, int> nipy;
};

TStanStron StanStron(const QString& plik, QStringList& bledy, const QString& po)
{
    TStanStron s;
    // A failure is logged into bledy under po, and the state stays zero. Counts compared against
    // it then read as grown or new.
    try {
        BazaFirmy db(plik);
        // Each row is table, party id column, party type column, substituted by arg(). Only rows
        // with party type 1 are counted.
        static const char* const kZapisy[][3] = {{"VatNag", "VaN_PodID", "VaN_PodmiotTyp"},
                                                 {"TraNag", "TrN_PodID", "TrN_PodmiotTyp"},
                                                 {"BnkZapisy", "BZp_PodmiotID", "BZp_PodmiotTyp"},
                                                 {"DekretyNag", "DeN_PodmiotID", "DeN_PodmiotTyp"}};
        for (const auto& z : kZapisy) {
            QSqlQuery q = db.Zapytanie(QString("select count(*) from %1 t join Kontrahenci k on k.Knt_KntId = t.%2"
                                               " where t.%3 = 1 and k.Knt_Nieaktywny <> 0")
                                           .arg(z[0], z[1], z[2]));
            if (q.next())
                s.naNieaktywnych += q.value(0).toInt();
        }
        // Posting lines on a contractor's dictionary account.
        {
            QSqlQuery q = db.Zapytanie("select count(*) from DekretyElem e join Konta a on a.Acc_AccId in"
                                       " (e.DeE_KontoWnId, e.DeE_KontoMaId) join Kontrahenci k on k.Knt_KntId ="
                                       " a.Acc_SlownikId where a.Acc_SlownikTyp = 1 and k.Knt_Nieaktywny <> 0");
            if (q.next())
                s.naNieaktywnych += q.value(0).toInt();
        }
        QSqlQuery q = db.Zapytanie("select Knt_Nip, Knt_NipE, Knt_NipKraj from Kontrahenci");
        while (q.next()) {
            // The number with its country code ("DE" + "123456789"), else the plain column.
            QString n = q.value(1).toString().trimmed().isEmpty()
                            ? NormalizujNip(q.value(0).toString())
                            : NormalizujNip(q.value(2).toString() + q.value(1).toString());
            if (!n.isEmpty())
                ++s.nipy[n];
        }
    } catch (const QzError& e) {
        bledy << po + ": stron firmy nie sprawdzono: " + e.Message();
    }
    return s;
}

class Sprawdzanie {
public:
    // Keeps the format and the caller's error list by reference, so both must outlive it. Each
    // check appends messages prefixed with po.
    Sprawdzanie(const Format& f, QStringList& bledy) : f_(f), bledy_(bledy) {}

    void Reguly(const QString& po)
    {
        try {
            // The same rule check as ExpectCompanyRulesHold, run on the format's company file.
            // Each breach becomes one message.
            const auto lista = erp::SprawdzRegulyFirmy(erp::SqliteConnectionString(f_.BazaFirmy()));
            for (const erp::TNaruszenie& n : lista)
                bledy_ << po + ": reguła ERP: " + n.Linia();
        } catch (const QzError& e) {
            bledy_ << po + ": reguł firmy nie sprawdzono: " + e.Message();
        }
    }

    // One run: its account, or nothing when it threw (a fault named).
    bool Przebieg(const QString& po, const QString& zrodlo, TRozliczenieImportu& konto, int& zyskala)
    {
        // The record count and the parties are read before the import, so the gain and any new
        // inactive bookings or duplicate tax ids are measured against this run alone.
        const int przed = f_.Stan();
        const TStanStron stronyPrzed = StanStron(f_.BazaFirmy(), bledy_, po);
        try {
            konto = f_.Importuj(zrodlo);
        } catch (const QzError& e) {
            bledy_ << po + ": przebieg zakończony wyjątkiem: " + e.Message();
            // A run that threw gets none of the later checks. Callers stop or skip on false.
            return false;
        } catch (const std::exception& e) {
            bledy_ << po + ": przebieg zakończony wyjątkiem: " + QString::fromUtf8(e.what());
            return false;
        }
        zyskala = f_.Stan() - przed;
        Reguly(po);
        // e: the parties the company holds now, the account in Polish.
        const TStanStron stronyPo = StanStron(f_.BazaFirmy(), bledy_, po);
        // Only growth is a fault: inactive bookings already in the company before the run are not
        // counted against it.
        if (stronyPo.naNieaktywnych > stronyPrzed.naNieaktywnych)
            bledy_ << po + ": zapisów na nieaktywnych kontrahentach przybyło: " +
                          QString::number(stronyPo.naNieaktywnych - stronyPrzed.naNieaktywnych);
        // A tax id is a fault only when more contractors hold it now than before. Two before and
        // two after passes, while one before and two after fails.
        for (auto it = stronyPo.nipy.cbegin(); it != stronyPo.nipy.cend(); ++it)
            if (it.value() > 1 && it.value() > stronyPrzed.nipy.value(it.key()))
                bledy_ << po + ": drugi kontrahent o NIP " + it.key() + " (" + QString::number(it.value()) + ")";
        // Everything the user reads — summary, window text and each refusal — is scanned together
        // for SQL or English words.
        QString teksty = konto.Podsumowanie() + "\n" + konto.TekstOkna();
        for (const auto& p : konto.ListaOdrzuconych())
            teksty += "\n" + p.Co + " " + p.Powod;
        if (const QStringList obce = ObceSlowa(teksty); !obce.isEmpty())
            bledy_ << po + ": w rozliczeniu obce słowa (" + obce.join(", ") + "): " + teksty.left(400);
        // The account's booked count must equal what the company actually gained in this run.
        if (zyskala != konto.Zaksiegowane())
            bledy_ << po + ": rozliczenie mówi zaksięgowano " + QString::number(konto.Zaksiegowane()) +
                          ", firma zyskała " + QString::number(zyskala) + " (" + konto.Podsumowanie() + ")";
        if (konto.Nierozliczone() != 0)
            bledy_ << po + ": nierozliczonych rekordów " + QString::number(konto.Nierozliczone());
        if (konto.Przerwany() || konto.Zatrzymany())
            bledy_ << po + ": przebieg przerwany (" + konto.PowodPrzerwania() + ")";
        return true;
    }

    // c: each record once as its file says, or refused with its reason.
    // `razyRekordu`, when given, says for each record how many runs booked
    // it (an import that adds at every run): it is in the company as often.
    void Rekordy(const QString& po, const QList<Rekord>& rekordy, const QList<int>* razyRekordu = nullptr)
    {
        for (int i = 0; i < rekordy.size(); ++i) {
            const Rekord& r = rekordy[i];
            // Copies (Kopia >= 0) repeat an earlier record and are not looked up on their own.
            if (r.Kopia >= 0)
                continue;
            QList<Odczyt> jest;
            try {
                jest = f_.Odczytaj(r);
            } catch (const QzError& e) {
                bledy_ << po + ": " + Opis(r, i) + ": odczyt z firmy: " + e.Message();
                continue;
            }
            // A record meant to be refused or passed over must not be found in the company at all.
            if (!r.Odrzucony.isEmpty() || !r.Pominiety.isEmpty()) {
                if (!jest.isEmpty())
                    bledy_ << po + ": " + Opis(r, i) + " miał być " +
                                  (r.Odrzucony.isEmpty() ? "pominięty (" + r.Pominiety : "odrzucony (" + r.Odrzucony) +
                                  "), a jest w firmie: " + jest.first().Gdzie;
                continue;
            }
            // Records of a file that the format holds equal and books each
            // (not marked as repeating an earlier one) are as many in the company.
            // (Equal as far as the format reads them back: the same rows found
            // for each, which a format that tells them apart never gives.)
            const Odczyt ma = Spodziewany(r);
            auto miejsca = [](const QList<Odczyt>& l) {
                QStringList g;
                for (const Odczyt& o : l)
                    g << o.Gdzie;
                g.sort();
                return g;
            };
            // The expected count adds every bookable record that is this one, or reads back equal
            // and is found at the same places, weighted by razyRekordu. For example, two equal
            // records each booked once at one place expect 2 apiece.
            const QStringList tu = miejsca(jest);
            int razy = 0;
            for (int j = 0; j < rekordy.size(); ++j) {
                const Rekord& x = rekordy[j];
                if (!x.DoKsiegowania())
                    continue;
                if (j == i || (Rowne(Spodziewany(x), ma) && miejsca(f_.Odczytaj(x)) == tu))
                    razy += razyRekordu ? razyRekordu->value(j) : 1;
            }
            // The expected count is shown only when it is not 1, and the places found are listed.
            if (jest.size() != razy) {
                QStringList gdzie;
                for (const Odczyt& o : jest)
                    gdzie << o.Gdzie;
                bledy_ << po + ": " + Opis(r, i) + " jest w firmie " + QString::number(jest.size()) + " razy" +
                              (razy != 1 ? " (ma być " + QString::number(razy) + ")" : QString()) +
                              (gdzie.isEmpty() ? QString() : " (" + gdzie.join(", ") + ")");
                continue;
            }
            if (jest.isEmpty())
                continue;  // booked by no run yet (refused until a change)
            // Values are compared against the first reading found only.
            const QStringList roznice = Roznice(ma, jest.first());
            if (!roznice.isEmpty())
                bledy_ << po + ": " + Opis(r, i) + " zapisany inaczej niż w pliku (" + jest.first().Gdzie +
                              "): " + roznice.join("; ");
        }
    }

    // The first run's account against what the file holds.
    void Konto(const TRozliczenieImportu& konto, const QList<Rekord>& rekordy)
    {
        int doKsiegowania = 0, odrzuconych = 0, kopii = 0, pominietych = 0;
        // Each record falls into one class in the order copy, refused, passed over, to book, so a
        // copy that is also marked refused counts as a copy.
        for (const Rekord& r : rekordy) {
            if (r.Kopia >= 0)
                ++kopii;
            else if (!r.Odrzucony.isEmpty())
                ++odrzuconych;
            else if (!r.Pominiety.isEmpty())
                ++pominietych;
            else
                ++doKsiegowania;
        }
        const QString po = "pierwszy przebieg";
        // The read count is checked only for formats that set LiczyRekordy.
        if (f_.LiczyRekordy && konto.Przeczytane() != rekordy.size())
            bledy_ << po + ": przeczytano " + QString::number(konto.Przeczytane()) + " z " +
                          QString::number(rekordy.size()) + " rekordów pliku";
        if (konto.Zaksiegowane() != doKsiegowania)
            bledy_ << po + ": zaksięgowano " + QString::number(konto.Zaksiegowane()) + ", plik ma " +
                          QString::number(doKsiegowania) + " do zaksięgowania (" + konto.Podsumowanie() + ")";
        if (konto.Odrzucone() != odrzuconych) {
            QStringList powody;
            // At most the first three refusal reasons are quoted.
            for (const auto& p : konto.ListaOdrzuconych().mid(0, 3))
                powody << p.Co + ": " + p.Powod;
            bledy_ << po + ": odrzucono " + QString::number(konto.Odrzucone()) + ", plik ma " +
                          QString::number(odrzuconych) + " do odrzucenia" +
                          (powody.isEmpty() ? QString() : " (" + powody.join("; ") + ")");
        }
        if (konto.JuzBylo() != kopii)
            bledy_ << po + ": już było " + QString::number(konto.JuzBylo()) + ", plik powtarza " +
                          QString::number(kopii) + " rekordów";
        // A record passed over on purpose is settled so, with its reason.
        if (konto.Pominiete() != pominietych)
            bledy_ << po + ": pominięto " + QString::number(konto.Pominiete()) + ", plik ma " +
                          QString::number(pominietych) + " do pominięcia (" + konto.Podsumowanie() + ")";
        // Runs only while the account lists at least as many passed-over records as it counts. A
        // record is named when one entry holds both its number and, case-insensitively, its
        // reason.
        for (int i = 0; i < rekordy.size() && konto.ListaPominietych().size() >= konto.Pominiete(); ++i) {
            const Rekord& r = rekordy[i];
            if (r.Pominiety.isEmpty() || r.Kopia >= 0)
                continue;
            bool nazwany = false;
            for (const auto& p : konto.ListaPominietych())
                nazwany = nazwany || ((p.Co + " " + p.Powod).contains(r.Numer) &&
                                      (p.Co + " " + p.Powod).contains(r.Pominiety, Qt::CaseInsensitive));
            if (!nazwany)
                bledy_ << po + ": " + Opis(r, i) + " nie pominięty z powodem „" + r.Pominiety + "”";
        }
        // The account names the first refusals only (TRozliczenieImportu::
        // Wymienione): past them a refusal is counted, not named.
        const bool wszystkieNazwane = konto.ListaOdrzuconych().size() >= konto.Odrzucone();
        for (int i = 0; i < rekordy.size() && wszystkieNazwane; ++i) {
            const Rekord& r = rekordy[i];
            if (r.Odrzucony.isEmpty() || r.Kopia >= 0)
                continue;
            bool nazwany = false;
            for (const auto& p : konto.ListaOdrzuconych()) {
                const QString calosc = p.Co + " " + p.Powod;
                // A record without a number is matched by its reason alone, in any entry.
                if ((r.Numer.isEmpty() || calosc.contains(r.Numer)) &&
                    calosc.contains(r.Odrzucony, Qt::CaseInsensitive))
                    nazwany = true;
            }
            if (!nazwany)
                bledy_ << po + ": " + Opis(r, i) + " nie odrzucony z powodem „" + r.Odrzucony + "”";
        }
    }

private:
    // Uses the format's own expectation when it gives one, otherwise the one built from the
    // record.
    Odczyt Spodziewany(const Rekord& r) const { return f_.Spodziewany ? f_.Spodziewany(r) : SpodziewanyZRekordu(r); }
    static bool Rowne(const Odczyt& a, const Odczyt& b)
    {
        // Both directions are needed, because Roznice compares only the fields its first argument
        // sets.
        return Roznice(a, b).isEmpty() && Roznice(b, a).isEmpty();
    }
    const Format& f_;
    QStringList& bledy_;
};

int DoKsiegowania(const QList<Rekord>& r)
{
    return int(std::count_if(r.begin(), r.end(), [](const Rekord& x) { return x.DoKsiegowania(); }));
}

// A change of the company between two runs: the records as the next run
// must find them (`teraz`), or false with the failure in `bledy`.
bool Zmien(const ZmianaFirmy& zm, const QList<Rekord>& rekordy, QList<Rekord>& teraz, QStringList& bledy)
{
    // Expectations are applied to the copy teraz. Wykonaj receives the records as they were before
    // the change.
    teraz = rekordy;
    if (zm.Oczekiwania)
        zm.Oczekiwania(teraz);
    try {
        zm.Wykonaj(rekordy);
    } catch (const QzError& e) {
        bledy << "po zmianie: " + zm.Nazwa + ": zmiana firmy nieudana: " + e.Message();
        return false;
    }
    return true;
}

}  // namespace

QStringList Sprawdz(const Format& f, quint64 ziarno, const QList<Rekord>* dane)
{
    QStringList bledy;
    QList<Rekord> rekordy;
    // Given records (during shrinking) replace generation, so the seed then only feeds later
    // draws.
    if (dane) {
        rekordy = *dane;
    } else {
        Los los(ziarno);
        rekordy = f.Generuj(los);
    }
    // Uzgodnij adjusts the records before anything is written, so the file and the expectations
    // agree.
    if (f.Uzgodnij)
        f.Uzgodnij(rekordy);
    // Every file written goes under this directory, which is removed when Sprawdz returns.
    QTemporaryDir dir;
    try {
        f.NowaFirma();
    } catch (const QzError& e) {
        return {"nowa firma: " + e.Message()};
    }
    Sprawdzanie s(f, bledy);
    const QString plik = f.Zapisz(rekordy, Zapis{}, dir.path());

    // The first run: rules, account, each record once.
    TRozliczenieImportu konto;
    int zyskala = 0;
    // When the first run throws, nothing later can be compared, so the errors so far are returned.
    if (!s.Przebieg("pierwszy przebieg", plik, konto, zyskala))
        return bledy;
    s.Konto(konto, rekordy);
    s.Rekordy("pierwszy przebieg", rekordy);

    // The same file again books nothing.
    // Nor does it refuse what it booked before (a record met again is
    // already there, whatever the order or bytes of its file).
    auto nic = [&](const QString& po, const QString& zrodlo, int oczekiwane, const QList<Rekord>& teraz,
                   int dopisane = 0) {
        TRozliczenieImportu k;
        int z = 0;
        if (!s.Przebieg(po, zrodlo, k, z))
            return;
        if (k.Zaksiegowane() != oczekiwane)
            bledy << po + ": zaksięgowano " + QString::number(k.Zaksiegowane()) + " (ma być " +
                         QString::number(oczekiwane) + "; " + k.Podsumowanie() + ")";
        const int odrzucic = dopisane + int(std::count_if(teraz.begin(), teraz.end(), [](const Rekord& x) {
                                 return x.Kopia < 0 && !x.Odrzucony.isEmpty();
                             }));
        if (k.Odrzucone() > odrzucic) {
            QStringList powody;
            for (const auto& p : k.ListaOdrzuconych().mid(0, 3))
                powody << p.Co + ": " + p.Powod;
            bledy << po + ": odrzucono " + QString::number(k.Odrzucone()) + ", w pliku do odrzucenia " +
                         QString::number(odrzucic) + " (" + powody.join("; ") + ")";
        }
    };
    // In this branch every run adds, so the rest of Sprawdz (shared changes, new record, next
    // file) is skipped by the early return.
    if (f.KazdyPrzebiegDodaje) {
        // Each run adds: every later run books the file's records to book
        // once more, exactly those, and each is then in the company as often
        // as runs booked it.
        QList<int> razy;
        // razy starts at 1 for each bookable record. Each later run adds 1 for every record
        // bookable at that moment.
        for (const Rekord& r : rekordy)
            razy << (r.DoKsiegowania() ? 1 : 0);
        auto znowu = [&](const QString& po, const QString& zrodlo, const QList<Rekord>& teraz) {
            TRozliczenieImportu k;
            int z = 0;
            if (!s.Przebieg(po, zrodlo, k, z))
                return;
            const int ma = DoKsiegowania(teraz);
            const int odrzucic = int(std::count_if(teraz.begin(), teraz.end(), [](const Rekord& x) {
                return x.Kopia < 0 && !x.Odrzucony.isEmpty();
            }));
            // Counts must match exactly here, and no record may be reported as already there.
            if (k.Zaksiegowane() != ma || k.Odrzucone() != odrzucic || k.JuzBylo() != 0)
                bledy << po + ": zaksięgowano " + QString::number(k.Zaksiegowane()) + ", odrzucono " +
                             QString::number(k.Odrzucone()) + ", już było " + QString::number(k.JuzBylo()) +
                             " (ma być " + QString::number(ma) + ", " + QString::number(odrzucic) + ", 0; " +
                             k.Podsumowanie() + ")";
            for (int i = 0; i < teraz.size() && i < razy.size(); ++i)
                if (teraz[i].DoKsiegowania())
                    ++razy[i];
            s.Rekordy(po, teraz, &razy);
        };
        znowu("ten sam plik ponownie", plik, rekordy);
        for (const Zapis& z : f.InneZapisy) {
            const QString folder = dir.path() + "/" + Nazwana(z.Nazwa);
            QDir().mkpath(folder);
            znowu("ponowny eksport (" + z.Nazwa + ")", f.Zapisz(rekordy, z, folder), rekordy);
        }
        for (const ZmianaFirmy& zm : f.Zmiany) {
            const QString po = "po zmianie: " + zm.Nazwa;
            QList<Rekord> teraz;
            if (!Zmien(zm, rekordy, teraz, bledy))
                continue;
            znowu(po, plik, teraz);
            // Later changes and checks start from the records as this change left them.
            rekordy = teraz;
        }
        return bledy;
    }
    nic("ten sam plik ponownie", plik, 0, rekordy);
    // The same records exported again with other bytes.
    for (const Zapis& z : f.InneZapisy) {
        const QString folder = dir.path() + "/" + Nazwana(z.Nazwa);
        QDir().mkpath(folder);
        // Only the extra record of an export with Wiecej may be refused on top of the marked ones.
        nic("ponowny eksport (" + z.Nazwa + ")", f.Zapisz(rekordy, z, folder), 0, rekordy, z.Wiecej ? 1 : 0);
    }
    if (!f.InneZapisy.isEmpty())
        s.Rekordy("po ponownych eksportach", rekordy);
    // A change of the company between two runs: the format's own, then the
    // parties' shared ones in one rerun.
    QList<ZmianaFirmy> zmiany = f.Zmiany;
    // The party changes shared by every format join the format's own list when ZmianyStron is set.
    if (f.ZmianyStron)
        zmiany << StronyZmienione(f.BazaFirmy);
    // The shared changes of one contractor each in a rerun of its own, read
    // again also as another export (which reaches the records' own
    // identities where the file is known by its bytes).
    const QList<Zapis> innyEksport = f.InneZapisy.mid(0, 1);
    // Attaches the first other export, or none when the format has none.
    auto wspolna = [&](ZmianaFirmy zm) {
        zm.Zapisy = innyEksport;
        return zm;
    };
    int nowych = 0;
    // The next file's own records, in the company beside the file's once it is read.
    QList<Rekord> dalsze;
    auto poZmianie = [&](const ZmianaFirmy& zm) {
        // The destructor undoes the change on every way out of poZmianie, early returns included.
        // It swallows QzError so that an undo failure does not end the harness.
        struct TCofnij {
            const ZmianaFirmy& zm;
            ~TCofnij()
            {
                try {
                    if (zm.Cofnij)
                        zm.Cofnij();
                } catch (const QzError&) {
                }
            }
        } cofnij{zm};
        const QString po = "po zmianie: " + zm.Nazwa;
        QList<Rekord> teraz;
        if (!Zmien(zm, rekordy, teraz, bledy))
            return;
        // nowe counts records the change makes bookable; a change that makes fewer bookable
        // expects no booking rather than a negative one.
        const int nowe = DoKsiegowania(teraz) - DoKsiegowania(rekordy);
        nic(po, plik, std::max(0, nowe), teraz);
        // Records of the next file already in the company are checked beside the changed ones.
        s.Rekordy(po, teraz + dalsze);
        // After a run that booked new records, a second run must book nothing.
        if (nowe > 0)
            nic(po + ", raz jeszcze", plik, 0, teraz);
        for (const Zapis& z : zm.Zapisy) {
            const QString folder = dir.path() + "/" + Nazwana(zm.Nazwa + "-" + z.Nazwa);
            QDir().mkpath(folder);
            nic(po + ", ponowny eksport (" + z.Nazwa + ")", f.Zapisz(teraz, z, folder), 0, teraz, z.Wiecej ? 1 : 0);
        }
        if (!zm.Zapisy.isEmpty())
            s.Rekordy(po + ", po ponownych eksportach", teraz + dalsze);
        rekordy = teraz;
        // A record the company lacks, like one of the file's, after the change.
        const int wzor = f.Nowy && zm.Wzor && zm.Nowy ? zm.Wzor(rekordy) : -1;
        if (wzor < 0 || wzor >= rekordy.size())
            return;
        // A distinct seed for each new record within one seed: seed 5 and the second record give
        // 5*31+2 = 157.
        Los los(ziarno * 31 + quint64(++nowych));
        Rekord n = f.Nowy(rekordy[wzor], los);
        // The new record stands alone: no copy or earlier link, and no refusal or skip inherited
        // from its pattern.
        n.Kopia = n.Wczesniejszy = -1;
        n.Odrzucony.clear();
        n.Pominiety.clear();
        const NowyPoZmianie ma = zm.Nowy(n);
        const QString folder = dir.path() + "/" + Nazwana(zm.Nazwa + "-nowy");
        QDir().mkpath(folder);
        const QString gdzie = po + ", nowy rekord " + n.Numer;
        TRozliczenieImportu k;
        int z = 0;
        if (!s.Przebieg(gdzie, f.Zapisz({n}, Zapis{}, folder), k, z))
            return;
        // A refusal counts as named when any entry holds the expected word, case-insensitively.
        // Dowolny accepts either outcome.
        bool nazwany = false;
        for (const auto& p : k.ListaOdrzuconych())
            nazwany = nazwany || (p.Co + " " + p.Powod).contains(ma.Slowo, Qt::CaseInsensitive);
        const bool zaksiegowany = k.Zaksiegowane() == 1 && k.Odrzucone() == 0;
        const bool odrzucony = k.Zaksiegowane() == 0 && k.Odrzucone() == 1 && nazwany;
        const bool dobrze = ma.los == NowyPoZmianie::Los::Zaksiegowany ? zaksiegowany
                            : ma.los == NowyPoZmianie::Los::Odrzucony  ? odrzucony
                                                                      : zaksiegowany || odrzucony;
        if (!dobrze) {
            QStringList powody;
            for (const auto& p : k.ListaOdrzuconych().mid(0, 3))
                powody << p.Co + ": " + p.Powod;
            bledy << gdzie + ": " + k.Podsumowanie() + " (ma być " +
                         (ma.los == NowyPoZmianie::Los::Zaksiegowany ? QStringLiteral("zaksięgowany")
                          : ma.los == NowyPoZmianie::Los::Odrzucony
                              ? "odrzucony z powodem „" + ma.Slowo + "”"
                              : "zaksięgowany albo odrzucony z powodem „" + ma.Slowo + "”") +
                         (powody.isEmpty() ? QString() : "; " + powody.join("; ")) + ")";
            return;
        }
        // Booked: once in the company with the file's values; refused: not there.
        if (!zaksiegowany)
            n.Odrzucony = ma.Slowo;
        s.Rekordy(gdzie, {n});
    };
    for (const ZmianaFirmy& zm : zmiany)
        poZmianie(zm);
    // The next file: its own records book, the earlier file's again are
    // already there, and every record of both is in the company as often
    // as the two files hold it.
    const QList<Rekord> nastepne = [&] {
        // The seed is xored with a fixed constant, so the next file's draws differ from those that
        // generated the first file.
        Los los(ziarno ^ 0x9E3779B97F4A7C15ULL);
        return f.Nastepny ? f.Nastepny(rekordy, los) : QList<Rekord>();
    }();
    if (!nastepne.isEmpty()) {
        const QString folder = dir.path() + "/nastepny";
        QDir().mkpath(folder);
        Zapis z;
        z.Nazwa = QStringLiteral("następny plik");
        const QString po = "następny plik";
        TRozliczenieImportu k;
        int zyskala = 0;
        if (!s.Przebieg(po, f.Zapisz(nastepne, z, folder), k, zyskala))
            return bledy;
        int nowe = 0, juz = 0, odrzucic = 0;
        QList<Rekord> razem = rekordy;
        // A record with Wczesniejszy repeats the earlier file and is counted as already there.
        // Every other record is expected to be booked or refused, and joins razem.
        for (const Rekord& x : nastepne) {
            if (x.Wczesniejszy >= 0) {
                ++juz;
                continue;
            }
            (x.Odrzucony.isEmpty() ? nowe : odrzucic) += 1;
            razem << x;
        }
        if (k.Zaksiegowane() != nowe || k.JuzBylo() != juz || k.Odrzucone() != odrzucic) {
            QStringList powody;
            for (const auto& p : k.ListaOdrzuconych().mid(0, 3))
                powody << p.Co + ": " + p.Powod;
            bledy << po + ": zaksięgowano " + QString::number(k.Zaksiegowane()) + ", już było " +
                         QString::number(k.JuzBylo()) + ", odrzucono " + QString::number(k.Odrzucone()) +
                         " (ma być " + QString::number(nowe) + ", " + QString::number(juz) + ", " +
                         QString::number(odrzucic) + "; " + k.Podsumowanie() + (powody.isEmpty() ? QString() : "; " + powody.join("; ")) + ")";
        }
        s.Rekordy(po, razem);
        // dalsze keeps just the next file's own records, so later changes check them too.
        dalsze = razem.mid(rekordy.size());
    }
    // The changes of one contractor and of the year after the next file
    // (whose records are those the earlier changes leave as they were), the
    // year last.
    if (f.ZmianaNipu)
        poZmianie(wspolna(NipPoprawiony(f.BazaFirmy)));
    if (f.ZmianaKodu)
        poZmianie(wspolna(KodZajety(f.BazaFirmy)));
    // The year closes last among the shared changes run after the next file.
    if (f.ZamkniecieRoku)
        poZmianie(wspolna(RokZamkniety(f.BazaFirmy, f.KsiegujeWRoku)));
    return bledy;
}

namespace {

QList<Rekord> BezRekordu(const QList<Rekord>& r, int i)
{
    // A copy goes with its original; the kept copies point at their
    // originals' new places.
    QList<int> nowy(r.size(), -1);
    QList<Rekord> w;
    for (int j = 0; j < r.size(); ++j) {
        if (j == i || (r[j].Kopia >= 0 && nowy.value(r[j].Kopia, -1) < 0))
            continue;
        Rekord x = r[j];
        if (x.Kopia >= 0)
            x.Kopia = nowy[x.Kopia];
        nowy[j] = int(w.size());
        w << x;
    }
    return w;
}

}  // namespace

void Uruchom(const Format& f, const QList<quint64>& stale)
{
    // QZ_GEN_SEED replaces the list with one seed. QZ_GEN_SEEDS = n appends n seeds from
    // QZ_GEN_FIRST, default 1000: with 3, these are 1000, 1001 and 1002.
    QList<quint64> ziarna = stale;
    const QByteArray jedno = qgetenv("QZ_GEN_SEED");
    if (!jedno.isEmpty()) {
        ziarna = {jedno.toULongLong()};
    } else if (const int ile = qEnvironmentVariableIntValue("QZ_GEN_SEEDS"); ile > 0) {
        quint64 od = 1000;
        if (qEnvironmentVariableIsSet("QZ_GEN_FIRST"))
            od = qgetenv("QZ_GEN_FIRST").toULongLong();
        for (int i = 0; i < ile; ++i)
            ziarna << od + quint64(i);
    }
    int zmniejszone = 0;
    for (quint64 z : ziarna) {
        QStringList bledy = Sprawdz(f, z);
        if (bledy.isEmpty())
            continue;
        Los los(z);
        QList<Rekord> rekordy = f.Generuj(los);
        // The smallest file that still fails: leave out records one by one.
        if (zmniejszone++ < 3) {
            // A budget of Sprawdz calls per seed, QZ_GEN_SHRINK or 40, spent by every try whether
            // or not it removes a record.
            int proby = qEnvironmentVariableIsSet("QZ_GEN_SHRINK") ? qEnvironmentVariableIntValue("QZ_GEN_SHRINK") : 40;
            bool mniej = true;
            while (mniej && proby > 0 && rekordy.size() > 1) {
                mniej = false;
                // Tries removals from the last record back. The first removal that still fails is
                // kept and the pass starts over. A pass with no such removal ends shrinking.
                for (int i = int(rekordy.size()) - 1; i >= 0 && proby > 0; --i, --proby) {
                    const QList<Rekord> bez = BezRekordu(rekordy, i);
                    if (bez.isEmpty())
                        continue;
                    const QStringList b = Sprawdz(f, z, &bez);
                    if (!b.isEmpty()) {
                        rekordy = bez;
                        bledy = b;
                        mniej = true;
                        break;
                    }
                }
            }
        }
        const QString folder =
            QString(QZ_BINARY_DIR) + "/generated-failures/" + Nazwana(f.Nazwa) + "-" + QString::number(z);
        // The folder is emptied first, so only this seed's smallest file is left under the build
        // directory.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        const QString plik = f.Zapisz(rekordy, Zapis{}, folder);
        // Names at most twenty errors, the smallest file and the seed to repeat the run with.
        ADD_FAILURE() << f.Nazwa.toStdString() << ", ziarno " << z << ": " << bledy.size() << " błędów\n  "
                      << bledy.mid(0, 20).join("\n  ").toStdString() << "\nnajmniejszy plik (" << rekordy.size()
                      << " rekordów): " << plik.toStdString() << "\npowtórzenie: QZ_GEN_SEED=" << z;
    }
}

namespace {

// A contractor of the company as the shared changes find it.
struct TKnt {
    // 0 means no contractor was chosen.
    qint64 id = 0;
    // The normalized tax id and the trimmed code, EAN, account and SIMP id, as Nazywa compares
    // them.
    QString nip, kod, ean, konto, simp;
};

// Whether a record's party names the contractor by any key the file gives.
bool Nazywa(const Strona& st, const TKnt& k, bool nip = true)
{
    // Any one shared key is enough. Blank keys on the record side never match, and code and
    // account compare case-insensitively. With nip false, the tax id is ignored.
    return (nip && !NormalizujNip(st.Nip).isEmpty() && NormalizujNip(st.Nip) == k.nip) ||
           (!st.Kod.trimmed().isEmpty() && st.Kod.trimmed().compare(k.kod, Qt::CaseInsensitive) == 0) ||
           (!st.Ean.trimmed().isEmpty() && st.Ean.trimmed() == k.ean) ||
           (!st.Konto.trimmed().isEmpty() && st.Konto.trimmed().compare(k.konto, Qt::CaseInsensitive) == 0) ||
           (!st.Simp.trimmed().isEmpty() && st.Simp.trimmed() == k.simp);
}

// The active contractors of the file's parties (by the keys the file
// gives: tax id in any form, code, EAN, account, SIMP id), in the order of
// the records; the catch-all never.
QList<TKnt> KontrahenciStron(BazaFirmy& db, const QList<Rekord>& rekordy)
{
    QList<TKnt> kontrahenci;
    // Inactive contractors and the catch-all code are left out.
    QSqlQuery q = db.Zapytanie("select Knt_KntId, Knt_Nip, Knt_NipE, Knt_NipKraj, Knt_Kod, Knt_Ean,"
                               " Knt_RachunekNr0, Knt_Zezwolenie from Kontrahenci where Knt_Nieaktywny = 0"
                               " and Knt_Kod <> '!NIEOKREŚLONY!' order by Knt_KntId");
    while (q.next()) {
        const QString nipE = q.value(2).toString();
        kontrahenci.append({q.value(0).toLongLong(),
                            nipE.trimmed().isEmpty() ? NormalizujNip(q.value(1).toString())
                                                     : NormalizujNip(q.value(3).toString() + nipE),
                            q.value(4).toString().trimmed(), q.value(5).toString().trimmed(),
                            q.value(6).toString().trimmed(), q.value(7).toString().trimmed()});
    }
    QList<TKnt> wynik;
    QSet<qint64> ids;
    // Contractors come in the order of the first record naming them, each once.
    for (const Rekord& r : rekordy)
        for (const TKnt& k : kontrahenci)
            if (Nazywa(r.Strona, k) && !ids.contains(k.id)) {
                ids.insert(k.id);
                wynik << k;
            }
    return wynik;
}

// The first record to book whose party names the contractor; -1: none.
int RekordKontrahenta(const QList<Rekord>& rekordy, const TKnt& k)
{
    // A change that found no contractor leaves id 0, which has no record.
    if (k.id == 0)
        return -1;
    for (int i = 0; i < rekordy.size(); ++i)
        if (rekordy[i].DoKsiegowania() && Nazywa(rekordy[i].Strona, k))
            return int(i);
    return -1;
}

// A tax id no contractor of the company holds.
QString WolnyNip(BazaFirmy& db, Los& los)
{
    // Draws until neither Knt_Nip nor Knt_NipE holds the drawn text as stored.
    for (;;) {
        const QString n = Nip(los);
        QSqlQuery q = db.Zapytanie("select count(*) from Kontrahenci where Knt_Nip = ? or Knt_NipE = ?", {n, n});
        if (q.next() && q.value(0).toInt() == 0)
            return n;
    }
}

}  // namespace

ZmianaFirmy StronyZmienione(std::function<QString()> baza)
{
    ZmianaFirmy z;
    z.Nazwa = QStringLiteral("strony zmienione w firmie");
    z.Wykonaj = [baza](const QList<Rekord>& rekordy) {
        BazaFirmy db(baza());
        // The contractors of the file's parties, in the order of the records.
        QList<qint64> ids;
        for (const TKnt& k : KontrahenciStron(db, rekordy))
            ids << k.id;
        // The seed depends only on the record and contractor counts, so the same file gives the
        // same change.
        Los los(quint64(rekordy.size()) * 7919 + quint64(ids.size()));
        // i walks the contractors in order: the first is made inactive and the second loses its
        // account. With fewer contractors, the later steps are skipped.
        int i = 0;
        // Made inactive.
        if (i < ids.size())
            db.Zapytanie("update Kontrahenci set Knt_Nieaktywny = 1 where Knt_KntId = ?", {ids[i++]});
        // The account and the SIMP id moved to a new contractor.
        if (i < ids.size()) {
            QSqlQuery q = db.Zapytanie("select Knt_RachunekNr, Knt_RachunekNr0, Knt_Zezwolenie, Knt_IBAN from"
                                       " Kontrahenci where Knt_KntId = ?",
                                       {ids[i]});
            if (q.next()) {
                const QString kod = "PRZENIESIONY-" + QString::number(ids[i]);
                const QString nip = Nip(los);
                // The successor gets the account fields and a fresh tax id. The payment schemes
                // follow it, and the old contractor's account fields are cleared.
                db.Zapytanie("insert into Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE, Knt_RachunekNr,"
                             " Knt_RachunekNr0, Knt_Zezwolenie, Knt_IBAN) values (?, ?, ?, ?, ?, ?, ?, ?)",
                             {kod, QStringLiteral("Następca rachunku"), nip, nip, q.value(0), q.value(1), q.value(2),
                              q.value(3)});
                db.Zapytanie("update SchematPlatnosci set SPL_PodmiotID = (select Knt_KntId from Kontrahenci"
                             " where Knt_Kod = ?) where SPL_PodmiotTyp = 1 and SPL_PodmiotID = ?",
                             {kod, ids[i]});
                db.Zapytanie("update Kontrahenci set Knt_RachunekNr = '', Knt_RachunekNr0 = '', Knt_Zezwolenie = ''"
                             " where Knt_KntId = ?",
                             {ids[i]});
            }
            ++i;
        }
        // The goods of the first line naming goods: another EAN.
        for (const Rekord& r : rekordy) {
            const auto l = std::find_if(r.Linie.cbegin(), r.Linie.cend(), [](const Linia& x) { return !x.Towar.isEmpty(); });
            if (l == r.Linie.cend())
                continue;
            // The code "29" plus eleven random digits gives 13. Only the goods of the first record
            // with a goods line change.
            QString ean = QStringLiteral("29");
            while (ean.size() < 13)
                ean += QChar(u'0' + los.Od(0, 9));
            db.Zapytanie("update Towary set Twr_Ean = ? where Twr_Kod = ?", {ean, l->Towar});
            break;
        }
    };
    return z;
}

ZmianaFirmy NipPoprawiony(std::function<QString()> baza)
{
    // byl is shared by Wykonaj, Wzor and Nowy, so Wzor and Nowy see the contractor that the last
    // Wykonaj chose. It is reset at every Wykonaj.
    auto byl = std::make_shared<TKnt>();
    ZmianaFirmy z;
    z.Nazwa = QStringLiteral("NIP kontrahenta poprawiony");
    z.Wykonaj = [baza, byl](const QList<Rekord>& rekordy) {
        *byl = {};
        BazaFirmy db(baza());
        // A Polish tax id: the one a person corrects by a digit.
        for (const TKnt& k : KontrahenciStron(db, rekordy))
            if (k.nip.size() == 10 && k.nip[0].isDigit()) {
                *byl = k;
                break;
            }
        if (byl->id == 0)
            return;
        Los los(quint64(byl->id) * 104729 + quint64(rekordy.size()));
        const QString nowy = WolnyNip(db, los);
        // Knt_NipE changes only when it was non-blank, so a contractor known by the plain column
        // alone stays that way.
        db.Zapytanie("update Kontrahenci set Knt_Nip = ?, Knt_NipE = case when trim(coalesce(Knt_NipE, '')) = ''"
                     " then Knt_NipE else ? end where Knt_KntId = ?",
                     {nowy, nowy, byl->id});
    };
    z.Wzor = [byl](const QList<Rekord>& rekordy) { return RekordKontrahenta(rekordy, *byl); };
    // A record naming the contractor by another key keeps the default outcome. One naming it by
    // the old tax id alone may be booked or refused, with the contractor's code as the word.
    z.Nowy = [byl](const Rekord& r) {
        NowyPoZmianie n;
        // A key the contractor still holds finds it; the old tax id alone
        // is nobody's now.
        if (Nazywa(r.Strona, *byl, false))
            return n;
        n.los = NowyPoZmianie::Los::Dowolny;
        n.Slowo = byl->kod;
        return n;
    };
    return z;
}

ZmianaFirmy KodZajety(std::function<QString()> baza)
{
    auto byl = std::make_shared<TKnt>();
    ZmianaFirmy z;
    z.Nazwa = QStringLiteral("kod kontrahenta zajęty przez innego");
    z.Wykonaj = [baza, byl](const QList<Rekord>& rekordy) {
        *byl = {};
        BazaFirmy db(baza());
        for (const TKnt& k : KontrahenciStron(db, rekordy))
            if (!k.kod.isEmpty()) {
                *byl = k;
                break;
            }
        if (byl->id == 0)
            return;
        Los los(quint64(byl->id) * 7907 + quint64(rekordy.size()));
        // The contractor is renamed to its first 16 characters plus "-DAW", then its first 14 plus
        // "-DAW2", "-DAW3" and so on, until no contractor holds that code. A new contractor then
        // takes the freed code with a free tax id.
        QString inny = byl->kod.left(16) + "-DAW";
        for (int i = 2;; ++i) {
            QSqlQuery q = db.Zapytanie("select count(*) from Kontrahenci where Knt_Kod = ?", {inny});
            if (q.next() && q.value(0).toInt() == 0)
                break;
            inny = byl->kod.left(14) + "-DAW" + QString::number(i);
        }
        const QString nip = WolnyNip(db, los);
        db.Zapytanie("update Kontrahenci set Knt_Kod = ? where Knt_KntId = ?", {inny, byl->id});
        db.Zapytanie("insert into Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_Nip, Knt_NipE) values (?, ?, ?, ?)",
                     {byl->kod, QStringLiteral("Nowy właściciel kodu"), nip, nip});
    };
    z.Wzor = [byl](const QList<Rekord>& rekordy) { return RekordKontrahenta(rekordy, *byl); };
    z.Nowy = [](const Rekord&) { return NowyPoZmianie{}; };
    return z;
}

ZmianaFirmy RokZamkniety(std::function<QString()> baza, bool ksiegujeWRoku)
{
    auto zamkniete = std::make_shared<QList<qint64>>();
    ZmianaFirmy z;
    z.Nazwa = QStringLiteral("rok obrachunkowy zamknięty");
    // Closes every open period overlapping the records' date span, comparing the first ten
    // characters of the stored dates as ISO text. The ids are kept for Cofnij. Records without any
    // valid date close nothing.
    z.Wykonaj = [baza, zamkniete](const QList<Rekord>& rekordy) {
        zamkniete->clear();
        QDate od, do_;
        for (const Rekord& r : rekordy)
            if (r.Data.isValid()) {
                od = !od.isValid() || r.Data < od ? r.Data : od;
                do_ = !do_.isValid() || r.Data > do_ ? r.Data : do_;
            }
        if (!od.isValid())
            return;
        BazaFirmy db(baza());
        QSqlQuery q = db.Zapytanie("select OOb_OObID from OkresyObrach where OOb_Zamkniety = 0 and"
                                   " substr(OOb_DataOtw, 1, 10) <= ? and substr(OOb_DataZam, 1, 10) >= ?",
                                   {do_.toString(Qt::ISODate), od.toString(Qt::ISODate)});
        while (q.next())
            *zamkniete << q.value(0).toLongLong();
        for (qint64 id : std::as_const(*zamkniete))
            db.Zapytanie("update OkresyObrach set OOb_Zamkniety = 1 where OOb_OObID = ?", {id});
    };
    // Opened again: the next seed's company is a company of open years.
    z.Cofnij = [baza, zamkniete] {
        BazaFirmy db(baza());
        for (qint64 id : std::as_const(*zamkniete))
            db.Zapytanie("update OkresyObrach set OOb_Zamkniety = 0 where OOb_OObID = ?", {id});
        zamkniete->clear();
    };
    // A new record only where a year of the records was closed, like one
    // whose party no inactive contractor holds (that refuses it first).
    z.Wzor = [baza, zamkniete](const QList<Rekord>& rekordy) {
        // Without a closed period there is no new record. Otherwise the pattern is the first
        // bookable, dated record whose party no inactive contractor names.
        if (zamkniete->isEmpty())
            return -1;
        QList<TKnt> nieaktywni;
        BazaFirmy db(baza());
        QSqlQuery q = db.Zapytanie("select Knt_KntId, Knt_Nip, Knt_NipE, Knt_NipKraj, Knt_Kod, Knt_Ean,"
                                   " Knt_RachunekNr0, Knt_Zezwolenie from Kontrahenci where Knt_Nieaktywny <> 0");
        while (q.next()) {
            const QString nipE = q.value(2).toString();
            nieaktywni.append({q.value(0).toLongLong(),
                               nipE.trimmed().isEmpty() ? NormalizujNip(q.value(1).toString())
                                                        : NormalizujNip(q.value(3).toString() + nipE),
                               q.value(4).toString().trimmed(), q.value(5).toString().trimmed(),
                               q.value(6).toString().trimmed(), q.value(7).toString().trimmed()});
        }
        for (int i = 0; i < rekordy.size(); ++i)
            if (rekordy[i].DoKsiegowania() && rekordy[i].Data.isValid() &&
                std::none_of(nieaktywni.cbegin(), nieaktywni.cend(),
                             [&](const TKnt& k) { return Nazywa(rekordy[i].Strona, k); }))
                return int(i);
        return -1;
    };
    // A format that books into a year expects the new record refused with "zamknięty". Otherwise
    // the default outcome applies.
    z.Nowy = [ksiegujeWRoku](const Rekord&) {
        NowyPoZmianie n;
        if (ksiegujeWRoku) {
            n.los = NowyPoZmianie::Los::Odrzucony;
            n.Slowo = QStringLiteral("zamknięty");
        }
        return n;
    };
    return z;
}

QStringList ObceSlowa(const QString& tekst)
{
    // Whole words, case-insensitive. Each is listed once, in first-met spelling and order: "UNIQUE
    // constraint failed" gives UNIQUE, constraint, failed.
    static const QRegularExpression kObce(
        QStringLiteral("\\b(SQL\\w*|constraint|UNIQUE|no such|failed|error|exception|select|insert into|update|"
                       "delete from|where|null)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList slowa;
    for (auto it = kObce.globalMatch(tekst); it.hasNext();) {
        const QString w = it.next().captured(1);
        if (!slowa.contains(w, Qt::CaseInsensitive))
            slowa << w;
    }
    return slowa;
}

void SprawdzOkno(const QString& memo, const QString& ostatnieOkno, const TRozliczenieImportu& r)
{
    // The last window must show no foreign words and read exactly the account's window text. The
    // memo must contain its summary.
    EXPECT_TRUE(ObceSlowa(ostatnieOkno).isEmpty())
        << "obce słowa w oknie (" << ObceSlowa(ostatnieOkno).join(", ").toStdString() << "): "
        << ostatnieOkno.toStdString();
    EXPECT_TRUE(memo.contains(r.Podsumowanie())) << "w oknie brak rozliczenia \"" << r.Podsumowanie().toStdString()
                                                 << "\":\n" << memo.toStdString();
    EXPECT_EQ(ostatnieOkno, r.TekstOkna());
}

}  // namespace gen
