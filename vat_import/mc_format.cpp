/*
 * Reads the lines of an MC invoice file into invoices and turns each invoice into the fields of
 * one VAT_R line. TPlikRejestruVat::DodajZapisVat takes the lines in file order:
 * TzapisVAT::ParsujString cuts a line into its fields, a header line (blank rate id) starts an
 * invoice, and each rate line is summed by DodajStawkeVat into the invoice kept under the same
 * number, EAN and issue date. A header that repeats a kept invoice holds the rate lines after it
 * in a group until another invoice's line arrives or Zakoncz is called; ZamknijGrupe then decides
 * whether the group is a duplicate or more rates. LiniaVatRFaktury finally writes a kept invoice
 * with its contractor's data.
 */
#include "vat_import/mc_format.h"

#include "core/qzerror.h"
#include "vat_import/vatr_format.h"

#include <utility>

namespace {

// An amount field's value. A blank field (also one the line did not
// reach) is no amount: the line is refused naming the field, never read
// as 0.
TCurrency KwotaPola(const QString& pole, const char* nazwa = "kwota")
{
    // The text is cut from the first "-" first, so padding before a sign does not count as
    // content.
    const QString t = PrzytnijKwote(pole);
    if (t.isEmpty())
        throw QzError(QString("pusta kwota w polu %1").arg(QLatin1String(nazwa)), "EConvertError");
    return CurrencyFromDotText(t);
}

}  // namespace

QString PrzytnijKwote(const QString& pole)
{
    // Padding before the sign is dropped, so "   -12.50" becomes "-12.50".
    const qsizetype minus = pole.indexOf(u'-');
    return (minus >= 0 ? pole.mid(minus) : pole).trimmed();
}

QString TekstKwotyMinDwaMiejsca(TCurrency v)
{
    // Amounts are scaled by 10000, the way rates are set in ZIdStawki (23 percent is 230000).
    // 85000 prints as "8.5"; the dot then has one digit after it, so a "0" is appended, giving
    // "8.50".
    QString s = ShortNumber(double(v) / 10000.0);
    const qsizetype dot = s.indexOf(u'.');
    if (dot < 0)
        s += ".00";
    else if (s.size() - dot == 2)
        s += u'0';
    return s;
}

QDate DataZYYYYMMDD(const QString& text)
{
    const QString t = text.trimmed();
    bool okY = false, okM = false, okD = false;
    // The parts are read before the length test, but an 8-character string is still required. A
    // field of 7 digits fails even when its parts form a date. An impossible day, such as 30 in
    // February, fails isValid.
    const int y = t.left(4).toInt(&okY), m = t.mid(4, 2).toInt(&okM), d = t.mid(6, 2).toInt(&okD);
    const QDate date(y, m, d);
    if (t.size() != 8 || !okY || !okM || !okD || !date.isValid())
        throw QzError("'" + text + "' nie jest poprawną datą", "EConvertError");
    return date;
}

bool TStawkaVat::ZIdStawki(const QString& idIn, quint8& flaga, TCurrency& stawka)
{
    // Blanks around an id are padding of the fixed-width field ("5 ", " 4").
    const QString id = idIn.trimmed().toUpper();
    flaga = 0;
    stawka = 0;
    // The letter ids and the numeric ids 1 and 6 map to the same flags. "ZW" and 1 both mean
    // exempt; "NP" and 6 both mean not subject. Id 2 is taxed at rate 0.
    if (id == "NP") {
        flaga = 4;
        return true;
    }
    if (id == "ZW") {
        flaga = 1;
        return true;
    }
    bool ok = false;
    const int n = id.toInt(&ok);
    if (!ok)
        return false;
    switch (n) {
    case 1: flaga = 1; return true;
    case 2: return true;
    case 3: stawka = 5 * 10000; return true;
    case 4: stawka = 8 * 10000; return true;
    case 5: stawka = 23 * 10000; return true;
    case 6: flaga = 4; return true;
    default: return false;
    }
}

