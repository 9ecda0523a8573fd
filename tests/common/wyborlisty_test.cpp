// The entry a window's look-up list shows as the window opens: the only one,
// else the one chosen last while the list still holds it, else none; and the
// last choices kept between runs of the program.
#include "common/wyborlisty.h"
#include "core/globals.h"
#include "tests/testsupport.h"

#include <QComboBox>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

TEST(WyborListy, TheOnlyEntryElseTheLastChoiceElseNone)
{
    struct Case {
        const char* name;
        QStringList entries;
        QVariant last;
        int rola;
        int chosen;
    };
    const QList<Case> cases = {
        {"one entry, no last choice", {"2026"}, QVariant(), Qt::DisplayRole, 0},
        {"one entry, another last choice", {"2026"}, QString("2025"), Qt::DisplayRole, 0},
        {"several, the last choice among them", {"BNK", "INNE", "ZAK"}, QString("INNE"), Qt::DisplayRole, 1},
        {"several, the last choice gone", {"BNK", "INNE", "ZAK"}, QString("KAS"), Qt::DisplayRole, -1},
        {"several, the last choice in another case", {"BNK", "INNE", "ZAK"}, QString("inne"), Qt::DisplayRole, -1},
        {"several, no last choice", {"KP", "BP"}, QVariant(), Qt::DisplayRole, -1},
        {"several, an empty last choice", {"KP", "BP"}, QString(), Qt::DisplayRole, -1},
        {"several, the last key", {"KP", "BP"}, QVariant(qlonglong(12)), Qt::UserRole, 1},
        {"several, a key no entry has", {"KP", "BP"}, QVariant(qlonglong(13)), Qt::UserRole, -1},
        {"no entry", {}, QString("ZAK"), Qt::DisplayRole, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox lista;
        qlonglong key = 11;
        for (const QString& e : c.entries)
            lista.addItem(e, key++);
        // A person's last pick before the window is filled anew does not count.
        lista.setCurrentIndex(lista.count() - 1);
        EXPECT_EQ(WybierzNaStarcie(&lista, c.last, c.rola), c.chosen);
        EXPECT_EQ(lista.currentIndex(), c.chosen);
    }
}

TEST(WyborListy, AChoiceSignalsTheChangeButNotAPersonsPick)
{
    QComboBox lista;
    lista.addItem("2026");
    lista.setCurrentIndex(-1);
    QSignalSpy changed(&lista, &QComboBox::currentIndexChanged);
    QSignalSpy activated(&lista, &QComboBox::activated);
    ASSERT_EQ(WybierzNaStarcie(&lista), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(activated.count(), 0);
}

TEST(WyborListy, TheLastChoiceIsKeptPerWindowAndList)
{
    TempDataDir data;
    QComboBox dzienniki;
    dzienniki.setObjectName("lkDzienniki");
    dzienniki.addItems({"BNK", "INNE", "ZAK"});
    EXPECT_EQ(OstatniWybor("FrmXLS2VK", "lkDzienniki"), QString());
    dzienniki.setCurrentIndex(-1);
    ZapamietajWybor("FrmXLS2VK", &dzienniki);  // nothing chosen: nothing kept
    EXPECT_EQ(OstatniWybor("FrmXLS2VK", "lkDzienniki"), QString());
    dzienniki.setCurrentIndex(2);
    ZapamietajWybor("FrmXLS2VK", &dzienniki);
    dzienniki.setCurrentIndex(1);
    ZapamietajWybor("FrmCLHFFix", &dzienniki);
    EXPECT_EQ(OstatniWybor("FrmXLS2VK", "lkDzienniki"), "ZAK");
    EXPECT_EQ(OstatniWybor("FrmCLHFFix", "lkDzienniki"), "INNE");
    EXPECT_EQ(OstatniWybor("FrmCLHFFix", "lkRokObrach"), QString());
    // The host's other settings in the same file stay as they were.
    QSettings(DataDir + "/qz_host.ini", QSettings::IniFormat).setValue("Pliki/Folder", "/tmp/x");
    ZapamietajWybor("FrmXLS2VK", &dzienniki);
    EXPECT_EQ(QSettings(DataDir + "/qz_host.ini", QSettings::IniFormat).value("Pliki/Folder").toString(), "/tmp/x");
    EXPECT_EQ(OstatniWybor("FrmXLS2VK", "lkDzienniki"), "INNE");
}

}  // namespace
