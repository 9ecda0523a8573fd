// The dispatch table as data: window ids, their functions in order, kinds,
// captions and the "pumps first" marks.
#include "host/dispatch_table.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// id -> "kind|class:rdok:pumps,..." (kind C choice, D direct, N nothing).
const QMap<uint32_t, QString> Expected = {
    {20100, "C|TFrmRVAT_PPL::,TFrmRVAT_FuPrOWa::,TFrmRVAT_import2::,TFrmDBF2VAT::,TFrmXLS2VK::,TFrmPetXml2vat::,"
            "TFrmSgt2VAT::,TFrmVatR2VAT::,TFrmWfmXml2vat::,TFrmLotos2VAT::,TFrmFalcon2Vat::,TFrmPDF2Vat::,TFrmMC2Vat::"},
    {20200, "D|TfrmCrmSender::"},
    {20201, "N|"},
    {23007, "D|TFrmRaZozIz::"},
    {23008, "D|TFrmRozliczka::"},
    {23009, "D|TFrmPcm2RapKas::"},
    {23013, "D|TFrmZmKonPP::"},
    {24000, "C|TFrmDod4Prac::"},
    {24018, "D|TFrmKIP_memo::"},
    {25000, "N|"},
    {25001, "C|TFrmXML_import:302000:,TFrmBatchFaSender:302000:p,TFrmZZdok:302000:p,TFrmVaRar2:302000:,"
            "TFrmVaRar3:302000:"},
    {25003, "C|TFrmTwrObd2Fa1::"},
    {25004, "C|TFrmPRP::,TFrmImportPozycji::,TFrmTwrObd2Fa2::"},
    {25006, "C|TFrmPRP::,TFrmImportPozycji::"},
    {25010, "N|"},
    {25011, "D|TFrmImportPozycji::"},
    {25012, "C|TFrmXML_import:0:"},
    {25021, "C|TFrmXML_import:306000:,TFrmXML_import2:306000:,TFrmSkanNrWz::"},
    {25022, "C|TFrmPRP::,TFrmImportPozycji::"},
    {25023, "C|TFrmXML_import:307000:,TFrmImport_z_XLS:307000:p,TFrmImport_z_RCP:307000:p,TFrmZZdok:307000:p,"
            "TFrmEmailNotifier:307000:p,TFrmImportRCP2:307000:p"},
    {25024, "C|TFrmImport_z_XLS:307000:p,TFrmImportPozycji::,TFrmPRP::"},
    {25026, "D|TFrmImportPozycji::"},
    {25028, "D|TFrmImportPozycji::"},
    {25029, "D|TFrmGenRWI::p"},
    {25030, "D|TFrmImportPozycji::"},
    {25031, "C|TFrmImport_z_XLS:303000:p,TFrmXML_import:303000:"},
    {25032, "C|TFrmImportPozycji::"},
    {25033, "N|"},
    {25039, "C|TFrmImport_z_XLS:308000:p,TFrmImportPozycji::,TFrmPRP::"},
    {25040, "C|TFrmXML_import:308000:,TFrmImport_z_XLS:308000:p"},
    {25041, "C|TFrmImport_z_XLS:309000:p,TFrmXML_import:309000:"},
    {25042, "C|TFrmImportPozycji::"},
    {25043, "C|TFrmXML_import:317000:"},
    {25045, "C|TFrmImportPozycji::"},
    {26001, "C|TFrmCLHFFix::,TFrmDid2Uv::,TProXML2Ks::"},
    {29045, "C|TFrmImport_z_XLS:305000:p,TFrmXML_import:305000:,TFrmVaRar:305000:,TFrmZZdok:305000:p,"
            "TFrmVaRar2:305000:,TFrmVaRar3:305000:"},
    {29046, "C|TFrmImport_z_XLS:301000:p,TFrmXML_import:301000:,TFrmBatchFaSender:301000:p,TFrmZZdok:301000:p"},
    {29047, "C|TFrmPRP::,TFrmImportPozycji::"},
    {29070, "C|TFrmXLS2Rabat::"},
    {29094, "C|TfrmCrmWyCykliczne::"},
    {29109, "C|TFrmXML_import:320000:"},
    {29110, "C|TFrmPRP::,TFrmImportPozycji::"},
};

