/*
 * Registers the PDF-to-VAT window by class name so the shell can create it.
 */
#include "pdf/module_windows.h"

#include "platform/shell/window_registry.h"
#include "pdf/ui/updf2vat.h"

void RegisterPdfModuleWindows()
{
    RegisterModuleWindow("TFrmPDF2Vat", [] { return new TFrmPDF2Vat(); });
}
