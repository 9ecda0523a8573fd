#pragma once
// One line of an MC invoice file (inv*.001), every field at its full width:
// the buyer's EAN, the invoice number, the store, three dates, net, gross,
// the constant 00 (with what stands before it), VAT, the account and the
// rate id ("  " in the invoice's header line).
#include <QString>

namespace mctest {

// The same with the system number and the three dates (yyyyMMdd: issue,
// payment, sale) given.
inline QString McLineZ(const QString& ean, const QString& nr, const QString& id, const QString& netto,
                       const QString& brutto, const QString& vat, const QString& sysnr, const QString& wystawiona,
                       const QString& platnosc, const QString& sprzedaz, const QString& przed00 = "|")
{
    auto pad = [](const QString& s, int w, bool right = false) {
        return right ? s.rightJustified(w, ' ') : s.leftJustified(w, ' ');
    };
    return pad(ean, 10) + "|" + pad(nr, 20) + "|" + pad(sysnr, 6) + "|" + wystawiona + "|" + platnosc + "|" +
           sprzedaz + "|" + pad(netto, 20, true) + "|" + pad(brutto, 20, true) + przed00 + "00|" +
           pad(vat, 20, true) + "|210000      |" + pad(id, 2, true) + "|543";
}

inline QString McLine(const QString& ean, const QString& nr, const QString& id, const QString& netto = "100.00",
                      const QString& brutto = "123.00", const QString& vat = "23.00", const QString& przed00 = "|")
{
    return McLineZ(ean, nr, id, netto, brutto, vat, "123", "20250301", "20250315", "20250228", przed00);
}

}  // namespace mctest
