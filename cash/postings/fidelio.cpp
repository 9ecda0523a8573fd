/*
 * Parses the fixed-width lines of CLHF and GL files field by field. TLiniaStala keeps a character
 * cursor and a column counter that every PobierzPole and SprawdzSeparator call moves forward, so
 * after Start the fields must be read in their order on the line. TclhfFaktura and TZapisDekretuGL
 * read their layouts through it. TclhfDekret and TglhfDekret parse each added line into an object
 * they own and keep a running sum that is refused on overflow. A wrong separator only goes to
 * OnBlad and reading goes on; a date or amount that cannot be read throws QzConvertError.
 */
#include "cash/postings/fidelio.h"

#include "cash/postings/dekret.h"
#include "core/qzerror.h"
#include "core/textutils.h"

namespace {
// A file's sum outside the amount range is refused like an amount that cannot
// be read, instead of wrapping round into a wrong closing line.
void DodajDoSumy(TCurrency& suma, TCurrency kwota)
{
    TCurrency wynik = 0;
    // The builtin reports a wrapped integer sum before suma is touched, so after the throw suma
    // still holds the total of the lines before.
    if (__builtin_add_overflow(suma, kwota, &wynik))
        throw QzConvertError(QStringLiteral("Suma kwot pliku przekracza dopuszczalny zakres"));
    suma = wynik;
}
}  // namespace

void TLiniaStala::Start(const QString& dane)
{
    dane_ = dane;
    fPozycjaZnaku = 0;
    kolumna_ = 0;
}

QString TLiniaStala::PobierzPole(int n)
{
    // Past the end of the line mid gives a shorter or empty string; padding it to n blanks keeps
    // the width, so a short line gives blank fields instead of an error.
    QString s = dane_.mid(fPozycjaZnaku, n);
    if (s.size() < n)
        s = s.leftJustified(n, u' ');
    // Every field gets this, text fields too, so a decimal comma reaches the amount parser as a
    // point.
    s.replace(u',', u'.');
    // The cursor moves by the full width even on a short line, which keeps the later fields at
    // their fixed places.
    fPozycjaZnaku += n;
    ++kolumna_;
    return s;
}

void TLiniaStala::SprawdzSeparator(int n, QStringView oczekiwany)
{
    // The field as PobierzPole reads it (blanks past the end, "," as "."),
    // compared where it lies: a separator is checked several times on every
    // line, and needs no text of its own.
    const QStringView pole = QStringView(dane_).mid(fPozycjaZnaku, n);
    // An expected text of another width never matches; the default is a single blank.
    bool zgodny = oczekiwany.size() == n;
    for (int i = 0; zgodny && i < n; ++i) {
        QChar c = i < pole.size() ? pole[i] : QChar(u' ');
        if (c == u',')
            c = u'.';
        zgodny = c == oczekiwany[i];
    }
    fPozycjaZnaku += n;
    ++kolumna_;
    // The column is counted before the report, so it is 1-based: the separator after the first
    // field of a line is reported as column 2.
    if (!zgodny && OnBlad)
        OnBlad(QStringLiteral("Błąd separatora w kol.") + QString::number(kolumna_));
}

QDate TLiniaStala::PobierzDate()
{
    // The label is built before reading because PobierzPole moves the cursor; at position 0 it
    // names characters 1-8.
    const QString pole = QStringLiteral("data (znaki %1-%2)").arg(fPozycjaZnaku + 1).arg(fPozycjaZnaku + 8);
    try {
        return DateFromYYYYMMDD(PobierzPole(8));
    } catch (const QzError& e) {
        throw QzConvertError("pole " + pole + ": " + e.Message());
    }
}

TCurrency TLiniaStala::PobierzKwote(int n)
{
    // Named by its characters in the fixed-width line (from 1).
    const QString pole = QStringLiteral("kwota (znaki %1-%2)").arg(fPozycjaZnaku + 1).arg(fPozycjaZnaku + n);
    return KwotaPolaDekretu(pole, PobierzPole(n));
}

