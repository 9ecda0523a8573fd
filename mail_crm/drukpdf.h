#pragma once
// Printing one trade or warehouse document of the ERP to a PDF file with a
// print definition of the ERP's configuration database, and the lookups it
// needs: archived electronic copies of a printout and the name of the
// configuration database.
#include <QString>
#include <QVariant>

class TAdoConnection;
class TAdoQuery;

// The configuration database's name (the company's setting 1002); empty
// when there is not exactly one such row or the lookup fails.
QString BazaKonfigZFirmy(TAdoConnection& connection);
// Whether the company database (CzyIstWydrArch) or the printout archive
// "cdn_wydruki" (CzyIstWydrArch2) holds an archived copy of a printout of
// the document. False on any error.
bool CzyIstWydrArch(TAdoQuery& query, int docId, int docType);
bool CzyIstWydrArch2(TAdoQuery& query, int docId, int docType);

// The kind folder ("fa/") and the print engine's kind name ("FakturaSpr")
// of a document type; empty for a type outside the table.
QString FolderRodzaju(int typDokumentu);
QString NazwaRodzaju(int typDokumentu);

// Prints the document (TrN_TrNID) of the session's company with the print
// definition (source 1: user-defined, 0: standard; print id) to
// baseFolder + kind folder + yyyy/ + mm/ + id ".pdf". The status is
// "000 Printout created at " + path on success, else a "031 ..." or
// "097 ..." text. One printout at a time (DM->PrintLock); never throws.
void DrukujDokumentPdf(const QVariant& session, const QString& baseFolder, int docId, int printSource, int printId,
                       QString& status);
