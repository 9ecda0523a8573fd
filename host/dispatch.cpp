#include "host/dispatch.h"

#include "common/core/qzerror.h"

void PokazOkno(const QString&)
{
    throw QzError("PokazOkno: wybór funkcji nie jest jeszcze dostępny", "EOleException", "E_NOTIMPL");
}
