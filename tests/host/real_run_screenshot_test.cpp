// Pictures of a real run on the demo company, taken from the screen with Qt's
// own dialogs (no scripted answers): the VAT_R window's file dialog in the
// sample files' folder, the end box of the import, and the date controls of
// the time-clock import. Runs only when QZ_SCREENSHOT_DIR names the folder to
// write into, e.g. (one line):
//   QZ_SCREENSHOT_DIR=/tmp/shots xvfb-run -a -s "-screen 0 1280x900x24" build/tests/host/test_host
//       -platform xcb --gtest_filter=RealRunScreenshot.*
#include "tests/host/dbus_bus.h"
#include "tests/testsupport.h"

#include "common/dm.h"
#include "core/globals.h"
#include "common/optimaobj.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/translations.h"
#include "platform/shell/ui_service.h"
#include "trade/documents/importrcp.h"
#include "vat_import/vatr2vat.h"

#include <QApplication>
#include <QFileDialog>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QFileInfo>
#include <QSettings>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The whole screen, as a person sees it.
bool SaveScreen(const QString& file)
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s && s->grabWindow(0).save(file, "PNG");
}

// Waits for the next modal dialog of type T, lets the window system paint
// it, takes the screen and hands the dialog to `answer`.
template <typename T>
void WhenShown(const QString& file, bool* saved, std::function<void(T*)> answer)
{
    auto* t = new QTimer;
    t->setInterval(50);
    QObject::connect(t, &QTimer::timeout, [t, file, saved, answer] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        t->stop();
        t->deleteLater();
        QTimer::singleShot(900, d, [d, file, saved, answer] {
            *saved = SaveScreen(file);
            answer(d);
        });
    });
    t->start();
}

TEST(RealRunScreenshot, FileDialogEndBoxAndDates)
{
    const QString dir = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QZ_SCREENSHOT_DIR not set";
    // The demo company and its sample files, as "optima-sim init" makes them.
    TempDataDir data;
    QTemporaryDir home;
    QProcess init;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    init.setProcessEnvironment(env);
    init.start(OptimaSimProgram(), {"init"});
    ASSERT_TRUE(init.waitForFinished(120000));
    const QStringList out = QString::fromUtf8(init.readAllStandardOutput()).split('\n');
    ASSERT_GE(out.size(), 3);
    const QString samples = out[2].trimmed();
    QSettings(DataDir + "/qz_host.ini", QSettings::IniFormat).setValue("Pliki/Folder", samples);
    // The company "init" made, opened as it is (not made anew).
    const erp::DemoCompany company = erp::InitDemoCompany(QFileInfo(out[0].trimmed()).absolutePath());
    const QString connStr = company.companyConnStr;

    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(connStr);
    TOptimaObj ctx;
    ctx.SetLogin(erp::Login::Create(connStr, company.operatorCode));
    ctx.SetAdoConnectionString(connStr);
    ctx.SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    TOptimaObj* savedCtx = OptimaObj;
    OptimaObj = &ctx;
    auto savedUi = SetUiService(nullptr);  // Qt's own dialogs
    // Qt's own texts in Polish, as the program loads them at start-up.
    EXPECT_TRUE(InstallPolishTranslations(*qApp));
    {
        TFrmVatR2VAT f;
        f.resize(900, 640);
        f.show();
        QTest::qWait(500);
        bool dialogSaved = false, boxSaved = false;
        // The name typed into the dialog and "Otwórz" clicked once the dialog
        // has found the file, as a person does.
        WhenShown<QFileDialog>(dir + "/plik-dialog.png", &dialogSaved, [&](QFileDialog* d) {
            if (auto* name = d->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(samples + "/vat_r.txt");
            auto* box = d->findChild<QDialogButtonBox*>();
            QAbstractButton* open = nullptr;
            if (box)
                for (auto* b : box->buttons())
                    if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                        open = b;
            if (open && QTest::qWaitFor([open] { return open->isEnabled(); }))
                QTest::mouseClick(open, Qt::LeftButton);
            else
                d->reject();
        });
        QTest::mouseClick(f.Button2, Qt::LeftButton);  // "Wybierz plik"
        QTest::qWait(500);
        EXPECT_TRUE(dialogSaved);
        WhenShown<QMessageBox>(dir + "/koniec-importu.png", &boxSaved, [](QMessageBox* b) { b->accept(); });
        QTest::mouseClick(f.Button2, Qt::LeftButton);  // "Importuj"
        QTest::qWait(1500);
        EXPECT_TRUE(boxSaved);
        EXPECT_TRUE(f.grab().save(dir + "/vatr-po-imporcie.png", "PNG"));
        f.close();
    }
    {
        TFrmImport_z_RCP f;
        f.show();
        QTest::qWait(900);
        EXPECT_TRUE(SaveScreen(dir + "/daty-rcp.png"));
        f.close();
    }
    SetUiService(savedUi);
    OptimaObj = savedCtx;
    DM->AC.Close();
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
}

}  // namespace
