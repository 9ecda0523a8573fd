/*
 * Registers six window classes of the e-mail, CRM and payroll modules with the window registry
 * under their class names. Each entry pairs the name with a lambda that creates a new instance of
 * that window on every call.
 */
#include "mail_crm/module_windows.h"

#include "platform/shell/window_registry.h"
#include "mail_crm/crm_forms.h"
#include "mail_crm/dokmailsender_form.h"
#include "mail_crm/payroll_forms.h"

void RegisterMailCrmModuleWindows()
{
    RegisterModuleWindow("TFrmBatchFaSender", [] { return new TFrmBatchFaSender(); });
    RegisterModuleWindow("TFrmEmailNotifier", [] { return new TFrmEmailNotifier(); });
    RegisterModuleWindow("TfrmCrmSender", [] { return new TfrmCrmSender(); });
    RegisterModuleWindow("TfrmCrmWyCykliczne", [] { return new TfrmCrmWyCykliczne(); });
    RegisterModuleWindow("TFrmDod4Prac", [] { return new TFrmDod4Prac(); });
    RegisterModuleWindow("TFrmKIP_memo", [] { return new TFrmKIP_memo(); });
}
