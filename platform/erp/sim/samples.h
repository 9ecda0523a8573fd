#pragma once
// What "init" leaves beside the demo company so that a person can try the
// add-on at once: sample source files in "DIR-samples/" (see
// erp::DemoSamplesDir: outside the databases' folder) and the list filters the
// demo company's windows hand to the add-on.
#include <QString>

namespace erp {
struct DemoCompany;
}

// Writes the sample files into erp::DemoSamplesDir(DIR) and adds to the demo company what
// they refer to (a customer the first sample sells to); returns the folder.
QString WriteDemoSamples(const erp::DemoCompany& company);
// Writes DIR/filtry.ini: the list filter of each demo window.
void WriteDemoFilters(const QString& dir);
// The demo company's filter for a window id (empty when it defines none).
QString DemoFilter(const QString& dir, int window);
