/*
 * Holds the window-id table that the request dispatch looks up. The table is built once, on first
 * use, from literal entries and sorted by window id, so lookups can use a binary search.
 * FindDispatchEntry finds an id's entry. DispatchCaptions gives the selection window its button
 * texts, in table order. EffectiveWindowClass then decides which window class a chosen function
 * really opens, after reading the host settings file in DataDir.
 */
#include "host/dispatch_table.h"

#include "core/globals.h"

#include <QSettings>
#include <algorithm>

namespace {

using K = DispatchKind;

// Builds a function that the selection window offers. The caption is read as UTF-8 because the
// captions hold Polish letters; the class and RDOK kind are plain Latin-1 literals. An omitted
// rdok gives an empty string, so openModuleWindow leaves the window's RDOK field alone.
DispatchFunction F(const char* caption, const char* cls, const char* rdok = "", bool pumps = false)
{
    return {QString::fromUtf8(caption), QString::fromLatin1(cls), QString::fromLatin1(rdok), pumps};
}
// Builds the single function of a Direct entry. Its caption stays empty because no selection
// window is shown, and its rdok stays empty, so no RDOK field is written.
DispatchFunction D(const char* cls, bool pumps = false)
{
    return {QString(), QString::fromLatin1(cls), QString(), pumps};
}
// Named flag for the fourth argument of F and the second of D, so that table rows read as "Pumps"
// instead of a bare true.
constexpr bool Pumps = true;

// A Choice entry's function order is the order of its buttons. The 1-based number that the
// selection window returns indexes this vector, minus one. Reordering a list therefore changes
// which window each button opens.
std::vector<DispatchEntry> buildTable()
{
    std::vector<DispatchEntry> t = {
        {20100, K::Choice, {
            F("Płatności różnicowe do rejestru VAT zakupu", "TFrmRVAT_PPL"),
            F("Potrącenia na Fundusz promocji owoców i warzyw", "TFrmRVAT_FuPrOWa"),
            F("Import z pliku XML (SoftMedica)", "TFrmRVAT_import2"),
            F("Import z pliku DBF (Kamsoft)", "TFrmDBF2VAT"),
            F("Import VAT i DK z pliku XLS", "TFrmXLS2VK"),
            F("Import z pliku XML (Petrax)", "TFrmPetXml2vat"),
            F("Import z pliku EPP (Subiekt GT)", "TFrmSgt2VAT"),
            F("Import z pliku VAT_R (FPP, Klasyka)", "TFrmVatR2VAT"),
            F("Import z pliku XML (WF-Mag Win)", "TFrmWfmXml2vat"),
            F("Import PetroRetail/Lotos", "TFrmLotos2VAT"),
            F("Import z bazy Falcon", "TFrmFalcon2Vat"),
            F("Import z PDF (spółdzielnie)", "TFrmPDF2Vat"),
            F("Import z MC", "TFrmMC2Vat")}},
        {20200, K::Direct, {D("TfrmCrmSender")}},
        {20201, K::None, {}},
        {23007, K::Direct, {D("TFrmRaZozIz")}},
        {23008, K::Direct, {D("TFrmRozliczka")}},
        {23009, K::Direct, {D("TFrmPcm2RapKas")}},
        {23013, K::Direct, {D("TFrmZmKonPP")}},
        {24000, K::Choice, {F("Import dodatków pracowniczych", "TFrmDod4Prac")}},
        {24018, K::Direct, {D("TFrmKIP_memo")}},
        {25000, K::None, {}},
        {25001, K::Choice, {
            F("Import z plików XML", "TFrmXML_import", "302000"),
            F("Zbiorcze wysyłanie faktur emailem", "TFrmBatchFaSender", "302000", Pumps),
            F("Zbiorcze zatwierdzanie dokumentów", "TFrmZZdok", "302000", Pumps),
            F("Import Faktur sprzedaży z bazy PCMarket", "TFrmVaRar2", "302000"),
            F("Import Faktur sprzedaży z bazy PCMarket: NOWY", "TFrmVaRar3", "302000")}},
        {25003, K::Choice, {F("Dokumenty (OBD) jako atrybut", "TFrmTwrObd2Fa1")}},
        {25004, K::Choice, {
            F("PRP", "TFrmPRP"),
            F("Import/eksport pozycji dokumentu", "TFrmImportPozycji"),
            F("Atrybuty pozycji jako dok. z OBD", "TFrmTwrObd2Fa2")}},
        {25006, K::Choice, {
            F("PRP", "TFrmPRP"),
            F("Import/eksport pozycji dokumentu", "TFrmImportPozycji")}},
        {25010, K::None, {}},
        {25011, K::Direct, {D("TFrmImportPozycji")}},
        {25012, K::Choice, {F("Uniwersalny import z plików XML", "TFrmXML_import", "0")}},
        {25021, K::Choice, {
            F("Import z plików XML", "TFrmXML_import", "306000"),
            F("Import z plików XML WZ systemu Petrax", "TFrmXML_import2", "306000"),
            F("Oznaczanie WZ atrybutem ID operatora", "TFrmSkanNrWz")}},
        {25022, K::Choice, {
            F("PRP - proporcjonalne rabaty", "TFrmPRP"),
            F("Import/eksport pozycji dokumentu", "TFrmImportPozycji")}},
        {25023, K::Choice, {
            F("Import z plików XML", "TFrmXML_import", "307000"),
            F("Import z plików XLS lub CSV", "TFrmImport_z_XLS", "307000", Pumps),
            F("Import z RCP", "TFrmImport_z_RCP", "307000", Pumps),
            F("Zbiorowe zatwierdzanie dokumentów", "TFrmZZdok", "307000", Pumps),
            F("Notyfikacja emailowa braku FZ", "TFrmEmailNotifier", "307000", Pumps),
            F("Import z CSV (RCP2)", "TFrmImportRCP2", "307000", Pumps)}},
        {25024, K::Choice, {
            F("IMPOEXO", "TFrmImport_z_XLS", "307000", Pumps),
            F("Import/eksport pozycji dokumentu", "TFrmImportPozycji"),
            F("PRP", "TFrmPRP")}},
        {25026, K::Direct, {D("TFrmImportPozycji")}},
        {25028, K::Direct, {D("TFrmImportPozycji")}},
        {25029, K::Direct, {D("TFrmGenRWI", Pumps)}},
        {25030, K::Direct, {D("TFrmImportPozycji")}},
        {25031, K::Choice, {
            F("Import z plików XLS lub CSV", "TFrmImport_z_XLS", "303000", Pumps),
            F("Import z plików XML", "TFrmXML_import", "303000")}},
        {25032, K::Choice, {F("Import pozycji z plików XLS lub CSV", "TFrmImportPozycji")}},
        {25033, K::None, {}},
        {25039, K::Choice, {
            F("IMPOEXO", "TFrmImport_z_XLS", "308000", Pumps),
            F("Import/eksport pozycji dokumentu", "TFrmImportPozycji"),
            F("PRP", "TFrmPRP")}},
        {25040, K::Choice, {
            F("Import z plików XML", "TFrmXML_import", "308000"),
            F("Import z plików XLS lub CSV", "TFrmImport_z_XLS", "308000", Pumps)}},
        {25041, K::Choice, {
            F("Import z plików XLS", "TFrmImport_z_XLS", "309000", Pumps),
            F("Import z plików XML", "TFrmXML_import", "309000")}},
        {25042, K::Choice, {F("Import/eksport pozycji dokumentu", "TFrmImportPozycji")}},
        {25043, K::Choice, {F("Import z plików XML", "TFrmXML_import", "317000")}},
        {25045, K::Choice, {F("Import z plików XLS lub CSV (murvek)", "TFrmImportPozycji")}},
        {26001, K::Choice, {
            F("Import dekretów z Fidelio (pliki CLHF/GL/HD)", "TFrmCLHFFix"),
            F("Import dekretów z RWS/PWP (pliki txt)", "TFrmDid2Uv"),
            F("Import produkcji Falcon XML RWS/PWP (pliki csv+xml)", "TProXML2Ks")}},
        {29045, K::Choice, {
            F("Import z XLS", "TFrmImport_z_XLS", "305000", Pumps),
            F("Import z plików XML", "TFrmXML_import", "305000"),
            F("Import Raportów Kasowych z plików TXT", "TFrmVaRar", "305000"),
            F("Zbiorowe zatwierdzanie dokumentów", "TFrmZZdok", "305000", Pumps),
            F("Import Paragonów z bazy PCMarket", "TFrmVaRar2", "305000"),
            F("Import Paragonów z bazy PCMarket: NOWY", "TFrmVaRar3", "305000")}},
        {29046, K::Choice, {
            F("Import z pliku XLS", "TFrmImport_z_XLS", "301000", Pumps),
            F("Import z plików XML", "TFrmXML_import", "301000"),
            F("Zbiorcze wysyłanie faktur emailem", "TFrmBatchFaSender", "301000", Pumps),
            F("Zbiorowe zatwierdzanie dokumentów", "TFrmZZdok", "301000", Pumps)}},
        {29047, K::Choice, {
            F("Proporcjonalne Rabaty Pozycji", "TFrmPRP"),
            F("Import/eksport pozycji dokumentu", "TFrmImportPozycji")}},
        {29070, K::Choice, {F("Import Rabatów i atrybutów", "TFrmXLS2Rabat")}},
        {29094, K::Choice, {F("Wyodrębnianie zadań cyklicznych", "TfrmCrmWyCykliczne")}},
        {29109, K::Choice, {F("Import z plików XML", "TFrmXML_import", "320000")}},
        {29110, K::Choice, {
            F("Proporcjonalne Rabaty Pozycji", "TFrmPRP"),
            F("Import/eksport pozycji dokumentu", "TFrmImportPozycji")}},
    };
    // FindDispatchEntry's binary search depends on this ascending order, so rows may be added
    // anywhere in the list above. Ids must stay unique: std::sort is not stable, so with a
    // duplicate id it would be unspecified which entry a lookup finds.
    std::sort(t.begin(), t.end(), [](const DispatchEntry& a, const DispatchEntry& b) { return a.procId < b.procId; });
    return t;
}

}  // namespace