// Renders an entry in Expected's "kind|class:rdok:pumps" form, so one string comparison checks the
// kind, the function order, each rdok and each pumps-first mark.
QString Describe(const DispatchEntry& e)
{
    // Any kind other than Choice or Direct is written as N.
    QString s = e.kind == DispatchKind::Choice ? "C|" : e.kind == DispatchKind::Direct ? "D|" : "N|";
    QStringList fs;
    for (const DispatchFunction& f : e.functions)
        fs << f.windowClass + ":" + f.rdok + ":" + (f.pumpsFirst ? "p" : "");
    // An entry without functions yields only its kind prefix, such as "N|".
    return s + fs.join(',');
}

// Builds an id-to-description map from the whole table. Comparing the key lists first catches
// extra or missing ids; each value is then compared with its id in the failure message.
TEST(DispatchTable, EveryWindowIdWithItsFunctions)
{
    QMap<uint32_t, QString> actual;
    for (const DispatchEntry& e : DispatchTable())
        actual[e.procId] = Describe(e);
    EXPECT_EQ(actual.keys(), Expected.keys());
    for (auto it = Expected.begin(); it != Expected.end(); ++it)
        EXPECT_EQ(actual.value(it.key()), it.value()) << it.key();
    // FindDispatchEntry returns nullptr for ids outside the table, including 0, the largest 32-bit
    // value and 20101, which lies between the listed 20100 and 20200.
    for (uint32_t unknown : {0u, 12345u, 4294967295u, 20101u})
        EXPECT_EQ(FindDispatchEntry(unknown), nullptr) << unknown;
}

TEST(DispatchTable, CaptionsAsShown)
{
    // Dereferences the lookup unchecked, so it is only called with ids listed in the table.
    auto captions = [](uint32_t id) { return DispatchCaptions(*FindDispatchEntry(id)); };
    // Captions come in the same order as the entry's functions.
    EXPECT_EQ(captions(20100), (QStringList{
        "Płatności różnicowe do rejestru VAT zakupu", "Potrącenia na Fundusz promocji owoców i warzyw",
        "Import z pliku XML (SoftMedica)", "Import z pliku DBF (Kamsoft)", "Import VAT i DK z pliku XLS",
        "Import z pliku XML (Petrax)", "Import z pliku EPP (Subiekt GT)", "Import z pliku VAT_R (FPP, Klasyka)",
        "Import z pliku XML (WF-Mag Win)", "Import PetroRetail/Lotos", "Import z bazy Falcon",
        "Import z PDF (spółdzielnie)", "Import z MC"}));
    // The batch approval is "Zbiorcze" in one window and "Zbiorowe" in three.
    EXPECT_EQ(captions(25001).at(2), "Zbiorcze zatwierdzanie dokumentów");
    // contains accepts the caption anywhere in each list.
    for (uint32_t id : {25023u, 29045u, 29046u})
        EXPECT_TRUE(captions(id).contains("Zbiorowe zatwierdzanie dokumentów")) << id;
    EXPECT_EQ(captions(25012), QStringList{"Uniwersalny import z plików XML"});
    EXPECT_EQ(captions(24000), QStringList{"Import dodatków pracowniczych"});
    EXPECT_EQ(captions(26001), (QStringList{"Import dekretów z Fidelio (pliki CLHF/GL/HD)",
                                            "Import dekretów z RWS/PWP (pliki txt)",
                                            "Import produkcji Falcon XML RWS/PWP (pliki csv+xml)"}));
    EXPECT_EQ(captions(25024), (QStringList{"IMPOEXO", "Import/eksport pozycji dokumentu", "PRP"}));
    // The same class can carry different captions in different entries: TFrmImportPozycji is
    // "Import/eksport pozycji dokumentu" in 25024 but the text checked here in 25045.
    EXPECT_EQ(captions(25045), QStringList{"Import z plików XLS lub CSV (murvek)"});
    EXPECT_EQ(captions(29070), QStringList{"Import Rabatów i atrybutów"});
}

}  // namespace
