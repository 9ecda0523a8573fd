#include "core/qzerror.h"
#include "platform/erp/demo.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/session.h"
#include "tests/support/otherprogram.h"
#include "tests/testsupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

using namespace erp;

// A property set to nothing, saved and set to nothing again is unchanged: the
// object has nothing to write, and the value still reads as nothing.
TEST(ErpObjectModel, SettingNothingAgainAfterSaveChangesNothing)
{
    QTemporaryDir tmp;
    const DemoCompany demo = InitDemoCompany(tmp.path());
    auto s = Login::Create(demo.companyConnStr, "ADMIN")->CreateSession();
    auto k = s->CreateObject("CDN.Kontrahenci")->AddNew();
    k->Set("Akronim", "PUSTY");
    k->Set("FormaPlatnosci", QVariant());
    auto d = s->CreateObject("CDN.DokumentyHaMag")->AddNew();
    d->Set("Termin", QVariant());
    s->Save();
    ASSERT_FALSE(k->IsPending());
    ASSERT_FALSE(d->IsPending());
    k->Set("FormaPlatnosci", QVariant());
    d->Set("Termin", QVariant());
    EXPECT_FALSE(k->IsPending());
    EXPECT_FALSE(d->IsPending());
    EXPECT_FALSE(k->Column("Knt_FPlId").isValid());
    EXPECT_FALSE(k->Get("FormaPlatnosci").isValid());
    EXPECT_FALSE(d->Get("Termin").toDateTime().isValid());
    // Nothing over a value is still a change.
    k->Set("FormaPlatnosci", ToVariant(s->CreateObject("CDN.FormyPlatnosci")->Item("FPl_Nazwa='przelew'")));
    s->Save();
    k->Set("FormaPlatnosci", QVariant());
    EXPECT_TRUE(k->IsPending());
}

// A property named by a character array is the property the array spells
// when it is used, also when one buffer names one property after another
// (names spelled by literals are made once per literal).
TEST(ErpObjectModel, NameInAReusedBufferNamesWhatItSpellsNow)
{
    QTemporaryDir tmp;
    const DemoCompany demo = InitDemoCompany(tmp.path());
    auto s = Login::Create(demo.companyConnStr, "ADMIN")->CreateSession();
    auto k = s->CreateObject("CDN.Kontrahenci")->AddNew();
    const struct {
        const char* name;
        const char* value;
    } cases[] = {{"Nazwa1", "Pierwsza"}, {"Nazwa2", "Druga"}, {"Akronim", "KOD"}, {"Nazwa3", "Łódź"}};
    char buf[16];
    for (const auto& c : cases) {
        std::snprintf(buf, sizeof buf, "%s", c.name);
        k->Set(buf, c.value);
        SetProperty(ToVariant(k), buf, QString(c.value) + "!");
        EXPECT_EQ(k->Get(buf).toString(), QString(c.value) + "!") << c.name;
    }
    s->Save();
    DbRows q = DbLink(demo.companyConnStr)
                   .Exec("select Knt_Nazwa1, Knt_Nazwa2, Knt_Kod, Knt_Nazwa3 from CDN.Kontrahenci where Knt_KntId = ?",
                         {k->ID()});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Pierwsza!");
    EXPECT_EQ(q.value(1).toString(), "Druga!");
    EXPECT_EQ(q.value(2).toString(), "KOD!");
    EXPECT_EQ(q.value(3).toString(), "Łódź!");
    EXPECT_THROW(k->Set("NieMaTakiej", 1), QzError);
}

