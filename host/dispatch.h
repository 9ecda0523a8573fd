#pragma once
// The request dispatch: PokazOkno offers the functions of the calling ERP
// window, opens the chosen module window and ends the process when it closes.
#include <QString>
#include <functional>

// Serves one PokazOkno call on the current context (OptimaObj). Errors that
// must reach the caller are thrown as QzError (a call without a context).
void PokazOkno(const QString& aTytul);

// The built-in password of the ERP's CDNOperator account, used when "pwd.txt"
// cannot be read: the setting Optima/HasloDomyslneCDNOperator of the host
// settings file (HostSettingsPath), whose default is fixed when the program
// is built (CMake cache variable QZ_CDNOPERATOR_DEFAULT_PASSWORD).
QString DefaultCdnOperatorPassword();

// The company connection string completed with the operator's password and
// the company's server and database, for a string that carries no
// "Password=" entry of its own: a missing ";" is added first, then
// "Password=<password>;" (quoted when the password holds ";", a quote or
// outer blanks, so that it cannot add entries of its own) and
// "Extended Properties=\"Server=<server>;Database=<database>\";".
QString CompleteConnectionString(const QString& connStr, const QString& password, const QString& server,
                                 const QString& database);

// How an invocation ends the process: the server is marked as not
// interactive and the termination of the application is requested. Tests
// replace them; empty functions restore the automation server's own.
struct DispatchProcessHooks {
    std::function<void(bool)> setUIInteractive;
    std::function<void()> requestTermination;
};
DispatchProcessHooks SetDispatchProcessHooks(DispatchProcessHooks hooks);
