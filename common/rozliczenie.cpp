/*
 * Keeps the tally of one import run: counters for records read, booked, already present, refused,
 * skipped and changed, and for those left unreached after a stop, plus capped example lists. The
 * importer calls Przeczytano as records are read and one settling method per record. Przerwano or
 * Zatrzymano move whatever is read but unsettled into nieNalezne_, and RozliczonoPoZatrzymaniu
 * gives it back when a batch settles later. Linie, TekstOkna and Podsumowanie render the tally,
 * and CzytajLinieRozliczenia parses Podsumowanie's line back, so its pattern must follow that
 * wording.
 */
#include "common/rozliczenie.h"
#include "core/textutils.h"

#include "platform/shell/window_registry.h"
#include "core/outsidefile.h"

#include <QRegularExpression>
#include <atomic>

namespace {

// Co "FV/1", Wiersz 12, Powod "brak NIP" gives "FV/1 (wiersz 12): brak NIP"; a row of 0 or less is
// left out.
QString Opis(const TRozliczenieImportu::Pozycja& p, bool zPowodem)
{
    QString s = p.Co;
    if (p.Wiersz > 0)
        s += " (wiersz " + QString::number(p.Wiersz) + ")";
    if (zPowodem && !p.Powod.isEmpty())
        s += ": " + p.Powod;
    return s;
}

void DopiszListe(QStringList& linie, const QString& naglowek, const QList<TRozliczenieImportu::Pozycja>& lista,
                 int wszystkich)
{
    for (const auto& p : lista)
        linie << naglowek + Opis(p, true);
    // The lists are capped, so the rest is counted: a counter of 30 with 20 listed adds one line
    // for the other 10.
    if (wszystkich > lista.size())
        linie << naglowek + "… i " +
                     LiczbaPoPolsku(wszystkich - lista.size(), "inny rekord", "inne rekordy", "innych rekordów");
}

void Dodaj(QList<TRozliczenieImportu::Pozycja>& lista, const QString& co, const QString& powod, int wiersz)
{
    // Only the first Wymienione entries are kept; the counters grow regardless of the cap.
    if (lista.size() < TRozliczenieImportu::Wymienione)
        lista.append({co, wiersz, powod});
}

}  // namespace

namespace {
// Shared by all instances and atomic, so each run gets its own number even across threads.
std::atomic<int> ostatniNumer{0};
}  // namespace

void TRozliczenieImportu::Wyczysc()
{
    *this = TRozliczenieImportu();
    // The number is taken after the reset, because the assignment above wipes numer_.
    numer_ = ++ostatniNumer;
}

int TRozliczenieImportu::OstatniNumerPrzebiegu()
{
    // The number handed out by the latest Wyczysc of any instance.
    return ostatniNumer;
}

void TRozliczenieImportu::Przeczytano(int ile)
{
    przeczytane_ += ile;
}

void TRozliczenieImportu::Zaksiegowano(int ile)
{
    zaksiegowane_ += ile;
    // Each settling call may give back part of nieNalezne_ after a stop.
    RozliczonoPoZatrzymaniu();
}

void TRozliczenieImportu::JuzByl(const QString& co, const QString& gdzieKiedy, int wiersz)
{
    ++juzByly_;
    Dodaj(juzByly_lista_, co, gdzieKiedy, wiersz);
    RozliczonoPoZatrzymaniu();
}

void TRozliczenieImportu::Odrzucono(const QString& co, const QString& powod, int wiersz)
{
    ++odrzucone_;
    Dodaj(odrzucone_lista_, co, powod, wiersz);
    RozliczonoPoZatrzymaniu();
}

void TRozliczenieImportu::Pominieto(const QString& co, const QString& powod, int wiersz)
{
    ++pominiete_;
    Dodaj(pominiete_lista_, co, powod, wiersz);
    RozliczonoPoZatrzymaniu();
}

void TRozliczenieImportu::Zmieniono(const QString& co, const QString& jak, int wiersz)
{
    ++zmienione_;
    // Changes stay outside the balance: zmienione_ enters neither Nierozliczone nor the stop
    // correction.
    Dodaj(zmienione_lista_, co, jak, wiersz);
}

void TRozliczenieImportu::Cofnieto(int ile, const QString& powod)
{
    // A count of zero or less changes nothing.
    if (ile <= 0)
        return;
    odrzucone_ += ile;
    // A whole undone batch becomes one list entry with row 0, worded with the count.
    Dodaj(odrzucone_lista_, LiczbaPoPolsku(ile, "rekord wycofany", "rekordy wycofane", "rekordów wycofanych"), powod, 0);
    RozliczonoPoZatrzymaniu();
}

void TRozliczenieImportu::RozliczonoPoZatrzymaniu()
{
    // The records of a batch still open at the stop were counted as not
    // reached; its commit (or its undoing) settles them a second time.
    const int nadmiar = -Nierozliczone();
    // qMin keeps nieNalezne_ from going below zero.
    if (nadmiar > 0 && nieNalezne_ > 0)
        nieNalezne_ -= qMin(nieNalezne_, nadmiar);
}

