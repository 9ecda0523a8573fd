// Every text a person reads in the module windows fits its control: each
// registered module window and the selection window are opened at their own
// size, in the window's fonts, and no label, button or column header is
// wider than the room its control gives it, and no text lies over another
// control. QZ_SCREENSHOT_DIR names a folder for pictures of the windows as
// checked (to be looked at by eye); nothing is written without it.
#include "host/dispatch_table.h"
#include "host/selection_window.h"
#include "tests/host/dbus_bus.h"
#include "tests/host/dispatch_fixture.h"
#include "tests/host/layout_check.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <functional>
#include <QTest>

using namespace dispatchtest;

namespace {

void Shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png", "PNG");
}

// Faults a window may keep, with the reason: "Klasa/obiekt".
const QMap<QString, QString>& AllowedFaults()
{
    static const QMap<QString, QString> allowed = {};
    return allowed;
}

QList<TextFault> Unexpected(const QString& cls, const QList<TextFault>& faults)
{
    QList<TextFault> out;
    for (const TextFault& f : faults)
        if (!AllowedFaults().contains(cls + "/" + f.widget))
            out.append(f);
    return out;
}

// The demo company as the ERP stand-in makes it ("optima-sim init"), with the
// settings it seeds into the add-on's data folder; each registered module
// window opened on it in turn (a sales register list's context) and handed
// to `check`, then closed.
class ModuleLayout : public DispatchTest {
protected:
    // `only`: these window classes; none named, every one.
    void ForEachModuleWindowOnTheDemoCompany(const std::function<void(const QString&, QWidget*)>& check,
                                             const QStringList& only = {});
};