int TzapisVAT::ParsujString(const QString& linia, const QString& plik, const TKomunikatMc& blad)
{
    struct F {
        QString Tplik_inv::*pole;
        int szer;
        const char* wymagane;  // nullptr: not tested
    };
    // A field of width 1 is a separator and takes exactly one character. A wider field stops at
    // its width or at the next "|", whichever comes first. A short EAN such as "123|" yields
    // "123", and its separator then takes the "|". Only the separators from s7 on and the constant
    // "00" and "210000" fields are checked.
    static const F pola[] = {
        {&Tplik_inv::EAN_kontrahenta, 10, nullptr}, {&Tplik_inv::s1, 1, nullptr},
        {&Tplik_inv::numer_faktury, 20, nullptr},   {&Tplik_inv::s2, 1, nullptr},
        {&Tplik_inv::numer_systemowy, 6, nullptr},  {&Tplik_inv::s3, 1, nullptr},
        {&Tplik_inv::data_wystawienia, 8, nullptr}, {&Tplik_inv::s4, 1, nullptr},
        {&Tplik_inv::data_platnosci, 8, nullptr},   {&Tplik_inv::s5, 1, nullptr},
        {&Tplik_inv::data_sprzedazy, 8, nullptr},   {&Tplik_inv::s6, 1, nullptr},
        {&Tplik_inv::kwota_netto, 20, nullptr},     {&Tplik_inv::s7, 1, "|"},
        {&Tplik_inv::kwota_brutto, 20, nullptr},    {&Tplik_inv::s8, 1, "|"},
        {&Tplik_inv::zawsze00, 2, "00"},            {&Tplik_inv::s9, 1, "|"},
        {&Tplik_inv::kwota_vat, 20, nullptr},       {&Tplik_inv::s10, 1, "|"},
        {&Tplik_inv::zawsze210000, 12, "210000      "}, {&Tplik_inv::s11, 1, "|"},
        {&Tplik_inv::id_stawki_vat, 2, nullptr},    {&Tplik_inv::s12, 1, "|"},
        {&Tplik_inv::zawsze543, 3, nullptr},
    };
    // The record is reset because the same TzapisVAT could otherwise keep fields from an earlier
    // line when this line is shorter.
    fDane = Tplik_inv();
    FaStatus = 0;
    bool zly = false;
    qsizetype pos = 0;
    const qsizetype n = linia.size();
    int przeczytane = 0;
    for (const F& f : pola) {
        // Availability is measured before the field is read. A line that ends early leaves the
        // rest empty without reporting a separator error.
        const bool dostepne = pos < n;
        QString v;
        if (f.szer == 1) {
            if (pos < n)
                v = linia.mid(pos++, 1);
        } else {
            const qsizetype start = pos;
            while (pos < n && pos - start < f.szer && linia[pos] != u'|')
                ++pos;
            v = linia.mid(start, pos - start);
        }
        fDane.*(f.pole) = v;
        ++przeczytane;
        // The EAN is tested only after four fields, so the message can name the invoice number
        // read by then.
        if (przeczytane == 4 && fDane.EAN_kontrahenta.trimmed().isEmpty()) {
            if (blad)
                blad("Nieprawidłowe dane kontrahenta dla faktury: " + fDane.numer_faktury + " - popraw plik " + plik);
            zly = true;
        }
        // Fields the line does not reach are empty, not wrong.
        if (f.wymagane && dostepne && v != QLatin1String(f.wymagane) && blad)
            blad("Błąd separatora w kol." + QString::number(przeczytane));
    }
    FaStatus = zly ? 99 : 0;
    return FaStatus;
}

void TzapisVAT::DodajStawkeVat(const QString& id, const QString& netto, const QString&, const QString& vat)
{
    TStawkaVat s;
    // Both amounts are parsed before the id is checked, so a blank amount throws even when the
    // rate id is unknown.
    s.Netto = KwotaPola(netto);
    s.VAT = KwotaPola(vat);
    if (!TStawkaVat::ZIdStawki(id, s.Flaga, s.Stawka)) {
        // Only the first unknown id is kept, so Blad names the earliest problem of the invoice.
        if (Blad.isEmpty())
            Blad = "Błąd: nieznana stawka VAT \"" + id.trimmed() + "\" (netto " + TekstKwotyMinDwaMiejsca(s.Netto) +
                   ", VAT " + TekstKwotyMinDwaMiejsca(s.VAT) + ")";
        return;
    }
    // Lines of the same flag and rate add up. Two "5" lines of net 100 and 50 become one
    // 23-percent rate of net 150.
    for (TStawkaVat& e : Stawki)
        if (e.Flaga == s.Flaga && e.Stawka == s.Stawka) {
            e.Netto += s.Netto;
            e.VAT += s.VAT;
            return;
        }
    Stawki.append(s);
}

QString TPlikRejestruVat::TLiniaStawki::Klucz() const
{
    // The amounts are compared as numbers, so "8.5" and "8.50" give one key. Gross is not part of
    // the key.
    return Id.trimmed().toUpper() + QChar(0x1f) + QString::number(KwotaPola(Netto)) + QChar(0x1f) +
           QString::number(KwotaPola(Vat));
}

