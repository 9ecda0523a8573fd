#include "platform/shell/translations.h"
#include "platform/shell/ui_service.h"
#include "core/globals.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

// Qt's own dialogs speak Polish to the user while the process keeps "." for numbers.
TEST(PolishTranslations, QtDialogsInPolishNumbersUnchanged)
{
    ASSERT_TRUE(InstallPolishTranslations(*qApp)) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8("Szukaj w:"));
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Anuluj");

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.ensurePolished();
    EXPECT_EQ(dialog.locale().language(), QLocale::Polish);
    // The process-wide default is untouched: numbers still read and write ".".
    EXPECT_EQ(QLocale().decimalPoint(), QLocale::c().decimalPoint());
    EXPECT_EQ(QString::number(1.5), "1.5");
}

// The file dialog's list: sizes and dates in Polish (the process keeps the C
// locale, which Qt's file model would use), the columns wide enough to read.
TEST(PolishTranslations, FileDialogListsSizesAndDatesInPolish)
{
    ASSERT_TRUE(InstallPolishTranslations(*qApp));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("vat_r.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1536, 'x'));
    f.close();
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 30));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    const QFileInfo info(f.fileName());
    // A decimal comma and a unit of bytes ("1,5 kB"), never "1.5 KiB".
    EXPECT_TRUE(PolishFileColumn(1, info).startsWith("1,5 ")) << PolishFileColumn(1, info).toStdString();
    EXPECT_TRUE(PolishFileColumn(1, info).endsWith("B")) << PolishFileColumn(1, info).toStdString();
    EXPECT_EQ(PolishFileColumn(3, info), "14.12.2026 09:30");
    QFile small(dir.filePath("maly.txt"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("12345");
    small.close();
    EXPECT_FALSE(PolishFileColumn(1, QFileInfo(small.fileName())).contains("bytes"))
        << PolishFileColumn(1, QFileInfo(small.fileName())).toStdString();

    QFileDialog dialog(nullptr, "Plik", dir.path());
    PrepareFileDialog(dialog);
    auto* tree = dialog.findChild<QTreeView*>("treeView");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->header()->sectionResizeMode(1), QHeaderView::ResizeToContents);
    EXPECT_EQ(tree->header()->sectionResizeMode(3), QHeaderView::ResizeToContents);
    EXPECT_GE(tree->header()->minimumSectionSize(),
              tree->fontMetrics().horizontalAdvance("14.12.2026 09:30"));
}

// A file dialog opens where the files to import are, not in the add-on's data
// folder with its settings files; once a file was chosen in a window, its
// dialogs open in that file's folder; a folder the window chose itself holds.
TEST(PolishTranslations, FileDialogStartsWhereTheFilesAre)
{
    QTemporaryDir data, samples, other;
    const QString savedData = DataDir;
    DataDir = data.path();
    QSettings(data.filePath("qz_host.ini"), QSettings::IniFormat).setValue("Pliki/Folder", samples.path());
    QWidget window;
    EXPECT_EQ(QDir(StartFolder(&window, DataDir)), QDir(samples.path()));
    EXPECT_EQ(QDir(StartFolder(&window, QString())), QDir(samples.path()));
    EXPECT_EQ(QDir(StartFolder(&window, other.path())), QDir(other.path()));
    RememberFolder(&window, other.filePath("plik.txt"), false);
    EXPECT_EQ(QDir(StartFolder(&window, DataDir)), QDir(other.path()));
    QWidget another;
    EXPECT_EQ(QDir(StartFolder(&another, DataDir)), QDir(samples.path()));
    QFile::remove(data.filePath("qz_host.ini"));
    EXPECT_EQ(QDir(StartFolder(&another, DataDir)), QDir(QDir::homePath()));
    DataDir = savedData;
}

// The window's title is the application's title for its message boxes; Qt's
// display name stays unset, so Qt appends nothing to any window's title.
TEST(PolishTranslations, TitlesAppearOnce)
{
    SetApplicationTitle("Import rejestru VAT z pliku VAT_R");
    EXPECT_EQ(ApplicationTitle(), "Import rejestru VAT z pliku VAT_R");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    SetApplicationTitle("QZ");
}
