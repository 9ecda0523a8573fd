/*
 * Dumps a query's parameters and rows as CR LF text for the log, and hands a blob field's bytes to
 * the byte-level helpers that render hex or write a file. Only QueryRowsToAnsiText moves the
 * cursor; the others read the current parameters or row.
 */
#include "common/sysutils_db.h"

#include "core/packed.h"
#include "core/sysutils.h"
#include "platform/db/adodataset.h"

QString QueryParamsToText(const TAdoQuery& query)
{
    QString text;
    for (const QString& name : query.ParamNames()) {
        const QVariant v = query.Param(name);
        // A parameter id holding 5 gives [id]="5" and CR LF; a null shows as empty quotes, so in
        // this text null and empty look alike.
        text += "[" + name + "]=\"" + (v.isNull() ? QString() : v.toString()) + "\"\r\n";
    }
    return text;
}

QString BlobHeadHex(const TAdoQuery& query, const QString& field, int n)
{
    return BlobHeadHex(query.Value(field).toByteArray(), n);
}

void SaveBlobToFileEx(TAdoQuery& query, const QString& field, const QString& path, bool unpack)
{
    // With no records there is no current blob, so nothing is read or written.
    if (query.IsEmpty())
        return;
    YieldMessages();
    SaveBlobBytesToFile(query.Value(field).toByteArray(), path, unpack);
}

void SaveBlobToFile(TAdoQuery& query, const QString& field, const QString& path)
{
    SaveBlobToFileEx(query, field, path, true);
}

QString QueryRowsToAnsiText(TAdoQuery& query)
{
    const int records = query.RecordCount();
    const QStringList fields = query.FieldNames();
    QString s;
    if (fields.isEmpty()) {
        s += "-no files-\r\n---\r\n";
    } else {
        for (const QString& f : fields)
            s += f + "|";
        s += "\r\n---\r\n";
    }
    // RecordCount decides between the marker line and the walk before any row is visited.
    if (records < 1) {
        s += "-no records-\r\n";
    } else {
        // The walk starts from the first row wherever the cursor stood, and the return to First
        // afterwards leaves the cursor on the first row.
        query.First();
        while (!query.Eof()) {
            for (const QString& f : fields)
                s += (query.IsNull(f) ? QString() : query.AsString(f)) + "|";
            s += "\r\n";
            query.Next();
        }
        query.First();
    }
    return s;
}
