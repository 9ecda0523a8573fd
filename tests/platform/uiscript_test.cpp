// The UI script of runs without a person: each step acts on a shown window
// as a person would (typing, choosing, ticking, answering file dialogs), and
// a step that cannot be carried out ends the run with its reason, closing the
// window and skipping the rest, instead of passing silently.
#include "platform/shell/ui_service.h"
#include "platform/shell/uiscript.h"
#include "platform/shell/window_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with one control of each kind and buttons that open file dialogs.
class Okno : public QWidget {
public:
    QLineEdit* nazwa = add(new QLineEdit(this), "Nazwa");
    QLineEdit* tylkoOdczyt = add(new QLineEdit(this), "TylkoOdczyt");
    QComboBox* rejestr = add(new QComboBox(this), "Rejestr");
    QComboBox* edytowalna = add(new QComboBox(this), "Edytowalna");
    QListWidget* lista = add(new QListWidget(this), "Lista");
    QTableWidget* tabela = add(new QTableWidget(2, 2, this), "Tabela");
    QCheckBox* opcja = add(new QCheckBox("Opcja", this), "Opcja");
    QRadioButton* wariant = add(new QRadioButton("Wariant", this), "Wariant");
    QSpinBox* ilosc = add(new QSpinBox(this), "Ilosc");
    QDateEdit* data = add(new QDateEdit(this), "Data");
    QPushButton* plik = add(new QPushButton("Plik", this), "Plik");
    QPushButton* pliki = add(new QPushButton("Pliki", this), "Pliki");
    QPushButton* filtr = add(new QPushButton("Filtr", this), "Filtr");
    QPushButton* nic = add(new QPushButton("Nic", this), "Nic");
    QPushButton* wylaczony = add(new QPushButton("Wyłączony", this), "Wylaczony");
    QPushButton* ukryty = add(new QPushButton("Ukryty", this), "Ukryty");
    QPushButton* rozwin = add(new QPushButton("Rozwiń", this), "Rozwin");

    QStringList chosen;  // what the dialogs answered
    int filterIndex = 0;
    int edited = 0;      // textEdited of Nazwa
    int activated = 0;   // activated of Rejestr
    int clicks = 0;      // clicks of Nic
    QString doubleClicked;  // the item of Lista double-clicked
    int returns = 0;        // Return pressed in Nazwa

    Okno()
    {
        setObjectName("OknoTestowe");
        rejestr->addItems({"SPRZEDAŻ", "ZAKUP", "ZAKUP ŚRODKÓW TRWAŁYCH"});
        edytowalna->setEditable(true);
        lista->addItems({"Pierwsza", "Druga"});
        auto* checkable = new QListWidgetItem("Do zaznaczenia", lista);
        checkable->setFlags(checkable->flags() | Qt::ItemIsUserCheckable);
        checkable->setCheckState(Qt::Unchecked);
        tabela->setItem(0, 0, new QTableWidgetItem("FS/1"));
        tabela->setItem(1, 0, new QTableWidgetItem("FS/2"));
        tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
        tylkoOdczyt->setReadOnly(true);
        wylaczony->setEnabled(false);
        ukryty->hide();
        connect(nazwa, &QLineEdit::textEdited, this, [this] { ++edited; });
        connect(nazwa, &QLineEdit::returnPressed, this, [this] { ++returns; });
        connect(rejestr, qOverload<int>(&QComboBox::activated), this, [this] { ++activated; });
        connect(plik, &QPushButton::clicked, this, [this] { chosen << Ui().OpenFile(this, "Plik", "/", "CSV (*.csv)"); });
        connect(pliki, &QPushButton::clicked, this,
                [this] { chosen << Ui().OpenFiles(this, "Pliki", "/", "PDF (*.pdf)"); });
        connect(filtr, &QPushButton::clicked, this, [this] {
            chosen << Ui().OpenFileFiltered(this, "Wyciąg", "/", "mBank (*.csv);;ING MT940 (*.sta);;PKO MT940 (*.txt)",
                                            &filterIndex);
        });
        connect(nic, &QPushButton::clicked, this, [this] { ++clicks; });
        connect(lista, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* i) { doubleClicked = i->text(); });
        connect(rozwin, &QPushButton::clicked, this, [this] { rejestr->showPopup(); });
    }

private:
    template <class W>
    W* add(W* w, const char* name)
    {
        w->setObjectName(name);
        if (!layout())
            new QVBoxLayout(this);
        layout()->addWidget(w);
        return w;
    }
};

