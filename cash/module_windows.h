#pragma once
// Makes the cash, bank and posting modules' windows known to the dispatcher.
void RegisterCashModuleWindows();
