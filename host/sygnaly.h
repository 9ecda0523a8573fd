#pragma once
// The end of the program by a signal (SIGTERM from the system or a service
// manager, SIGINT from a terminal, SIGHUP when its session ends): the program
// ends as when the ERP's last call ends - a run stops after its current
// record and says why, the windows close, the bus is left - and its log
// says which signal ended it. The signal handler itself only writes the
// signal's number into a pipe; the program reads it in its event loop.
#include <QString>

class QObject;

// Installs the handlers of SIGTERM, SIGINT and SIGHUP; the pipe's reader
// lives as a child of `wlasciciel`.
void ZainstalujObslugeSygnalow(QObject* wlasciciel);

// The signal that ended the program ("SIGTERM"); empty when none did.
QString SygnalZakonczenia();
