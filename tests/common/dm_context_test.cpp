/*
 * Checks the TOptimaObj context object. Login reads the session's "Login" property, accepts only
 * an object whose ClassName is "Login", and keeps it once found; an empty result is asked for
 * again on the next call. Setting the ADO connection string hands it to the module the global DM
 * points at, without connecting.
 */
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/erp/erpobject.h"

#include <gtest/gtest.h>

namespace {

class FakeLogin : public erp::ErpObject {
public:
    explicit FakeLogin(QString cls) : cls_(std::move(cls)) {}
    QString ClassName() const override { return cls_; }

private:
    QString cls_;
};

// A session whose "Login" property is counted.
class FakeSession : public erp::ErpObject {
public:
    QString ClassName() const override { return "IAdoSession"; }
    // Counts only reads of "Login"; other names fall through to the base object.
    QVariant Get(const QString& name) override
    {
        if (name != "Login")
            return erp::ErpObject::Get(name);
        ++reads;
        return login ? erp::ToVariant(login) : QVariant();
    }
    erp::ObjectPtr login;
    int reads = 0;
};

TEST(ContextObject, LoginIsFetchedOnceFromTheSession)
{
    TOptimaObj ctx;
    EXPECT_EQ(ctx.Login(), nullptr);  // no session yet: empty, no error
    EXPECT_FALSE(ctx.DokHaMag().isValid());
    ctx.SetSrcTwr_Kod("X");
    // Without a session the setter has no effect, and the code reads as empty.
    EXPECT_EQ(ctx.SrcTwr_Kod(), "");

    auto session = std::make_shared<FakeSession>();
    ctx.SetSesja(erp::ToVariant(session));
    EXPECT_EQ(ctx.Login(), nullptr);  // the session has no login: tried again next time
    session->login = std::make_shared<FakeLogin>("Connection");
    EXPECT_EQ(ctx.Login(), nullptr);  // not a login
    session->login = std::make_shared<FakeLogin>("Login");
    EXPECT_EQ(ctx.Login(), session->login);
    // Once a login is held, further calls read nothing from the session.
    const int reads = session->reads;
    EXPECT_EQ(ctx.Login(), session->login);
    EXPECT_EQ(session->reads, reads);
}

TEST(ContextObject, ConnectionStringGoesToTheDataModule)
{
    TDM dm;
    // The setter reaches the module through the global DM, which is cleared at the end so that it
    // does not outlive dm.
    DM = &dm;
    TOptimaObj ctx;
    ctx.SetAdoConnectionString("Provider=QZSQLite;Data Source=/nie/ma.db;");
    EXPECT_EQ(dm.AC.ConnectionString(), "Provider=QZSQLite;Data Source=/nie/ma.db;");
    EXPECT_FALSE(dm.AC.Connected());
    DM = nullptr;
}

}  // namespace
