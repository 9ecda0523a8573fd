#pragma once
// A demo company database (made by the ERP stand-in) with the data module
// pointed at it, for the data module and lookup tests.
#include "common/dm.h"
#include "platform/erp/demo.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

class DemoCompanyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        demo = erp::InitDemoCompany(dir.path(), true);
        dm = std::make_unique<TDM>();
        DM = dm.get();
        DM->AC.SetConnectionString(demo.companyConnStr);
    }
    void TearDown() override { dm.reset(); }

    // Runs fixture statements on the company database.
    void Exec(const QString& script)
    {
        TAdoConnection c;
        c.SetConnectionString(demo.companyConnStr);
        c.ExecScript(script);
    }

    TempDataDir data;
    QTemporaryDir dir;
    erp::DemoCompany demo;
    std::unique_ptr<TDM> dm;
};