// Runs the script on a shown window until the window closes.
class UiScriptRun : public ::testing::Test {
protected:
    void Run(const QByteArray& script)
    {
        ASSERT_TRUE(file.open());
        file.write(script);
        file.flush();
        qputenv("QZ_UI_SCRIPT", file.fileName().toUtf8());
        ReloadUiScript();
        previous = SetUiService(nullptr);
        InstallUiScriptAnswers();
        ShowModalWindow(&okno);
    }
    void TearDown() override
    {
        qunsetenv("QZ_UI_SCRIPT");
        ReloadUiScript();
        SetUiService(previous);
    }

    QTemporaryFile file;
    Okno okno;
    std::shared_ptr<UiService> previous;
};

TEST_F(UiScriptRun, StepsActOnTheWindowAsAPersonWould)
{
    Run("wait 0\n"
        "type Nazwa Jan Kowalski\n"
        "key Nazwa Return\n"
        "cell Tabela 1 1 30,5\n"
        "type Edytowalna własna wartość\n"
        "pick Rejestr #2\n"
        "pick Rejestr ZAKUP\n"
        "doubleclick Lista Pierwsza\n"
        "pick Lista Druga\n"
        "pick Tabela FS/2\n"
        "check Opcja\n"
        "check Wariant\n"
        "check Lista Do zaznaczenia\n"
        "type Ilosc 12\n"
        "type Data 14.06.2024\n"
        "file /dane/wyciag.csv\n"
        "click Plik\n"
        "files /dane/a.pdf | /dane/b.pdf\n"
        "click Pliki\n"
        "files /dane/c.pdf /dane/d.pdf\n"
        "click Pliki\n"
        "filter MT940\n"
        "file /dane/ing.sta\n"
        "click Filtr\n"
        "click Rozwin\n"
        "closelist Rejestr\n"
        "close\n");
    EXPECT_EQ(UiScriptError(), "");
    EXPECT_FALSE(okno.isVisible());
    EXPECT_EQ(okno.nazwa->text(), "Jan Kowalski");
    EXPECT_EQ(okno.edited, 12) << "typed key by key";
    EXPECT_EQ(okno.returns, 1);
    EXPECT_EQ(okno.tabela->item(1, 1)->text(), "30,5");
    EXPECT_EQ(okno.edytowalna->currentText(), QString::fromUtf8("własna wartość"));
    EXPECT_EQ(okno.rejestr->currentText(), "ZAKUP") << "the exact item, not the longer one containing it";
    EXPECT_EQ(okno.activated, 2) << "by place (#2), then by text";
    EXPECT_EQ(okno.doubleClicked, "Pierwsza");
    EXPECT_EQ(okno.lista->currentItem()->text(), "Druga");
    EXPECT_EQ(okno.tabela->currentRow(), 1);
    EXPECT_TRUE(okno.opcja->isChecked());
    EXPECT_TRUE(okno.wariant->isChecked());
    EXPECT_EQ(okno.lista->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(okno.ilosc->value(), 12);
    EXPECT_EQ(okno.data->date(), QDate(2024, 6, 14));
    EXPECT_EQ(okno.chosen, (QStringList{"/dane/wyciag.csv", "/dane/a.pdf", "/dane/b.pdf", "/dane/c.pdf", "/dane/d.pdf",
                                        "/dane/ing.sta"}));
    EXPECT_EQ(okno.filterIndex, 2);
    EXPECT_FALSE(okno.rejestr->view()->isVisible());
}

// "copy": a person saves a file received into a watched folder (made, the
// user's alone); the same file again changes nothing, and a file of that
// name with other content is never replaced.
TEST(UiScriptCopy, SavesTheFileIntoTheFolderAndNeverReplacesOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.path() + "/fa.xml";
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<ROOT/>");
    }
    const QString folder = dir.path() + "/przychodzace/xml";
    for (int run = 0; run < 3; ++run) {
        if (run == 2) {
            QFile f(src);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<ROOT>inna</ROOT>");
        }
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(("wait 0\ncopy " + src + " | " + folder + "\ncheck Opcja\nclose\n").toUtf8());
        file.flush();
        qputenv("QZ_UI_SCRIPT", file.fileName().toUtf8());
        ReloadUiScript();
        const std::shared_ptr<UiService> previous = SetUiService(nullptr);
        InstallUiScriptAnswers();
        Okno okno;
        ShowModalWindow(&okno);
        if (run < 2) {
            EXPECT_EQ(UiScriptError(), "");
            EXPECT_TRUE(okno.opcja->isChecked());
            QFile copied(folder + "/fa.xml");
            ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
            EXPECT_EQ(copied.readAll(), QByteArray("<ROOT/>"));
            EXPECT_EQ(copied.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
            EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
        } else {
            EXPECT_TRUE(UiScriptError().contains("już istnieje")) << UiScriptError().toStdString();
            EXPECT_FALSE(okno.opcja->isChecked());
        }
        qunsetenv("QZ_UI_SCRIPT");
        ReloadUiScript();
        SetUiService(previous);
    }
}

// Each step that cannot be carried out ends the run with its reason; the
// step after it ("check Opcja") never runs and the window is closed.
TEST(UiScriptFailures, AStepThatCannotBeCarriedOutEndsTheRun)
{
    struct Case {
        const char* steps;
        const char* reason;
    };
    const Case cases[] = {
        {"click Brak", "brak kontrolki \"Brak\" w oknie OknoTestowe"},
        {"click Wylaczony", "kontrolka \"Wylaczony\" w oknie OknoTestowe jest nieaktywna"},
        {"click Ukryty", "kontrolka \"Ukryty\" w oknie OknoTestowe jest ukryta"},
        {"click Nazwa", "nie jest przyciskiem"},
        {"type TylkoOdczyt x", "jest tylko do odczytu"},
        {"type Rejestr ZAKUP", "nie pozwala wpisać tekstu"},
        {"type Ilosc dużo", "nie jest dozwoloną liczbą"},
        {"type Data 31.02.2024", "nie jest datą"},
        {"pick Rejestr INNY", "na liście \"Rejestr\" w oknie OknoTestowe nie ma pozycji \"INNY\""},
        {"pick Rejestr ZAK", "jest kilka pozycji z tekstem \"ZAK\""},
        {"pick Lista Trzecia", "nie ma pozycji \"Trzecia\""},
        {"pick Tabela FS/3", "nie ma pozycji \"FS/3\""},
        {"doubleclick Lista Trzecia", "nie ma pozycji \"Trzecia\""},
        {"uncheck Wariant\nuncheck Wariant", ""},  // unticked already: nothing to do
        {"check Wariant\nuncheck Wariant", "nie można odznaczyć"},
        {"check Lista Druga", "nie można zaznaczyć"},
        {"pick Rejestr #3", "nie ma pozycji \"#3\""},
        {"cell Tabela 5 0 x", "nie ma komórki 5, 0"},
        {"cell Lista 0 0 x", "nie można edytować"}, {"cell Opcja 0 0 x", "nie jest tabelą"},
        {"key Nazwa Klawisz", "nieznany klawisz"},
        {"closelist Rejestr", "lista \"Rejestr\" w oknie OknoTestowe nie jest rozwinięta"},
        {"closelist Nazwa", "nie jest listą rozwijaną"},
        {"file /dane/a.csv\nclick Nic", "nie otworzyło okna wyboru pliku dla odpowiedzi \"file /dane/a.csv\""},
        {"filter XML\nfile /dane/a.xml\nclick Filtr", "okno wyboru pliku nie ma filtru \"XML\""},
        {"filter 4\nfile /dane/a.xml\nclick Filtr", "nie ma filtru \"4\""},
        {"select 3", "krok \"select 3\" nie dotyczy okna OknoTestowe"},
        {"skacz Nazwa", "nieznany krok \"skacz\""},
    };
    // A control that is not there waits for it a while (below); here it never comes.
    qputenv("QZ_UI_SCRIPT_WAIT_MS", "100");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(QByteArray("wait 0\n") + c.steps + "\ncheck Opcja\nclose\n");
        file.flush();
        qputenv("QZ_UI_SCRIPT", file.fileName().toUtf8());
        ReloadUiScript();
        const std::shared_ptr<UiService> previous = SetUiService(nullptr);
        InstallUiScriptAnswers();
        Okno okno;
        ShowModalWindow(&okno);
        const QString reason = UiScriptError();
        if (*c.reason) {
            EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << reason.toStdString();
            EXPECT_FALSE(okno.opcja->isChecked()) << "the steps after the failed one do not run";
            const std::optional<UiScriptStep> next = TakeUiScriptStep();
            ASSERT_TRUE(next.has_value());
            EXPECT_EQ(next->command, "close") << "every further window closes at once";
        } else {
            EXPECT_EQ(reason, "");
            EXPECT_TRUE(okno.opcja->isChecked());
        }
        EXPECT_FALSE(okno.isVisible());
        qunsetenv("QZ_UI_SCRIPT");
        ReloadUiScript();
        SetUiService(previous);
    }
    qunsetenv("QZ_UI_SCRIPT_WAIT_MS");
}

