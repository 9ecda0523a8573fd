/*
 * Writes the payments file for entries the Petrax import tagged "qzptx". EksportujPlatnosciZOkna
 * asks for the target path and requires the data module. It then calls EksportujPlatnosci on the
 * data module's query, with a progress callback that drives the window's bar. EksportujPlatnosci
 * reads the matching bank events and passes them as number–amount pairs to PlikPlatnosci, which
 * builds the text and encodes it. QSaveFile replaces an existing file only once the new one is
 * whole.
 */
#include "vat_import/platnosci.h"

#include "core/codepages.h"
#include "core/globals.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "platform/shell/ui_service.h"
#include "platform/db/adodataset.h"
#include "vat_import/vatr_format.h"
#include "core/outsidefile.h"

#include <QProgressBar>
#include <QSaveFile>
#include <cmath>

namespace {

QString Escaped(QString s)
{
    // '&' is replaced first; done later, it would turn the "&lt;" made for "<" into "&amp;lt;".
    s.replace('&', "&amp;");
    s.replace('<', "&lt;");
    s.replace('>', "&gt;");
    return s;
}

}  // namespace

QByteArray PlikPlatnosci(const QList<TPlatnosc>& platnosci)
{
    QString text = "<DOKUMENTY>\r\n";
    for (const auto& [numer, kwota] : platnosci) {
        text += "<DOKUMENT>\r\n";
        text += "<NUMER>" + Escaped(numer) + "</NUMER>\r\n";
        // Amounts are ten-thousandths, so 1234500 is written as ShortNumber(123.45).
        text += "<ZAPLATA>" + ShortNumber(double(kwota) / 10000.0) + "</ZAPLATA>\r\n";
        text += "</DOKUMENT>\r\n";
    }
    text += "</DOKUMENTY>\r\n";
    return EncodeCodePage(text, 1);
}

int EksportujPlatnosci(TAdoQuery& q, const QString& plik, const std::function<void(int, int)>& postep)
{
    q.Close();
    q.SetSQL(QStringList{"SELECT  BZd_NumerPelny,BZd_KwotaRozSys FROM [CDN].[BnkZdarzenia] ",
                         "inner join CDN.VatNag on (BZd_DokumentID=VaN_VaNID and VaN_ImportAppId='qzptx' ",
                         "   and bzd_kwotaSys<>0 and abs(bzd_kwotaSys-bzd_kwotaRozSys)>=0 ",
                         "   and bzd_DokumentTyp=2)"});
    q.Open();
    const int n = q.RecordCount();
    // With no rows the function returns before QSaveFile is created, so no file is made and an
    // existing one stays as it was.
    if (n == 0)
        return 0;
    QList<TPlatnosc> rows;
    rows.reserve(n);
    int i = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        // Amounts are kept to four decimals; read as the whole ten-thousandths.
        const TCurrency kwota = static_cast<TCurrency>(std::llround(q.AsFloat("BZd_KwotaRozSys") * 10000.0));
        rows << TPlatnosc{q.AsString("BZd_NumerPelny"), kwota};
        if (postep)
            postep(++i, n);
    }
    QSaveFile f(plik);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file untouched.
    if (!f.open(QIODevice::WriteOnly))
        throw QzError("Nie można zapisać pliku \"" + plik + "\": " + FileErrorText(f), "EFCreateError");
    f.write(PlikPlatnosci(rows));
    if (!f.commit())
        throw QzError("Nie można zapisać pliku \"" + plik + "\": " + FileErrorText(f), "EFCreateError");
    return n;
}

QString EksportujPlatnosciZOkna(QWidget* okno, QProgressBar* pg, const QString& tytul, const QString& nazwaPliku,
                                const QString& filtr)
{
    const QString plik = Ui().SaveFile(okno, tytul, DataDir + "/" + nazwaPliku, filtr);
    if (plik.isEmpty())
        return QString();
    if (!DM)
        throw QzError("Nie zapisano płatności: brak połączenia z bazą firmy.", "EDatabaseError");
    // pg may be null, and then only the event loop runs, which keeps the window responsive while
    // the rows are read.
    const int n = EksportujPlatnosci(DM->AQ, plik, [pg](int i, int razem) {
        if (pg) {
            pg->setMaximum(razem);
            pg->setValue(i);
        }
        YieldMessages();
    });
    return QString("Zapisano płatności (%1) w pliku %2").arg(n).arg(plik);
}
