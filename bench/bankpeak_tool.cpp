// Reads one MT940 statement as the bank statement import reads it (the file
// decoded into the memo, its statements into operations; no database), or
// with "gole" only reads and decodes it, the bare reader: the child whose
// peak memory bank_peak_bench measures.
//   bankpeak_tool FILE [gole]
#include "cash/bank/razoziz.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        return 2;
    QCoreApplication app(argc, argv);
    const QString plik = QString::fromLocal8Bit(argv[1]);
    try {
        if (argc == 3 && !std::strcmp(argv[2], "gole")) {
            const QString tekst = TRaZozIz::TekstMt940(ReadOutsideFile(plik, OutsideFiles::BankStatement));
            std::printf("%lld\n", static_cast<long long>(tekst.size()));
            return 0;
        }
        TRaZozIz e;
        e.Debug = false;
        int przesuniecie = 0;
        if (!e.WczytajPlikMt940(plik, przesuniecie) || !e.CzytajMt940(WariantPKOBP(), przesuniecie))
            return 1;
        qsizetype operacji = 0;
        for (const TmtWyciag& s : e.Wyciagi)
            operacji += s.Operacje.size();
        std::printf("%lld\n", static_cast<long long>(operacji));
    } catch (const QzError& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    return 0;
}
