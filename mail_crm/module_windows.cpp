#include "mail_crm/module_windows.h"

#include "host/window_registry.h"
#include "mail_crm/dokmailsender_form.h"

void RegisterMailCrmModuleWindows()
{
    RegisterModuleWindow("TFrmBatchFaSender", [] { return new TFrmBatchFaSender(); });
    RegisterModuleWindow("TFrmEmailNotifier", [] { return new TFrmEmailNotifier(); });
}
