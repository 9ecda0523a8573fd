/*
 * Registers the cash, bank and posting windows with the window registry. Each entry pairs a class
 * name with a lambda that builds a new window of that class, with no parent, when the registry
 * asks for it by that name.
 */
#include "cash/module_windows.h"

#include "cash/postings/dekret_forms.h"
#include "cash/bank/razoziz_form.h"
#include "cash/advances/rozliczka_form.h"
#include "cash/advances/zmkonpp_form.h"
#include "cash/shop/shop_forms.h"
#include "platform/shell/window_registry.h"

void RegisterCashModuleWindows()
{
    RegisterModuleWindow("TFrmRaZozIz", [] { return new TFrmRaZozIz(); });
    RegisterModuleWindow("TFrmCLHFFix", [] { return new TFrmCLHFFix(); });
    RegisterModuleWindow("TFrmDid2Uv", [] { return new TFrmDid2Uv(); });
    RegisterModuleWindow("TProXML2Ks", [] { return new TProXML2Ks(); });
    RegisterModuleWindow("TFrmRozliczka", [] { return new TFrmRozliczka(); });
    RegisterModuleWindow("TFrmZmKonPP", [] { return new TFrmZmKonPP(); });
    RegisterModuleWindow("TFrmVaRar", [] { return new TFrmVaRar(); });
    RegisterModuleWindow("TFrmVaRar2", [] { return new TFrmVaRar2(); });
    RegisterModuleWindow("TFrmVaRar3", [] { return new TFrmVaRar3(); });
    RegisterModuleWindow("TFrmPcm2RapKas", [] { return new TFrmPcm2RapKas(); });
}
