#include "vat_import/module_windows.h"

#include "host/window_registry.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/softmedica.h"
#include "vat_import/vatr2vat.h"
#include "vat_import/wfmxml2vat.h"

void RegisterVatImportModuleWindows()
{
    RegisterModuleWindow("TFrmVatR2VAT", [] { return new TFrmVatR2VAT(); });
    RegisterModuleWindow("TFrmPetXml2vat", [] { return new TFrmPetXml2vat(); });
    RegisterModuleWindow("TFrmRVAT_import2", [] { return new TFrmRVAT_import2(); });
    RegisterModuleWindow("TFrmRVAT_import", [] { return new TFrmRVAT_import(); });
    RegisterModuleWindow("TFrmWfmXml2vat", [] { return new TFrmWfmXml2vat(); });
}
