/*
 * Lists each reader of outside files as a named Reader with its file kind and a run function, so a
 * test can feed one file to every reader and compare what each shows. Each run builds a fresh
 * reader object and hooks its warning, memo or log callbacks into a list of seen lines. It answers
 * those lines joined by newlines, followed by the message of any exception Thrown caught. Bank
 * wraps the statement formats the same way. The VAT and DK sheet reader borrows the global data
 * module, or makes one for the call.
 */
#pragma once
// Every reader of a file from outside the add-on, each started at its entry
// the way its window starts it, with what it shows the user (a box, a memo
// line or the error it raises). The size-bound test and benchmark run each
// over a huge file.
#include "cash/postings/dekret.h"
#include "cash/bank/razoziz.h"
#include "cash/shop/tillreport.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "common/xmldoc.h"
#include "mail_crm/payroll.h"
#include "pdf/pdfimp.h"
#include "platform/db/filetable.h"
#include "trade/tools/pozycjelinia.h"
#include "trade/documents/tekstplik.h"
#include "vat_import/epp2vat.h"
#include "vat_import/mc2vat.h"
#include "vat_import/softmedica.h"
#include "vat_import/vatpattern.h"
#include "vat_import/vatr2vat.h"
#include "vat_import/xls2vk.h"
#include "common/dm.h"

#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace outside {

// name labels the reader, kind is the OutsideFileKind it reads, and run answers the text the user
// would see.
struct Reader {
    const char* name;
    OutsideFileKind kind;
    // Runs the reader over the file; what the user sees of its refusal.
    std::function<QString(const QString& path)> run;
};

// The message of whatever the call throws; "" when it throws nothing.
inline QString Thrown(const std::function<void()>& f)
{
    // Only QzError and std::exception are caught; anything else still propagates. A QzError gives
    // its Message(), and a standard exception gives its what() read as UTF-8.
    try {
        f();
    } catch (const QzError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

inline QString Bank(TRodzajPliku rodzaj, const QString& path)
{
    TRaZozIz e;
    QStringList seen;
    e.OnWarning = [&](const QString& t) { seen << t; };
    e.OnMemo1 = [&](const QString& t) { seen << t; };
    // A successful import adds the line "zaimportowano", while a false answer adds an empty entry,
    // so the joined text then ends in a newline. Any exception text follows with no separator.
    const QString err = Thrown([&] { seen << (e.Importuj(rodzaj, path) ? "zaimportowano" : QString()); });
    return seen.join('\n') + err;
}

inline std::vector<Reader> Readers()
{
    using namespace OutsideFiles;
    // Each lambda makes its reader anew, so no reader state carries over from one call or file to
    // the next.
    return {
        {"mBank CSV", BankStatement, [](const QString& p) { return Bank(TRodzajPliku::MBiznes, p); }},
        {"MultiPlus CSV", BankStatement, [](const QString& p) { return Bank(TRodzajPliku::MultiPlus, p); }},
        {"Santander CSV", BankStatement, [](const QString& p) { return Bank(TRodzajPliku::Santander, p); }},
        {"ING MT940", BankStatement, [](const QString& p) { return Bank(TRodzajPliku::IngMt940, p); }},
        {"PKO BP MT940", BankStatement, [](const QString& p) { return Bank(TRodzajPliku::PkoMt940, p); }},
        {"ING OWI1", BankStatement, [](const QString& p) { return Bank(TRodzajPliku::IngOwi1, p); }},
        {"raport kasowy (folder)", TillReport,
         [](const QString& p) {
             TVaRar e;
             QStringList seen;
             e.OnLog = [&](const QString& t) { seen << t; };
             // The till report reader is given the file's folder as sciezkatxt rather than the
             // file itself.
             e.sciezkatxt = QFileInfo(p).absolutePath();
             const QString err = Thrown([&] { e.Odswiez(); });
             return seen.join('\n') + err;
         }},
        {"EPP (Subiekt GT)", Epp,
         [](const QString& p) {
             TEppImport e(TEppProfil::SubiektGT);
             QStringList seen;
             e.OnMemo = [&](const QString& t) { seen << t; };
             const QString err = Thrown([&] { e.WczytajPlik(p, 2); });
             return seen.join('\n') + err;
         }},
        {"VAT_R", TextExport, [](const QString& p) { return Thrown([&] { TVatRImport().WczytajPlik(p); }); }},
        {"MC", TextExport,
         [](const QString& p) {
             TMcImport e;
             QStringList rejestry;
             return Thrown([&] {
                 // The MC converter takes the folder and the file name separately. The register
                 // list it fills is dropped, so only a throw shows in the answer.
                 e.ConvertMcFile(QFileInfo(p).absolutePath(), QFileInfo(p).fileName(), "SPR", "2025", rejestry);
             });
         }},
        {"SoftMedica XML", Xml,
         [](const QString& p) {
             TSoftMedicaImport e;
             QStringList seen;
             e.OnMemo = [&](const QString& t) { seen << t; };
             const QString err = Thrown([&] { e.Importuj(p, false, TMapaPlatnosci()); });
             return seen.join('\n') + err;
         }},
        {"XML (dokumenty)", Xml, [](const QString& p) { return Thrown([&] { TXmlDoc().LoadFile(p); }); }},
        {"PDF", Pdf, [](const QString& p) { return Thrown([&] { TPDFimp().Import(p, false, false); }); }},
        {"DBF", Dbf, [](const QString& p) { return Thrown([&] { TFileTable::OpenDbf(p); }); }},
        {"XLS", Sheet, [](const QString& p) { return Thrown([&] { TFileTable::OpenXls(p, "[Arkusz1$]", true); }); }},
        {"XLS VAT i DK", Sheet,
         [](const QString& p) {
             // Read through the data module's file connection, as its window does.
             std::unique_ptr<TDM> own;
             // When there is no global DM, one is made for this call and held by own; an existing
             // DM is used as it is.
             if (!DM) {
                 own = std::make_unique<TDM>();
                 DM = own.get();
             }
             QStringList seen;
             {
                 // The reader lives only inside these braces, so it is destroyed before the
                 // module's atDBF and ACJet connections are closed.
                 TXls2VkImport e;
                 e.OnMemo = [&](const QString& t) { seen << t; };
                 if (e.WczytajArkusz(p))
                     seen << "zaimportowano";
             }
             // Both file connections are closed even on a borrowed DM and are left closed for
             // whatever runs next.
             DM->atDBF.Close();
             DM->ACJet.Close();
             // DM is cleared only when it was made here; own then frees that module as the lambda
             // returns.
             if (own)
                 DM = nullptr;
             // This entry has no Thrown around it: whatever the reader raises reaches the caller,
             // and the answer holds only the seen lines.
             return seen.join('\n');
         }},
        {"XLS (arkusze)", Sheet, [](const QString& p) { return Thrown([&] { TFileTable::XlsSheetNames(p); }); }},
        {"CSV (arkusz)", Sheet, [](const QString& p) { return Thrown([&] { CzytajPlikCaly(p); }); }},
        {"pozycje", Positions, [](const QString& p) { return Thrown([&] { WczytajTekstPozycji(p); }); }},
        {"dekrety (CLHF, Did2Uv, RWS)", TextExport, [](const QString& p) { return Thrown([&] { WczytajLinie8bit(p); }); }},
        {"lista płac", Other, [](const QString& p) { return Thrown([&] { TDod4PracEngine::WczytajPlik(p); }); }},
    };
}

}  // namespace outside
