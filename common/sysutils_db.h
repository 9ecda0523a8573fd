#pragma once
// Utility routines over datasets: the parameter dump for the log and blobs
// written to files.
#include <QString>

class TAdoQuery;

// One line per parameter: "[" name "]=" and the value in double quotes, CR LF
// (an empty value for null). Empty when the query has no parameters.
QString QueryParamsToText(const TAdoQuery& query);

// The open query's field names each followed by "|", a line "---", then every
// row's values each followed by "|" (or "-no records-"); lines end in CR LF.
// The query is left on its first row. Errors of the query pass to the caller.
QString QueryRowsToAnsiText(TAdoQuery& query);

// The first n bytes of the current record's blob as uppercase hexadecimal;
// empty when the blob is shorter than n.
QString BlobHeadHex(const TAdoQuery& query, const QString& field, int n);

// Writes the blob of the current record to the file (nothing when the dataset
// has no records); with unpack, zlib and gzip content is inflated first.
// Decompression errors are thrown; a file that cannot be written is logged.
void SaveBlobToFileEx(TAdoQuery& query, const QString& field, const QString& path, bool unpack);
void SaveBlobToFile(TAdoQuery& query, const QString& field, const QString& path);