// A dialog that pumps events while it is being shown, as windows do that
// connect to a database and log as they open: until `release` says so.
class WolneOkno : public QDialog {
public:
    std::function<bool()> release = [] { return true; };
    int clicks = 0;
    int clicksWhileShowing = 0;
    bool showing = false;
    QPushButton* przycisk = new QPushButton("Dalej", this);
    WolneOkno()
    {
        setObjectName("WolneOkno");
        przycisk->setObjectName("Dalej");
        connect(przycisk, &QPushButton::clicked, this, [this] {
            ++clicks;
            clicksWhileShowing += showing;
        });
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        showing = true;
        QCoreApplication::processEvents();
        // The test's own condition ends the wait; a bound reached is seen by its checks.
        (void)QTest::qWaitFor(release, 30000);
        showing = false;
    }
};

// Runs the script on the dialog; a dialog the script never ends is ended
// after a while (the test then fails).
int RunOnDialog(QDialog& d, const QByteArray& script, bool* endedByScript)
{
    QTemporaryFile file;
    if (!file.open())
        return -1;
    file.write(script);
    file.flush();
    qputenv("QZ_UI_SCRIPT", file.fileName().toUtf8());
    ReloadUiScript();
    const std::shared_ptr<UiService> previous = SetUiService(nullptr);
    InstallUiScriptAnswers();
    *endedByScript = true;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &d, [&] {
        *endedByScript = false;
        d.show();
        d.reject();
    });
    guard.start(60000);
    const int result = ShowModalWindow(&d);
    qunsetenv("QZ_UI_SCRIPT");
    ReloadUiScript();
    SetUiService(previous);
    return result;
}