void ModuleLayout::ForEachModuleWindowOnTheDemoCompany(const std::function<void(const QString&, QWidget*)>& check,
                                                       const QStringList& only)
{
    TempDataDir data;
    QTemporaryDir tmp;
    QProcess sim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", tmp.path() + "/home");
    env.insert("XDG_DATA_HOME", tmp.path() + "/data");
    env.insert("XDG_CONFIG_HOME", tmp.path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    sim.setProcessEnvironment(env);
    sim.start(OptimaSimProgram(), {"init", tmp.path() + "/erp"});
    ASSERT_TRUE(sim.waitForFinished(60000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    DataDir = tmp.path() + "/data/QZ";
    const QString company = "Provider=QZSQLite;Data Source=" + tmp.path() + "/erp/company.db;";

    RegisterAllModuleWindows();
    const QStringList classes = RegisteredModuleWindowClasses();
    ASSERT_GE(classes.size(), 40);
    for (const QString& cls : classes) {
        if (!only.isEmpty() && !only.contains(cls))
            continue;
        NewContext(20100, company)->SetAdoConnectionString(company);
        OptimaObj->SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
        SCOPED_TRACE(cls.toStdString());
        QWidget* w = CreateModuleWindow(cls);
        ASSERT_NE(w, nullptr);
        check(cls, w);
        w->close();
        FreeModuleWindows();
    }
}

// The windows open with lists and fields holding real texts.
TEST_F(ModuleLayout, EveryModuleWindowShowsItsTextsWhole)
{
    ForEachModuleWindowOnTheDemoCompany([](const QString& cls, QWidget* w) {
        // A window given its size keeps it (its controls fit into it); one
        // that sets none takes what its layout needs.
        const bool sized = w->testAttribute(Qt::WA_Resized);
        const QSize given = w->size();
        w->show();
        QTest::qWait(50);
        if (sized) {
            EXPECT_EQ(w->size(), given) << "the window keeps its size: " << given.width() << "x" << given.height()
                                        << " became " << w->width() << "x" << w->height();
        }
        Shot(w, cls);
        const QList<TextFault> faults = Unexpected(cls, FindTextFaults(w));
        EXPECT_TRUE(faults.isEmpty()) << cls.toStdString() << " " << w->width() << "x" << w->height() << ":\n"
                                      << Describe(faults).toStdString();
        if (cls == "TFrmMC2Vat") {
            // The settings panel (Ctrl+Shift+U) keeps the fiscal year labelled and every text whole.
            QTest::keyClick(w, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::qWait(50);
            Shot(w, cls + "-ustawienia");
            auto* rok = w->findChild<QWidget*>("lkRokObrach");
            ASSERT_NE(rok, nullptr);
            EXPECT_TRUE(rok->isVisible());
            bool labelled = false;
            for (QLabel* l : w->findChildren<QLabel*>())
                labelled = labelled || (l->text() == "Rok obrachunkowy" && l->isVisible());
            EXPECT_TRUE(labelled);
            const QList<TextFault> panel = Unexpected(cls, FindTextFaults(w));
            EXPECT_TRUE(panel.isEmpty()) << "settings panel:\n" << Describe(panel).toStdString();
        }
    });
}

// A button a person sees but cannot press says why when pointed at: its own
// tooltip, or that of the disabled part of the window that holds it.
TEST_F(ModuleLayout, EveryDisabledButtonSaysWhy)
{
    ForEachModuleWindowOnTheDemoCompany([](const QString& cls, QWidget* w) {
        w->show();
        QTest::qWait(50);
        QStringList silent;
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (!b->isVisibleTo(w) || b->isEnabled())
                continue;
            bool said = false;
            for (QWidget* p = b; p && !said; p = p == w ? nullptr : p->parentWidget())
                said = !p->isEnabledTo(p->parentWidget() ? p->parentWidget() : p) && !p->toolTip().isEmpty();
            if (!said)
                silent << b->objectName() + " \"" + b->text() + "\"";
        }
        EXPECT_TRUE(silent.isEmpty()) << cls.toStdString() << ": " << silent.join(", ").toStdString();
    });
}

// The windows whose lists the demo company fills open ready for their sample
// jobs: the years, journals and registers listed and chosen, the buttons
// ready and saying nothing; the company's only bank is the parent bank.
TEST_F(ModuleLayout, WindowsOpenReadyOnTheDemoCompany)
{
    int seen = 0;
    ForEachModuleWindowOnTheDemoCompany(
        [&seen](const QString& cls, QWidget* w) {
            ++seen;
            if (cls == "TFrmRaZozIz")
                OptimaObj->SetFiltr("(BZp_BRpID = 1 AND BZp_Bufor = 0)");  // the demo's bank report
            w->show();
            QTest::qWait(50);
            auto button = [w](const char* name) {
                auto* b = w->findChild<QPushButton*>(name);
                EXPECT_NE(b, nullptr) << name;
                return b;
            };
            if (cls == "TFrmRaZozIz") {
                auto* bank = w->findChild<QComboBox*>("dbBANK");
                ASSERT_NE(bank, nullptr);
                ASSERT_EQ(bank->count(), 1);
                EXPECT_EQ(bank->currentIndex(), 0) << "the only bank is chosen";
                QPushButton* imp = button("Importuj");
                ASSERT_NE(imp, nullptr);
                EXPECT_FALSE(imp->isEnabled());
                EXPECT_EQ(imp->toolTip(), "Dostępny po wybraniu pliku wyciągu tego banku (przycisk „Wybierz plik”).");
                return;
            }
            QList<QPushButton*> waiting;
            if (cls == "TFrmXLS2VK")
                waiting = {button("Button2")};
            else
                waiting = {button("WybierzKatalog"), button("WybierzPlik"), button("impDekHdBtn")};
            // Chosen as the window opens: the company's one year, and of the
            // several registers and journals the ones init keeps as the
            // bookkeeper's last choice. The buttons can be pressed at once
            // and say nothing.
            auto shown = [w](const char* name) {
                auto* c = w->findChild<QComboBox*>(name);
                return c ? c->currentText() : QString("brak listy");
            };
            EXPECT_EQ(shown("lkRokObrach"), QString::number(QDate::currentDate().year()));
            if (cls == "TFrmXLS2VK") {
                EXPECT_EQ(shown("lkRejVat"), "ZAKUP");
                EXPECT_EQ(shown("lkDzienniki"), "ZAK");
            } else {
                EXPECT_EQ(shown("lkDzienniki"), "INNE");
            }
            for (QPushButton* b : waiting) {
                ASSERT_NE(b, nullptr);
                EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
                EXPECT_TRUE(b->toolTip().isEmpty()) << b->toolTip().toStdString();
            }
        },
        {"TFrmXLS2VK", "TFrmCLHFFix", "TFrmRaZozIz"});
    EXPECT_EQ(seen, 3);
}

// Every window id's selection window, with every caption on its button in
// the window's font, and the background reaching the bottom.
TEST_F(ModuleLayout, EverySelectionWindowShowsItsCaptionsWhole)
{
    for (const DispatchEntry& e : DispatchTable()) {
        if (e.kind != DispatchKind::Choice)
            continue;
        const QStringList captions = DispatchCaptions(e);
        SCOPED_TRACE(e.procId);
        QList<TextFault> faults;
        QRect background, client;
        ModalDriver driver({[&](QWidget* w) {
            faults = FindTextFaults(w);
            if (auto* g = w->findChild<QWidget*>("TloGrad"))
                background = g->geometry();
            client = w->rect();
            Shot(w, QString("selection-%1").arg(e.procId));
            w->close();
        }});
        TPusta obejscie;
        OknoWyboru(captions, &obejscie);
        EXPECT_TRUE(faults.isEmpty()) << e.procId << ":\n" << Describe(faults).toStdString();
        EXPECT_EQ(background, client) << e.procId;
    }
}

}  // namespace
