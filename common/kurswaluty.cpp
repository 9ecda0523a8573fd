/*
 * Decides the rate a record is booked at. Currency symbols that are empty or "PLN" count as the
 * system currency. A record whose currency differs from its register's is refused. A foreign
 * register must have a rate type, a positive finite rate and a positive divisor; otherwise a
 * Polish sentence naming what to set is returned. KursRachunku reads an account with its rate type
 * and hands its values to KursRejestru, and NaPln converts an amount at the chosen rate.
 */
#include "common/kurswaluty.h"

#include "platform/db/adodataset.h"

#include <cmath>

bool WalutaSystemowaSymbol(const QString& symbol)
{
    const QString s = symbol.trimmed();
    return s.isEmpty() || s.compare(QLatin1String("PLN"), Qt::CaseInsensitive) == 0;
}

bool TKursWaluty::Systemowa() const
{
    return WalutaSystemowaSymbol(waluta);
}

double TKursWaluty::NaPln(double kwota) const
{
    if (Systemowa())
        return kwota;
    // The magnitude is rounded and the sign restored, so halves go away from zero both ways. The
    // 1e-7 lifts products that a double stores just under a half: 10 at 4.3215/1 gives 43.215, and
    // 4321.5 rounds to 4322, which is 43.22.
    const double v = kwota * kursL / double(kursM);
    const double g = std::round(std::fabs(v) * 100.0 + 1e-7) / 100.0;
    return v < 0 ? -g : g;
}

namespace {

QString Ustaw(const QString& waluta)
{
    return " - ustaw tam typ kursu waluty (np. średni NBP) i kurs " + waluta + ", potem zaimportuj ponownie.";
}

}  // namespace

QString KursRejestru(const QString& rejestr, const QString& walutaRejestru, const QString& walutaZapisu, int typ,
                     double kursL, int kursM, const QDate& dzien, TKursWaluty& kurs)
{
    const QString wRejestru = WalutaSystemowaSymbol(walutaRejestru) ? QStringLiteral("PLN") : walutaRejestru.trimmed();
    const QString wZapisu = WalutaSystemowaSymbol(walutaZapisu) ? QStringLiteral("PLN") : walutaZapisu.trimmed();
    // Both sides are normalised first, so "" and "pln" compare equal.
    if (wRejestru.compare(wZapisu, Qt::CaseInsensitive) != 0)
        return rejestr + " (waluta " + wRejestru + ") nie przyjmie zapisu w " + wZapisu +
               " - wybierz rachunek prowadzony w " + wZapisu + ".";
    TKursWaluty k;
    k.waluta = wRejestru;
    k.data = dzien;
    // The defaults stay: typ 0 and rate 1/1, so NaPln returns the amount unchanged.
    if (wRejestru == QLatin1String("PLN")) {
        kurs = k;
        return QString();
    }
    if (typ <= 0)
        return rejestr + " (waluta " + wRejestru + ") nie ma typu kursu waluty" + Ustaw(wRejestru);
    // Written as !(kursL > 0) so that NaN is refused too.
    if (!(kursL > 0) || !std::isfinite(kursL) || kursM <= 0)
        return rejestr + " (waluta " + wRejestru + ") nie ma kursu (kurs " + QString::number(kursL, 'f', 4) + "/" +
               QString::number(kursM) + ")" + Ustaw(wRejestru);
    if (!dzien.isValid())
        return rejestr + " (waluta " + wRejestru + "): zapis nie ma daty kursu.";
    k.typ = typ;
    k.kursL = kursL;
    k.kursM = kursM;
    kurs = k;
    return QString();
}

QString KursRachunku(TAdoConnection& polaczenie, int braId, const QString& walutaZapisu, const QDate& dzien,
                     TKursWaluty& kurs)
{
    TAdoQuery q(&polaczenie);
    q.SetSQL("select BRa_Symbol, BRa_Waluta, BRa_KursNumer, BRa_KursL, BRa_KursM, WKu_WKuID from CDN.BnkRachunki"
             " left join CDN.TypyKursowWalut on WKu_WKuID = BRa_KursNumer where BRa_BRaID = :id");
    q.SetParam("id", braId);
    q.Open();
    if (q.IsEmpty())
        return "Brak rachunku o identyfikatorze " + QString::number(braId) + ".";
    const QString rejestr = "Rachunek " + q.AsString("BRa_Symbol");
    const QString waluta = q.AsString("BRa_Waluta");
    const int typ = q.AsInteger("BRa_KursNumer");
    // A rate type the company does not have is no rate type.
    if (!WalutaSystemowaSymbol(waluta) && typ > 0 && q.Value("WKu_WKuID").isNull())
        return rejestr + " (waluta " + waluta.trimmed() + ") ma typ kursu " + QString::number(typ) +
               ", którego firma nie ma" + Ustaw(waluta.trimmed());
    // An empty walutaZapisu takes the account's own currency, so the currency check in
    // KursRejestru passes.
    return KursRejestru(rejestr, waluta, walutaZapisu.isEmpty() ? waluta : walutaZapisu, typ, q.AsFloat("BRa_KursL"),
                        q.AsInteger("BRa_KursM"), dzien, kurs);
}
