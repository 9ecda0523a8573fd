#pragma once
// Makes the VAT register importers' windows known to the dispatcher.
void RegisterVatImportModuleWindows();
