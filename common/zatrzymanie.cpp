/*
 * Implements the run-stop flag and the texts a stopped run writes. Reading a flag while the
 * program closes its windows counts the read and forces the flag set. The texts take the closing
 * reason from the window registry when there is one, else they blame the user.
 */
#include "common/zatrzymanie.h"

#include "core/textutils.h"
#include "platform/shell/window_registry.h"

namespace {
// Counts every read of any run's flag while windows are closing, so one run that asks twice adds
// two.
int gZatrzymanePrzezProgram = 0;
}  // namespace

TFlagaStopu::operator int() const
{
    // Only a run asks its flag; a window that sets its own flag when it is
    // closed still counts as stopped by the program then.
    if (ProgramZamykaOkna()) {
        ++gZatrzymanePrzezProgram;
        // A nonzero value set by the window wins; otherwise 1, so a loop that tests the flag as
        // true stops.
        return v_ != 0 ? v_ : 1;
    }
    return v_;
}

int PrzebiegiZatrzymanePrzezProgram()
{
    return gZatrzymanePrzezProgram;
}

bool ProgramZamykaOkna()
{
    return !ClosingReason().isEmpty();
}

QString TekstPrzerwania()
{
    const QString powod = ClosingReason();
    if (!powod.isEmpty())
        return "Przerwano przetwarzanie: " + powod + ".";
    return QStringLiteral("Przerwano przetwarzanie na żądanie użytkownika.");
}

QString TekstPostepu(int zrobione, int wszystkie, const QString& czego, const QString& czegoPoJednym)
{
    // When czegoPoJednym is empty, czego is passed as the singular form as well.
    return "Przetworzono " + QString::number(zrobione) + " z " +
           LiczbaPoPolsku(wszystkie, czegoPoJednym.isEmpty() ? czego : czegoPoJednym, czego, czego) + ".";
}

QString KoniecPrzerwanego(const QString& przerwano, int zrobione, int wszystkie, const QString& czego,
                          const QString& podsumowanie, const std::function<void(const QString&)>& log,
                          const QString& czegoPoJednym)
{
    const QString postep = TekstPostepu(zrobione, wszystkie, czego, czegoPoJednym);
    for (const QString& linia : {przerwano, postep, podsumowanie})
        log(linia);
    // Joined in the order they were logged, one per line, with no trailing newline.
    return przerwano + "\n" + postep + "\n" + podsumowanie;
}
