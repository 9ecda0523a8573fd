/*
 * Keeps the one ERP context of the process, passes a new connection string on to the data module,
 * and fetches the ERP login on demand.
 */
#include "common/optimaobj.h"

#include "common/dm.h"

TOptimaObj* OptimaObj = nullptr;

void TOptimaObj::SetAdoConnectionString(const QString& v)
{
    FConnStr = v;
    if (DM)
        DM->AC.SetConnectionString(v);
}

erp::ObjectPtr TOptimaObj::Login()
{
    // A login that is already held is returned at once; a null one is looked up again on every
    // call.
    if (FLogin)
        return FLogin;
    try {
        if (FSesja.isValid()) {
            // Only a login object answers the query for the login interface.
            erp::ObjectPtr o = erp::FromVariant(erp::GetProperty(FSesja, "Login"));
            FLogin = (o && o->ClassName() == "Login") ? o : nullptr;
        }
    } catch (...) {
        FLogin = nullptr;
    }
    return FLogin;
}
