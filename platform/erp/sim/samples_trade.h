#pragma once
// Sample files of the document lists' imports (sheets, time clocks, document
// positions, discounts), written beside the demo company by "init".
#include <QString>

// Writes them into the samples folder; they name the demo company's
// contractors, goods and time-clock card.
void WriteTradeSamples(const QString& samples);
