#pragma once
// The automation object "QZ.QZ" (class TQZ, interface IQZ): what the ERP's
// script print hands over goes into the one context OptimaObj that every
// object of the process shares; PokazOkno then serves the invocation.
//
// Every member throws QzError (or another exception) on failure; the bus
// binding turns it into an error reply. UstawObiekt and UstawSesje log their
// own errors and succeed.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

// Type library identities, published in the introspection data of the bus.
namespace qztypelib {
inline constexpr const char* LibName = "QZ";
inline constexpr const char* LibId = "{F36F2853-E9D7-4F1D-ADB4-AD8B7E7C8058}";
inline constexpr const char* LibVersion = "1.1";
inline constexpr int LibLcid = 1033;
inline constexpr const char* IidIQZ = "{BC7B086B-4831-4C3D-9636-B9CF617A3741}";
inline constexpr const char* IidIQZEvents = "{5785C6E7-7641-4D7B-AB41-16BE363CD97C}";
inline constexpr const char* ClsidQZ = "{AC20B6F2-643E-4528-94BE-7902EBF12BDC}";
inline constexpr const char* ProgId = "QZ.QZ";
inline constexpr const char* HelpIQZ = "Dispatch interface for QZ Object";
inline constexpr const char* HelpIQZEvents = "Events interface for QZ Object";
inline constexpr const char* HelpClass = "QZ Object";
}  // namespace qztypelib

class TQZ {
public:
    TQZ() = default;
    TQZ(const TQZ&) = delete;
    TQZ& operator=(const TQZ&) = delete;

    // Called once for each new object before any member: logs
    // "TQZ Initialize: " and the process's first command-line argument.
    void Initialize();

    // Makes sure the context exists (creates it with an empty current
    // object). Every member but PokazOkno calls it first.
    static bool CzyPomostUtworzony();

    QString Get_AdoConnectionString();
    void Set_AdoConnectionString(const QString& value);
    int32_t Get_ProcID();
    void Set_ProcID(int32_t value);
    int32_t Get_KontID();
    void Set_KontID(int32_t value);
    QString Get_Filtr();
    void Set_Filtr(const QString& value);
    int32_t Get_recID();
    void Set_recID(int32_t value);
    QString Get_OperatorKod();
    void Set_OperatorKod(const QString& value);

    // Value: the ERP's current business object as it arrives (a descriptor
    // map, which the ERP stand-in turns into the object, or any other value).
    // Never changed; errors are logged ("QZ SetObjErr:") and swallowed.
    void UstawObiekt(const QVariant& Value);
    // Value: the ERP's session (a descriptor map). Errors are logged
    // ("QZ SetSessErr:") and swallowed.
    void UstawSesje(const QVariant& Value);
    // The dispatcher; works on the context the other members filled.
    void PokazOkno(const QString& aTytul);
};

// The routine behind PokazOkno: the dispatcher unless a test installs another
// (an empty function restores the dispatcher). Returns the previous one.
using TPokazOknoRoutine = std::function<void(const QString&)>;
TPokazOknoRoutine SetPokazOknoRoutine(TPokazOknoRoutine routine);
