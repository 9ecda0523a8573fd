#include "platform/erp/banknumber.h"

namespace erp {

QString ExpandBankNumberTemplate(const QString& numeracja, const QString& symbol, qint64 number,
                                 const QDate& reportDate, const QString& accountSymbol)
{
    QString s = numeracja;
    s.replace(QLatin1String("@symbol"), symbol);
    s.replace(QLatin1String("@numerek"), QString::number(number));
    s.replace(QLatin1String("@rok_kal"), QString::number(reportDate.year()).rightJustified(4, u'0'));
    s.replace(QLatin1String("@miesiac"), QString::number(reportDate.month()).rightJustified(2, u'0'));
    s.replace(QLatin1String("@rejestr"), accountSymbol);
    s.remove(QLatin1String("/@brak"));
    s.remove(QLatin1String("@brak/"));
    return s;
}

}  // namespace erp
