#pragma once
// Makes the trade document importers' windows known to the dispatcher.
void RegisterTradeModuleWindows();
