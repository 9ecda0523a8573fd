#pragma once
// The save path of the object model. Session::Save writes every pending
// object of a session as one unit (one transaction, or one savepoint of a
// batch): BusinessObject::WriteTo writes an object, the objects it points at
// first and its lines after it, running its derived columns just before;
// AfterCommit makes the written objects clean once the unit is committed.
// Those are declared with their classes (session.h, businessobject.h); here
// is what the save path offers besides.
#include <QString>
#include <QStringList>

namespace erp {

// A statement's text of the form "insert into T (a,b) values (?,?)".
QString InsertSql(const QString& table, const QStringList& cols);

}  // namespace erp
