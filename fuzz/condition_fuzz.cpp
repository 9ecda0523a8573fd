// libFuzzer target: the condition text of the ERP stand-in's Item
// ("Knt_Kod='ABC' and Trn_TrnId=12"). A refused text (QzError) is the
// parser's answer; anything else is a fault. Every term it returns must name a
// column and one of the six comparisons, since the terms become SQL.
#include "core/qzerror.h"
#include "platform/erp/condition.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<erp::CondTerm> terms;
    try {
        terms = erp::ParseCondition(text);
    } catch (const QzError&) {
        return 0;
    }
    static const QStringList ops{"=", "<>", "<", "<=", ">", ">="};
    for (const erp::CondTerm& t : terms) {
        if (t.column.isEmpty() || !ops.contains(t.op))
            std::abort();
        // A column name goes into the statement as written: it may hold
        // nothing that ends or quotes an identifier.
        for (QChar c : t.column)
            if (!(c.isLetterOrNumber() || c == u'_' || c == u'.'))
                std::abort();
    }
    return 0;
}
