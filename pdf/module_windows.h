#pragma once
// Makes the PDF invoice import window known to the dispatcher.
void RegisterPdfModuleWindows();
