// The one place where the host names the module libraries: each brings its
// windows through its registration routine.
#include "host/all_module_windows.h"

#include "cash/module_windows.h"
#include "mail_crm/module_windows.h"
#include "pdf/module_windows.h"
#include "trade/module_windows.h"
#include "vat_import/module_windows.h"

#include <mutex>

void RegisterAllModuleWindows()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterVatImportModuleWindows();
        RegisterTradeModuleWindows();
        RegisterPdfModuleWindows();
        RegisterMailCrmModuleWindows();
        RegisterCashModuleWindows();
    });
}
