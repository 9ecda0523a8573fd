#pragma once
// One run of each VAT register import the identity and twins tests book
// through, on the XML VAT fixture's company, answering the run's account:
// VAT_R (or MC) from the source register "S1" into "SPRZEDAŻ", EPP (Subiekt
// GT) into "ZAKUP", Petrax into "SPRZEDAŻ" and WF-Mag without making
// contractors, each without categories.
#include "tests/vat_import/xmlvat_fixture.h"
#include "vat_import/epp2vat.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/vatr2vat.h"
#include "vat_import/wfmxml2vat.h"

#include <QStringList>

class VatImportRuns : public XmlVatTest {
protected:
    // `memo`, when given, gets the run's memo lines.
    TRozliczenieImportu RunVatR(const QString& file, TWariantVatR wariant = TWariantVatR::VatR,
                                QStringList* memo = nullptr)
    {
        TVatRImport e(wariant);
        e.OnMemo = [memo](const QString& l) {
            if (memo)
                *memo << l;
        };
        e.SetLogin(login);
        e.WczytajPlik(file);
        EXPECT_EQ(e.Importuj("S1", "SPRZEDAŻ", 2, true, TMapaPlatnosci(TMapaPlatnosci::DomyslneWierszeVatR())),
                  TVatRImport::Wynik::Zakonczono);
        return e.Rozliczenie;
    }
    TRozliczenieImportu RunEpp(const QString& file)
    {
        TEppImport e(TEppProfil::SubiektGT);
        e.SetLogin(login);
        e.NowyPrzebieg(file, "EPP");
        EXPECT_TRUE(e.WczytajPlik(file, 1));
        e.Importuj("ZAKUP", 1, TMapaPlatnosci());
        return e.Rozliczenie;
    }
    TRozliczenieImportu RunPetrax(const QString& file)
    {
        TPetraxImport e;
        e.SetLogin(login);
        TPetraxUstawienia u;
        u.Rejestr = "SPRZEDAŻ";
        u.Typ = 2;
        u.BezKategorii = true;
        e.Importuj(file, u);
        return e.Rozliczenie;
    }
    TRozliczenieImportu RunWfMag(const QString& file)
    {
        TWfMagImport e;
        e.SetLogin(login);
        TWfmUstawienia u;
        u.RejestrSprzedazy = "SPRZEDAŻ";
        u.RejestrZakupu = "ZAKUP";
        u.BezKategorii = true;
        u.BezKontrahentow = true;
        u.ConnStr = company.companyConnStr;
        e.Importuj(file, u);
        return e.Rozliczenie;
    }
};