// A window's first step waits until the window is shown: a close that came
// while the window was still being shown was lost and the dialog stayed
// open for ever (the ERP's call then failed after minutes).
TEST(UiScriptWaits, TheFirstStepWaitsForTheWindowToBeShown)
{
    for (const char* script : {"wait 0\nclose\n", "wait 0\nclick Dalej\nclose\n"}) {
        SCOPED_TRACE(script);
        WolneOkno okno;
        bool endedByScript = false;
        RunOnDialog(okno, script, &endedByScript);
        EXPECT_TRUE(endedByScript) << "the script's close was lost";
        EXPECT_EQ(okno.clicksWhileShowing, 0);
        EXPECT_EQ(UiScriptError(), "");
        EXPECT_FALSE(okno.isVisible());
    }
}

// A dialog closed while it is still being shown - its show handling
// processes events, and a later call from the ERP closes every open window -
// ends its modal run at once, with its result; it waited for ever, hidden.
TEST(ShowModal, ADialogClosedWhileBeingShownEndsItsRun)
{
    for (const int wynik : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        WolneOkno okno;
        okno.release = [&okno, wynik] {
            okno.done(wynik);
            return true;
        };
        bool ended = true;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &okno, [&] {
            ended = false;
            okno.release = [] { return true; };
            okno.show();
            okno.reject();
        });
        guard.start(20000);
        EXPECT_EQ(ShowModalWindow(&okno), wynik);
        EXPECT_TRUE(ended) << "the run waited on the hidden dialog";
        EXPECT_FALSE(okno.isVisible());
    }
}

// A window that is not shown within the bound ends the run with the reason,
// and is closed once it is shown.
TEST(UiScriptWaits, AWindowNotShownInTimeEndsTheRun)
{
    qputenv("QZ_UI_SCRIPT_WAIT_MS", "50");
    WolneOkno okno;
    bool endedByScript = false;
    QString reason;
    okno.release = [&reason] {
        reason = UiScriptError();
        return !reason.isEmpty();
    };
    RunOnDialog(okno, "wait 0\nclick Dalej\nclose\n", &endedByScript);
    qunsetenv("QZ_UI_SCRIPT_WAIT_MS");
    EXPECT_TRUE(endedByScript);
    EXPECT_EQ(okno.clicks, 0);
    EXPECT_EQ(reason, "okno WolneOkno nie zostało pokazane w ciągu 50 ms");
}

// A step on a control waits until the control is there, visible and
// enabled, as a person waits for a button to unlock after a run.
TEST_F(UiScriptRun, AStepWaitsForItsControl)
{
    QPushButton* pozniej = nullptr;
    QObject::connect(okno.nic, &QPushButton::clicked, &okno, [&] {
        // Some time later, whatever the machine's speed: after several turns
        // of the event loop.
        QTimer::singleShot(150, &okno, [&] {
            okno.wylaczony->setEnabled(true);
            okno.ukryty->show();
            pozniej = new QPushButton("Później", &okno);
            pozniej->setObjectName("Pozniej");
            pozniej->show();
        });
    });
    int clicks = 0;
    for (QPushButton* b : {okno.wylaczony, okno.ukryty})
        QObject::connect(b, &QPushButton::clicked, &okno, [&clicks] { ++clicks; });
    Run("wait 0\nclick Nic\nwait 0\nclick Wylaczony\nclick Ukryty\nclick Pozniej\nclose\n");
    EXPECT_EQ(UiScriptError(), "");
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(okno.isVisible());
}

}  // namespace
