#include "trade/module_windows.h"

#include "host/window_registry.h"
#include "trade/importrcp2.h"
#include "trade/importxls.h"
#include "trade/kod128.h"
#include "trade/wybortowaru.h"
#include "trade/xmlimport.h"
#include "trade/xmlimport2.h"

void RegisterTradeModuleWindows()
{
    RegisterModuleWindow("TFrmXML_import", [] { return new TFrmXML_import(); });
    RegisterModuleWindow("TFrmXML_import2", [] { return new TFrmXML_import2(); });
    RegisterModuleWindow("TFrmWyborTowaru", [] { return new TFrmWyborTowaru(); });
    RegisterModuleWindow("TFrmKod128", [] { return new TFrmKod128(); });
    RegisterModuleWindow("TLabelPreview", [] { return new TLabelPreview(); });
    // Documents from sheets, CSV and time-clock files.
    RegisterModuleWindow("TFrmImport_z_XLS", [] { return new TFrmImport_z_XLS(); });
    RegisterModuleWindow("TFrmImport_z_RCP", [] { return new TFrmImport_z_RCP(); });
    RegisterModuleWindow("TFrmImportRCP2", [] { return new TFrmImportRCP2(); });
}
