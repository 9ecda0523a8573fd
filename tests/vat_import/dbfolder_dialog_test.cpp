// Documents an import committed stay committed when, while it runs, the
// program's own file dialog lists the folder of the company database and
// another program opens and closes that database: the dialog reads no file's
// content, and even a descriptor of company.db opened and closed inside the
// process leaves the connection's locks in place, so the other program still
// sees a user and neither checkpoints nor removes the write-ahead log.
#include "common/dm.h"
#include "common/optimaobj.h"
#include "platform/db/sqlitelocks.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"
#include "tests/vat_import/epp_support.h"
#include "vat_import/epp2vat.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace epptest;

namespace {

// The dialog lists a folder and types a file on a thread of its own; on a
// loaded two-core machine under the sanitizers that took longer than QTest's
// five seconds. A wait that ends early only ends the test sooner.
constexpr int kDialogWait = 60000;

ino_t Inode(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Lock entries of /proc/locks on the file (any holder), as listed there. An
// entry names its file by device and inode; the same inode number on another
// file system (another test's database elsewhere) is another file.
QByteArrayList ProcLockLines(const QString& path)
{
    struct stat st;
    QFile f("/proc/locks");
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !f.open(QIODevice::ReadOnly))
        return {"(nie odczytano /proc/locks)"};
    QByteArrayList found;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.contains("->"))
            continue;  // a waiter, not a holder
        const QList<QByteArray> w = line.simplified().split(' ');
        if (w.size() < 6)
            continue;
        const QList<QByteArray> id = w[5].split(':');
        if (id.size() == 3 && id[0].toUInt(nullptr, 16) == major(st.st_dev) &&
            id[1].toUInt(nullptr, 16) == minor(st.st_dev) && id[2].toULongLong() == st.st_ino)
            found << w.mid(1).join(' ');  // without its place in the list, which others' locks move
    }
    return found;
}

// This process's descriptors of the file (by inode) and the locks their
// /proc/self/fdinfo lists; `deleted` counts descriptors of a removed file
// whose name starts with the path.
struct FdLocks {
    int locks = 0;
    int deleted = 0;
};
FdLocks OwnFdLocks(const QString& path)
{
    FdLocks r;
    const ino_t ino = Inode(path);
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(path) && target.endsWith(" (deleted)"))
            ++r.deleted;
        if (Inode(fd.absoluteFilePath()) != ino)
            continue;
        QFile info("/proc/self/fdinfo/" + fd.fileName());
        if (info.open(QIODevice::ReadOnly))
            r.locks += info.readAll().count("\nlock:");
    }
    return r;
}

// Types into the dialog's name field as a person would (focused window).
void Type(QFileDialog* dlg, QLineEdit* edit, const QString& text)
{
    dlg->activateWindow();
    edit->setFocus();
    QTest::keyClicks(edit, text);
    if (!edit->text().endsWith(text))
        edit->insert(text);  // the platform gave the keys elsewhere
}

// The file chosen: the dialog in its folder, its name typed, "Open" clicked.
void Accept(QFileDialog* dlg);
void Choose(QFileDialog* dlg, QLineEdit* edit, const QString& path)
{
    dlg->setDirectory(QFileInfo(path).absolutePath());
    edit->clear();
    Type(dlg, edit, QFileInfo(path).fileName());
    Accept(dlg);
}

// The dialog's "Open" button clicked, as a person confirms the typed name.
void Accept(QFileDialog* dlg)
{
    if (auto* box = dlg->findChild<QDialogButtonBox*>()) {
        for (auto* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
                // Enabled once the dialog has found the typed file.
                EXPECT_TRUE(QTest::qWaitFor([b] { return b->isEnabled(); }, kDialogWait))
                    << "the dialog never found the typed file";
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
    }

}

// The real dialogs for choosing files, the scripted answers for messages.
class RealFileDialogUi : public ScriptedUi {
public:
    std::shared_ptr<UiService> real;
    std::function<void()> whileShown;
    QString OpenFile(QWidget* p, const QString& title, const QString& dir, const QString& filter) override
    {
        shown << Shown{"open", title, filter};
        // Driven once the dialog is up; should the script leave it open, it
        // is cancelled rather than left waiting for a person.
        QTimer::singleShot(0, [this] {
            // Should it never come up, the check after whileShown() says so.
            (void)QTest::qWaitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
                                  kDialogWait);
            whileShown();
            if (auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the dialog did not take the typed name";
                dlg->reject();
            }
        });
        return real->OpenFile(p, title, dir, filter);
    }
};

