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