// A date given as a TDateTime number keeps the hour it names on the days a
// clock change skips or repeats an hour in the zone of the run.
TEST(ErpObjectModel, DateNumbersKeepTheirHourOnClockChangeDays)
{
    otherprogram::TimeZone zone("Europe/Warsaw");
    {
        QTemporaryDir tmp;
        const DemoCompany demo = InitDemoCompany(tmp.path());
        auto s = Login::Create(demo.companyConnStr, "ADMIN")->CreateSession();
        const struct {
            double number;
            const char* text;
        } cases[] = {
            {45382.5, "2024-03-31 12:00:00.000"},
            {45382.0 + 2.5 / 24, "2024-03-31 02:30:00.000"},
            {45592.5, "2024-10-27 12:00:00.000"},
            {45592.0 + 2.5 / 24, "2024-10-27 02:30:00.000"},
            {45351.75, "2024-02-29 18:00:00.000"},
        };
        for (const auto& c : cases) {
            auto d = s->CreateObject("CDN.DokumentyHaMag")->AddNew();
            d->Set("Termin", c.number);
            s->Save();
            DbRows q = DbLink(demo.companyConnStr).Exec("select TrN_Termin from CDN.TraNag where TrN_TrNID = ?", {d->ID()});
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), QString(c.text)) << c.number;
        }
    }
}

// One condition against two company databases: each checks the condition's
// columns against its own table.
TEST(ErpObjectModel, ItemChecksTheConditionAgainstEachDatabase)
{
    QTemporaryDir ta, tb;
    const DemoCompany a = InitDemoCompany(ta.path());
    const DemoCompany b = InitDemoCompany(tb.path());
    DbLink(a.companyConnStr).Exec("alter table CDN.FormyPlatnosci add column FPl_Dodatkowa varchar(10)");
    auto sa = Login::Create(a.companyConnStr, "ADMIN")->CreateSession();
    auto sb = Login::Create(b.companyConnStr, "ADMIN")->CreateSession();
    const QString cond = "FPl_Dodatkowa='x'";
    for (int round = 0; round < 2; ++round) {
        try {
            sa->CreateObject("CDN.FormyPlatnosci")->Item(cond);
            ADD_FAILURE() << "found";
        } catch (const QzError& e) {
            EXPECT_TRUE(e.Message().startsWith("Nie znaleziono obiektu")) << e.Message().toStdString();
        }
        try {
            sb->CreateObject("CDN.FormyPlatnosci")->Item(cond);
            ADD_FAILURE() << "found";
        } catch (const QzError& e) {
            EXPECT_EQ(e.Message().toStdString(), "Nieznana kolumna w warunku: FPl_Dodatkowa");
        }
    }
}

// An entry shows its contractor's tax id, unless one is written on it: the
// contractor without data keeps the tax id its document names.
TEST(ErpObjectModel, VatEntryKeepsATaxIdWrittenOnIt)
{
    QTemporaryDir tmp;
    const DemoCompany demo = InitDemoCompany(tmp.path());
    auto s = Login::Create(demo.companyConnStr, "ADMIN")->CreateSession();
    auto k = s->CreateObject("CDN.Kontrahenci")->AddNew();
    k->Set("Akronim", "ZNANY");
    k->Set("NipE", "1234563218");
    s->Save();
    auto rej = s->CreateObject("CDN.RejestryVat");
    auto znany = rej->AddNew();
    znany->Set("Rejestr", "SPRZEDAŻ");
    znany->Set("Dokument", "N/1");
    znany->Set("Podmiot", ToVariant(k));
    auto bezDanych = rej->AddNew();
    bezDanych->Set("Rejestr", "SPRZEDAŻ");
    bezDanych->Set("Dokument", "N/2");
    bezDanych->Set("Podmiot", ToVariant(s->CreateObject("CDN.Kontrahenci")->Item("Knt_Kod='!NIEOKREŚLONY!'")));
    bezDanych->Set("KntNipE", "5213003700");
    s->Save();
    EXPECT_EQ(znany->Column("VaN_KntNipE").toString(), "1234563218");
    EXPECT_EQ(bezDanych->Column("VaN_KntNipE").toString(), "5213003700");
    EXPECT_EQ(bezDanych->Get("KntNipE").toString(), "5213003700");
}
