#include "host/hosthelpers.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/memtable.h"
#include "common/optimaobj.h"
#include "common/sysutils_db.h"
#include "platform/db/adodataset.h"
#include "platform/erp/erpobject.h"

#include <QColor>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QProcess>
#include <QProgressBar>

void LogLine(const QString& text)
{
    LogToFile(text);
}

bool RunElevated(QWidget* /*parent*/, const QString& file, const QStringList& parameters)
{
    if (file.isEmpty())
        return false;
    // The copy outlives this process: it must not write into our output
    // pipes, which close (and kill it with SIGPIPE) when we end.
    QProcess p;
    p.setProgram(file);
    p.setArguments(parameters);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached();
}

bool IsOptimaModuleOn(int n)
{
    if (!OptimaObj)
        throw QzError("Brak kontekstu Optimy (sesja nie została przekazana)", "EOleError", "DISP_E_MEMBERNOTFOUND");
    // An error in reaching the login passes to the caller.
    const QVariant login = erp::GetProperty(OptimaObj->Sesja(), "Login");
    try {
        const QVariant answer = erp::CallMethod(login, "Moduly", {n});
        bool ok = false;
        const int v = answer.toInt(&ok);
        return ok && v == 1;
    } catch (...) {
        return false;
    }
}

QString JoinFields(const TSplitFields& fields, int n, QChar separator)
{
    if (n > TSplitFields::Count)
        n = TSplitFields::Count;
    QString s;
    for (int i = 1; i <= n; ++i) {
        s += fields[i];
        s += separator;
    }
    return s;
}

QString QueryParamsToAnsiText(const TAdoQuery& query)
{
    // The same dump as the system routines' one; the log's code page is UTF-8.
    return QueryParamsToText(query);
}

namespace {

// A colour stored as a 0x00BBGGRR value.
QColor BgrColor(unsigned v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

}  // namespace

QLinearGradient GradientOkna(int height)
{
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, BgrColor(16765829));
    g.setColorAt(1, BgrColor(15370525));
    return g;
}

QString FirstArgument()
{
    const QStringList args = QCoreApplication::arguments();
    return args.size() > 1 ? args.at(1) : QString();
}
