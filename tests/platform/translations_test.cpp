#include "platform/shell/translations.h"

#include <QApplication>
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
