#pragma once
// A company database as "optima-sim init" leaves it for the posting imports
// (the demo company with its posting seeds), the context of a call from the
// journal list, scripted dialogs, and readers of the saved postings.
#include "cash/postings/dekret.h"
#include "core/codepages.h"
#include "tests/cash/company_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace dekrettest {

// One CLHF invoice line of the hotel system (fixed width).
inline QString ClhfLine(const QString& ean, const QString& nr, const QString& data, const QString& kwota)
{
    return QString("000001 ") + ean.leftJustified(8) + " " + nr.leftJustified(17) + " " + data + " " + data + " " +
           data + " " + kwota.rightJustified(15) + " 00 90 ";
}

struct Linia {
    QString wn, ma;
    double kwota = 0, kwotaWal = 0, kurs = 0;
    QString waluta, opis, termin;
    int slownikTyp = 0, slownikId = 0, flaga = 0;
};

class DekretTest : public CompanyCallTest {
public:
    void SetUp() override
    {
        SetUpCompany(erp::SeedDemoPostings);
        oob = Scalar("select max(OOb_OObID) from CDN.OkresyObrach").toLongLong();
        // The tests' files are dated in 2025: the company's year is that year
        // (a posting goes into the year its date lies in).
        Exec("update CDN.OkresyObrach set OOb_Symbol = '2025', OOb_Nazwa = 'Rok obrachunkowy 2025', OOb_DataOtw ="
             " '2025-01-01 00:00:00', OOb_DataZam = '2025-12-31 00:00:00' where OOb_OObID = " + QString::number(oob));
        rok = Scalar("select OOb_Symbol from CDN.OkresyObrach where OOb_OObID = " + QString::number(oob)).toString();
        dzi = Scalar("select Dzi_DziId from CDN.Dzienniki where Dzi_Symbol = 'INNE'").toLongLong();
    }
    void TearDown() override
    {
        for (TAdoQuery* q : {&DM->atKonta, &DM->atKontrahenci, &DM->atDzienniki, &DM->atOkresyObrach})
            q->Close();
        CompanyCallTest::TearDown();
    }
    int Postings() { return Scalar("select count(*) from CDN.DekretyNag").toInt(); }
    // The lines of a posting (by document name) in line order, accounts by number.
    QList<Linia> Lines(const QString& dokument)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL("select e.*, w.Acc_Numer as wn, m.Acc_Numer as ma, c.WNa_Symbol as wal"
                 " from CDN.DekretyElem e join CDN.DekretyNag n on n.DeN_DeNId = e.DeE_DeNId"
                 " left join CDN.Konta w on w.Acc_AccId = e.DeE_KontoWnId"
                 " left join CDN.Konta m on m.Acc_AccId = e.DeE_KontoMaId"
                 " left join CDN.Waluty c on c.WNa_WNaID = e.DeE_WNaId"
                 " where n.DeN_Dokument = :d order by e.DeE_Lp");
        q.SetParam("d", dokument);
        q.Open();
        QList<Linia> r;
        for (q.First(); !q.Eof(); q.Next()) {
            Linia l;
            l.wn = q.AsString("wn");
            l.ma = q.AsString("ma");
            l.kwota = q.AsFloat("DeE_Kwota");
            l.kwotaWal = q.AsFloat("DeE_KwotaWal");
            l.kurs = q.AsFloat("DeE_Kurs");
            l.waluta = q.AsString("wal");
            l.opis = q.AsString("DeE_Opis");
            l.termin = q.IsNull("DeE_Termin") ? QString() : q.AsDateTime("DeE_Termin").date().toString("yyyyMMdd");
            l.slownikTyp = q.AsInteger("DeE_SlownikTyp");
            l.slownikId = q.AsInteger("DeE_SlownikId");
            l.flaga = q.AsInteger("DeE_Flaga");
            r << l;
        }
        return r;
    }
    // Debit total minus credit total over all postings.
    double Imbalance()
    {
        return Scalar("select coalesce(sum(case when DeE_KontoWnId is not null then DeE_Kwota else 0 end), 0)"
                      " - coalesce(sum(case when DeE_KontoMaId is not null then DeE_Kwota else 0 end), 0)"
                      " from CDN.DekretyElem")
            .toDouble();
    }
    qint64 KntId(const QString& kod)
    {
        return Scalar("select Knt_KntId from CDN.Kontrahenci where Knt_Kod = '" + kod + "'").toLongLong();
    }
    // A file in the sources' 8-bit code page with CR LF.
    QString Write(const QString& name, const QStringList& lines)
    {
        const QString p = data.path() + "/" + name;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray b;
        for (const QString& l : lines)
            b += EncodeCodePage(l, RowWindows1250) + "\r\n";
        f.write(b);
        return p;
    }
    QStringList Messages() const
    {
        QStringList r;
        for (const auto& s : ui->shown)
            if (s.kind == "message")
                r << s.text;
        return r;
    }
    // The engine wired to the test: log lines, info boxes through the scripted dialogs.
    void Wire(TDekretEngine& e)
    {
        e.OnLog = [this](const QString& t) { log << t; };
        e.OnInfo = [](const QString& t) { Ui().Message(nullptr, "", t, UiService::Icon::Information, UiService::Ok); };
        e.DziId = dzi;
        e.OObId = oob;
    }

    qint64 oob = 0, dzi = 0;
    QString rok;
    QStringList log;
};

}  // namespace dekrettest
