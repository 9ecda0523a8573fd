/*
 * PrepareSql resets a query by closing it, giving it new SQL, clearing its parameters and binding
 * each given one by its Latin-1 name; OpenSql and ExecSql build on it.
 */
#include "common/sqlcall.h"

void PrepareSql(TAdoQuery& q, const QStringList& sql, std::initializer_list<SqlParam> params)
{
    q.Close();
    q.SetSQL(sql);
    q.ClearParams();
    for (const SqlParam& p : params)
        q.SetParam(QString::fromLatin1(p.name), p.value);
}

bool OpenSql(TAdoQuery& q, const QStringList& sql, std::initializer_list<SqlParam> params)
{
    PrepareSql(q, sql, params);
    q.Open();
    return !q.IsEmpty();
}

bool ExecSql(TAdoQuery& q, const QStringList& sql, std::initializer_list<SqlParam> params)
{
    PrepareSql(q, sql, params);
    return q.ExecSQL() > 0;
}
