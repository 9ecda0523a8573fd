#pragma once
// What the generated files of the VAT register imports share: a fresh demo
// company per run with a fixed set of contractors (some known by the tax id
// a file writes, some by another form of it, some by their code alone), the
// parties of the records drawn from them or made up anew, rate lines of the
// Polish rates, and the entries read back from the register with their sums.
#include "core/textutils.h"
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "platform/erp/session.h"
#include "tests/support/generated.h"

#include <QMap>
#include <algorithm>
#include <QVariant>

namespace genvat {

// A contractor of the company before every run, and how the company keeps it.
struct Znany {
    gen::Strona strona;
    QString nipFirmy;  // the tax id as the company keeps it (empty: none, known by its code)
};

// The same contractors for every company: their ids never depend on a seed.
inline const QList<Znany>& Znani()
{
    static const QList<Znany> lista = [] {
        QList<Znany> l;
        gen::Los los(7301);
        for (int i = 0; i < 8; ++i) {
            Znany z;
            z.strona.Nip = gen::Nip(los);
            z.strona.Nazwa = gen::Tekst(los, 40);
            z.strona.Kod = QString("GEN%1").arg(i + 1);
            z.strona.Miasto = gen::Tekst(los, 20);
            if (i < 4) {
                z.strona.stan = gen::Strona::Stan::Znana;
                z.nipFirmy = z.strona.Nip;
            } else if (i < 6) {
                // The company writes the id with dashes and its country.
                z.strona.stan = gen::Strona::Stan::InnyId;
                const QString& n = z.strona.Nip;
                z.nipFirmy = "PL " + n.left(3) + "-" + n.mid(3, 3) + "-" + n.mid(6, 2) + "-" + n.mid(8);
            } else {
                // Known by its code alone: an import that matches by tax id does not find it.
                z.strona.stan = gen::Strona::Stan::InnyId;
            }
            l << z;
        }
        return l;
    }();
    return lista;
}

// Adds the contractors: the known ones before a run, the missing ones of a
// file when the user adds them between two runs.
inline void DodajKontrahentow(const std::shared_ptr<erp::Login>& login, const QList<Znany>& kto)
{
    auto s = login->CreateSession();
    auto knt = s->CreateObject("CDN.Kontrahenci");
    for (const Znany& z : kto) {
        auto k = knt->AddNew();
        k->Set("Akronim", z.strona.Kod);
        k->Set("Nazwa1", z.strona.Nazwa);
        if (!z.nipFirmy.isEmpty())
            k->Set("NipE", z.nipFirmy);
    }
    s->Save();
}

// A party for a record: a known contractor (two in three) or a new one.
inline gen::Strona Strona(gen::Los& los)
{
    if (los.Czy(65))
        return los.Z(Znani()).strona;
    gen::Strona s;
    s.stan = gen::Strona::Stan::Brak;
    s.Nip = gen::Nip(los);
    s.Nazwa = gen::Tekst(los, 40);
    s.Kod = "NOWY" + s.Nip.right(4);
    s.Miasto = gen::Tekst(los, 20);
    return s;
}

// The tax id as a file writes it: bare, or with dashes.
inline QString NipWPliku(gen::Los& los, const QString& nip)
{
    if (!los.Czy(30))
        return nip;
    return nip.left(3) + "-" + nip.mid(3, 3) + "-" + nip.mid(6, 2) + "-" + nip.mid(8);
}

// One rate line in PLN: a rate word ("23", "8", "5", "0", "zw", "np"), a net
// of a few grosze to a few thousand, its VAT at the rate.
inline gen::Linia Linia(gen::Los& los, double znak = 1)
{
    static const QStringList stawki = {"23", "23", "8", "5", "0", "zw", "np"};
    gen::Linia l;
    l.Stawka = los.Z(stawki);
    l.Netto = znak * los.Kwota(0.01, los.Czy(20) ? 99999 : 3000);
    const double proc = l.Stawka == "zw" || l.Stawka == "np" ? 0 : l.Stawka.toDouble();
    l.Vat = gen::Grosze(l.Netto * proc / 100.0);
    l.NettoSys = l.Netto;
    l.VatSys = l.Vat;
    l.Towar = gen::Tekst(los, 30);
    return l;
}

// Records of one sales file: documents of known, missing and otherwise
// known parties; twins (one number of two parties, one party's number on
// two dates); the same document twice; corrections of a document of the
// same file; one to twelve of them. `rejestr` goes into Inne["rejestr"].
inline QList<gen::Rekord> Dokumenty(gen::Los& los, const QString& rejestr, const QDate& od = QDate(2025, 1, 1),
                                    const QDate& do_ = QDate(2025, 12, 31))
{
    static const QStringList prefiksy = {"FS", "FAŻ", "PAR", "FŚ/Łódź"};
    QList<gen::Rekord> r;
    const int n = los.Od(1, 12);
    int numer = los.Od(1, 900);
    while (r.size() < n) {
        gen::Rekord x;
        x.Inne["rejestr"] = rejestr;
        const int co = r.isEmpty() ? 0 : los.Od(0, 99);
        if (co < 60) {
            x.Rodzaj = "FS";
            x.Numer = los.Z(prefiksy) + "/" + QString::number(++numer) + "/2025";
            x.Data = los.Data(od, do_);
            x.Strona = Strona(los);
            const int linie = los.Od(1, 4);
            for (int i = 0; i < linie; ++i)
                x.Linie << Linia(los);
        } else if (co < 70) {
            // The same document again in the same file.
            const int i = los.Od(0, int(r.size()) - 1);
            x = r[i];
            x.Kopia = r[i].Kopia >= 0 ? r[i].Kopia : i;
        } else if (co < 80) {
            // Another party's document of the same number and day.
            const gen::Rekord& w = r[los.Od(0, int(r.size()) - 1)];
            x = w;
            x.Kopia = -1;
            do
                x.Strona = Strona(los);
            while (NormalizujNip(x.Strona.Nip) == NormalizujNip(w.Strona.Nip));
            x.Linie = {Linia(los)};
        } else if (co < 88) {
            // The same party's number on another day.
            const gen::Rekord& w = r[los.Od(0, int(r.size()) - 1)];
            x = w;
            x.Kopia = -1;
            do
                x.Data = los.Data(od, do_);
            while (x.Data == w.Data);
            x.Linie = {Linia(los)};
        } else {
            // A correction of a document of this file, lowering one line.
            const gen::Rekord& w = r[los.Od(0, int(r.size()) - 1)];
            x.Rodzaj = "KOR";
            x.Numer = "KOR/" + QString::number(++numer) + "/2025";
            x.Data = std::min(do_, w.Data.addDays(los.Od(0, 30)));
            x.Strona = w.Strona;
            x.Inne["korygowany"] = w.Numer;
            x.Linie = {Linia(los, -1)};
        }
        // Each text field with Polish letters, the same for copies.
        if (x.Kopia < 0) {
            x.Inne["opis"] = gen::Tekst(los, 40);
            x.Inne["nip"] = NipWPliku(los, x.Strona.Nip);
        }
        r << x;
    }
    // A twin may meet its key again by chance: keep the first.
    for (int i = 0; i < r.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (r[i].Kopia < 0 && r[j].Kopia < 0 && r[i].Numer == r[j].Numer && r[i].Data == r[j].Data &&
                NormalizujNip(r[i].Strona.Nip) == NormalizujNip(r[j].Strona.Nip)) {
                r[i].Numer += "/B";
                break;
            }
    return r;
}

// The missing parties of the records (each once).
inline QList<Znany> Brakujacy(const QList<gen::Rekord>& r)
{
    QList<Znany> l;
    QStringList byly;
    for (const gen::Rekord& x : r)
        if (x.Strona.stan == gen::Strona::Stan::Brak && !byly.contains(x.Strona.Nip)) {
            byly << x.Strona.Nip;
            l << Znany{x.Strona, x.Strona.Nip};
        }
    return l;
}

// The register's entries of this number and day whose kept tax id is the
// record's (as a file may write it: the normal form compared), with their
// sums from the rate lines.
inline QList<gen::Odczyt> WpisyVat(const QString& rejestr, const QString& numer, const QDate& data, const QString& nip)
{
    TAdoQuery q(&DM->AC);
    q.SetSQL("select v.VaN_VaNID id, v.VaN_Dokument nr, date(v.VaN_DataWys) d, v.VaN_Waluta wal,"
             " coalesce(nullif(v.VaN_KntNipE, ''), k.Knt_NipE, '') nip, v.VaN_RazemBrutto brutto, v.VaN_RazemBruttoWal bruttowal,"
             " (select coalesce(sum(VaT_Netto), 0) from CDN.VatTab where VaT_VaNID = v.VaN_VaNID) netto,"
             " (select coalesce(sum(VaT_VAT), 0) from CDN.VatTab where VaT_VaNID = v.VaN_VaNID) vat,"
             " (select coalesce(sum(VaT_NettoSys), 0) from CDN.VatTab where VaT_VaNID = v.VaN_VaNID) nettosys,"
             " (select coalesce(sum(VaT_VATSys), 0) from CDN.VatTab where VaT_VaNID = v.VaN_VaNID) vatsys"
             " from CDN.VatNag v left join CDN.Kontrahenci k on k.Knt_KntId = v.VaN_PodID"
             " where v.VaN_Rejestr = :r and v.VaN_Dokument = :n and date(v.VaN_DataWys) = :d");
    q.SetParam("r", rejestr);
    q.SetParam("n", numer);
    q.SetParam("d", data.toString(Qt::ISODate));
    q.Open();
    QList<gen::Odczyt> out;
    for (q.First(); !q.Eof(); q.Next()) {
        if (NormalizujNip(q.Value("nip").toString()) != NormalizujNip(nip))
            continue;
        gen::Odczyt o;
        o.Numer = q.Value("nr").toString();
        o.Data = QDate::fromString(q.Value("d").toString(), Qt::ISODate);
        o.Strona = NormalizujNip(q.Value("nip").toString());
        o.Waluta = q.Value("wal").toString();
        o.Netto = q.Value("netto").toDouble();
        o.Vat = q.Value("vat").toDouble();
        // A foreign entry's gross in its currency; its PLN sums are the lines'.
        const bool obca = !o.Waluta.isEmpty() && o.Waluta != QLatin1String("PLN");
        o.Brutto = q.Value(obca ? "bruttowal" : "brutto").toDouble();
        o.NettoSys = q.Value("nettosys").toDouble();
        o.VatSys = q.Value("vatsys").toDouble();
        o.Gdzie = "VatNag " + q.Value("id").toString();
        out << o;
    }
    return out;
}

inline int LiczbaWpisow()
{
    TAdoQuery q(&DM->AC);
    q.SetSQL("select count(*) n from CDN.VatNag");
    q.Open();
    return q.Value("n").toInt();
}

// Text for an XML element.
inline QString X(const QString& t)
{
    return t.toHtmlEscaped();
}

}  // namespace genvat
