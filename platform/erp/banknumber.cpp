#include "platform/erp/banknumber.h"

#include <iterator>

namespace erp {

namespace {

QString Expand(QString s, const QString& symbol, const QString& number, const QDate& reportDate,
               const QString& accountSymbol)
{
    s.replace(QLatin1String("@symbol"), symbol);
    s.replace(QLatin1String("@numerek"), number);
    s.replace(QLatin1String("@rok_kal"), QString::number(reportDate.year()).rightJustified(4, u'0'));
    s.replace(QLatin1String("@miesiac"), QString::number(reportDate.month()).rightJustified(2, u'0'));
    s.replace(QLatin1String("@rejestr"), accountSymbol);
    s.remove(QLatin1String("/@brak"));
    s.remove(QLatin1String("@brak/"));
    return s;
}

}  // namespace

QString ExpandBankNumberTemplate(const QString& numeracja, const QString& symbol, qint64 number,
                                 const QDate& reportDate, const QString& accountSymbol)
{
    // The records of a statement differ only in their number (and their
    // direction's symbol): the rest of the template is expanded once, with
    // a mark where the number goes. The number's digits take part in no
    // placeholder, so the later steps read the same text around the mark as
    // around them.
    const QChar mark(0xFFFF);
    struct Expanded {
        QString numeracja, symbol, accountSymbol;
        QDate reportDate;
        QString text;
        bool used = false;
    };
    thread_local Expanded known[4];
    thread_local int next = 0;
    const Expanded* found = nullptr;
    for (const Expanded& e : known)
        if (e.used && e.reportDate == reportDate && e.numeracja == numeracja &&
            e.numeracja.isNull() == numeracja.isNull() && e.symbol == symbol && e.accountSymbol == accountSymbol)
            found = &e;
    if (!found) {
        if (numeracja.contains(mark) || symbol.contains(mark) || accountSymbol.contains(mark))
            return Expand(numeracja, symbol, QString::number(number), reportDate, accountSymbol);
        Expanded& e = known[next];
        next = (next + 1) % int(std::size(known));
        e = {numeracja, symbol, accountSymbol, reportDate, Expand(numeracja, symbol, mark, reportDate, accountSymbol),
             true};
        found = &e;
    }
    QString s = found->text;
    if (s.contains(mark))
        s.replace(mark, QString::number(number));
    return s;
}

}  // namespace erp
