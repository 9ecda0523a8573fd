/*
 * Implements TQZ over the OptimaObj context that the whole process shares. Each member except
 * PokazOkno first calls CzyPomostUtworzony, so the context exists before any member reads or
 * writes it. The getters and setters pass values straight to OptimaObj, casting between the
 * interface's signed 32-bit integers and the context's unsigned ones. UstawObiekt and UstawSesje
 * turn descriptor maps into ERP objects before storing them, and they log their errors instead of
 * throwing. PokazOkno runs a routine that can be replaced, and falls back to the dispatcher
 * ::PokazOkno.
 */
#include "host/qzserver.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "common/optimaobj.h"
#include "host/dispatch.h"
#include "host/hosthelpers.h"
#include "platform/db/connstr.h"
#include "platform/erp/erpobject.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVariantMap>

namespace {

// The value as the context keeps it: a descriptor becomes the ERP object it
// describes, anything else stays as it came.
QVariant ErpValue(const QVariant& value)
{
    // Only a map counts as a descriptor: a QVariantMap goes to erp::FromDescriptor, while a string
    // or a number is returned unchanged.
    if (value.userType() == QMetaType::QVariantMap)
        return erp::FromDescriptor(value.toMap());
    return value;
}

TPokazOknoRoutine& pokazOknoRoutine()
{
    // This is a function-local static that starts empty, so PokazOkno uses the dispatcher until
    // SetPokazOknoRoutine installs another routine.
    static TPokazOknoRoutine r;
    return r;
}

}  // namespace

void TQZ::Initialize()
{
    LogToFile("TQZ Initialize: " + FirstArgument());
}

bool TQZ::CzyPomostUtworzony()
{
    // An existing context is kept, so values set by earlier calls or other objects survive, and
    // the function returns true either way.
    if (OptimaObj)
        return true;
    OptimaObj = new TOptimaObj();
    OptimaObj->SetDokHaMag(QVariant());
    return true;
}

QString TQZ::Get_AdoConnectionString()
{
    CzyPomostUtworzony();
    return OptimaObj->AdoConnectionString();
}

void TQZ::Set_AdoConnectionString(const QString& value)
{
    CzyPomostUtworzony();
    // Also hands the string to the data module's connection AC.
    OptimaObj->SetAdoConnectionString(value);
    if (DebugLevel >= 2)
        LogToFile("ConnStr:" + MaskConnectionString(value));
}

int32_t TQZ::Get_ProcID()
{
    CzyPomostUtworzony();
    // The context holds unsigned values, so a stored 4294967295 reads back as -1.
    return static_cast<int32_t>(OptimaObj->ProcID());
}

void TQZ::Set_ProcID(int32_t value)
{
    CzyPomostUtworzony();
    // A negative value wraps, so -1 is stored as 4294967295.
    OptimaObj->SetProcID(static_cast<uint32_t>(value));
}

int32_t TQZ::Get_KontID()
{
    CzyPomostUtworzony();
    return static_cast<int32_t>(OptimaObj->KontID());
}

void TQZ::Set_KontID(int32_t value)
{
    CzyPomostUtworzony();
    OptimaObj->SetKontID(static_cast<uint32_t>(value));
}

QString TQZ::Get_Filtr()
{
    CzyPomostUtworzony();
    return OptimaObj->Filtr();
}

void TQZ::Set_Filtr(const QString& value)
{
    CzyPomostUtworzony();
    OptimaObj->SetFiltr(value);
    LogToFile("Set_Filtr:\"" + value + "\"");
}

int32_t TQZ::Get_recID()
{
    CzyPomostUtworzony();
    return static_cast<int32_t>(OptimaObj->recID());
}

void TQZ::Set_recID(int32_t value)
{
    CzyPomostUtworzony();
    OptimaObj->SetrecID(static_cast<uint32_t>(value));
}

QString TQZ::Get_OperatorKod()
{
    CzyPomostUtworzony();
    return OptimaObj->OperatorKod();
}

void TQZ::Set_OperatorKod(const QString& value)
{
    CzyPomostUtworzony();
    OptimaObj->SetOperatorKod(value);
}

void TQZ::UstawObiekt(const QVariant& Value)
{
    CzyPomostUtworzony();
    try {
        OptimaObj->SetDokHaMag(ErpValue(Value));
        if (DebugLevel > 1)
            LogToFile("QZ:GotObject");
        // The ID comes from the object just stored. If it does not convert to a number, the throw
        // is caught below, and recID keeps its old value while the new object stays set.
        const QVariant id = erp::GetProperty(OptimaObj->DokHaMag(), "ID");
        bool ok = false;
        const qlonglong n = id.toLongLong(&ok);
        if (!ok)
            throw QzError("Niezgodność typów: ID", "EVariantTypeCastError", "DISP_E_TYPEMISMATCH");
        // An ID above 32 bits loses its high bits.
        OptimaObj->SetrecID(static_cast<uint32_t>(n));
    } catch (...) {
        LogToFile("QZ SetObjErr:\"" + DescribeException(std::current_exception()).message + "\"");
    }
}

void TQZ::UstawSesje(const QVariant& Value)
{
    CzyPomostUtworzony();
    try {
        OptimaObj->SetSesja(ErpValue(Value));
        if (DebugLevel >= 2)
            LogToFile("QZ:GotSession");
    } catch (...) {
        LogToFile("QZ SetSessErr:\"" + DescribeException(std::current_exception()).message + "\"");
    }
}

void TQZ::PokazOkno(const QString& aTytul)
{
    // A copy: the routine may be replaced while a modal window runs.
    const TPokazOknoRoutine r = pokazOknoRoutine();
    if (r)
        r(aTytul);
    else
        ::PokazOkno(aTytul);
}

TPokazOknoRoutine SetPokazOknoRoutine(TPokazOknoRoutine routine)
{
    // The current routine is moved out before the new one goes in, and the old one is returned so
    // that a caller can restore it.
    TPokazOknoRoutine prev = std::move(pokazOknoRoutine());
    pokazOknoRoutine() = std::move(routine);
    return prev;
}