void TPlikRejestruVat::ZamknijGrupe(const std::function<void(const QString&)>& log)
{
    if (grupaIndeks_ < 0)
        return;
    const qsizetype i = grupaIndeks_;
    // The state is cleared before any early return, so nothing stays pending after this call.
    grupaIndeks_ = -1;
    const QList<TLiniaStawki> grupa = std::exchange(grupa_, {});
    TzapisVAT& z = ZapisyVAT[i];
    const QString gdzie = " (linia " + QString::number(grupaLinia_) + ")";
    if (grupa.isEmpty()) {
        if (log)
            log("Faktura \"" + z.numer_faktury + "\"" + gdzie + ": powtórzony nagłówek bez linii stawek - pomijam go.");
        return;
    }
    // Rate lines the invoice holds already (each at most as often as it
    // holds it) are the invoice written twice: it is there once.
    QStringList reszta = linie_[i];
    bool powtorzenie = true;
    for (const TLiniaStawki& s : grupa)
        powtorzenie = reszta.removeOne(s.Klucz()) && powtorzenie;
    if (powtorzenie) {
        if (log)
            log("Faktura \"" + z.numer_faktury + "\"" + gdzie + " powtórzona w pliku - pomijam powtórzenie.");
        Powtorzenia.append({z.numer_faktury, grupaLinia_});
        return;
    }
    // Other rate lines under the same header: every rate line of an
    // invoice's number is a rate of that invoice, whichever header it
    // follows; the header's check against its rates decides on the whole.
    if (log)
        log("Faktura \"" + z.numer_faktury + "\"" + gdzie + ": nagłówek powtórzony z innymi liniami stawek - " +
            QString::number(grupa.size()) + " linii stawek dołączono do faktury.");
    for (const TLiniaStawki& s : grupa) {
        z.DodajStawkeVat(s.Id, s.Netto, s.Brutto, s.Vat);
        linie_[i].append(s.Klucz());
    }
}

void TPlikRejestruVat::Zakoncz(const std::function<void(const QString&)>& log)
{
    ZamknijGrupe(log);
    powtorzony_.clear();
    pomijaj_ = false;
}

int TPlikRejestruVat::DodajZapisVat(const QString& linia, int nrLinii, const std::function<void(const QString&)>& log,
                                    const TKomunikatMc& blad, bool* odrzucona, bool* nowa)
{
    if (odrzucona)
        *odrzucona = false;
    if (nowa)
        *nowa = false;
    TzapisVAT z;
    // All dates and amounts are converted before any state of the file is touched. A line that
    // throws here leaves a pending group and the index unchanged.
    int status = z.ParsujString(linia, NazwaPlikuWe, blad);
    z.EAN_kontrahenta = z.fDane.EAN_kontrahenta.trimmed();
    z.numer_faktury = z.fDane.numer_faktury.trimmed();
    z.numer_systemowy = z.fDane.numer_systemowy.trimmed();
    z.data_wystawienia = DataZYYYYMMDD(z.fDane.data_wystawienia);
    z.data_sprzedazy = DataZYYYYMMDD(z.fDane.data_sprzedazy);
    z.data_platnosci = DataZYYYYMMDD(z.fDane.data_platnosci);
    z.kwota_netto = KwotaPola(z.fDane.kwota_netto, "kwota_netto");
    z.kwota_bruttoAsString = PrzytnijKwote(z.fDane.kwota_brutto);
    z.kwota_brutto = KwotaPola(z.fDane.kwota_brutto, "kwota_brutto");
    z.kwota_vat = KwotaPola(z.fDane.kwota_vat, "kwota_vat");

    // Only a rate id of exactly two blanks marks a header. Any other text is handled as a rate
    // line.
    const bool naglowek = z.fDane.id_stawki_vat == QLatin1String("  ");
    const QString gdzie = " (linia " + QString::number(nrLinii) + ")";
    // An invoice is its number with its buyer and its issue date: two
    // stores' invoices of one number are two invoices, each with its own
    // header and rates.
    const QString klucz = z.numer_faktury + QChar(0x1f) + z.EAN_kontrahenta + QChar(0x1f) +
                          z.data_wystawienia.toString(Qt::ISODate);
    const TLiniaStawki stawka{z.fDane.id_stawki_vat, z.fDane.kwota_netto, z.fDane.kwota_brutto, z.fDane.kwota_vat};
    if (naglowek) {
        // A header ends the rate lines of the header before it.
        ZamknijGrupe(log);
        powtorzony_.clear();
        pomijaj_ = false;
    } else if (!powtorzony_.isEmpty()) {
        // A line of another invoice ends the held group before it is handled itself.
        if (klucz == powtorzony_) {
            // A rate of the repeated header before it: held back until its
            // rate lines end (or skipped with a header of other amounts).
            if (!pomijaj_)
                grupa_.append(stawka);
            // While pomijaj_ is set, the rate lines of a header that was refused are swallowed
            // here.
            return 90;
        }
        ZamknijGrupe(log);
        powtorzony_.clear();
        pomijaj_ = false;
    }
    const auto znaleziona = indeks_.constFind(klucz);
    if (znaleziona != indeks_.cend()) {
        const qsizetype i = *znaleziona;
        if (naglowek) {
            powtorzony_ = klucz;
            const TzapisVAT& byl = ZapisyVAT[i];
            // Every amount and date except the key's fields must match. Only then can the rate
            // lines that follow show whether the invoice is a duplicate.
            if (byl.kwota_netto == z.kwota_netto && byl.kwota_brutto == z.kwota_brutto &&
                byl.kwota_vat == z.kwota_vat && byl.data_sprzedazy == z.data_sprzedazy &&
                byl.data_platnosci == z.data_platnosci && byl.numer_systemowy == z.numer_systemowy) {
                // Whether it is the invoice written twice, its rate lines tell.
                grupaIndeks_ = i;
                grupaLinia_ = nrLinii;
                grupa_.clear();
                return 90;
            }
            // A second header would be merged as a rate of its own carrying
            // the whole net again: the invoice would count twice.
            if (log)
                log("Pominięto powtórzony nagłówek faktury \"" + z.numer_faktury + "\"" + gdzie +
                    " - plik wymaga poprawienia.");
            // Status 99 marks the whole file, not only this line.
            pomijaj_ = true;
            Status = 99;
            if (odrzucona)
                *odrzucona = true;
            return 99;
        }
        // A rate line of an invoice already kept is merged whichever header came last.
        ZapisyVAT[i].DodajStawkeVat(z.fDane.id_stawki_vat, z.fDane.kwota_netto, z.fDane.kwota_brutto,
                                    z.fDane.kwota_vat);
        linie_[i].append(stawka.Klucz());
        return 90;
    }
    if (status == 0 && naglowek) {
        // Once an invoice is kept, its raw fields are no longer needed; only the parsed values
        // stay in the list.
        z.fDane = Tplik_inv();  // read; the invoice keeps its values
        // The index and linie_ grow together with ZapisyVAT, so a position found in the index is
        // valid in all three.
        indeks_.insert(klucz, ZapisyVAT.size());
        ZapisyVAT.append(z);
        linie_.append(QStringList());
        if (nowa)
            *nowa = true;
        return 0;
    }
    // This is reached by a rate line with no kept invoice and by a header whose parse status was
    // 99. The log text names only the first of these cases.
    if (log)
        log("Pominięto linię stawki \"" + z.fDane.id_stawki_vat + "\" faktury \"" + z.numer_faktury + "\"" + gdzie +
            ": brak wcześniejszego nagłówka tej faktury.");
    if (odrzucona)
        *odrzucona = true;
    return status;
}

