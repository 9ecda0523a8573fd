#pragma once
// The ERP's print engine, as the add-on reaches it through a session's
// CreateObject: "CDN.WydrFormat" (one printout of a document with a print
// definition of the configuration database), "CDNLib.Dictionary" and
// "CDN.ZmiennaDyn" (the dynamic variables handed to a printout).
//
// The ERP binds the print object by positions in its interface's function
// table; here every position the add-on uses is one named member
// (WydrFormatMember). The printout is an HTML text (the print definition's
// Wdr_Definicja) whose {{name}} marks are filled with the document, its
// contractor, its lines, its totals and the dynamic variables, laid out by
// QTextDocument and written by QPdfWriter (needs a QGuiApplication).
#include "platform/erp/erpobject.h"

#include <memory>

namespace erp {

class Session;

// The member of the print object at a position of its function table
// (counted from 0 with IUnknown's three and IDispatch's four members); empty
// for a position the stand-in does not serve.
QString WydrFormatMember(int position);

// The object of a print-engine class name (any case) for the session, or
// null when the name is not one of the print engine's.
ObjectPtr CreatePrintObject(const std::shared_ptr<Session>& session, const QString& name);

}  // namespace erp
