#pragma once
// Makes the windows of the e-mail senders, the CRM tools and the payroll tools known to the dispatcher.
void RegisterMailCrmModuleWindows();
