#pragma once
// What the XML VAT import tests share: a demo company made by the ERP
// stand-in, the data module on it, a context with a login and a filter,
// scripted dialogs, fixture files checked by xmllint, and reading back
// through SQL.
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"
#include "tests/vat_import/vatcontext_fixture.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

class XmlVatTest : public VatContextTest {
protected:
    void SetUp() override
    {
        VatContextTest::SetUp();
        ctx.SetAdoConnectionString(company.companyConnStr);
        // A contractor the ERP knows.
        auto s = login->CreateSession();
        auto knt = s->CreateObject("CDN.Kontrahenci")->AddNew();
        knt->Set("Akronim", "ABC");
        knt->Set("Nazwa1", "ABC Sp. z o.o.");
        knt->Set("NipE", "1234563218");
        s->Save();
    }

    // Writes the bytes as they stand; a file meant to be well-formed is
    // checked by an independent parser first.
    QString WriteFile(const QString& name, const QByteArray& bytes, bool wellFormed = true)
    {
        const QString path = data.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (wellFormed) {
            QProcess p;
            p.start("xmllint", {"--noout", "--nonet", path});
            EXPECT_TRUE(p.waitForFinished());
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        }
        return path;
    }
    // What xmllint computes for an XPath expression over the file.
    static QString XPath(const QString& path, const QString& expr)
    {
        QProcess p;
        p.start("xmllint", {"--nonet", "--xpath", expr, path});
        EXPECT_TRUE(p.waitForFinished());
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QVariant Value(const QString& sql, const QVariantList& params = {})
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        for (int i = 0; i < params.size(); ++i)
            q.SetParam("p" + QString::number(i), params[i]);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Value(q.FieldNames().first());
    }
    int Count(const QString& sql, const QVariantList& params = {}) { return Value(sql, params).toInt(); }

};
