#pragma once
// A company made by the ERP stand-in with the data module and the ERP context
// pointed at it, the host settings the document importers read, and a watched
// folder, for the trade document tests.
#include "tests/support/companyrules.h"
#include "core/codepages.h"
#include "core/qzerror.h"
#include "platform/shell/ui_service.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/demo_sheetdocs.h"
#include "platform/erp/session.h"
#include "tests/support/rowstext.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace tradetest {

inline const char* kNsOptima = "http://www.cdn.com.pl/optima/dokument";
inline const char* kNsInvoice = "http://b2b.example.pl/schemas/InvoiceData";
inline const char* kNsOrder = "http://b2b.example.pl/schemas/Order";
inline const char* kNipFirmy = "5250001009";

class TradeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        oldCtx = OptimaObj;
        NowaFirma();
        QSettings s(data.path() + "/qz_host.ini", QSettings::IniFormat);
        s.beginGroup("Dokumenty");
        s.setValue("NipFirmy", kNipFirmy);
        s.setValue("NamespaceOptima", kNsOptima);
        s.setValue("NamespaceInvoice", kNsInvoice);
        s.setValue("NamespaceOrder", kNsOrder);
        s.setValue("DystrybutorNip", "1130000000");
        s.setValue("DystrybutorUlica", "Postępu 14");
        s.setValue("DystrybutorMiasto", "Warszawa");
        s.endGroup();
        s.sync();
        folder = data.path() + "/in";
        QDir().mkpath(folder);
    }
    // A company made anew as "optima-sim init" makes it (in a folder of its
    // own: the generated runs ask for many), with the data module, the login
    // and the ERP context pointed at it.
    void NowaFirma()
    {
        company = erp::InitDemoCompany(data.path() + "/optima" + (firmy_ ? QString::number(firmy_) : QString()), true);
        ++firmy_;
        DM->AC.Close();
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        OptimaObj = oldCtx;
        delete ctx;
        ctx = new TOptimaObj;
        ctx->SetAdoConnectionString(company.companyConnStr);
        ctx->SetLogin(login);
        ctx->SetSesja(erp::ToVariant(login->CreateSession()));
        OptimaObj = ctx;
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        OptimaObj = oldCtx;
        delete ctx;
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }

    void Exec(const QString& script)
    {
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        c.ExecScript(script);
    }
    // Rows of a query as "a|b|c" lines.
    QStringList Rows(const QString& sql)
    {
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL(sql);
        q.Open();
        return testrows::RowsAsText(q);
    }
    // Writes a file; an XML file is checked by an independent tool first
    // (`wellFormed` false for the cases that must not be).
    void Write(const QString& path, const QByteArray& bytes, bool wellFormed = true)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        if (wellFormed && path.endsWith(".xml")) {
            QProcess p;
            p.start("xmllint", {"--noout", path});
            ASSERT_TRUE(p.waitForFinished(30000));
            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        }
    }
    QStringList Files(const QString& dir)
    {
        return QDir(dir).entryList(QDir::Files, QDir::Name);
    }

    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    std::shared_ptr<erp::Login> login;
    TOptimaObj* ctx = nullptr;
    TOptimaObj* oldCtx = nullptr;
    bool ownDm = false;
    QString folder;

private:
    int firmy_ = 0;
};

// An ERP document export in windows-1250.
inline QByteArray OptimaXml(const QString& numer, int rodzaj, const QString& kod, const QString& nip,
                            const QString& pozycje, const QString& extra = QString(), const QString& platnosc = "gotówka")
{
    const QString x = QString(R"(<?xml version="1.0" encoding="windows-1250"?>
<ROOT xmlns="%1">
 <DOKUMENT>
  <NAGLOWEK>
   <GENERATOR>Comarch Opt!ma</GENERATOR>
   <RODZAJ_DOKUMENTU>%2</RODZAJ_DOKUMENTU>
   <NUMER_PELNY>%3</NUMER_PELNY>
   <DATA_WYSTAWIENIA>2025-03-01</DATA_WYSTAWIENIA>
   <DATA_OPERACJI>2025-03-02</DATA_OPERACJI>
   <TYP_NETTO_BRUTTO>1</TYP_NETTO_BRUTTO>
   <OPIS>Dostawa dla Łódź</OPIS>
   <PLATNIK><KOD>%4</KOD><NAZWA>Żółta Spółka</NAZWA><NIP>%5</NIP><ADRES><MIASTO>Łódź</MIASTO><ULICA>Piotrkowska 1</ULICA></ADRES></PLATNIK>
   <SPRZEDAWCA><NIP>7770001122</NIP><NAZWA>Hurtownia</NAZWA></SPRZEDAWCA>
   <WALUTA><SYMBOL>PLN</SYMBOL></WALUTA>
   <PLATNOSC><FORMA>%7</FORMA><TERMIN></TERMIN></PLATNOSC>
   %6
  </NAGLOWEK>
  <POZYCJE>%8</POZYCJE>
 </DOKUMENT>
</ROOT>
)")
                          .arg(kNsOptima)
                          .arg(rodzaj)
                          .arg(numer, kod, nip, extra, platnosc, pozycje);
    return EncodeCodePage(x, 1);
}

inline QString Pozycja(const QString& kod, const QString& ean, const QString& ilosc, const QString& cena,
                       const QString& atr = QString())
{
    return QString("<POZYCJA><TOWAR><KOD>%1</KOD><NAZWA>Towar</NAZWA><EAN>%2</EAN></TOWAR>"
                   "<STAWKA_VAT><STAWKA>23</STAWKA><FLAGA>2</FLAGA></STAWKA_VAT>"
                   "<CENY><PO_RABACIE_WAL_DOKUMENTU>%4</PO_RABACIE_WAL_DOKUMENTU></CENY><JM>szt.</JM>"
                   "<ILOSC>%3</ILOSC>%5</POZYCJA>")
        .arg(kod, ean, ilosc, cena, atr.isEmpty() ? QString() : "<ATRYBUTY><ATRYBUT><KOD>SN</KOD><WARTOSC>" + atr +
                                                                       "</WARTOSC></ATRYBUT></ATRYBUTY>");
}

// A company with the sheet documents' seed, a supplier "DOST-A" and a
// second warehouse "MAG2", with the dialogs answered by a script.
class SheetDocsCompany : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        Zasiej();
        ui = std::make_shared<ScriptedUi>();
        prevUi = SetUiService(ui);
    }
    void Zasiej()
    {
        erp::SeedDemoSheetDocuments(company);
        Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1, Knt_PodmiotTyp) values ('DOST-A', 'Dostawca A', 1);"
             "insert into CDN.Magazyny (Mag_Symbol, Mag_Nazwa, Mag_Typ, Mag_Nieaktywny) values ('MAG2', 'Drugi', 1, 0);");
    }
    // The generated runs' fresh company: made anew, seeded, the dialogs'
    // script started again.
    void NowaFirmaZArkuszami()
    {
        NowaFirma();
        Zasiej();
        ui = std::make_shared<ScriptedUi>();
        SetUiService(ui);
    }
    void TearDown() override
    {
        SetUiService(prevUi);
        TradeTest::TearDown();
    }
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> prevUi;
};

}  // namespace tradetest