TVatRLinia LiniaVatRFaktury(const TzapisVAT& z, int pozycja, const QString& kodRej, const QString& rokSymbol,
                            const TKntMc& k)
{
    auto yymmdd = [](const QDate& d) { return d.toString("yy/MM/dd"); };
    const QString trzy = "   ";
    QStringList f;
    // Field 5 is the position, characters 3-4 of the year symbol and the register code: position 7
    // with symbol "ABCD" gives "7/CD/" followed by kodRej. Field 9 is "1" when the gross text read
    // from the file starts with "-".
    f << QString::number(pozycja) << kodRej << yymmdd(z.data_wystawienia) << yymmdd(z.data_sprzedazy)
      << QString::number(pozycja) + "/" + rokSymbol.mid(2, 2) + "/" + kodRej << z.numer_faktury << trzy << "1"
      << (z.kwota_bruttoAsString.startsWith('-') ? "1" : "0") << "1" << "1" << "0";
    // Street and house number are joined and trimmed, and "/" with the apartment number is
    // appended only when one exists.
    QString ulica = (k.Ulica + " " + k.NrDomu.trimmed()).trimmed();
    if (!k.NrLokalu.isEmpty())
        ulica += "/" + k.NrLokalu;
    f << k.Kod << k.Nazwa1 << (k.Nazwa2.trimmed().isEmpty() ? trzy : k.Nazwa2) << ulica << k.KodPocztowy
      << k.Miasto << k.NipE << trzy << "0" << "0" << "0" << trzy << z.EAN_kontrahenta;
    for (int i = 0; i < 8; ++i)
        f << "0.00";
    f << trzy << "0.00"
      << "0.00"
      << "1"
      << "3" << yymmdd(z.data_sprzedazy.addDays(k.Termin)) << TekstKwotyMinDwaMiejsca(z.kwota_brutto);
    f << "0.00" << "0" << "0" << "0.00" << "0.00" << "0.00" << "0.00" << "MC";
    for (int i = 0; i < 12; ++i)
        f << "0.00";
    // Each summed rate adds four fields: flag, rate, net and VAT, in the order they were first
    // met.
    for (const TStawkaVat& s : z.Stawki)
        f << s.FlagaAsString() << s.StawkaAsString() << s.NettoAsString() << s.VATAsString();
    return TVatRLinia(f);
}
