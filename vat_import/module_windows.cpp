#include "vat_import/module_windows.h"

#include "host/window_registry.h"
#include "vat_import/epp2vat.h"
#include "vat_import/falcon2vat.h"
#include "vat_import/mc2vat.h"
#include "vat_import/vatr2vat.h"

void RegisterVatImportModuleWindows()
{
    RegisterModuleWindow("TFrmVatR2VAT", [] { return new TFrmVatR2VAT(); });
    RegisterModuleWindow("TFrmSgt2VAT", [] { return new TFrmSgt2VAT(); });
    RegisterModuleWindow("TFrmLotos2VAT", [] { return new TFrmLotos2VAT(); });
    RegisterModuleWindow("TFrmMC2Vat", [] { return new TFrmMC2Vat(); });
    RegisterModuleWindow("TFrmFalcon2Vat", [] { return new TFrmFalcon2Vat(); });
}
