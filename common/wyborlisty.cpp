/*
 * Chooses a combo box's starting entry, and keeps a window list's last chosen text in DataDir's
 * qz_host.ini, where OstatniWybor reads back what ZapamietajWybor wrote under the same key.
 */
#include "common/wyborlisty.h"

#include "core/globals.h"

#include <QComboBox>
#include <QSettings>

namespace {

QString Klucz(const QString& okno, const QString& lista)
{
    // Window "FrmA" and list "lkB" give "OstatniWybor/FrmA.lkB", which is key FrmA.lkB in group
    // OstatniWybor.
    return "OstatniWybor/" + okno + "." + lista;
}

}  // namespace

int WybierzNaStarcie(QComboBox* lista, const QVariant& ostatni, int rola)
{
    if (!lista || lista->count() == 0)
        return -1;
    int i = -1;
    if (lista->count() == 1)
        i = 0;
    else if (ostatni.isValid() && !ostatni.toString().isEmpty())
        i = lista->findData(ostatni, rola, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Index -1, also when findData finds no match, leaves no entry current.
    lista->setCurrentIndex(i);
    return i;
}

QString OstatniWybor(const QString& okno, const QString& lista)
{
    if (DataDir.isEmpty())
        return QString();
    return QSettings(DataDir + "/qz_host.ini", QSettings::IniFormat).value(Klucz(okno, lista)).toString();
}

void ZapamietajWybor(const QString& okno, const QComboBox* lista)
{
    if (!lista || lista->currentIndex() < 0 || DataDir.isEmpty())
        return;
    QSettings s(DataDir + "/qz_host.ini", QSettings::IniFormat);
    s.setValue(Klucz(okno, lista->objectName()), lista->currentText());
}
