#include "trade/module_windows.h"

#include "host/window_registry.h"
#include "trade/genrwi.h"
#include "trade/importpozycji.h"
#include "trade/kod128.h"
#include "trade/prp.h"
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
    RegisterModuleWindow("TFrmImportPozycji", [] { return new TFrmImportPozycji(); });
    RegisterModuleWindow("TFrmGenRWI", [] { return new TFrmGenRWI(); });
    RegisterModuleWindow("TFrmPRP", [] { return new TFrmPRP(); });
}
