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

// Holds the warning back, as at start-up, then makes the day's log file a
// folder, so that no line can be written, and loses one line.
class LogWarning : public ::testing::Test {
protected:
    void SetUp() override { saved_ = SetUiService(ui); }
    void TearDown() override
    {
        QDir().rmdir(file);
        SetLogWriteFailedHandler({});
        SetUiService(saved_);
    }
    void LoseALineWhileHeld()
    {
        WstrzymajBledyZapisuDziennika();
        LogToFile("zapisana");
        file = LogDir + "/" + LogFileName;
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkdir(file));
        LogToFile("utracona");
    }

    TempDataDir data;
    std::shared_ptr<OverWhichWindow> ui = std::make_shared<OverWhichWindow>();
    QString file;

private:
    std::shared_ptr<UiService> saved_;
};

TEST_F(LogWarning, HeldAtStartUpItComesOverTheFirstWindowShown)
{
    ASSERT_NO_FATAL_FAILURE(LoseALineWhileHeld());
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
}

// Let go without a window to wait for (started by hand): at once.
TEST_F(LogWarning, LetGoWithoutAWindowItComesAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(LoseALineWhileHeld());
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui->shown.isEmpty());
    ZwolnijBledyZapisuDziennika(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_TRUE(ui->shown[0].text.contains("pod tą nazwą nie ma zwykłego pliku (folder)")) << ui->shown[0].text.toStdString();
}

}  // namespace
