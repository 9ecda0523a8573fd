#pragma once
// The mail tests' world: a demo company (optima-sim's seeds) with the data
// module and the ERP context pointed at it, and a real SMTP server on
// loopback (tests/mail_crm/smtp_server.py on python3-aiosmtpd) with a
// STARTTLS, an implicit-TLS, an untrusted-certificate and a plain listener.
#include "core/globals.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "pdf/pdfimp.h"
#include "pdf/pdftext.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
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

// The SMTP server of one test; started in the constructor, stopped (by its
// own process) in the destructor.
class SmtpServer {
public:
    SmtpServer()
    {
        p_.setProgram("/usr/bin/python3");
        p_.setArguments({SourceDir() + "/tests/mail_crm/smtp_server.py", dir_.path()});
        p_.setProcessChannelMode(QProcess::SeparateChannels);
        p_.start();
        if (!p_.waitForStarted(10000))
            return;
        for (int i = 0; i < 300 && !p_.canReadLine(); ++i)
            p_.waitForReadyRead(100);
        const auto j = QJsonDocument::fromJson(p_.readLine()).object();
        starttls = j.value("starttls").toInt();
        implicit = j.value("implicit").toInt();
        untrusted = j.value("untrusted").toInt();
        plain = j.value("plain").toInt();
        ca = j.value("ca").toString();
    }
    ~SmtpServer()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.terminate();
            if (!p_.waitForFinished(5000)) {
                p_.kill();
                p_.waitForFinished(2000);
            }
        }
    }
    bool ok() const { return starttls > 0 && implicit > 0 && !ca.isEmpty(); }
    QString MsgDir() const { return dir_.path() + "/msgs"; }
    // Saved mails, in order of arrival.
    QStringList Mails() const
    {
        QStringList out;
        for (const QString& f : QDir(MsgDir()).entryList({"*.eml"}, QDir::Files, QDir::Name))
            out << MsgDir() + "/" + f;
        return out;
    }
    bool PlainSawAuth() const { return QFile::exists(dir_.path() + "/plain_auth.txt"); }
    // The mail decoded by Python's email package.
    static QJsonObject Read(const QString& eml)
    {
        QProcess p;
        p.start("/usr/bin/python3", {SourceDir() + "/tests/mail_crm/read_mail.py", eml});
        p.waitForFinished(20000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }
    // The envelope and session facts the server kept with a mail.
    static QJsonObject Meta(const QString& eml)
    {
        QFile f(QString(eml).replace(".eml", ".json"));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    int starttls = 0, implicit = 0, untrusted = 0, plain = 0;
    QString ca;
    static constexpr const char* User = "qz-test";
    static constexpr const char* Password = "Hasło-ąę;1";

private:
    QTemporaryDir dir_;
    QProcess p_;
};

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
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TOptimaObj> ctx;
    std::shared_ptr<erp::Login> login;
};

}  // namespace mailtest
