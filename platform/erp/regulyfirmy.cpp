#include "platform/erp/regulyfirmy.h"

#include "core/qzerror.h"
#include "platform/db/connstr.h"
#include "platform/erp/dblink.h"
#include "platform/erp/schema.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>

namespace erp {

namespace {

const char* const kKwotaSystemowa = "kwota-systemowa";
const char* const kKursWaluty = "kurs-waluty";
const char* const kDekretBezLinii = "dekret-bez-linii";
const char* const kDekretBilans = "dekret-bilans";
const char* const kDekretSumy = "dekret-sumy";
const char* const kSumaStawek = "suma-stawek";
const char* const kHarmonogram = "harmonogram";
const char* const kZnakSterujacy = "znak-sterujacy";
const char* const kOdwolanie = "odwolanie";
const char* const kRelacja = "relacja";
const char* const kDrzewoGrup = "drzewo-grup";
const char* const kBrutto = "brutto";
const char* const kZrodloKursu = "zrodlo-kursu";
const char* const kKursRozliczenia = "kurs-rozliczenia";
const char* const kSumaPozycji = "suma-pozycji";
const char* const kDekretRok = "dekret-rok";
const char* const kKwotaGrosze = "kwota-grosze";
const char* const kPodmiotKontrahent = "podmiot-kontrahent";

QString Kwota(double v)
{
    return QString::number(v, 'f', 2);
}

// Two amounts of 2 decimals are equal when they differ by less than half a grosz.
bool Rowne(double a, double b)
{
    return std::fabs(a - b) < 0.005;
}

// --- Amounts and their system amounts ------------------------------------

// One amount with its system amount; `kurs` is the SQL of the rate that
// turns the amount into the system amount (empty: the pair is checked only
// in the system currency).
struct TPara {
    const char* kwota;
    const char* sys;
    const char* kurs;
    bool zeroToBrak = false;  // an amount of 0 is no amount (checked only when given)
};

// A table whose rows hold amounts in a currency: `waluta` is the SQL of the
// row's currency symbol ('' counts as the system currency), `from` what the
// select reads (the table, joined with what gives the currency and rate).
struct TKwotyWaluty {
    const char* tabela;
    const char* id;
    const char* from;
    const char* waluta;
    QList<TPara> pary;
};

const QList<TKwotyWaluty>& KwotyWalut()
{
    static const QList<TKwotyWaluty> list = {
        // Cash and bank records: in the currency of their account, at their own rate.
        {"CDN.BnkZapisy", "BZp_BZpID", "CDN.BnkZapisy", "BZp_Waluta",
         {{"BZp_Kwota", "BZp_KwotaSys", "BZp_KursL * 1.0 / nullif(BZp_KursM, 0)"},
          {"BZp_KwotaKierunkowa", "BZp_KwotaKierunkowaSys", "BZp_KursL * 1.0 / nullif(BZp_KursM, 0)"}}},
        // Payments of the schedule: at the rate of their document when in its currency.
        {"CDN.BnkZdarzenia", "BZd_BZdID",
         "CDN.BnkZdarzenia left join CDN.VatNag on BZd_DokumentTyp = 2 and VaN_VaNID = BZd_DokumentID"
         " left join CDN.TraNag on BZd_DokumentTyp = 1 and TrN_TrNID = BZd_DokumentID",
         "BZd_Waluta",
         {{"BZd_Kwota", "BZd_KwotaSys",
           "case when BZd_DataKur is not null and BZd_KursNumer <> 0 then BZd_KursL * 1.0 / nullif(BZd_KursM, 0)"
           " when BZd_DokumentTyp = 2 and VaN_Waluta = BZd_Waluta then VaN_KursL * 1.0 / nullif(VaN_KursM, 0)"
           " when BZd_DokumentTyp = 1 and TrN_Waluta = BZd_Waluta then TrN_KursL end"}}},
        // VAT entries: their totals in currency and in PLN.
        {"CDN.VatNag", "VaN_VaNID", "CDN.VatNag", "VaN_Waluta",
         {{"VaN_RazemNettoWal", "VaN_RazemNetto", "VaN_KursL * 1.0 / nullif(VaN_KursM, 0)"},
          {"VaN_RazemBruttoWal", "VaN_RazemBrutto", ""}}},
        // Rate lines of VAT entries: in the currency of their entry; the net
        // at the entry's rate, the VAT at the rate for VAT.
        {"CDN.VatTab", "VaT_VaTID", "CDN.VatTab left join CDN.VatNag on VaN_VaNID = VaT_VaNID", "VaN_Waluta",
         {{"VaT_Netto", "VaT_NettoSys", "VaN_KursL * 1.0 / nullif(VaN_KursM, 0)"},
          {"VaT_VAT", "VaT_VATSys", "VaN_KursLDoVAT * 1.0 / nullif(VaN_KursMDoVAT, 0)"},
          {"VaT_Brutto", "VaT_BruttoSys", ""}}},
        // Trade documents: their totals in currency and in PLN.
        {"CDN.TraNag", "TrN_TrNID", "CDN.TraNag", "TrN_Waluta",
         {{"TrN_RazemNettoWal", "TrN_RazemNetto", "TrN_KursL"}, {"TrN_RazemBruttoWal", "TrN_RazemBrutto", "TrN_KursL"}}},
        // Posting lines: the amount in PLN against the amount in the line's
        // currency at the line's rate (lines in PLN keep no amount in currency).
        {"CDN.DekretyElem", "DeE_DeEId", "CDN.DekretyElem left join CDN.Waluty on WNa_WNaID = DeE_WNaId",
         "coalesce(WNa_Symbol, '')",
         {{"DeE_KwotaWal", "DeE_Kwota", "DeE_Kurs", true}}},
    };
    return list;
}

bool WalutaSystemowa(const QString& symbol)
{
    const QString s = symbol.trimmed();
    return s.isEmpty() || s.compare(QLatin1String("PLN"), Qt::CaseInsensitive) == 0;
}

void SprawdzKwotyWalut(DbLink& db, QList<TNaruszenie>& out)
{
    for (const TKwotyWaluty& t : KwotyWalut()) {
        QStringList cols = {t.id, t.waluta};
        for (const TPara& p : t.pary)
            cols << p.kwota << p.sys << (*p.kurs ? QString("(%1)").arg(p.kurs) : QStringLiteral("null"));
        DbRows r = db.Exec("select " + cols.join(", ") + " from " + t.from + " order by " + t.id);
        while (r.next()) {
            const qint64 id = r.value(0).toLongLong();
            const QString waluta = r.value(1).toString();
            const bool pln = WalutaSystemowa(waluta);
            // One line per record and rule, naming every pair that breaks it.
            QStringList sysZle, kursZle;
            for (int i = 0; i < t.pary.size(); ++i) {
                const TPara& p = t.pary[i];
                const double kwota = r.value(2 + 3 * i).toDouble();
                const double sys = r.value(3 + 3 * i).toDouble();
                const QVariant kursV = r.value(4 + 3 * i);
                const QString para =
                    QString("%1=%2 %3=%4").arg(QLatin1String(p.kwota), Kwota(kwota), QLatin1String(p.sys), Kwota(sys));
                if (p.zeroToBrak && kwota == 0)
                    continue;
                if (pln) {
                    if (!Rowne(kwota, sys))
                        sysZle << para;
                    continue;
                }
                if (kursV.isNull())
                    continue;
                const double kurs = kursV.toDouble();
                if (kurs <= 0)
                    continue;
                // The amount in currency is itself rounded to a grosz: its
                // half grosz at the rate, and the system amount's own rounding.
                if (std::fabs(sys - kwota * kurs) > 0.01 + 0.005 * kurs + 1e-9)
                    kursZle << para + QString(" kurs=%1 oczekiwano %2").arg(QString::number(kurs, 'g', 10), Kwota(kwota * kurs));
            }
            const QString w = " waluta=" + (waluta.isEmpty() ? QStringLiteral("(PLN)") : waluta);
            if (!sysZle.isEmpty())
                out.append({t.tabela, id, kKwotaSystemowa, sysZle.join(", ") + w});
            if (!kursZle.isEmpty())
                out.append({t.tabela, id, kKursWaluty, kursZle.join(", ") + w});
        }
    }
}

// --- Gross, rates and their sources ---------------------------------------

// A gross is its net plus its VAT: an entry's totals in PLN, each rate
// line's amounts in its currency and in PLN (the entry's totals in its
// currency are the lines', `suma-stawek`).
void SprawdzBrutto(DbLink& db, QList<TNaruszenie>& out)
{
    {
        DbRows r = db.Exec("select VaN_VaNID, VaN_RazemNetto, VaN_RazemVAT, VaN_RazemBrutto from CDN.VatNag"
                           " order by VaN_VaNID");
        while (r.next()) {
            const double n = r.value(1).toDouble(), v = r.value(2).toDouble(), b = r.value(3).toDouble();
            if (!Rowne(n + v, b))
                out.append({"CDN.VatNag", r.value(0).toLongLong(), kBrutto,
                            QString("VaN_RazemNetto=%1 + VaN_RazemVAT=%2 = %3 VaN_RazemBrutto=%4")
                                .arg(Kwota(n), Kwota(v), Kwota(n + v), Kwota(b))});
        }
    }
    DbRows r = db.Exec("select VaT_VaTID, VaT_Netto, VaT_VAT, VaT_Brutto, VaT_NettoSys, VaT_VATSys, VaT_BruttoSys"
                       " from CDN.VatTab order by VaT_VaTID");
    while (r.next()) {
        QStringList zle;
        const char* const nazwy[2][3] = {{"VaT_Netto", "VaT_VAT", "VaT_Brutto"},
                                         {"VaT_NettoSys", "VaT_VATSys", "VaT_BruttoSys"}};
        for (int i = 0; i < 2; ++i) {
            const double n = r.value(1 + 3 * i).toDouble(), v = r.value(2 + 3 * i).toDouble(),
                         b = r.value(3 + 3 * i).toDouble();
            if (!Rowne(n + v, b))
                zle << QString("%1=%2 + %3=%4 = %5 %6=%7")
                           .arg(QLatin1String(nazwy[i][0]), Kwota(n), QLatin1String(nazwy[i][1]), Kwota(v),
                                Kwota(n + v), QLatin1String(nazwy[i][2]), Kwota(b));
        }
        if (!zle.isEmpty())
            out.append({"CDN.VatTab", r.value(0).toLongLong(), kBrutto, zle.join(", ")});
    }
}

// A VAT register is kept to the grosz: every amount of an entry and of its
// rate lines is whole grosze (the ERP's columns hold two decimals).
void SprawdzGrosze(DbLink& db, QList<TNaruszenie>& out)
{
    struct TTabela {
        const char* tabela;
        const char* id;
        QStringList kolumny;
    };
    const TTabela tabele[] = {
        {"CDN.VatNag", "VaN_VaNID",
         {"VaN_RazemNetto", "VaN_RazemVAT", "VaN_RazemBrutto", "VaN_RazemNettoWal", "VaN_RazemBruttoWal"}},
        {"CDN.VatTab", "VaT_VaTID",
         {"VaT_Netto", "VaT_VAT", "VaT_Brutto", "VaT_NettoSys", "VaT_VATSys", "VaT_BruttoSys"}},
    };
    for (const TTabela& t : tabele) {
        DbRows r = db.Exec(QString("select %1, %2 from %3 order by %1")
                               .arg(QLatin1String(t.id), t.kolumny.join(", "), QLatin1String(t.tabela)));
        while (r.next()) {
            QStringList zle;
            for (int i = 0; i < t.kolumny.size(); ++i) {
                const double v = r.value(1 + i).toDouble();
                if (std::fabs(v * 100.0 - std::round(v * 100.0)) > 1e-6)
                    zle << t.kolumny[i] + "=" + QString::number(v, 'g', 15);
            }
            if (!zle.isEmpty())
                out.append({QLatin1String(t.tabela), r.value(0).toLongLong(), kKwotaGrosze, zle.join(", ")});
        }
    }
}

// A record in a foreign currency holds the rate it was converted at, and
// where that rate came from: its type (a rate of the NBP, one typed by
// hand...) and its date. A rate of 0 converts nothing; a rate of 1 without
// a type and date is the ERP's placeholder, never a rate that was taken.
struct TZrodloKursu {
    const char* tabela;
    const char* id;
    const char* from;
    const char* waluta;
    const char* warunek;  // which rows hold an amount in the currency ("" all)
    const char* kursL;
    const char* kursM;    // "" when the table keeps no divisor
    const char* typ;
    const char* data;
};

const QList<TZrodloKursu>& ZrodlaKursow()
{
    static const QList<TZrodloKursu> list = {
        {"CDN.BnkZapisy", "BZp_BZpID", "CDN.BnkZapisy", "BZp_Waluta", "", "BZp_KursL", "BZp_KursM", "BZp_KursNumer",
         "BZp_DataKur"},
        {"CDN.BnkZdarzenia", "BZd_BZdID", "CDN.BnkZdarzenia", "BZd_Waluta", "", "BZd_KursL", "BZd_KursM",
         "BZd_KursNumer", "BZd_DataKur"},
        {"CDN.VatNag", "VaN_VaNID", "CDN.VatNag", "VaN_Waluta", "", "VaN_KursL", "VaN_KursM", "VaN_WKuID",
         "VaN_DataKur"},
        // The rate of the VAT, in the currency for VAT (the entry's when none is named).
        {"CDN.VatNag", "VaN_VaNID", "CDN.VatNag",
         "case when trim(VaN_WalutaDoVAT) = '' then VaN_Waluta else VaN_WalutaDoVAT end", "", "VaN_KursLDoVAT",
         "VaN_KursMDoVAT", "VaN_WKuIDDoVAT", "VaN_DataKurDoVAT"},
        {"CDN.TraNag", "TrN_TrNID", "CDN.TraNag", "TrN_Waluta", "", "TrN_KursL", "", "TrN_WKuId", "TrN_DataKur"},
        {"CDN.DekretyElem", "DeE_DeEId", "CDN.DekretyElem left join CDN.Waluty on WNa_WNaID = DeE_WNaId",
         "coalesce(WNa_Symbol, '')", "DeE_KwotaWal <> 0", "DeE_Kurs", "", "DeE_KursNumer", "DeE_DataKur"},
    };
    return list;
}

void SprawdzZrodlaKursow(DbLink& db, QList<TNaruszenie>& out)
{
    for (const TZrodloKursu& t : ZrodlaKursow()) {
        const QString sql = QString("select %1, %2, %3, %4, %5, %6 from %7%8 order by %1")
                                .arg(QLatin1String(t.id), QLatin1String(t.waluta), QLatin1String(t.kursL),
                                     *t.kursM ? QLatin1String(t.kursM) : QLatin1String("1"), QLatin1String(t.typ),
                                     QLatin1String(t.data), QLatin1String(t.from),
                                     *t.warunek ? QString(" where ") + t.warunek : QString());
        DbRows r = db.Exec(sql);
        while (r.next()) {
            const QString waluta = r.value(1).toString();
            if (WalutaSystemowa(waluta))
                continue;
            const double l = r.value(2).toDouble(), m = r.value(3).toDouble();
            const QVariant typ = r.value(4), data = r.value(5);
            const bool bezTypu = typ.isNull() || typ.toLongLong() == 0;
            const bool bezDaty = data.isNull() || data.toString().trimmed().isEmpty();
            if (l > 0 && m > 0 && !bezTypu && !bezDaty)
                continue;
            QStringList w = {QString("%1=%2").arg(QLatin1String(t.kursL), QString::number(l, 'f', 4))};
            if (*t.kursM)
                w << QString("%1=%2").arg(QLatin1String(t.kursM), QString::number(m, 'g', 10));
            w << QString("%1=%2").arg(QLatin1String(t.typ), bezTypu ? QStringLiteral("(brak)") : typ.toString());
            w << QString("%1=%2").arg(QLatin1String(t.data), bezDaty ? QStringLiteral("(brak)") : data.toString());
            out.append({t.tabela, r.value(0).toLongLong(), kZrodloKursu, w.join(' ') + " waluta=" + waluta});
        }
    }
}

// A payment of a document in that document's currency settles it at the
// document's rate, or at a rate of its own day; never at the placeholder 1
// when the document was converted at another rate.
void SprawdzKursyRozliczen(DbLink& db, QList<TNaruszenie>& out)
{
    DbRows r = db.Exec(
        "select BZd_BZdID, BZd_Waluta, BZd_KursL * 1.0 / nullif(BZd_KursM, 0), BZd_DataKur,"
        " coalesce(BZd_DataReal, BZd_DataDok),"
        " case when BZd_DokumentTyp = 2 then VaN_KursL * 1.0 / nullif(VaN_KursM, 0) else TrN_KursL end,"
        " case when BZd_DokumentTyp = 2 then VaN_Dokument else TrN_NumerPelny end"
        " from CDN.BnkZdarzenia left join CDN.VatNag on BZd_DokumentTyp = 2 and VaN_VaNID = BZd_DokumentID"
        " and VaN_Waluta = BZd_Waluta left join CDN.TraNag on BZd_DokumentTyp = 1 and TrN_TrNID = BZd_DokumentID"
        " and TrN_Waluta = BZd_Waluta where coalesce(VaN_VaNID, TrN_TrNID) is not null order by BZd_BZdID");
    while (r.next()) {
        if (WalutaSystemowa(r.value(1).toString()))
            continue;
        const double kurs = r.value(2).toDouble(), kursDok = r.value(5).toDouble();
        if (kurs <= 0 || kursDok <= 0 || std::fabs(kurs - kursDok) < 1e-9)
            continue;
        const QString dataKur = r.value(3).toString().left(10), dzien = r.value(4).toString().left(10);
        const bool zastepczy = std::fabs(kurs - 1.0) < 1e-9;
        if (!zastepczy && !dataKur.isEmpty() && dataKur == dzien)
            continue;
        out.append({"CDN.BnkZdarzenia", r.value(0).toLongLong(), kKursRozliczenia,
                    QString("kurs=%1 BZd_DataKur=%2 kurs dokumentu %3=%4 dzień zdarzenia=%5 waluta=%6")
                        .arg(QString::number(kurs, 'g', 10), dataKur.isEmpty() ? QStringLiteral("(brak)") : dataKur,
                             r.value(6).toString(), QString::number(kursDok, 'g', 10),
                             dzien.isEmpty() ? QStringLiteral("(brak)") : dzien, r.value(1).toString())});
    }
}

// --- Trade documents ------------------------------------------------------

// A document's totals in its currency are the sums of its positions' values
// (a document without positions has totals of 0).
void SprawdzSumyPozycji(DbLink& db, QList<TNaruszenie>& out)
{
    DbRows r = db.Exec("select TrN_TrNID, TrN_RazemNettoWal, TrN_RazemBruttoWal,"
                       " coalesce(sum(TrE_WartoscNetto), 0), coalesce(sum(TrE_WartoscBrutto), 0), count(TrE_TrEID)"
                       " from CDN.TraNag left join CDN.TraElem on TrE_TrNId = TrN_TrNID"
                       " group by TrN_TrNID, TrN_RazemNettoWal, TrN_RazemBruttoWal order by TrN_TrNID");
    while (r.next()) {
        const double n = r.value(1).toDouble(), b = r.value(2).toDouble();
        const double sn = r.value(3).toDouble(), sb = r.value(4).toDouble();
        if (Rowne(n, sn) && Rowne(b, sb))
            continue;
        out.append({"CDN.TraNag", r.value(0).toLongLong(), kSumaPozycji,
                    QString("TrN_RazemNettoWal=%1 suma TrE_WartoscNetto=%2, TrN_RazemBruttoWal=%3 suma "
                            "TrE_WartoscBrutto=%4 pozycji=%5")
                        .arg(Kwota(n), Kwota(sn), Kwota(b), Kwota(sb), r.value(5).toString())});
    }
}

// --- Postings -------------------------------------------------------------

void SprawdzDekrety(DbLink& db, QList<TNaruszenie>& out)
{
    {
        DbRows r = db.Exec("select DeN_DeNId, DeN_Dokument from CDN.DekretyNag where not exists (select 1 from"
                           " CDN.DekretyElem where DeE_DeNId = DeN_DeNId) order by DeN_DeNId");
        while (r.next())
            out.append({"CDN.DekretyNag", r.value(0).toLongLong(), kDekretBezLinii,
                        "DeN_Dokument=" + r.value(1).toString() + " linii=0"});
    }
    DbRows r = db.Exec("select DeN_DeNId, DeN_KwotaWn, DeN_KwotaMa, sum(DeE_KwotaWn), sum(DeE_KwotaMa)"
                       " from CDN.DekretyNag join CDN.DekretyElem on DeE_DeNId = DeN_DeNId"
                       " group by DeN_DeNId, DeN_KwotaWn, DeN_KwotaMa order by DeN_DeNId");
    while (r.next()) {
        const qint64 id = r.value(0).toLongLong();
        const double nWn = r.value(1).toDouble(), nMa = r.value(2).toDouble();
        const double wn = r.value(3).toDouble(), ma = r.value(4).toDouble();
        if (!Rowne(wn, ma))
            out.append({"CDN.DekretyNag", id, kDekretBilans,
                        QString("suma DeE_KwotaWn=%1 suma DeE_KwotaMa=%2").arg(Kwota(wn), Kwota(ma))});
        if (!Rowne(nWn, wn) || !Rowne(nMa, ma))
            out.append({"CDN.DekretyNag", id, kDekretSumy,
                        QString("DeN_KwotaWn=%1 DeN_KwotaMa=%2 suma DeE_KwotaWn=%3 suma DeE_KwotaMa=%4")
                            .arg(Kwota(nWn), Kwota(nMa), Kwota(wn), Kwota(ma))});
    }
    // A posting is booked into the accounting year its date lies in; one
    // without a date lies in none.
    DbRows y = db.Exec("select DeN_DeNId, DeN_Dokument, DeN_DataDok, OOb_Symbol, OOb_DataOtw, OOb_DataZam"
                       " from CDN.DekretyNag left join CDN.OkresyObrach on OOb_OObID = DeN_OObId"
                       " where DeN_DataDok is null or trim(DeN_DataDok) = ''"
                       " or (OOb_OObID is not null and (substr(DeN_DataDok, 1, 10) < substr(OOb_DataOtw, 1, 10)"
                       " or substr(DeN_DataDok, 1, 10) > substr(OOb_DataZam, 1, 10))) order by DeN_DeNId");
    while (y.next()) {
        const QString data = y.value(2).toString().left(10).trimmed();
        out.append({"CDN.DekretyNag", y.value(0).toLongLong(), kDekretRok,
                    QString("DeN_Dokument=%1 DeN_DataDok=%2 okres %3 od %4 do %5")
                        .arg(y.value(1).toString(), data.isEmpty() ? QStringLiteral("(brak daty)") : data,
                             y.value(3).toString(), y.value(4).toString().left(10), y.value(5).toString().left(10))});
    }
}

// --- VAT entries: totals and schedule -------------------------------------

void SprawdzRejestryVat(DbLink& db, QList<TNaruszenie>& out)
{
    {
        struct TSuma {
            const char* naglowek;
            const char* linie;
        };
        static const TSuma sumy[] = {{"VaN_RazemNetto", "VaT_NettoSys"},   {"VaN_RazemVAT", "VaT_VATSys"},
                                     {"VaN_RazemBrutto", "VaT_BruttoSys"}, {"VaN_RazemNettoWal", "VaT_Netto"},
                                     {"VaN_RazemBruttoWal", "VaT_Brutto"}};
        QStringList cols = {"VaN_VaNID"};
        for (const TSuma& s : sumy)
            cols << s.naglowek << QString("coalesce((select sum(%1) from CDN.VatTab where VaT_VaNID = VaN_VaNID), 0)")
                                      .arg(QLatin1String(s.linie));
        DbRows r = db.Exec("select " + cols.join(", ") + " from CDN.VatNag order by VaN_VaNID");
        while (r.next()) {
            QStringList zle;
            for (int i = 0; i < int(std::size(sumy)); ++i) {
                const double n = r.value(1 + 2 * i).toDouble(), l = r.value(2 + 2 * i).toDouble();
                if (!Rowne(n, l))
                    zle << QString("%1=%2 suma %3=%4")
                               .arg(QLatin1String(sumy[i].naglowek), Kwota(n), QLatin1String(sumy[i].linie), Kwota(l));
            }
            if (!zle.isEmpty())
                out.append({"CDN.VatNag", r.value(0).toLongLong(), kSumaStawek, zle.join(", ")});
        }
    }
    // The payments the ERP makes for an entry, in the entry's currency and in
    // PLN, add up to the entry's gross. (A trade document's schedule is not
    // its gross by design: the payment tools of the register move it to the
    // VAT entry's gross and take fund deductions off it.)
    DbRows r = db.Exec(
        "select VaN_VaNID, VaN_Waluta, VaN_RazemBruttoWal, VaN_RazemBrutto, VaN_KursL * 1.0 / nullif(VaN_KursM, 0),"
        " sum(case when (case when BZd_Waluta = '' then 'PLN' else BZd_Waluta end) ="
        " (case when VaN_Waluta = '' then 'PLN' else VaN_Waluta end) then BZd_Kwota else 0 end),"
        " sum(BZd_KwotaSys), count(*)"
        " from CDN.VatNag join CDN.BnkZdarzenia on BZd_DokumentTyp = 2 and BZd_DokumentID = VaN_VaNID"
        " group by VaN_VaNID, VaN_Waluta, VaN_RazemBruttoWal, VaN_RazemBrutto, VaN_KursL, VaN_KursM"
        " order by VaN_VaNID");
    while (r.next()) {
        const QString waluta = r.value(1).toString();
        const double bruttoWal = r.value(2).toDouble(), brutto = r.value(3).toDouble();
        const double kurs = r.value(4).toDouble();
        const double zdWal = r.value(5).toDouble(), zdSys = r.value(6).toDouble();
        const int zdarzen = r.value(7).toInt();
        // In PLN the gross itself; in a foreign currency the gross at the
        // entry's rate, each payment rounded on its own.
        bool sysOk = true;
        double sysOczekiwana = brutto;
        if (WalutaSystemowa(waluta) || kurs <= 0) {
            sysOk = Rowne(brutto, zdSys);
        } else {
            sysOczekiwana = bruttoWal * kurs;
            sysOk = std::fabs(zdSys - sysOczekiwana) <= zdarzen * (0.01 + 0.005 * kurs) + 1e-9;
        }
        if (!Rowne(bruttoWal, zdWal) || !sysOk)
            out.append({"CDN.VatNag", r.value(0).toLongLong(), kHarmonogram,
                        QString("VaN_RazemBruttoWal=%1 suma BZd_Kwota=%2 oczekiwana suma BZd_KwotaSys=%3 suma "
                                "BZd_KwotaSys=%4 waluta=%5 zdarzen=%6")
                            .arg(Kwota(bruttoWal), Kwota(zdWal), Kwota(sysOczekiwana), Kwota(zdSys),
                                 waluta.isEmpty() ? QStringLiteral("(PLN)") : waluta, QString::number(zdarzen))});
    }
}

// --- Texts ----------------------------------------------------------------

// The ERP's tables: one schema file each (the company's, not the
// configuration's or the archive's).
QStringList TabeleErp()
{
    QStringList out;
    for (const auto& f : EmbeddedSchemaFiles())
        if (!f.first.contains(u'/') && f.first.endsWith(QLatin1String(".sql")))
            out << QFileInfo(f.first).completeBaseName();
    out.sort();
    return out;
}

// Descriptions may run over lines (the ERP's description fields are
// multi-line edits); every other text is one line.
bool WieleLinii(const QString& kolumna)
{
    return kolumna.endsWith(QLatin1String("_Opis"), Qt::CaseInsensitive) ||
           kolumna.endsWith(QLatin1String("_Uwagi"), Qt::CaseInsensitive);
}

QString Widoczny(const QString& s)
{
    QString out;
    for (const QChar c : s) {
        if (c.category() == QChar::Other_Control)
            out += QString("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
        else
            out += c;
    }
    if (out.size() > 60)
        out = out.left(57) + "...";
    return out;
}

void SprawdzTeksty(DbLink& db, QList<TNaruszenie>& out)
{
    for (const QString& tabela : TabeleErp()) {
        QStringList teksty;
        QString id;
        DbRows info = db.Exec("pragma CDN.table_info(" + tabela + ")");
        while (info.next()) {
            const QString name = info.value(1).toString();
            if (info.value(5).toInt() == 1 && id.isEmpty())
                id = name;
            if (info.value(2).toString().startsWith(QLatin1String("TEXT"), Qt::CaseInsensitive))
                teksty << name;
        }
        if (teksty.isEmpty() || id.isEmpty())
            continue;
        DbRows r = db.Exec("select " + id + ", " + teksty.join(", ") + " from CDN." + tabela + " order by " + id);
        while (r.next()) {
            for (int i = 0; i < teksty.size(); ++i) {
                const QString v = r.value(1 + i).toString();
                const bool linie = WieleLinii(teksty[i]);
                for (const QChar c : v) {
                    if (c.category() != QChar::Other_Control)
                        continue;
                    if (linie && (c == u'\t' || c == u'\r' || c == u'\n'))
                        continue;
                    out.append({"CDN." + tabela, r.value(0).toLongLong(), kZnakSterujacy,
                                QString("%1=\"%2\" znak=\\x%3")
                                    .arg(teksty[i], Widoczny(v))
                                    .arg(c.unicode(), 2, 16, QChar('0'))});
                    break;
                }
            }
        }
    }
}

// --- References -----------------------------------------------------------

// A column holding the id of a record of another table; `warunek` limits
// the rows (a column whose target depends on a kind column). 0 and NULL
// name no record.
struct TOdwolanie {
    const char* tabela;
    const char* id;
    const char* kolumna;
    const char* cel;  // a table, or "(select ... from TABLE where ...)": its records of one kind
    const char* celId;
    const char* warunek;
};

// How a line names the target: the table, and the kind a select keeps.
QString NazwaCelu(const char* cel)
{
    const QString c = QLatin1String(cel);
    if (!c.startsWith(u'('))
        return c;
    const qsizetype from = c.indexOf(QLatin1String(" from ")), where = c.indexOf(QLatin1String(" where "));
    if (from < 0 || where < 0)
        return c;
    return c.mid(from + 6, where - from - 6) + " (" + c.mid(where + 7).chopped(1) + ")";
}

// The kinds of "Podmiot" (PodmiotTyp) and the tables that hold them.
struct TPodmiot {
    int typ;
    const char* cel;
    const char* celId;
};
const TPodmiot kPodmioty[] = {{1, "CDN.Kontrahenci", "Knt_KntId"},
                              {2, "CDN.BnkNazwy", "BNa_BNaId"},
                              {3, "CDN.PracKod", "PRA_PraId"},
                              {5, "CDN.Urzedy", "Urz_UrzId"}};

// The columns naming a "Podmiot" of the kind in the row's kind column.
struct TOdwolaniePodmiotu {
    const char* tabela;
    const char* id;
    const char* kolumna;
    const char* typ;
};

QList<TOdwolanie> Odwolania()
{
    static const TOdwolanie stale[] = {
        {"CDN.BnkRachunki", "BRa_BRaID", "BRa_BNaID", "CDN.BnkNazwy", "BNa_BNaId", ""},
        {"CDN.BnkRaporty", "BRp_BRpID", "BRp_BRaID", "CDN.BnkRachunki", "BRa_BRaID", ""},
        {"CDN.BnkZapisy", "BZp_BZpID", "BZp_BRpID", "CDN.BnkRaporty", "BRp_BRpID", ""},
        {"CDN.BnkZapisy", "BZp_BZpID", "BZp_BRaID", "CDN.BnkRachunki", "BRa_BRaID", ""},
        {"CDN.BnkZapisy", "BZp_BZpID", "BZp_DDfID", "CDN.DokDefinicje", "DDf_DDfID", ""},
        {"CDN.BnkZapisy", "BZp_BZpID", "BZp_KursNumer", "CDN.TypyKursowWalut", "WKu_WKuID", ""},
        {"CDN.BnkZdarzenia", "BZd_BZdID", "BZd_DokumentID", "CDN.TraNag", "TrN_TrNID", "BZd_DokumentTyp = 1"},
        {"CDN.BnkZdarzenia", "BZd_BZdID", "BZd_DokumentID", "CDN.VatNag", "VaN_VaNID", "BZd_DokumentTyp = 2"},
        {"CDN.BnkZdarzenia", "BZd_BZdID", "BZd_FPlId", "CDN.FormyPlatnosci", "FPl_FPlId", ""},
        {"CDN.BnkZdarzenia", "BZd_BZdID", "BZd_DDfId", "CDN.DokDefinicje", "DDf_DDfID", ""},
        {"CDN.BnkZdarzenia", "BZd_BZdID", "BZd_BRaID", "CDN.BnkRachunki", "BRa_BRaID", ""},
        {"CDN.BnkZdarzenia", "BZd_BZdID", "BZd_KursNumer", "CDN.TypyKursowWalut", "WKu_WKuID", ""},
        {"CDN.CrmKontakty", "CRK_CRKId", "CRK_CyklParentId", "CDN.CrmKontaktyCykl", "CRC_CRCId", ""},
        {"CDN.CrmKontaktyCykl", "CRC_CRCId", "CRC_CRKId", "CDN.CrmKontakty", "CRK_CRKId", ""},
        {"CDN.CrmKontaktyCykl", "CRC_CRCId", "CRC_CrKWylaczonyId", "CDN.CrmKontakty", "CRK_CRKId", ""},
        {"CDN.DekretyElem", "DeE_DeEId", "DeE_DeNId", "CDN.DekretyNag", "DeN_DeNId", ""},
        {"CDN.DekretyElem", "DeE_DeEId", "DeE_KontoWnId", "CDN.Konta", "Acc_AccId", ""},
        {"CDN.DekretyElem", "DeE_DeEId", "DeE_KontoMaId", "CDN.Konta", "Acc_AccId", ""},
        {"CDN.DekretyElem", "DeE_DeEId", "DeE_WNaId", "CDN.Waluty", "WNa_WNaID", ""},
        {"CDN.DekretyElem", "DeE_DeEId", "DeE_KursNumer", "CDN.TypyKursowWalut", "WKu_WKuID", ""},
        {"CDN.DekretyNag", "DeN_DeNId", "DeN_OObId", "CDN.OkresyObrach", "OOb_OObID", ""},
        {"CDN.DekretyNag", "DeN_DeNId", "DeN_DziId", "CDN.Dzienniki", "Dzi_DziId", ""},
        {"CDN.DekretyNag", "DeN_DeNId", "DeN_IdentKsiegDDfID", "CDN.DokDefinicje", "DDf_DDfID", ""},
        {"CDN.Dodatki", "DOD_DodId", "DOD_PraId", "CDN.PracKod", "PRA_PraId", ""},
        {"CDN.DodatkiHist", "DOH_DohId", "DOH_DodId", "CDN.Dodatki", "DOD_DodId", ""},
        {"CDN.DodatkiHist", "DOH_DohId", "DOH_TwpId", "CDN.TypWyplata", "TWP_TwpId", ""},
        {"CDN.DokAtrybuty", "DAt_DAtId", "DAt_TrNId", "CDN.TraNag", "TrN_TrNID", ""},
        {"CDN.DokAtrybuty", "DAt_DAtId", "DAt_CrKId", "CDN.CrmKontakty", "CRK_CRKId", ""},
        {"CDN.DokAtrybuty", "DAt_DAtId", "DAt_VaNId", "CDN.VatNag", "VaN_VaNID", ""},
        {"CDN.DokAtrybuty", "DAt_DAtId", "DAt_DeAId", "CDN.DefAtrybuty", "DeA_DeAId", ""},
        {"CDN.DokKodyJPKV7", "DKV7_DKV7ID", "DKV7_ParentID", "CDN.VatNag", "VaN_VaNID", "DKV7_ParentTyp = 2"},
        {"CDN.DokKodyJPKV7", "DKV7_DKV7ID", "DKV7_KV7ID", "CDN.KodyJPKV7", "KV7_KV7ID", ""},
        {"CDN.DokNagPliki", "DnP_DnPID", "DnP_DoNID", "CDN.DokNag", "DoN_DoNID", ""},
        {"CDN.Dzienniki", "Dzi_DziId", "Dzi_OObId", "CDN.OkresyObrach", "OOb_OObID", ""},
        {"CDN.KntAtrybuty", "KnA_KnAId", "KnA_DeAId", "CDN.DefAtrybuty", "DeA_DeAId", ""},
        {"CDN.KntOdbiorcy", "KOd_KOdId", "KOd_KntId", "CDN.Kontrahenci", "Knt_KntId", ""},
        {"CDN.KntOdbiorcy", "KOd_KOdId", "KOd_OdbId", "CDN.Kontrahenci", "Knt_KntId", ""},
        {"CDN.KntOsoby", "KnO_KnOId", "KnO_KntId", "CDN.Kontrahenci", "Knt_KntId", ""},
        {"CDN.Konta", "Acc_AccId", "Acc_OObId", "CDN.OkresyObrach", "OOb_OObID", ""},
        {"CDN.Konta", "Acc_AccId", "Acc_ParId", "CDN.Konta", "Acc_AccId", ""},
        {"CDN.Kontrahenci", "Knt_KntId", "Knt_BnaID", "CDN.BnkNazwy", "BNa_BNaId", ""},
        {"CDN.Kontrahenci", "Knt_KntId", "Knt_FPlId", "CDN.FormyPlatnosci", "FPl_FPlId", ""},
        {"CDN.Kontrahenci", "Knt_KntId", "Knt_OdbiorcaID", "CDN.Kontrahenci", "Knt_KntId", ""},
        {"CDN.PracEtaty", "PRE_PreId", "PRE_PraId", "CDN.PracKod", "PRA_PraId", ""},
        {"CDN.Towary", "Twr_TwrId", "Twr_DstId", "CDN.Kontrahenci", "Knt_KntId", ""},
        {"CDN.TraElem", "TrE_TrEID", "TrE_TrNId", "CDN.TraNag", "TrN_TrNID", ""},
        {"CDN.TraElem", "TrE_TrEID", "TrE_TwrId", "CDN.Towary", "Twr_TwrId", ""},
        {"CDN.TraElem", "TrE_TrEID", "TrE_MagId", "CDN.Magazyny", "Mag_MagId", ""},
        {"CDN.TraElemAtr", "TEA_TEAId", "TEA_TrEId", "CDN.TraElem", "TrE_TrEID", ""},
        {"CDN.TraElemAtr", "TEA_TEAId", "TEA_DeAId", "CDN.DefAtrybuty", "DeA_DeAId", ""},
        {"CDN.TraElemDostawy", "TED_TEDId", "TED_TrEId", "CDN.TraElem", "TrE_TrEID", ""},
        {"CDN.TraElemDostawy", "TED_TEDId", "TED_DeAId", "CDN.DefAtrybuty", "DeA_DeAId", ""},
        {"CDN.TraNag", "TrN_TrNID", "TrN_DDfId", "CDN.DokDefinicje", "DDf_DDfID", ""},
        {"CDN.TraNag", "TrN_TrNID", "TrN_OdbID", "CDN.Kontrahenci", "Knt_KntId", ""},
        {"CDN.TraNag", "TrN_TrNID", "TrN_MagZrdId", "CDN.Magazyny", "Mag_MagId", ""},
        {"CDN.TraNag", "TrN_TrNID", "TrN_MagDocId", "CDN.Magazyny", "Mag_MagId", ""},
        {"CDN.TraNag", "TrN_TrNID", "TrN_FPlId", "CDN.FormyPlatnosci", "FPl_FPlId", ""},
        {"CDN.TraNag", "TrN_TrNID", "TrN_WKuId", "CDN.TypyKursowWalut", "WKu_WKuID", ""},
        {"CDN.TraNag", "TrN_TrNID", "TrN_VaNId", "CDN.VatNag", "VaN_VaNID", ""},
        {"CDN.TraNag", "TrN_TrNID", "TrN_FaId", "CDN.TraNag", "TrN_TrNID", ""},
        {"CDN.TraNag", "TrN_TrNID", "TrN_ZwrId", "CDN.TraNag", "TrN_TrNID", ""},
        {"CDN.TwrAtrybuty", "TwA_TwAId", "TwA_DeAId", "CDN.DefAtrybuty", "DeA_DeAId", ""},
        {"CDN.TwrAtrybuty", "TwA_TwAId", "TwA_TwrId", "CDN.Towary", "Twr_TwrId", ""},
        {"CDN.TwrCeny", "TwC_TwCID", "TwC_TwrID", "CDN.Towary", "Twr_TwrId", ""},
        {"CDN.TwrEan", "TwE_TwEId", "TwE_TwrId", "CDN.Towary", "Twr_TwrId", ""},
        {"CDN.TwrKntAtrybuty", "TKA_TKAId", "TKA_TwAId", "CDN.TwrAtrybuty", "TwA_TwAId", ""},
        {"CDN.TwrZasoby", "TwZ_TwZId", "TwZ_TwrId", "CDN.Towary", "Twr_TwrId", ""},
        {"CDN.TwrZasoby", "TwZ_TwZId", "TwZ_MagId", "CDN.Magazyny", "Mag_MagId", ""},
        {"CDN.UrzRachunki", "URa_URaId", "URa_UrzId", "CDN.Urzedy", "Urz_UrzId", ""},
        {"CDN.VatNag", "VaN_VaNID", "VaN_FPlId", "CDN.FormyPlatnosci", "FPl_FPlId", ""},
        {"CDN.VatNag", "VaN_VaNID", "VaN_KatID", "CDN.Kategorie", "Kat_KatID", ""},
        {"CDN.VatNag", "VaN_VaNID", "VaN_WaNID", "CDN.Waluty", "WNa_WNaID", ""},
        {"CDN.VatNag", "VaN_VaNID", "VaN_WaNIDDoVAT", "CDN.Waluty", "WNa_WNaID", ""},
        {"CDN.VatNag", "VaN_VaNID", "VaN_WKuID", "CDN.TypyKursowWalut", "WKu_WKuID", ""},
        {"CDN.VatNag", "VaN_VaNID", "VaN_WKuIDDoVAT", "CDN.TypyKursowWalut", "WKu_WKuID", ""},
        {"CDN.VatNag", "VaN_VaNID", "VaN_DekID", "CDN.DekretyNag", "DeN_DeNId", ""},
        {"CDN.VatTab", "VaT_VaTID", "VaT_VaNID", "CDN.VatNag", "VaN_VaNID", ""},
        {"CDN.VatTab", "VaT_VaTID", "VaT_KatID", "CDN.Kategorie", "Kat_KatID", ""},
        {"CDN.WypElementy", "WPE_WpeId", "WPE_WplId", "CDN.Wyplaty", "WPL_WplId", ""},
        {"CDN.Wyplaty", "WPL_WplId", "WPL_LplID", "CDN.ListyPlac", "LPL_LplId", ""},
        {"CDN.Wyplaty", "WPL_WplId", "WPL_PraID", "CDN.PracKod", "PRA_PraId", ""},
        {"CDN.Wyplaty", "WPL_WplId", "WPL_KatID", "CDN.Kategorie", "Kat_KatID", ""},
        // A discount names goods or a goods group, and a contractor or a
        // contractor group, each by its type (the types' table of the
        // discount import).
        {"CDN.Rabaty", "Rab_RabId", "Rab_TwrId", "CDN.Towary", "Twr_TwrId", "Rab_Typ in (4, 6, 8, 11, 12, 13)"},
        {"CDN.Rabaty", "Rab_RabId", "Rab_TwrId", "(select TwG_GIDNumer from CDN.TwrGrupy where TwG_GIDTyp = -16)",
         "TwG_GIDNumer", "Rab_Typ in (3, 5, 7)"},
        {"CDN.Rabaty", "Rab_RabId", "Rab_PodmiotId", "CDN.Kontrahenci", "Knt_KntId", "Rab_Typ in (2, 5, 6, 13)"},
        {"CDN.Rabaty", "Rab_RabId", "Rab_PodmiotId", "(select Gru_GruID from CDN.Grupy where Gru_Typ = 31)",
         "Gru_GruID", "Rab_Typ in (1, 3, 4, 12)"},
        // Goods name their group; a group's member row names its goods and group.
        {"CDN.Towary", "Twr_TwrId", "Twr_TwGGIDNumer",
         "(select TwG_GIDNumer from CDN.TwrGrupy where TwG_GIDTyp = -16)", "TwG_GIDNumer", ""},
        {"CDN.TwrGrupy", "TwG_TwGID", "TwG_GIDNumer", "CDN.Towary", "Twr_TwrId", "TwG_GIDTyp = 16"},
        {"CDN.TwrGrupy", "TwG_TwGID", "TwG_GrONumer",
         "(select TwG_GIDNumer from CDN.TwrGrupy where TwG_GIDTyp = -16)", "TwG_GIDNumer", "TwG_GIDTyp = 16"},
    };
    static const TOdwolaniePodmiotu podmioty[] = {
        {"CDN.BnkZapisy", "BZp_BZpID", "BZp_PodmiotID", "BZp_PodmiotTyp"},
        {"CDN.BnkZdarzenia", "BZd_BZdID", "BZd_PodmiotID", "BZd_PodmiotTyp"},
        {"CDN.CrmKontakty", "CRK_CRKId", "CRK_PodId", "CRK_PodmiotTyp"},
        {"CDN.DekretyNag", "DeN_DeNId", "DeN_PodmiotID", "DeN_PodmiotTyp"},
        {"CDN.DokNag", "DoN_DoNID", "DoN_PodID", "DoN_PodmiotTyp"},
        {"CDN.KntAtrybuty", "KnA_KnAId", "KnA_PodmiotId", "KnA_PodmiotTyp"},
        {"CDN.SchematPlatnosci", "SPL_SplId", "SPL_PodmiotID", "SPL_PodmiotTyp"},
        {"CDN.TraNag", "TrN_TrNID", "TrN_PodID", "TrN_PodmiotTyp"},
        {"CDN.TwrKntAtrybuty", "TKA_TKAId", "TKA_PodmiotId", "TKA_PodmiotTyp"},
        {"CDN.VatNag", "VaN_VaNID", "VaN_PodID", "VaN_PodmiotTyp"},
        // The dictionary record of a posting line and of an account (a
        // contractor's sub-account names its contractor).
        {"CDN.DekretyElem", "DeE_DeEId", "DeE_SlownikId", "DeE_SlownikTyp"},
        {"CDN.Konta", "Acc_AccId", "Acc_SlownikId", "Acc_SlownikTyp"},
    };
    static const QList<TOdwolanie> all = [] {
        QList<TOdwolanie> l(std::begin(stale), std::end(stale));
        static QList<QByteArray> warunki;  // the conditions' text outlives the list
        for (const TOdwolaniePodmiotu& p : podmioty)
            for (const TPodmiot& k : kPodmioty) {
                warunki.append(QByteArray(p.typ) + " = " + QByteArray::number(k.typ));
                l.append({p.tabela, p.id, p.kolumna, k.cel, k.celId, nullptr});
            }
        int i = 0;
        for (qsizetype j = std::size(stale); j < l.size(); ++j)
            l[j].warunek = warunki[i++].constData();
        return l;
    }();
    return all;
}

void SprawdzOdwolania(DbLink& db, QList<TNaruszenie>& out)
{
    for (const TOdwolanie& o : Odwolania()) {
        const QString sql = QString("select t.%1, t.%2 from %3 t where t.%2 is not null and t.%2 <> 0%4"
                                    " and not exists (select 1 from %5 x where x.%6 = t.%2) order by t.%1")
                                .arg(QLatin1String(o.id), QLatin1String(o.kolumna), QLatin1String(o.tabela),
                                     *o.warunek ? QString(" and t.") + o.warunek : QString(), QLatin1String(o.cel),
                                     QLatin1String(o.celId));
        DbRows r = db.Exec(sql);
        while (r.next())
            out.append({o.tabela, r.value(0).toLongLong(), kOdwolanie,
                        QString("%1=%2 brak w %3%4")
                            .arg(QLatin1String(o.kolumna), r.value(1).toString(),
                                 NazwaCelu(o.cel),
                                 *o.warunek ? QString(" (%1)").arg(o.warunek) : QString())});
    }
}

// A record whose party is of the contractor kind (PodmiotTyp 1) names a
// contractor: a party nobody knows is booked on the contractor without data
// ("!NIEOKREŚLONY!") with its names, as the ERP books it; an id of 0 (or
// none) names no contractor at all. The contractors that do not exist are
// the reference rule's.
void SprawdzPodmiotyKontrahentow(DbLink& db, QList<TNaruszenie>& out)
{
    struct TZapis {
        const char* tabela;
        const char* id;
        const char* kolumna;
        const char* typ;
    };
    static const TZapis zapisy[] = {
        {"CDN.BnkZapisy", "BZp_BZpID", "BZp_PodmiotID", "BZp_PodmiotTyp"},
        {"CDN.BnkZdarzenia", "BZd_BZdID", "BZd_PodmiotID", "BZd_PodmiotTyp"},
        {"CDN.VatNag", "VaN_VaNID", "VaN_PodID", "VaN_PodmiotTyp"},
    };
    for (const TZapis& z : zapisy) {
        DbRows r = db.Exec(QString("select %1, %2 from %3 where %4 = 1 and (%2 is null or %2 = 0) order by %1")
                               .arg(QLatin1String(z.id), QLatin1String(z.kolumna), QLatin1String(z.tabela),
                                    QLatin1String(z.typ)));
        while (r.next())
            out.append({z.tabela, r.value(0).toLongLong(), kPodmiotKontrahent,
                        QString("%1=1 %2=%3 nie wskazuje kontrahenta")
                            .arg(QLatin1String(z.typ), QLatin1String(z.kolumna),
                                 r.value(1).isNull() ? QStringLiteral("NULL") : r.value(1).toString())});
    }
}

// --- Document relations ---------------------------------------------------

// The kinds of document a relation joins: an OBD document (750) or a trade
// document of that kind (its TrN_TypDokumentu, 3xx).
void SprawdzRelacje(DbLink& db, QList<TNaruszenie>& out)
{
    struct TStrona {
        const char* typ;
        const char* id;
    };
    static const TStrona strony[] = {{"DoR_ParentTyp", "DoR_ParentId"}, {"DoR_DokumentTyp", "DoR_DokumentId"}};
    DbRows r = db.Exec("select DoR_DoRId, DoR_ParentTyp, DoR_ParentId, DoR_DokumentTyp, DoR_DokumentId,"
                       " case when DoR_ParentTyp = 750 then (select count(*) from CDN.DokNag where DoN_DoNID ="
                       " DoR_ParentId) else (select count(*) from CDN.TraNag where TrN_TrNID = DoR_ParentId and"
                       " TrN_TypDokumentu = DoR_ParentTyp) end,"
                       " case when DoR_DokumentTyp = 750 then (select count(*) from CDN.DokNag where DoN_DoNID ="
                       " DoR_DokumentId) else (select count(*) from CDN.TraNag where TrN_TrNID = DoR_DokumentId and"
                       " TrN_TypDokumentu = DoR_DokumentTyp) end"
                       " from CDN.DokRelacje order by DoR_DoRId");
    while (r.next()) {
        QStringList zle;
        for (int i = 0; i < 2; ++i) {
            const int typ = r.value(1 + 2 * i).toInt();
            const QString dok = QString("%1=%2 %3=%4")
                                    .arg(QLatin1String(strony[i].typ), QString::number(typ),
                                         QLatin1String(strony[i].id), r.value(2 + 2 * i).toString());
            if (typ != 750 && (typ < 300 || typ > 399))
                zle << dok + " nieznany rodzaj dokumentu";
            else if (r.value(5 + i).toInt() == 0)
                zle << dok + (typ == 750 ? " brak w CDN.DokNag" : " brak w CDN.TraNag dokumentu tego rodzaju");
        }
        if (!zle.isEmpty())
            out.append({"CDN.DokRelacje", r.value(0).toLongLong(), kRelacja, zle.join(", ")});
    }
}

// --- The goods group tree -------------------------------------------------

// A group (TwG_GIDTyp -16, its number TwG_GIDNumer) hangs under the group
// TwG_GrONumer (0: under the root); that group exists and the way up ends
// at the root.
void SprawdzDrzewoGrup(DbLink& db, QList<TNaruszenie>& out)
{
    QHash<qint64, qint64> rodzic;        // group number -> parent group number
    QList<std::pair<qint64, qint64>> grupy;  // row id, group number, in row order
    DbRows r = db.Exec("select TwG_TwGID, TwG_GIDNumer, TwG_GrONumer from CDN.TwrGrupy where TwG_GIDTyp = -16"
                       " order by TwG_TwGID");
    while (r.next()) {
        rodzic.insert(r.value(1).toLongLong(), r.value(2).toLongLong());
        grupy.append({r.value(0).toLongLong(), r.value(1).toLongLong()});
    }
    for (const auto& [id, numer] : grupy) {
        const qint64 par = rodzic.value(numer);
        if (par != 0 && !rodzic.contains(par)) {
            out.append({"CDN.TwrGrupy", id, kDrzewoGrup,
                        QString("TwG_GIDNumer=%1 TwG_GrONumer=%2 brak grupy nadrzędnej").arg(numer).arg(par)});
            continue;
        }
        // Up the tree: a number met twice is a cycle (no group can reach the root).
        QSet<qint64> droga = {numer};
        for (qint64 g = par; g != 0 && rodzic.contains(g); g = rodzic.value(g)) {
            if (droga.contains(g)) {
                out.append({"CDN.TwrGrupy", id, kDrzewoGrup,
                            QString("TwG_GIDNumer=%1 TwG_GrONumer=%2 cykl w drzewie grup").arg(numer).arg(par)});
                break;
            }
            droga.insert(g);
        }
    }
}

}  // namespace

QString TNaruszenie::Linia() const
{
    return tabela + " " + QString::number(id) + " " + regula + ": " + wartosci;
}

QStringList RegulyFirmy()
{
    return {kKwotaSystemowa, kKursWaluty,    kDekretBezLinii, kDekretBilans, kDekretSumy, kSumaStawek,
            kHarmonogram,    kZnakSterujacy, kOdwolanie,      kRelacja,      kDrzewoGrup, kBrutto,
            kZrodloKursu,    kKursRozliczenia, kSumaPozycji,  kDekretRok,  kKwotaGrosze,
            kPodmiotKontrahent};
}

QList<TNaruszenie> SprawdzRegulyFirmy(DbLink& db)
{
    // Read outside any transaction: the check runs after the work it
    // checks, and it takes no lock a writer would have to wait for.
    QList<TNaruszenie> out;
    SprawdzKwotyWalut(db, out);
    SprawdzDekrety(db, out);
    SprawdzRejestryVat(db, out);
    SprawdzTeksty(db, out);
    SprawdzOdwolania(db, out);
    SprawdzRelacje(db, out);
    SprawdzDrzewoGrup(db, out);
    SprawdzBrutto(db, out);
    SprawdzZrodlaKursow(db, out);
    SprawdzKursyRozliczen(db, out);
    SprawdzSumyPozycji(db, out);
    SprawdzGrosze(db, out);
    SprawdzPodmiotyKontrahentow(db, out);
    return out;
}

namespace {

// A file that holds no company (an empty one, another program's database),
// or a company that lacks tables of the ERP, is said in one sentence naming
// the file, before a rule reads a table that is not there.
void SprawdzTabeleFirmy(DbLink& db, const QString& companyConnStr)
{
    QSet<QString> sa;
    {
        DbRows r = db.Exec("select lower(name) from CDN.sqlite_master where type = 'table'");
        while (r.next())
            sa.insert(r.value(0).toString());
    }
    const QStringList tabele = SchemaTables(SchemaKind::Company);
    QStringList brak;
    for (const QString& t : tabele)
        if (!sa.contains(t.section(u'.', -1).toLower()))
            brak << t;
    if (brak.isEmpty())
        return;
    QString plik;
    try {
        plik = QFileInfo(MapConnectionString(companyConnStr).databaseName).absoluteFilePath();
    } catch (const QzError&) {
        plik = companyConnStr;
    }
    if (brak.size() == tabele.size())
        throw QzError(QString::fromUtf8("Plik \"%1\" nie jest bazą danych firmy: nie ma w nim tabel firmy (jak "
                                        "CDN.Kontrahenci czy CDN.VatNag) - wskaż folder firmy, w którym optima-sim init "
                                        "założyła company.db.")
                          .arg(plik),
                      "EOleException");
    throw QzError(QString::fromUtf8("W bazie firmy \"%1\" brakuje tabel: %2 - dopisze je optima-sim init z folderem "
                                    "tej firmy (zapisów firmy nie zmienia).")
                      .arg(plik, brak.join(", ")),
                  "EOleException");
}

}  // namespace

QList<TNaruszenie> SprawdzRegulyFirmy(const QString& companyConnStr)
{
    // Read-only: the check changes nothing of the file it checks, its
    // journal mode neither.
    DbLink db(companyConnStr + ";Mode=Read");
    SprawdzTabeleFirmy(db, companyConnStr);
    return SprawdzRegulyFirmy(db);
}

}  // namespace erp
