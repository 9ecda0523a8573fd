// libFuzzer target: the translation of a T-SQL batch for SQLite and
// PostgreSQL and the named-parameter rewriting. Batches are written by the
// program, but they carry literals and comments of any content; no text may
// crash the translator or make it hang.
#include "platform/db/sqldialect.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    qint64 sink = SplitSqlStatements(text).size();
    for (TSqlDialect d : {TSqlDialect::SQLite, TSqlDialect::PostgreSql, TSqlDialect::SqlServer}) {
        for (const QString& st : TranslateSqlBatch(text, d)) {
            const TPositionalSql p = ToPositionalParams(st);
            // Every "?" the rewriting adds stands for one named parameter.
            if (p.text.count(u'?') < p.params.size())
                std::abort();
            sink += p.text.size() + SqlParamNames(st).size();
        }
    }
    volatile qint64 keep = sink;
    (void)keep;
    return 0;
}
