#include "common/zatrzymanie.h"

#include "platform/shell/window_registry.h"

TFlagaStopu::operator int() const
{
    if (v_ != 0)
        return v_;
    return ProgramZamykaOkna() ? 1 : 0;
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

QString TekstPostepu(int zrobione, int wszystkie, const QString& czego)
{
    return "Przetworzono " + QString::number(zrobione) + " z " + QString::number(wszystkie) + " " + czego + ".";
}

QString KoniecPrzerwanego(const QString& przerwano, int zrobione, int wszystkie, const QString& czego,
                          const QString& podsumowanie, const std::function<void(const QString&)>& log)
{
    const QString postep = TekstPostepu(zrobione, wszystkie, czego);
    for (const QString& linia : {przerwano, postep, podsumowanie})
        log(linia);
    return przerwano + "\n" + postep + "\n" + podsumowanie;
}
