#include "trade/module_windows.h"

#include "platform/shell/window_registry.h"
#include "trade/genrwi.h"
#include "trade/importpozycji.h"
#include "trade/importrcp2.h"
#include "trade/importxls.h"
#include "trade/kod128.h"
#include "trade/skannrwz.h"
#include "trade/twrobd2fa.h"
#include "trade/prp.h"
#include "trade/wybortowaru.h"
#include "trade/xmlimport.h"
#include "trade/xls2rabat.h"
#include "trade/xmlimport2.h"
#include "trade/zzdok.h"

void RegisterTradeModuleWindows()
{
    RegisterModuleWindow("TFrmXML_import", [] { return new TFrmXML_import(); });
    RegisterModuleWindow("TFrmXML_import2", [] { return new TFrmXML_import2(); });
    RegisterModuleWindow("TFrmWyborTowaru", [] { return new TFrmWyborTowaru(); });
    RegisterModuleWindow("TFrmKod128", [] { return new TFrmKod128(); });
    RegisterModuleWindow("TLabelPreview", [] { return new TLabelPreview(); });
    RegisterModuleWindow("TFrmZZdok", [] { return new TFrmZZdok(); });
    RegisterModuleWindow("TFrmTwrObd2Fa1", [] { return new TFrmTwrObd2Fa1(); });
    RegisterModuleWindow("TFrmTwrObd2Fa2", [] { return new TFrmTwrObd2Fa2(); });
    RegisterModuleWindow("TFrmSkanNrWz", [] { return new TFrmSkanNrWz(); });
    RegisterModuleWindow("TFrmXLS2Rabat", [] { return new TFrmXLS2Rabat(); });
    RegisterModuleWindow("TFrmImportPozycji", [] { return new TFrmImportPozycji(); });
    RegisterModuleWindow("TFrmGenRWI", [] { return new TFrmGenRWI(); });
    RegisterModuleWindow("TFrmPRP", [] { return new TFrmPRP(); });
    // Documents from sheets, CSV and time-clock files.
    RegisterModuleWindow("TFrmImport_z_XLS", [] { return new TFrmImport_z_XLS(); });
    RegisterModuleWindow("TFrmImport_z_RCP", [] { return new TFrmImport_z_RCP(); });
    RegisterModuleWindow("TFrmImportRCP2", [] { return new TFrmImportRCP2(); });
}
