// The fixed-width lines of the hotel system: every input line read as a CLHF
// invoice and as a GL entry and collected with their sums; a conversion error
// of a date or an amount is caught as the conversion catches it. Run, e.g.:
//   build-fuzz/fuzz/fixedwidth_fuzz -max_len=4096 build-fuzz/corpus/fixedwidth fuzz/seeds/fixedwidth
#include "cash/postings/dekret.h"
#include "cash/postings/fidelio.h"
#include "core/codepages.h"
#include "core/qzerror.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString tekst =
        DecodeCodePage(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), RowWindows1250);
    const QStringList linie = tekst.split(u'\n');
    TclhfDekret cl;
    cl.NazwaPlikuWe = "clhf20250131.txt";
    int bledy = 0;
    cl.OnBlad = [&](const QString&) { ++bledy; };
    TglhfDekret gl;
    gl.NazwaPlikuWe = "gl20250131.txt";
    gl.OnBlad = cl.OnBlad;
    for (int i = 0; i < linie.size() && i < 64; ++i) {
        QString l = linie[i];
        if (l.endsWith(u'\r'))
            l.chop(1);
        try {
            cl.DodajFakture(l);
            TclhfFaktura& f = cl.Faktury(cl.FakturyCount() - 1);
            if (f.FaStatus != 0 && f.FaStatus != 90 && f.FaStatus != 99)
                std::abort();
            (void)f.KwotaBruttoTekst();
        } catch (const QzError&) {
        }
        try {
            gl.DodajZapis(l);
            TZapisDekretuGL& z = gl.Zapisy(gl.ZapisyCount() - 1);
            if (z.GetAbsKwotaAsString().startsWith(u'-'))
                std::abort();
            (void)z.GetKwotaAsDouble();
        } catch (const QzError&) {
        }
    }
    (void)cl.GetSumaAsString();
    (void)gl.GetSumaAsString();
    if (gl.GetSumaAsAbsString().startsWith(u'-'))
        std::abort();
    return 0;
}