void TRozliczenieImportu::Przerwano()
{
    // The reason is taken only at the first break; later breaks keep it.
    if (!przerwany_)
        powodPrzerwania_ = ClosingReason();
    przerwany_ = true;
    // Equals Nierozliczone; only a positive remainder is moved, so an over-settled tally is left
    // as it is.
    const int otwarte = przeczytane_ - zaksiegowane_ - juzByly_ - odrzucone_ - pominiete_ - nieNalezne_;
    if (otwarte > 0)
        nieNalezne_ += otwarte;
}

void TRozliczenieImportu::Zatrzymano(const QString& powod)
{
    // An empty reason gets a default text. A stop does not set przerwany_; zatrzymanie_ alone
    // marks it.
    zatrzymanie_ = powod.isEmpty() ? QStringLiteral("błąd zapisu") : powod;
    const int otwarte = przeczytane_ - zaksiegowane_ - juzByly_ - odrzucone_ - pominiete_ - nieNalezne_;
    if (otwarte > 0)
        nieNalezne_ += otwarte;
}

void TRozliczenieImportu::NieOdczytano(const QString& co, const QString& powod)
{
    // Past the cap no entry is added; each further failure appends "; …" to the last kept reason.
    if (nieodczytane_.size() < Wymienione)
        nieodczytane_.append({co, 0, powod});
    else
        nieodczytane_.last().Powod += "; …";
}

int TRozliczenieImportu::Nierozliczone() const
{
    // Zero when every record read is settled; negative when more were settled than read.
    return przeczytane_ - zaksiegowane_ - juzByly_ - odrzucone_ - pominiete_ - nieNalezne_;
}

bool TRozliczenieImportu::Czyste() const
{
    // Skipped and already-present records do not spoil a clean run; refusals, unread input, an
    // imbalance, a break or a stop do.
    return odrzucone_ == 0 && nieodczytane_.isEmpty() && Nierozliczone() == 0 && !przerwany_ &&
           zatrzymanie_.isEmpty();
}

QString TRozliczenieImportu::Podsumowanie() const
{
    return "Rozliczenie importu: przeczytano " + QString::number(przeczytane_) + ", zaksięgowano " +
           QString::number(zaksiegowane_) + ", już były " + QString::number(juzByly_) + ", odrzucono " +
           QString::number(odrzucone_) + ", zmieniono " + QString::number(zmienione_) +
           (pominiete_ > 0 ? ", pominięto " + QString::number(pominiete_) : QString()) + ".";
}

QStringList TRozliczenieImportu::Linie() const
{
    QStringList linie{Podsumowanie()};
    for (const auto& p : nieodczytane_)
        linie << "Nie odczytano: " + Opis(p, true);
    DopiszListe(linie, "Odrzucono: ", odrzucone_lista_, odrzucone_);
    DopiszListe(linie, "Już było: ", juzByly_lista_, juzByly_);
    DopiszListe(linie, "Zmieniono: ", zmienione_lista_, zmienione_);
    DopiszListe(linie, "Pominięto: ", pominiete_lista_, pominiete_);
    // A stop is reported in place of a break when both happened.
    if (!zatrzymanie_.isEmpty())
        linie << "Import zatrzymany przez błąd: " + zatrzymanie_ + " Nie zaksięgowano " +
                     LiczbaPoPolsku(nieNalezne_, "przeczytanego rekordu", "przeczytanych rekordów",
                                    "przeczytanych rekordów") +
                     " ani dalszej części źródła.";
    else if (przerwany_)
        linie << (powodPrzerwania_.isEmpty() ? QStringLiteral("Przerwano na żądanie użytkownika")
                                             : "Przerwano (" + powodPrzerwania_ + ")") +
                     ": nie przetworzono " +
                     LiczbaPoPolsku(nieNalezne_, "przeczytanego rekordu", "przeczytanych rekordów",
                                    "przeczytanych rekordów") +
                     " ani dalszej części źródła.";
    // An imbalance of either sign gets its own line.
    const int n = Nierozliczone();
    if (n != 0)
        linie << "Nierozliczono " + LiczbaPoPolsku(n, "rekordu", "rekordów", "rekordów") +
                     ": " + FormaPoLiczbie(n, "przeczytany", "przeczytane", "przeczytane") + ", lecz ani " +
                     FormaPoLiczbie(n, "zaksięgowany", "zaksięgowane", "zaksięgowane") + ", ani " +
                     FormaPoLiczbie(n, "pominięty", "pominięte", "pominięte") + ", ani " +
                     FormaPoLiczbie(n, "odrzucony", "odrzucone", "odrzucone") + " - sprawdź dane w Optimie.";
    return linie;
}

