#pragma once
// The XML document formats the document import reads (the ERP's own export,
// a distributor's B2B invoice and order, Petrax goods-issue files) and their
// readers into the header table clds1 and the positions table clds2. The
// readers never touch the ERP; values stay text as found unless a conversion
// is named.
#include "common/memtable.h"
#include "common/xmldoc.h"
#include "trade/documents/qzconfig.h"

#include <functional>

// "3.0000" -> "3": a fraction of zeros only is removed; other texts stay.
QString BezZerUlamka(const QString& ilosc);

// The header and positions tables with the readers of the three formats of
// the XML document import window.
class TCzytnikDokumentowXml {
public:
    TCzytnikDokumentowXml(Tqz_config& cfg, TMemTable& clds1, TMemTable& clds2) : cfg_(cfg), clds1_(clds1), clds2_(clds2) {}

    std::function<void(const QString&)> Log;  // the window's log
    TUstawieniaDokumentow Ustawienia;
    // Why the file of the last WczytajNaglowek may not be imported at all
    // (already logged by the reader); empty when it may.
    QString Odrzucenie;

    // Defines and creates both tables, empty. Petrax adds the place of each
    // document in its file as a last header field.
    void UtworzTabele(bool petrax = false);

    // Detects the format, appends the header row and returns the source kind
    // (-1 when not recognised). Throws QzError when the file cannot be parsed.
    // zachowaj: the parsed file stays loaded (when a header row was read) for
    // the WczytajPozycje of the same file that follows at once, so that one
    // import parses its file once.
    int WczytajNaglowek(const QString& plik, bool zachowaj = false);
    // Appends the positions of the file's document (when clds1 has a row).
    void WczytajPozycje(const QString& plik);

    int WczytajNaglowekOptima(const TXmlNode& root, const QString& plik);
    int WczytajNaglowekInvoice(const TXmlNode& root, const QString& plik);
    int WczytajNaglowekOrder(const TXmlNode& root, const QString& plik);
    void WczytajPozycjeOptima(const TXmlNode& root);
    void WczytajPozycjeB2B(const TXmlNode& root);

    // Petrax goods-issue files: one header row per DokumentWZ.
    void WczytajNaglowkiPetrax(const QString& plik);
    // The position of the document at that place in the file (0-based).
    // Throws QzError when it cannot be read (a quantity of 0 included).
    void WczytajPozycjePetrax(const QString& plik, int miejsce, const QString& numer);

    static QString Pierwsze10(const QString& s) { return s.left(10); }

private:
    void WriteLog(const QString& s) const
    {
        if (Log)
            Log(s);
    }
    void UstawPola(const QList<QPair<QString, QString>>& wartosci);
    // Logs why a file of a known root was passed over: its namespace is not
    // set (key `klucz` of qz_host.ini [Dokumenty]) or differs from the setting.
    void ZlaPrzestrzenNazw(const QString& plik, const QString& ns, const QString& klucz, const QString& ustawiona,
                           const QString& format);

    Tqz_config& cfg_;
    TMemTable& clds1_;
    TMemTable& clds2_;
    TXmlDoc doc_;
    QString zachowany_;  // the file doc_ still holds (see WczytajNaglowek)
};
