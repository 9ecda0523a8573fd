#pragma once
// A company database from the ERP stand-in with the shop seeds (cash
// accounts NR089/NR007, store warehouse and payment forms, goods, groups,
// "KARTY", "PA"), the context of a call, and a PCMarket SQLite file written
// by the test.
#include "cash/shop/pcmarket.h"
#include "cash/shop/tillreport.h"
#include "platform/erp/demo_shop.h"
#include "platform/erp/pcmarket.h"
#include "tests/cash/company_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace shoptest {

class ShopTest : public CompanyCallTest {
protected:
    void SetUp() override
    {
        SetUpCompany(erp::SeedDemoShop);
        QDir().mkpath(data.path() + "/pcm");
        pcm = data.path() + "/pcm/pcmarket_19.db";
        erp::CreatePcMarketDatabase(pcm);
        day = QDate::currentDate();
    }
    void Engine(TPcmImport& e, int rodzaj = 305000)
    {
        e.Szablon = erp::PcMarketSqliteTemplate();
        e.eserwer = data.path() + "/pcm";
        e.ebaza = "pcmarket_19";
        e.Rodzaj = rodzaj;
        e.edata = day.toString("yyyy-MM-dd");
        e.Baza = &DM->AC;
        auto l = login;
        e.NowaSesja = [l] { return l->CreateSession(); };
        e.OnLog = [this](const QString& s) { memo << s; };
        ASSERT_TRUE(e.Polacz());
    }
    bool MemoHas(const QString& s) const
    {
        for (const QString& l : memo)
            if (l.contains(s))
                return true;
        return false;
    }
    // The sales invoices booked for the two buyers of the two-store day
    // (5250000000 bought 2 MYDLO for 9.84, 7740001454 PROSZEK for 24.60):
    // each holds only its own goods.
    void ExpectEachBuyersOwnGoods()
    {
        const auto fv = Rows("select Knt_Nip, TrE_TwrKod, TrE_Ilosc, TrE_WartoscBrutto from CDN.TraNag"
                             " inner join CDN.Kontrahenci on Knt_KntId = TrN_PodID"
                             " inner join CDN.TraElem on TrE_TrNId = TrN_TrNID where TrN_Rodzaj = 302000"
                             " order by Knt_Nip");
        ASSERT_EQ(fv.size(), 2);
        EXPECT_EQ(fv[0]["knt_nip"].toString(), "5250000000");
        EXPECT_EQ(fv[0]["tre_twrkod"].toString(), "MYDLO");
        EXPECT_DOUBLE_EQ(fv[0]["tre_ilosc"].toDouble(), 2);
        EXPECT_DOUBLE_EQ(fv[0]["tre_wartoscbrutto"].toDouble(), 9.84);
        EXPECT_EQ(fv[1]["knt_nip"].toString(), "7740001454");
        EXPECT_EQ(fv[1]["tre_twrkod"].toString(), "PROSZEK");
        EXPECT_DOUBLE_EQ(fv[1]["tre_wartoscbrutto"].toDouble(), 24.60);
    }
    int LogCount(const QString& s) const
    {
        int n = 0;
        for (const QString& l : data.LogLines())
            n += l.contains(s) ? 1 : 0;
        return n;
    }

    QString pcm;
    QDate day;
    QStringList memo;
};

// Store 89, till 1: soap and washing powder by piece (assortment 320),
// clothing worth 45.00 gross, card sales, a withdrawal and an internet sale;
// the report's total is 0.01 below the documents (a rounding difference).
inline erp::TPcmRaport RaportSklepu89()
{
    erp::TPcmRaport r;
    r.sklep = 89;
    r.kasa = 89;
    r.nrdok = "RK/89/1";
    r.karta = 20;
    r.wyplaty = {50};
    r.pozycje = {{"5900000000011", "Mydło", 320, 3, 12.0, 2300},
                 {"5900000000028", "Proszek", 320, 1, 20.0, 2300},
                 {"ODZ-1", "Bluzka", 2, 1, 20.3252, 2300},
                 {"ODZ-2", "Sweter", 2, 1, 16.2602, 2300}};
    // 14.76 + 24.60 + 25.00 + 20.00 = 84.36
    r.razem = 84.35;
    r.teksty = {"a;b;12,50;3;", "c;d;7.5;3;"};
    return r;
}

// Till 2 of store 89 with goods Optima does not know.
inline erp::TPcmRaport RaportNieznanyEan()
{
    erp::TPcmRaport r;
    r.sklep = 89;
    r.kasa = 2089;
    r.nrdok = "RK/2089/1";
    r.karta = 5;
    r.wyplaty = {30};
    r.pozycje = {{"5900000000011", "Mydło", 320, 1, 4.0, 2300}, {"5909999999999", "Nieznany", 320, 1, 10.0, 2300}};
    return r;
}

}  // namespace shoptest