QString TRozliczenieImportu::TekstOkna() const
{
    QString liczby = "Przeczytano: " + QString::number(przeczytane_) +
                     "\nZaksięgowano: " + QString::number(zaksiegowane_) +
                     "\nJuż były wcześniej (pominięte): " + QString::number(juzByly_) +
                     "\nOdrzucono: " + QString::number(odrzucone_);
    if (zmienione_ > 0)
        liczby += "\nZaksięgowano ze zmianą: " + QString::number(zmienione_);
    if (pominiete_ > 0)
        liczby += "\nPominięto (poza wybranymi rodzajami): " + QString::number(pominiete_);
    // A clean run shows only the counts.
    if (Czyste())
        return "Przetwarzanie zakończone.\n\n" + liczby;
    QString t;
    if (!zatrzymanie_.isEmpty())
        t = "Import zatrzymany przez błąd:\n" + zatrzymanie_ + "\n\nZaksięgowane dokumenty pozostają w bazie; po "
            "usunięciu przyczyny ponowny import zaksięguje tylko resztę.";
    else if (przerwany_ && !powodPrzerwania_.isEmpty())
        t = "Przetwarzanie przerwane: " + powodPrzerwania_ + ".\n\nSprawdź w logu, co zostało zapisane.";
    else if (przerwany_)
        t = "Przetwarzanie przerwane na żądanie użytkownika.";
    else
        t = "Import zakończony, ale nie wszystko zostało zaksięgowane.";
    t += "\n\n" + liczby;
    if (!zatrzymanie_.isEmpty())
        t += "\nNie zaksięgowano (przeczytane przed błędem): " + QString::number(nieNalezne_) +
             " oraz dalsza część źródła";
    const int n = Nierozliczone();
    if (n != 0)
        t += "\nNierozliczone (błąd importu): " + QString::number(n);
    QStringList powody;
    for (const auto& p : nieodczytane_)
        powody << "Nie odczytano: " + Opis(p, true);
    for (const auto& p : odrzucone_lista_)
        powody << Opis(p, true);
    if (!powody.isEmpty()) {
        // At most five reasons appear in the window, unread entries before refused ones.
        constexpr int wOknie = 5;
        t += "\n\nPierwsze powody:";
        for (int i = 0; i < powody.size() && i < wOknie; ++i)
            t += "\n- " + powody[i];
        // The pointer to the log appears when reasons were cut here or when the refused list
        // itself hit its cap.
        if (powody.size() > wOknie || odrzucone_ > odrzucone_lista_.size())
            t += "\n(pełna lista w logu)";
    }
    return t;
}

void TRozliczenieImportu::Wypisz(const std::function<void(const QString&)>& log) const
{
    for (const QString& l : Linie())
        log(l);
}

bool CzytajLinieRozliczenia(const QString& linia, TLiczbyRozliczenia& wynik)
{
    // Mirrors Podsumowanie: the skipped group is optional because Podsumowanie writes it only when
    // positive, and a minus sign is accepted.
    static const QRegularExpression re(
        QStringLiteral("Rozliczenie importu: przeczytano (-?\\d+), zaksięgowano (-?\\d+), już były (-?\\d+), "
                       "odrzucono (-?\\d+), zmieniono (-?\\d+)(?:, pominięto (-?\\d+))?\\."));
    const auto m = re.match(linia);
    if (!m.hasMatch())
        return false;
    wynik.Przeczytano = m.captured(1).toInt();
    wynik.Zaksiegowano = m.captured(2).toInt();
    wynik.JuzByly = m.captured(3).toInt();
    wynik.Odrzucono = m.captured(4).toInt();
    wynik.Zmieniono = m.captured(5).toInt();
    // A line without the skipped part reads as 0 skipped.
    wynik.Pominieto = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    return true;
}

// Key fields go through RefuseNul first. Non-key fields holding NUL are cut in place through their
// pointers, and each name is collected once. Cutting "opis" and "uwagi" returns "pole opis, pole
// uwagi obcięte na znaku NUL"; the result is empty when nothing was cut.
QString RegulaNul(const QList<TPoleRekordu>& pola, const QString& gdzie)
{
    // Key fields are checked before any value is cut; fields with a null Wartosc are passed over.
    for (const TPoleRekordu& p : pola)
        if (p.Klucz && p.Wartosc)
            RefuseNul(*p.Wartosc, p.Nazwa, gdzie);
    QStringList ktore;
    for (const TPoleRekordu& p : pola)
        if (!p.Klucz && p.Wartosc && p.Wartosc->contains(QChar(0))) {
            *p.Wartosc = CutAtNul(*p.Wartosc, p.Nazwa, gdzie);
            if (!ktore.contains(p.Nazwa))
                ktore << p.Nazwa;
        }
    if (ktore.isEmpty())
        return QString();
    return "pole " + ktore.join(", pole ") + " obcięte na znaku NUL";
}
