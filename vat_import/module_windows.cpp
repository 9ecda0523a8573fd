/*
 * Registers each VAT-import window with the shell's window registry under its class name, paired
 * with a factory that builds a new instance on every call, so the registry can open any of these
 * importers by name.
 */
#include "vat_import/module_windows.h"

#include "platform/shell/window_registry.h"
#include "vat_import/dbf2vat.h"
#include "vat_import/epp2vat.h"
#include "vat_import/falcon2vat_form.h"
#include "vat_import/mc2vat.h"
#include "vat_import/rvat_platnosci.h"
#include "vat_import/vatr2vat.h"
#include "vat_import/xls2vk.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/softmedica.h"
#include "vat_import/vatr2vat.h"
#include "vat_import/wfmxml2vat.h"

void RegisterVatImportModuleWindows()
{
    // The string is the key the registry is given and the lambda builds the class spelled the same
    // way; a key and a lambda that name different classes would open the wrong window.
    RegisterModuleWindow("TFrmVatR2VAT", [] { return new TFrmVatR2VAT(); });
    RegisterModuleWindow("TFrmDBF2VAT", [] { return new TFrmDBF2VAT(); });
    RegisterModuleWindow("TFrmXLS2VK", [] { return new TFrmXLS2VK(); });
    RegisterModuleWindow("TFrmRVAT_PPL", [] { return new TFrmRVAT_PPL(); });
    RegisterModuleWindow("TFrmRVAT_FuPrOWa", [] { return new TFrmRVAT_FuPrOWa(); });
    RegisterModuleWindow("TFrmSgt2VAT", [] { return new TFrmSgt2VAT(); });
    RegisterModuleWindow("TFrmLotos2VAT", [] { return new TFrmLotos2VAT(); });
    RegisterModuleWindow("TFrmMC2Vat", [] { return new TFrmMC2Vat(); });
    RegisterModuleWindow("TFrmFalcon2Vat", [] { return new TFrmFalcon2Vat(); });
    RegisterModuleWindow("TFrmPetXml2vat", [] { return new TFrmPetXml2vat(); });
    RegisterModuleWindow("TFrmRVAT_import2", [] { return new TFrmRVAT_import2(); });
    RegisterModuleWindow("TFrmRVAT_import", [] { return new TFrmRVAT_import(); });
    RegisterModuleWindow("TFrmWfmXml2vat", [] { return new TFrmWfmXml2vat(); });
}
