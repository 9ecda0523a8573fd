#include "cash/module_windows.h"

#include "cash/razoziz_form.h"
#include "host/window_registry.h"

void RegisterCashModuleWindows()
{
    RegisterModuleWindow("TFrmRaZozIz", [] { return new TFrmRaZozIz(); });
}
