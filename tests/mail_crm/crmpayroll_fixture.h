#pragma once
// A company made as "optima-sim init" makes it (demo documents, CRM and
// payroll records), the data module pointed at it, a context with the ERP's
// session and a scripted dialog service.
#include "tests/support/companyrules.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/demo_payroll.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/support/rowstext.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QUuid>
#include <memory>

class CrmPayrollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo = erp::InitDemoCompany(data.path() + "/optima", true);
        erp::SeedDemoDocuments(demo);
        erp::SeedDemoCrmPayroll(demo);
        dm = std::make_unique<TDM>();
        DM = dm.get();
        DM->AC.SetConnectionString(demo.companyConnStr);
        login = erp::Login::Create(demo.companyConnStr, demo.operatorCode);
        ctx = std::make_unique<TOptimaObj>();
        ctx->SetAdoConnectionString(demo.companyConnStr);
        ctx->SetLogin(login);
        ctx->SetSesja(erp::ToVariant(login->CreateSession()));
        OptimaObj = ctx.get();
        ui = std::make_shared<ScriptedUi>();
        prevUi = SetUiService(ui);
        conn.SetConnectionString(demo.companyConnStr);
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(demo.companyPath, "po teście");
        SetUiService(prevUi);
        OptimaObj = nullptr;
        ctx.reset();
        DM = nullptr;
        dm.reset();
    }

    // One value of a query on the company database.
    QVariant Scalar(const QString& sql, const QList<QPair<QString, QVariant>>& params = {})
    {
        TAdoQuery q(&conn);
        q.SetSQL(sql);
        for (const auto& [n, v] : params)
            q.SetParam(n, v);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Value(q.FieldNames().first());
    }
    int Count(const QString& sql, const QList<QPair<QString, QVariant>>& params = {})
    {
        return Scalar(sql, params).toInt();
    }
    // Every row of a query, its values as text joined by "|".
    QStringList Rows(const QString& sql, const QList<QPair<QString, QVariant>>& params = {})
    {
        TAdoQuery q(&conn);
        q.SetSQL(sql);
        for (const auto& [n, v] : params)
            q.SetParam(n, v);
        q.Open();
        return testrows::RowsAsText(q);
    }
    void Exec(const QString& sql, const QList<QPair<QString, QVariant>>& params = {})
    {
        TAdoQuery q(&conn);
        q.SetSQL(sql);
        for (const auto& [n, v] : params)
            q.SetParam(n, v);
        q.ExecSQL();
    }
    // Marks records in the ERP's list: a selection of the given ids; returns the list filter.
    QString Select(const QList<int>& ids)
    {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        for (int id : ids)
            Exec("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) values (:g, 0, :n)",
                 {{"g", guid}, {"n", id}});
        return "RpZ2_GUID = '" + guid + "'";
    }
    int KntId(const QString& kod)
    {
        return Scalar("select Knt_KntId from CDN.Kontrahenci where Knt_Kod = :k", {{"k", kod}}).toInt();
    }

    TempDataDir data;
    erp::DemoCompany demo;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    std::unique_ptr<TDM> dm;
    std::shared_ptr<erp::Login> login;
    std::unique_ptr<TOptimaObj> ctx;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> prevUi;
    TAdoConnection conn;
};
