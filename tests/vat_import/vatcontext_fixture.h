#pragma once
// What the VAT import tests that run as the ERP starts them share: a demo
// company made by the ERP stand-in, the data module on it, the context of
// the sales register list (the operator's login, the list filter) and
// scripted dialogs; all put back after the test.
#include "tests/support/companyrules.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

class VatContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        company = erp::InitDemoCompany(data.path() + "/optima", true);
        ownDm = !DM;
        if (ownDm)
            DM = new TDM;
        DM->AC.SetConnectionString(company.companyConnStr);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        ctx.SetLogin(login);
        ctx.SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
        savedCtx = OptimaObj;
        OptimaObj = &ctx;
        ui = std::make_shared<ScriptedUi>();
        savedUi = SetUiService(ui);
    }
    void TearDown() override
    {
        // After the test's runs the company keeps the ERP's own rules.
        if (sprawdzRegulyFirmy)
            ExpectCompanyRulesHold(company.companyPath, "po teście");
        SetUiService(savedUi);
        OptimaObj = savedCtx;
        DM->AC.Close();
        if (ownDm) {
            delete DM;
            DM = nullptr;
        }
    }

    // A disk without room part way: the company file may grow by `stron`
    // pages more, then every write fails as on a full disk; DyskWolny gives
    // the room back.
    void DyskPelnyZa(int stron)
    {
        QSqlQuery limit(DM->AC.Database());
        ASSERT_TRUE(limit.exec("pragma CDN.page_count") && limit.next());
        ASSERT_TRUE(limit.exec(QString("pragma CDN.max_page_count = %1").arg(limit.value(0).toInt() + stron)));
    }
    void DyskWolny()
    {
        QSqlQuery limit(DM->AC.Database());
        ASSERT_TRUE(limit.exec("pragma CDN.max_page_count = 1073741823"));
    }

    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    std::shared_ptr<erp::Login> login;
    TOptimaObj ctx;
    TOptimaObj* savedCtx = nullptr;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> savedUi;
    bool ownDm = false;
};
