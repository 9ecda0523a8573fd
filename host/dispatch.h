#pragma once
// The request dispatch: PokazOkno offers the functions of the calling ERP
// window, opens the chosen module window and ends the process when it closes.
#include <QString>

// Serves one PokazOkno call on the current context (OptimaObj). Errors that
// must reach the caller are thrown as QzError.
void PokazOkno(const QString& aTytul);
