// libFuzzer target: bytes of an MC invoice file -> lines -> the invoice list
// (DodajZapisVat) -> the VAT_R fields of every invoice (contractor data
// stubbed) -> the rate groups the VAT_R import reads from them.
#include "core/codepages.h"
#include "core/qzerror.h"
#include "vat_import/mc_format.h"
#include "vat_import/vatr_format.h"

#include <QRegularExpression>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = DecodeCodePage(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), 1);
    static const QRegularExpression eol("\r\n|\n|\r");
    const QStringList lines = text.split(eol);
    TPlikRejestruVat plik;
    plik.NazwaPlikuWe = "fuzz/inv.001";
    int n = 0;
    for (const QString& l : lines) {
        ++n;
        if (l.trimmed().isEmpty())
            continue;
        try {
            plik.DodajZapisVat(l, n, [](const QString&) {}, [](const QString&) {});
        } catch (const QzError&) {
        }
    }
    plik.Zakoncz([](const QString&) {});
    TKntMc k;
    k.Kod = "K\"1,";
    k.Nazwa1 = "Firma \"ABC\", Kraków";
    k.NrLokalu = "3";
    k.Termin = 14;
    for (int i = 0; i < plik.ZapisyVAT.size(); ++i) {
        const TVatRLinia f = LiniaVatRFaktury(plik.ZapisyVAT[i], i + 1, "SPR", "2025", k);
        if (f.Count() < 60 || f.Pole(13) != k.Kod)
            __builtin_trap();
        try {
            (void)f.Grupy();
        } catch (const QzError&) {
        }
    }
    return 0;
}
