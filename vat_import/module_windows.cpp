#include "vat_import/module_windows.h"

#include "host/window_registry.h"
#include "vat_import/dbf2vat.h"
#include "vat_import/vatr2vat.h"

void RegisterVatImportModuleWindows()
{
    RegisterModuleWindow("TFrmVatR2VAT", [] { return new TFrmVatR2VAT(); });
    RegisterModuleWindow("TFrmDBF2VAT", [] { return new TFrmDBF2VAT(); });
}
