#pragma once
// The add-on's own settings that "init" writes into the add-on's data folder
// (LocalAppDataFolder() + "/QZ", where the program reads them) so that the
// modules work on the demo company at once. A settings file that exists, and
// a key a person has set, are left as they are.
#include <QString>

namespace erp {
struct DemoCompany;
}

// The add-on's data folder ("QZ" in the user's data folder); created when missing.
QString AddonDataDir();

// The folder of the sample TXT till reports ("raporty_txt" in the samples folder).
QString DemoTillReportsDir(const QString& samples);

// Writes the settings of the MC import (qz_mc2vat_cfg.xml: the demo company's
// database, the samples folder, the sales register), of the XML document
// import (qz_host.ini [Dokumenty]: the namespace of the ERP's document export
// the samples use and the demo company's own tax id; [Pliki] Folder: the
// samples folder, where the file dialogs open; sciezka.txt: the
// samples' "xml" folder) and of the TXT till reports (sciezka_pa.txt: the
// folder of the sample report; pa_cfg.txt: the goods "T999" at 3 zł per kg),
// and the last choices of the windows whose lists hold several entries on the
// demo company (qz_host.ini [OstatniWybor]: register and journal of the XLS
// import, journal of the posting imports; defdok.txt: the KP and KW
// definitions of the advance settlement).
void WriteDemoAddonSettings(const erp::DemoCompany& company, const QString& samples);

// The demo company's own tax id, as qz_host.ini names it (NipFirmy).
inline constexpr const char* kDemoNipFirmy = "7792000001";
// The namespace of the ERP's document export in the samples (NamespaceOptima).
inline constexpr const char* kDemoNamespaceOptima = "http://www.cdn.com.pl/optima/dokument";
