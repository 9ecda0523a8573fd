// Imports one MT940 statement through the bank statement window as a person
// does (the file chosen with "Wybierz plik", then "Import ING MT940 SIMP"),
// into the demo company's bank report of March 2025, with no screen; or with
// "gole" only reads and decodes it, the bare reader. The child whose peak
// memory bank_peak_bench measures through the window (it prints the records
// booked, then the peak).
//   bankwindow_tool FILE [gole] [debug]
#include "bench/peak_child.h"
#include "cash/bank/razoziz_form.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "core/globals.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    bool gole = false, debug = false;
    for (int i = 2; i < argc; ++i) {
        gole = gole || !std::strcmp(argv[i], "gole");
        debug = debug || !std::strcmp(argv[i], "debug");
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString plik = QString::fromLocal8Bit(argv[1]);
    if (gole) {
        try {
            const QString tekst = TRaZozIz::TekstMt940(ReadOutsideFile(plik, OutsideFiles::BankStatement));
            std::printf("%lld\n", static_cast<long long>(tekst.size()));
        } catch (const QzError& e) {
            std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
            return 1;
        }
        qzbench::WypiszSzczyt();
        return 0;
    }
    QTemporaryDir dane;
    DataDir = dane.path();
    LogRoot = DataDir + "/log";
    DM = new TDM;
    const erp::DemoCompany firma = erp::InitDemoCompany(dane.path() + "/optima", true);
    DM->AC.SetConnectionString(firma.companyConnStr);
    {
        TAdoQuery q(&DM->AC);
        q.SetSQL("update CDN.BnkRaporty set BRp_DataDok='2025-03-01 00:00:00.000', BRp_DataZam='2025-03-31 00:00:00.000'");
        q.ExecSQL();
    }
    auto login = erp::Login::Create(firma.companyConnStr, firma.operatorCode);
    auto* ctx = new TOptimaObj;
    OptimaObj = ctx;
    ctx->SetAdoConnectionString(firma.companyConnStr);
    ctx->SetSesja(erp::ToVariant(login->CreateSession()));
    ctx->SetFiltr("(BZp_BRpID = 1 AND BZp_Bufor = 0)");
    auto ui = std::make_shared<ScriptedUi>();
    SetUiService(ui);
    long long zaksiegowano = -1;
    {
        TFrmRaZozIz w;
        w.Engine().OnFinished = {};
        w.show();
        w.debug->setChecked(debug);
        ui->fileAnswers = {plik};
        ui->filterAnswers = {2};
        w.Button1->click();
        if (!w.ImpINGMT940->isEnabled())
            return 1;
        w.ImpINGMT940->click();
        zaksiegowano = w.Engine().Rozliczenie.Zaksiegowane();
        // What the window shows after the run is part of the run's memory.
        QApplication::processEvents();
    }
    std::printf("%lld\n", zaksiegowano);
    qzbench::WypiszSzczyt();
    return zaksiegowano > 0 ? 0 : 1;
}
