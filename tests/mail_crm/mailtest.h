#pragma once
// The mail tests' world: a demo company (optima-sim's seeds) with the data
// module and the ERP context pointed at it, and a real SMTP server on
// loopback (tests/mail_crm/smtp_server.h).
#include "tests/support/companyrules.h"
#include "core/globals.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "tests/mail_crm/smtp_server.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

namespace mailtest {

inline QString SourceDir()
{
    return QString::fromUtf8(QZ_SOURCE_DIR);
}

// pdftotext's text of a PDF.
inline QString PdfToText(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF's pages as the project's own reader sees it: Qt's PDF
// writer places glyph by glyph, so the runs of a block are joined without
// separators (the reader joins them with "|") and blocks by new lines.
inline QString OwnReaderText(const QString& pdf)
{
    TPDFimp imp;
    imp.Import(pdf);
    QString out;
    for (int k = 1; PPDFEL page = imp.PageContent(k); ++k) {
        for (int i = 0; i < GetTextFieldCount(page); ++i)
            out += GetTextField(page, i).s.remove('|').replace('\t', ' ') + "\n";
    }
    return out;
}

// A demo company with the invoices of optima-sim, the data module on it,
// and the ERP context of a call from a list window.
class MailCompanyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        demo = erp::InitDemoCompany(dir.path(), true);
        erp::SeedDemoDocuments(demo);
        dm = std::make_unique<TDM>();
        DM = dm.get();
        DM->AC.SetConnectionString(demo.companyConnStr);
        CompanyConnStr = demo.companyConnStr;
        ctx = std::make_unique<TOptimaObj>();
        OptimaObj = ctx.get();
        login = erp::Login::Create(demo.companyConnStr, "CDNOperator");
        ctx->SetLogin(login);
        ctx->SetSesja(erp::ToVariant(login->CreateSession()));
        ctx->SetAdoConnectionString(demo.companyConnStr);
        ctx->SetProcID(25001);
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(demo.companyPath, "po teście");
        OptimaObj = nullptr;
        ctx.reset();
        login.reset();
        DM = nullptr;
        dm.reset();
        CompanyConnStr.clear();
    }

    // Marks the documents in the ERP's list; the context's filter names the marks.
    void Select(const QStringList& numbers)
    {
        const QString guid = QUuid::createUuid().toString();
        for (const QString& n : numbers)
            Exec("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) select '" + guid +
                 "', 0, TrN_TrNID from CDN.TraNag where TrN_NumerPelny = '" + n + "'");
        ctx->SetFiltr("RpZ2_GUID = '" + guid + "'");
    }
    void Exec(const QString& script)
    {
        TAdoConnection c;
        c.SetConnectionString(demo.companyConnStr);
        c.ExecScript(script);
    }
    QVariant Scalar(const QString& sql)
    {
        TAdoConnection c;
        c.SetConnectionString(demo.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Value(q.FieldNames().value(0));
    }
    int DocId(const QString& numer)
    {
        return Scalar("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = '" + numer + "'").toInt();
    }
    QString Mark(const QString& numer)
    {
        return Scalar("select DAt_WartoscTxt from CDN.DokAtrybuty join CDN.TraNag on DAt_TrNId = TrN_TrNID"
                      " where DAt_Kod = 'WYSLANO_EML' and TrN_NumerPelny = '" + numer + "'")
            .toString();
    }

    TempDataDir data;
    QTemporaryDir dir;
    erp::DemoCompany demo;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TOptimaObj> ctx;
    std::shared_ptr<erp::Login> login;
};

}  // namespace mailtest
