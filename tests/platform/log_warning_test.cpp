// The warning of a log that cannot be written, held back at start-up: it
// comes neither while held nor when let go for a window, only over the
// first window the program then shows.
#include "core/globals.h"
#include "core/log.h"
#include "platform/shell/log_warning.h"
#include "platform/shell/ui_service.h"
#include "platform/shell/window_registry.h"
#include "tests/testsupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Records which window each box was shown over; `onBox` runs after each.
class OverWhichWindow : public ScriptedUi {
public:
    QList<QPointer<QWidget>> parents;
    std::function<void()> onBox;

protected:
    int ShowMessage(QWidget* parent, const QString& title, const QString& text, Icon icon, int buttons) override
    {
        parents << parent;
        const int r = ScriptedUi::ShowMessage(parent, title, text, icon, buttons);
        if (onBox)
            onBox();
        return r;
    }
};

TEST(LogWarning, HeldAtStartUpItComesOverTheFirstWindowShown)
{
    TempDataDir data;
    auto ui = std::make_shared<OverWhichWindow>();
    const auto saved = SetUiService(ui);
    struct Reset {
        std::shared_ptr<UiService> saved;
        ~Reset()
        {
            SetLogWriteFailedHandler({});
            SetUiService(saved);
        }
    } reset{saved};

    WstrzymajBledyZapisuDziennika();
    LogToFile("zapisana");
    const QString file = LogDir + "/" + LogFileName;
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));  // a folder where the day's file was: no line can be written
    LogToFile("utracona");
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui->shown.isEmpty()) << "told while held";

    ZwolnijBledyZapisuDziennika(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui->shown.isEmpty()) << "told before any window";

    QDialog okno;
    ui->onBox = [&] { okno.reject(); };
    QTimer::singleShot(30000, &okno, &QDialog::reject);  // a bound, should the box never come
    ShowModalWindow(&okno);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->parents[0].data(), &okno);
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Warning);
    EXPECT_TRUE(ui->shown[0].text.startsWith("Nie można zapisać dziennika programu (plik \"" + file + "\")"))
        << ui->shown[0].text.toStdString();

    // Told once: a second window gets no box of it.
    QDialog drugie;
    ui->onBox = {};
    QTimer::singleShot(0, &drugie, &QDialog::reject);
    ShowModalWindow(&drugie);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->shown.size(), 1);
    QDir().rmdir(file);
}

// Let go without a window to wait for (started by hand): at once.
TEST(LogWarning, LetGoWithoutAWindowItComesAtOnce)
{
    TempDataDir data;
    auto ui = std::make_shared<OverWhichWindow>();
    const auto saved = SetUiService(ui);
    struct Reset {
        std::shared_ptr<UiService> saved;
        ~Reset()
        {
            SetLogWriteFailedHandler({});
            SetUiService(saved);
        }
    } reset{saved};

    WstrzymajBledyZapisuDziennika();
    LogToFile("zapisana");
    const QString file = LogDir + "/" + LogFileName;
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    LogToFile("utracona");
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui->shown.isEmpty());
    ZwolnijBledyZapisuDziennika(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_TRUE(ui->shown[0].text.contains("pod tą nazwą nie ma zwykłego pliku (folder)")) << ui->shown[0].text.toStdString();
    QDir().rmdir(file);
}

}  // namespace
