/*
 * Pairs each trade window class name with a factory that builds a new, parentless instance of that
 * class each time it is called. Registration happens only when RegisterTradeModuleWindows runs,
 * and each window is reachable under exactly the string given here. The strings match the class
 * names character for character, so a lookup spelled differently finds nothing.
 */
#include "trade/module_windows.h"

#include "platform/shell/window_registry.h"
#include "trade/tools/genrwi.h"
#include "trade/tools/importpozycji.h"
#include "trade/documents/importrcp2.h"
#include "trade/documents/importxls.h"
#include "trade/barcodes/kod128.h"
#include "trade/tools/skannrwz.h"
#include "trade/tools/twrobd2fa.h"
#include "trade/tools/prp.h"
#include "trade/documents/wybortowaru.h"
#include "trade/documents/xmlimport.h"
#include "trade/tools/xls2rabat.h"
#include "trade/documents/xmlimport2.h"
#include "trade/tools/zzdok.h"

void RegisterTradeModuleWindows()
{
    RegisterModuleWindow("TFrmXML_import", [] { return new TFrmXML_import(); });
    // Both XML import windows are registered, each under its own class name, so both can be opened
    // independently.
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
