#pragma once
// The start the cash tests share: the demo company made by the ERP stand-in
// with the seeds a test asks for, the data module pointed at it, a login, the
// context of a call with a session of its own, and scripted dialogs; with
// readers and writers of the company database.
#include "tests/support/companyrules.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <functional>

class CompanyCallTest : public ::testing::Test {
public:
    void SetUpCompany(const std::function<void(erp::DemoCompany&)>& seed = nullptr)
    {
        company = erp::InitDemoCompany(data.path() + "/optima", true);
        if (seed)
            seed(company);
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        ctx = new TOptimaObj;
        OptimaObj = ctx;
        ctx->SetAdoConnectionString(company.companyConnStr);
        sesja = login->CreateSession();
        ctx->SetSesja(erp::ToVariant(sesja));
        ui = std::make_shared<ScriptedUi>();
        oldUi = SetUiService(ui);
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy && !company.companyPath.isEmpty())
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        SetUiService(oldUi);
        OptimaObj = nullptr;
        delete ctx;
        ctx = nullptr;
        DM->AC.Close();
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }
    void Exec(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.ExecSQL();
    }
    // Every row of a query (with its ":name" parameters), by lower-case field name.
    QList<QVariantMap> Rows(const QString& sql, const QVariantMap& params = {})
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.SetParam(it.key(), it.value());
        q.Open();
        QList<QVariantMap> r;
        for (q.First(); !q.Eof(); q.Next()) {
            QVariantMap m;
            for (const QString& f : q.FieldNames())
                m[f.toLower()] = q.Value(f);
            r << m;
        }
        return r;
    }
    // The first field of the first row of a query.
    QVariant Scalar(const QString& sql)
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Value(q.FieldNames().value(0));
    }

    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    std::shared_ptr<erp::Login> login;
    std::shared_ptr<erp::Session> sesja;  // the context's session
    TOptimaObj* ctx = nullptr;
    bool ownDm = false;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> oldUi;
};
