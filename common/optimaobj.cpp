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
    if (FLogin)
        return FLogin;
    try {
        if (FSesja.isValid())
            FLogin = erp::FromVariant(erp::GetProperty(FSesja, "Login"));
    } catch (...) {
        FLogin = nullptr;
    }
    return FLogin;
}
