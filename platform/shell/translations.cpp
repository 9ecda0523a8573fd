/*
 * Loads Qt's Polish qtbase translation into the application once, and installs an application-wide
 * event filter that gives only Qt's standard dialog classes the Polish locale as each one is
 * polished. The filter is installed only after the translation has loaded.
 */
#include "platform/shell/translations.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTranslator>

namespace {

// Only Qt's standard dialogs get the Polish locale: the module windows read
// numbers from their fields with the process-wide "." and must keep it.
class PolishDialogLocale : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QEvent::Polish reaches a widget before it is first shown, so the dialog formats with the
        // Polish locale from its first paint; every other widget keeps the locale it inherits.
        if (event->type() == QEvent::Polish) {
            if (qobject_cast<QFileDialog*>(watched) || qobject_cast<QMessageBox*>(watched) ||
                qobject_cast<QInputDialog*>(watched) || qobject_cast<QProgressDialog*>(watched) ||
                qobject_cast<QColorDialog*>(watched) || qobject_cast<QFontDialog*>(watched))
                static_cast<QWidget*>(watched)->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
        }
        // False lets every event go on to its target: the filter only looks.
        return false;
    }
};

}  // namespace

bool InstallPolishTranslations(QCoreApplication& app)
{
    // This is set only after a successful load. A failed call leaves nothing installed, so a later
    // call tries again, and a repeated successful call adds no second translator or filter.
    static bool installed = false;
    if (installed)
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Polish, QLocale::Poland), "qtbase", "_", folder)) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    app.installEventFilter(new PolishDialogLocale(&app));
    installed = true;
    return true;
}
