#pragma once
// The shape every data-module routine shares: replace a query's SQL and its
// bound parameters, then open or run it; and a private connection for
// routines that are given a connection string instead of a query.
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"

#include <QStringList>
#include <QVariant>
#include <initializer_list>

struct SqlParam {
    const char* name;
    QVariant value;
};

// Closes the query and gives it the SQL lines and only these parameters.
void PrepareSql(TAdoQuery& q, const QStringList& sql, std::initializer_list<SqlParam> params);
// Prepares and opens; true when there is a row.
bool OpenSql(TAdoQuery& q, const QStringList& sql, std::initializer_list<SqlParam> params);
// Prepares and runs a statement; true when it touched a row.
bool ExecSql(TAdoQuery& q, const QStringList& sql, std::initializer_list<SqlParam> params);

// A private connection and query for one call, closed also when an error passes through.
struct PrivateQuery {
    explicit PrivateQuery(const QString& connStr) : q(&c) { c.SetConnectionString(connStr); }
    TAdoConnection c;
    TAdoQuery q;
};
