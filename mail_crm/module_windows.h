#pragma once
// Makes the e-mail senders' windows known to the dispatcher.
void RegisterMailCrmModuleWindows();