const std::vector<DispatchEntry>& DispatchTable()
{
    // Function-local static: the table is built and sorted once, on the first call from any
    // caller, and the reference stays valid until the process ends.
    static const std::vector<DispatchEntry> table = buildTable();
    return table;
}

const DispatchEntry* FindDispatchEntry(uint32_t procId)
{
    const auto& t = DispatchTable();
    // lower_bound gives the first entry whose id is not below procId. For 25005 it lands on 25006;
    // the ids differ, so the result is null and the caller shows the unknown-id window. For 25006
    // the ids match and the entry itself is returned.
    auto it = std::lower_bound(t.begin(), t.end(), procId,
                               [](const DispatchEntry& e, uint32_t id) { return e.procId < id; });
    return (it != t.end() && it->procId == procId) ? &*it : nullptr;
}

// For a Direct entry the list holds one empty string, because D leaves the caption empty.
QStringList DispatchCaptions(const DispatchEntry& entry)
{
    QStringList out;
    for (const DispatchFunction& f : entry.functions)
        out << f.caption;
    return out;
}

QString HostSettingsPath()
{
    // Computed from DataDir on each call, so it follows any later change to DataDir.
    return DataDir + "/qz_host.ini";
}

QString EffectiveWindowClass(const DispatchFunction& f)
{
    // Only this one class can be swapped; every other function's class is returned unchanged. The
    // settings file is opened on every call, so changing it takes effect at the next dispatch
    // without a restart. A missing file or key reads as false and keeps TFrmRVAT_import2.
    if (f.windowClass == "TFrmRVAT_import2") {
        QSettings s(HostSettingsPath(), QSettings::IniFormat);
        if (s.value("Dispatch/StaryImportSoftMedica", false).toBool())
            return "TFrmRVAT_import";
    }
    return f.windowClass;
}