void TclhfFaktura::ParsujString(const QString& dane, const QString& przetwarzany_plik)
{
    Start(dane);
    FaStatus = 0;
    // Widths 6+1+8+1+17+1+8+1+8+1+8+1+15+1+2+1+2+1 give the 83 characters of a CLHF line.
    numer_systemowy = PobierzPole(6).trimmed();
    SprawdzSeparator(1);
    EAN_kontrahenta = PobierzPole(8).trimmed();
    SprawdzSeparator(1);
    numer_faktury = PobierzPole(17).trimmed();
    // A missing contractor EAN marks the invoice 99 but the rest of the line is still read and the
    // invoice is kept.
    if (EAN_kontrahenta.isEmpty()) {
        if (OnBlad)
            OnBlad("Nieprawidłowe dane kontrahenta dla faktury: " + numer_faktury + " - popraw plik " +
                   przetwarzany_plik);
        FaStatus = 99;
    }
    SprawdzSeparator(1);
    data_wystawienia = PobierzDate();
    SprawdzSeparator(1);
    data_sprzedazy = PobierzDate();
    SprawdzSeparator(1);
    data_platnosci = PobierzDate();
    SprawdzSeparator(1);
    kwota_brutto = PobierzKwote(15);
    SprawdzSeparator(1);
    SprawdzSeparator(2, u"00");
    SprawdzSeparator(1);
    SprawdzSeparator(2, u"90");
    SprawdzSeparator(1);
}

QString TclhfFaktura::KwotaBruttoTekst() const
{
    return KwotaNaTekst(kwota_brutto);
}

void TclhfDekret::DodajFakture(const QString& val)
{
    auto f = std::make_unique<TclhfFaktura>();
    f->OnBlad = OnBlad;
    f->ParsujString(val, NazwaPlikuWe);
    if (numery_.contains(f->numer_faktury))
        f->FaStatus = 90;
    // Only invoices with status 0 count toward the sum, so one with a repeated number (90) or no
    // contractor (99) stays in the list but not in the total.
    if (f->FaStatus == 0)
        DodajDoSumy(suma_, f->kwota_brutto);
    numery_.insert(f->numer_faktury);
    faktury_.push_back(std::move(f));
}

QString TclhfDekret::GetSumaAsString() const
{
    return KwotaNaTekst(suma_);
}

void TZapisDekretuGL::ParsujString(const QString& dane, const QString&)
{
    Start(dane);
    Status = 0;
    // Widths 6+1+6+1+8+1+16+1+25 give the 65 characters of a GL line.
    numer_konta = PobierzPole(6).trimmed();
    SprawdzSeparator(1);
    numer_analityki = PobierzPole(6).trimmed();
    SprawdzSeparator(1);
    data = PobierzDate();
    SprawdzSeparator(1);
    kwota = PobierzKwote(16);
    SprawdzSeparator(1);
    opis = PobierzPole(25).trimmed();
}

QString TZapisDekretuGL::KwotaTekst() const
{
    return KwotaNaTekst(kwota);
}

QString TZapisDekretuGL::GetAbsKwotaAsString() const
{
    QString s = KwotaTekst();
    if (s.startsWith(u'-'))
        s.remove(0, 1);
    return s;
}

double TZapisDekretuGL::GetKwotaAsDouble() const
{
    return KwotaNaDouble(kwota);
}

void TglhfDekret::DodajZapis(const QString& val)
{
    auto z = std::make_unique<TZapisDekretuGL>();
    z->OnBlad = OnBlad;
    z->ParsujString(val, NazwaPlikuWe);
    // Every entry is added with its sign whatever its Status, so debits and credits net out in the
    // file's sum.
    DodajDoSumy(suma_, z->kwota);
    zapisy_.push_back(std::move(z));
}

QString TglhfDekret::GetSumaAsString() const
{
    return KwotaNaTekst(suma_);
}

QString TglhfDekret::GetSumaAsAbsString() const
{
    QString s = GetSumaAsString();
    if (s.startsWith(u'-'))
        s.remove(0, 1);
    return s;
}