TEST(DbFolderDialog, ImportedDocumentsSurviveADialogOverTheDatabaseFolderAndAnotherUser)
{
    ASSERT_TRUE(SqliteOfdLocksInstalled());
    TempDataDir data;
    const erp::DemoCompany company = erp::InitDemoCompany(data.path() + "/optima", true);
    const bool ownDm = !DM;
    if (ownDm)
        DM = new TDM;
    DM->AC.SetConnectionString(company.companyConnStr);
    TOptimaObj ctx;
    ctx.SetLogin(erp::Login::Create(company.companyConnStr, company.operatorCode));
    ctx.SetFiltr("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    TOptimaObj* savedCtx = OptimaObj;
    OptimaObj = &ctx;
    auto ui = std::make_shared<RealFileDialogUi>();
    ui->real = SetUiService(nullptr);  // the real dialogs...
    ui->real = SetUiService(ui->real);
    const auto savedUi = SetUiService(ui);

    // The sources lie outside the databases' folder.
    const QString sources = data.path() + "/zrodla";
    ASSERT_TRUE(QDir().mkpath(sources));
    auto file = [&](const QByteArray& prefix) {
        QList<Document> docs;
        for (int i = 1; i <= 3; ++i)
            docs << Document{Doc("FS", prefix + "/" + QByteArray::number(i), "7740010001"),
                             {Rate("23.00", "100.00", "23.00")}};
        const QString path = sources + "/" + QString::fromLatin1(prefix) + ".epp";
        Write(path, File(docs, Info("1.05.4")));
        return path;
    };
    const QString first = file("DLG1"), second = file("DLG2");

    FdLocks held, duringDialog;
    QByteArrayList procHeld, procDuringDialog;
    bool walAfterOtherUser = false, typedType = false;
    QString otherUserSaw;
    {
        TFrmSgt2VAT f;
        f.show();
        // First import through the real dialog: the path typed, Enter.
        ui->whileShown = [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            Choose(dlg, edit, first);
        };
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        ASSERT_EQ(f.Memo2->toPlainText().count("Importowano dokument: "), 3) << f.Memo2->toPlainText().toStdString();
        held = OwnFdLocks(company.companyPath);
        // The kernel's list of the file's locks, once it shows no more than
        // this process's own (a lock taken and released in passing by a
        // holder elsewhere is not what the dialog is checked against).
        EXPECT_TRUE(QTest::qWaitFor([&] {
            procHeld = ProcLockLines(company.companyPath);
            return procHeld.size() == held.locks;
        }, kDialogWait)) << procHeld.join(" | ").toStdString();
        ASSERT_GT(held.locks, 0) << "the connection holds its locks between imports";

        // Second import: the dialog lists the databases' folder, its name is
        // typed, something in the process opens and closes company.db (as a
        // file-type probe would), another program opens and closes the
        // database, and then the source is chosen.
        ui->whileShown = [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
            auto* model = dlg->findChild<QFileSystemModel*>();
            ASSERT_NE(edit, nullptr);
            ASSERT_NE(model, nullptr);
            dlg->setDirectory(company.dir);
            Type(dlg, edit, company.dir + "/comp");
            // The dialog has looked at the database file (its type column
            // filled) when the listing is done.
            typedType = QTest::qWaitFor([&] {
                const QModelIndex i = model->index(company.companyPath);
                return i.isValid() && !model->type(i).isEmpty();
            }, kDialogWait);
            {
                QFile probe(company.companyPath);
                if (probe.open(QIODevice::ReadOnly))
                    (void)probe.read(100);
            }
            duringDialog = OwnFdLocks(company.companyPath);
            procDuringDialog = ProcLockLines(company.companyPath);
            otherUserSaw = Shell(company.companyPath, "select count(*) from VatNag where VaN_Dokument like 'DLG%'").join('|');
            walAfterOtherUser = QFileInfo::exists(company.companyPath + "-wal");
            edit->clear();
            Choose(dlg, edit, second);
        };
        QTest::mouseClick(f.Button2, Qt::LeftButton);
        EXPECT_TRUE(typedType);
        EXPECT_EQ(duringDialog.locks, held.locks) << "no lock dropped by the dialog or the probe";
        for (const QByteArray& lock : std::as_const(procHeld))
            EXPECT_TRUE(procDuringDialog.contains(lock))
                << "dropped: " << lock.toStdString() << "\nduring: " << procDuringDialog.join(" | ").toStdString();
        EXPECT_EQ(duringDialog.deleted, 0);
        EXPECT_EQ(otherUserSaw, "3");
        EXPECT_TRUE(walAfterOtherUser) << "the other program saw this one and left the log in place";
        EXPECT_EQ(f.Memo2->toPlainText().count("Importowano dokument: "), 6) << f.Memo2->toPlainText().toStdString();
        const FdLocks after = OwnFdLocks(company.companyPath);
        EXPECT_EQ(after.locks, held.locks);
        EXPECT_EQ(after.deleted, 0);
        f.close();
    }
    // The program ends: its connections close.
    DM->AC.Close();
    SetUiService(savedUi);
    OptimaObj = savedCtx;
    if (ownDm) {
        delete DM;
        DM = nullptr;
    }
    // Every document the log calls imported is in the register.
    const QStringList logged = data.LogLines().filter("Importowano dokument: ");
    ASSERT_EQ(logged.size(), 6);
    EXPECT_EQ(Shell(company.companyPath, "select count(*) from VatNag where VaN_Dokument like 'DLG%'"),
              QStringList{"6"});
    for (const QString& line : logged) {
        const QString number = line.mid(line.indexOf("Importowano dokument: ") + 22).trimmed();
        EXPECT_EQ(Shell(company.companyPath, "select count(*) from VatNag where VaN_IdentKsieg = '" + number + "'"),
                  QStringList{"1"})
            << number.toStdString();
    }
    EXPECT_EQ(OwnFdLocks(company.companyPath).locks, 0) << "nothing held once the connections are closed";
}

}  // namespace
