#pragma once
// What the PDF import tests share: a demo company with the suppliers of the
// invoice layouts (one found by its own bank account, the others by their
// payment schedules, five of them sharing one account), the context and data module bound to it, invoices written to
// files, and reading the company back by SQL.
#include "tests/support/companyrules.h"
#include "common/optimaobj.h"
#include "platform/erp/demo.h"
#include "tests/pdf/invoicelayouts.h"
#include "tests/testsupport.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

class ScriptedUi;
class UiService;

// Accounts the default layouts print.
inline const QString kKontoTelekom = "12 3456 7890 1234 5678 9012 3456";   // N3Net, Play, Kmd, WsMWroc, Tauron
inline const QString kKontoEnergia0 = "12102052260000610204177895";         // GetEntra

class PdfImportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the bytes into the test folder; returns the path.
    QString Plik(const QString& name, const QByteArray& bytes);
    QString Fixture(const QString& name);  // a committed invoice fixture
    // One value of the first row of the query on the company database.
    QVariant Sql(const QString& sql);
    int Count(const QString& sql) { return Sql(sql).toInt(); }
    qint64 KntId(const QString& kod);

    TempDataDir data;
    erp::DemoCompany company;
    // Off only in a test that leaves a record breaking the rules on purpose.
    bool sprawdzRegulyFirmy = true;
    TOptimaObj ctx;
    TOptimaObj* savedCtx = nullptr;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> savedUi;
    bool ownDm = false;
};

// The suppliers of the layouts in a company (also used by the kill child).
void SeedSuppliers(const erp::DemoCompany& company);
