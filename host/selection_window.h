#pragma once
// The selection window: one large button per function of the calling ERP
// window, "Co nowego?" (the change history) and "Wyślij logi" (the day's log
// mailed to the maker's support through the desktop mail program).
#include <QObject>
#include <QStringList>

// Holder of event handlers for the windows that the host builds at run time.
class TPusta : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Brings the window being shown to the front.
    void DoShow(QObject* sender);
    // Left edit of the installation dialog: with a user name and an
    // administrator password entered, BTN1 reads "Zainstaluj...".
    void DoCloseUp(QObject* sender);
};

// The address that receives the log mails.
extern const char* const SupportMailAddress;

// Shows the selection window for the captions (in order) and returns the
// 1-based number of the pressed function button; -21 after "Wyślij logi",
// -18 when the window was closed with its close box.
int OknoWyboru(const QStringList& captions, TPusta* obejscie);

// Hands the day's log file to the desktop mail program as an attachment of a
// new message to the support address. Errors are logged, never shown.
void SendLogsByMail();
