#include "platform/erp/classdefs.h"

namespace erp {

const PropDef* ClassDef::Prop(const QString& name) const
{
    auto it = propIndex.constFind(name);
    if (it == propIndex.cend()) {
        it = propIndexLower.constFind(name.toLower());
        if (it == propIndexLower.cend())
            return nullptr;
    }
    return &props[*it];
}

const MethodDef* ClassDef::Method(const QString& name) const
{
    if (methods.isEmpty())
        return nullptr;
    const auto it = methodIndexLower.constFind(name.toLower());
    return it == methodIndexLower.cend() ? nullptr : &methods[*it];
}

namespace {

using K = PropKind;
using D = DeriveKind;

PropDef T(const char* n, const char* c) { return {n, K::Text, c, {}}; }
PropDef I(const char* n, const char* c) { return {n, K::Int, c, {}}; }
PropDef F(const char* n, const char* c) { return {n, K::Float, c, {}}; }
PropDef M(const char* n, const char* c) { return {n, K::Money, c, {}}; }
PropDef Dt(const char* n, const char* c) { return {n, K::Date, c, {}}; }
PropDef R(const char* n, const char* c, const char* collection) { return {n, K::Ref, c, collection}; }
PropDef S(const char* n, const char* cls) { return {n, K::Sub, {}, cls}; }
PropDef L(const char* n, const char* cls) { return {n, K::Children, {}, cls}; }
PropDef Ro(const char* n, const char* c) { return {n, K::ReadOnly, c, {}}; }
PropDef Tr(const char* n) { return {n, K::Transient, {}, {}}; }
PropDef V(const char* n, const char* c, const char* refProp) { return {n, K::Via, c, refProp}; }

QList<ClassDef> Build()
{
    QList<ClassDef> all;

    // Contractors.
    ClassDef knt;
    knt.collection = "CDN.Kontrahenci";
    knt.className = "Kontrahent";
    knt.table = "CDN.Kontrahenci";
    knt.idColumn = "Knt_KntId";
    knt.props = {
        T("Akronim", "Knt_Kod"), T("Nazwa1", "Knt_Nazwa1"), T("Nazwa2", "Knt_Nazwa2"), T("Nazwa3", "Knt_Nazwa3"),
        T("NipE", "Knt_NipE"), Ro("Nip", "Knt_Nip"), Ro("NipPelny", "Knt_NipPelny"), T("Regon", "Knt_Regon"),
        T("Pesel", "Knt_Pesel"), T("EAN", "Knt_Ean"), T("KrajISO", "Knt_KrajISO"), I("Export", "Knt_Export"),
        S("Adres", "AdresKontrahenta"), S("NumerNIP", "NumerNIPKontrahenta"), T("Adres2", "Knt_Adres2"),
        T("KorKraj", "Knt_KorKraj"), T("KorMiasto", "Knt_KorMiasto"), T("KorPoczta", "Knt_KorPoczta"),
        T("KorKodPocztowy", "Knt_KorKodPocztowy"), T("KorUlica", "Knt_KorUlica"), T("KorNrDomu", "Knt_KorNrDomu"),
        T("KorNrLokalu", "Knt_KorNrLokalu"), T("Telefon", "Knt_Telefon"), T("Telefon2", "Knt_Telefon2"),
        T("Fax", "Knt_Fax"), T("Email", "Knt_Email"), T("URL", "Knt_URL"), T("Opis", "Knt_Opis"),
        I("Nieaktywny", "Knt_Nieaktywny"), I("PodatekVAT", "Knt_PodatekVat"), I("Finalny", "Knt_Finalny"),
        I("Medialny", "Knt_Medialny"), T("Grupa", "Knt_Grupa"), I("ZakazDokumentowHaMag", "Knt_ZakazDokumentowHaMag"),
        T("Zezwolenie", "Knt_Zezwolenie"), T("RachunekNr", "Knt_RachunekNr"), I("TerminPlat", "Knt_Termin"),
        I("MaxZwloka", "Knt_MaxZwloka"), M("LimitKredytu", "Knt_LimitKredytu"), I("Informacje", "Knt_Informacje"),
        I("Ceny", "Knt_Ceny"), T("KontoDost", "Knt_KontoDost"), T("KontoOdb", "Knt_KontoOdb"),
        R("FormaPlatnosci", "Knt_FPlId", "CDN.FormyPlatnosci"), Ro("PodmiotTyp", "Knt_PodmiotTyp"),
        I("OdbiorcaID", "Knt_OdbiorcaID"), I("ZgodaNaEFaktury", "Knt_ZgodaNaEFaktury"), I("LimitFlag", "Knt_LimitFlag"),
        M("LimitPrzeterKredytWartosc", "Knt_LimitPrzeterKredytWartosc"),
        I("LimitPrzeterKredytFlag", "Knt_LimitPrzeterKredytFlag"), L("Przedstawiciele", "PrzedstawicielKontrahenta"),
        L("Atrybuty", "AtrybutKontrahenta"), L("Odbiorcy", "OdbiorcaKontrahenta"),
    };
    knt.insertDefaults = {{"Knt_PodmiotTyp", 1}};
    knt.derived = {
        {"Knt_Nip", D::Digits, "Knt_NipE", {}},
        {"Knt_NipPelny", D::Concat, "Knt_NipKraj", "Knt_NipE"},
        {"Knt_RachunekNr0", D::Digits, "Knt_RachunekNr", {}},
        {"Knt_TS_Zal", D::StampInsert, {}, {}},
        {"Knt_TS_Mod", D::Stamp, {}, {}},
    };
    all << knt;

    ClassDef adr;
    adr.className = "AdresKontrahenta";
    adr.props = {
        T("Ulica", "Knt_Ulica"), T("NrDomu", "Knt_NrDomu"), T("NrLokalu", "Knt_NrLokalu"),
        T("KodPocztowy", "Knt_KodPocztowy"), T("KodPocztowyZKreska", "Knt_KodPocztowy"), T("Miasto", "Knt_Miasto"),
        T("Poczta", "Knt_Poczta"), T("Kraj", "Knt_Kraj"), T("Wojewodztwo", "Knt_Wojewodztwo"),
        T("Powiat", "Knt_Powiat"), T("Gmina", "Knt_Gmina"), T("Dodatkowe", "Knt_Dodatkowe"), Tr("Zagraniczny"),
    };
    all << adr;

    // A contractor's representatives (contact persons).
    ClassDef kno;
    kno.className = "PrzedstawicielKontrahenta";
    kno.table = "CDN.KntOsoby";
    kno.idColumn = "KnO_KnOId";
    kno.parentColumn = "KnO_KntId";
    kno.props = {
        T("Tytul", "KnO_Tytul"), I("Plec", "KnO_Plec"), T("Nazwisko", "KnO_Nazwisko"),
        T("KodPocztowy", "KnO_KodPocztowy"), T("Kraj", "KnO_Kraj"), T("Ulica", "KnO_Ulica"), T("Miasto", "KnO_Miasto"),
        T("Powiat", "KnO_Powiat"), T("Gmina", "KnO_Gmina"), T("Wojewodztwo", "KnO_Wojewodztwo"),
        T("NrDomu", "KnO_NrDomu"), T("NrLokalu", "KnO_NrLokalu"), T("Poczta", "KnO_Poczta"), T("Adres2", "KnO_Adres2"),
        T("Telefon", "KnO_Telefon"), T("GSM", "KnO_GSM"), T("Email", "KnO_Email"), I("Informacje", "KnO_Informacje"),
        I("KntID", "KnO_KntId"), I("Domyslny", "KnO_Domyslny"), I("Mailing", "KnO_Mailing"),
        T("TelefonSms", "KnO_TelefonSms"),
    };
    all << kno;

    // A contractor's attribute values; the code comes from the attribute's definition.
    ClassDef kna;
    kna.className = "AtrybutKontrahenta";
    kna.table = "CDN.KntAtrybuty";
    kna.idColumn = "KnA_KnAId";
    kna.parentColumn = "KnA_PodmiotId";
    kna.props = {
        I("DeAID", "KnA_DeAId"), R("Definicja", "KnA_DeAId", "CDN.DefAtrybuty"), V("DeAKod", "DeA_Kod", "Definicja"),
        T("WartoscTxt", "KnA_WartoscTxt"),
    };
    kna.insertDefaults = {{"KnA_PodmiotTyp", 1}};
    all << kna;

    // A contractor's receivers.
    ClassDef kod;
    kod.className = "OdbiorcaKontrahenta";
    kod.table = "CDN.KntOdbiorcy";
    kod.idColumn = "KOd_KOdId";
    kod.parentColumn = "KOd_KntId";
    kod.props = {I("OdbID", "KOd_OdbId"), I("Domyslny", "KOd_Domyslny")};
    all << kod;

    // An address made by name, filled and handed on; never stored.
    ClassDef adres;
    adres.collection = "CDN.Adres";
    adres.className = "Adres";
    adres.props = {
        Tr("KodPocztowy"), Tr("Kraj"), Tr("Ulica"), Tr("Miasto"), Tr("Powiat"), Tr("Gmina"),
        Tr("Wojewodztwo"), Tr("NrDomu"), Tr("NrLokalu"), Tr("Dodatkowe"), Tr("Poczta"), Tr("Zagraniczny"),
    };
    all << adres;

    // Attribute definitions.
    ClassDef dea;
    dea.collection = "CDN.DefAtrybuty";
    dea.className = "DefAtrybutu";
    dea.table = "CDN.DefAtrybuty";
    dea.idColumn = "DeA_DeAId";
    dea.props = {T("Kod", "DeA_Kod"), T("Nazwa", "DeA_Nazwa"), I("Typ", "DeA_Typ"), I("Format", "DeA_Format"),
                 I("Zalezny", "DeA_Zalezny"), I("Nieaktywny", "DeA_Nieaktywny")};
    all << dea;

    // Countries by their Polish name.
    ClassDef kra;
    kra.collection = "CDN.KrajeZG";
    kra.className = "KrajZG";
    kra.table = "CDN.KrajeZG";
    kra.idColumn = "Kra_KraId";
    kra.props = {T("Nazwa", "Kra_Nazwa"), T("Kod", "Kra_Kod")};
    all << kra;

    ClassDef nip;
    nip.className = "NumerNIPKontrahenta";
    nip.props = {T("NIPKraj", "Knt_NipKraj"), T("Nip", "Knt_NipE"), I("Export", "Knt_Export")};
    nip.methods = {{"UstawNIP", {"Knt_NipKraj", "Knt_NipE"}}};
    all << nip;

    // Payment forms.
    ClassDef fpl;
    fpl.collection = "CDN.FormyPlatnosci";
    fpl.className = "FormaPlatnosci";
    fpl.table = "CDN.FormyPlatnosci";
    fpl.idColumn = "FPl_FPlId";
    fpl.props = {T("Nazwa", "FPl_Nazwa"), I("Typ", "FPl_Typ"), I("Termin", "FPl_Termin"),
                 I("Nieaktywna", "FPl_Nieaktywna")};
    all << fpl;

    // Categories.
    ClassDef kat;
    kat.collection = "CDN.Kategorie";
    kat.className = "Kategoria";
    kat.table = "CDN.Kategorie";
    kat.idColumn = "Kat_KatID";
    kat.props = {I("Typ", "Kat_Typ"), T("KodOgolny", "Kat_KodOgolny"), T("KodSzczegol", "Kat_KodSzczegol"),
                 T("Opis", "Kat_Opis"), I("Nieaktywna", "Kat_Nieaktywna")};
    all << kat;

    // Trade and warehouse documents with their lines.
    ClassDef dok;
    dok.collection = "CDN.DokumentyHaMag";
    dok.className = "DokumentHaMag";
    dok.table = "CDN.TraNag";
    dok.idColumn = "TrN_TrNID";
    dok.props = {
        I("TypDokumentu", "TrN_TypDokumentu"), I("Rodzaj", "TrN_Rodzaj"), I("TypNB", "TrN_TypNB"),
        I("Bufor", "TrN_Bufor"), I("Anulowany", "TrN_Anulowany"), T("NumerPelny", "TrN_NumerPelny"),
        T("NumerObcy", "TrN_NumerObcy"), Dt("DataDok", "TrN_DataDok"), Dt("DataWys", "TrN_DataWys"),
        Dt("DataOpe", "TrN_DataOpe"), Dt("Termin", "TrN_Termin"), R("Podmiot", "TrN_PodID", "CDN.Kontrahenci"),
        R("Odbiorca", "TrN_OdbID", "CDN.Kontrahenci"), I("PodID", "TrN_PodID"), I("OdbID", "TrN_OdbID"),
        I("MagazynZrodlowyID", "TrN_MagZrdId"), I("MagazynDocelowyID", "TrN_MagDocId"),
        R("FormaPlatnosci", "TrN_FPlId", "CDN.FormyPlatnosci"), M("RazemNetto", "TrN_RazemNetto"),
        Dt("DataSprzedazy", "TrN_DataOpe"), T("WalutaSymbol", "TrN_Waluta"),
        R("TypKursuWaluty", "TrN_WKuId", "CDN.TypyKursowWalut"), F("KursL", "TrN_KursL"), Dt("DataKur", "TrN_DataKur"),
        T("KategoriaOpis", "TrN_KategoriaOpis"), S("Numerator", "NumeratorDokumentu"),
        R("DefinicjaDokumentu", "TrN_DDfId", "CDN.DefinicjeDokumentow"), Ro("Symbol", "TrN_Symbol"),
        M("RazemVat", "TrN_RazemVat"), M("RazemBrutto", "TrN_RazemBrutto"), M("RazemNettoWal", "TrN_RazemNettoWal"),
        M("RazemBruttoWal", "TrN_RazemBruttoWal"), F("Rabat", "TrN_Rabat"), T("Uwagi", "TrN_Uwagi"),
        Tr("Batch"), L("Elementy", "ElementHaMag"),
    };
    dok.insertDefaults = {{"TrN_PodmiotTyp", 1}};
    dok.derived = {
        {"TrN_PodNazwa1", D::FromRef, "Podmiot", "Knt_Nazwa1"},
        {"TrN_RazemNetto", D::SumChildren, "Elementy", "TrE_WartoscNetto"},
        {"TrN_RazemBrutto", D::SumChildren, "Elementy", "TrE_WartoscBrutto"},
        {"TrN_RazemVat", D::Diff, "TrN_RazemBrutto", "TrN_RazemNetto"},
        {"TrN_RazemNettoWal", D::SumChildren, "Elementy", "TrE_WartoscNetto"},
        {"TrN_RazemBruttoWal", D::SumChildren, "Elementy", "TrE_WartoscBrutto"},
        // Without a definition chosen the document takes the first one of its type.
        {"TrN_DDfId", D::LookupIfEmpty, "TrN_TypDokumentu", "CDN.DokDefinicje|DDf_Klasa|DDf_DDfID"},
        {"TrN_Symbol", D::FromRef, "DefinicjaDokumentu", "DDf_Symbol"},
        {"TrN_NumerPelny", D::NumberIfEmpty, "TrN_Symbol|DOK", "TrN_DataDok"},
        {"TrN_TS_Zal", D::StampInsert, {}, {}},
        {"TrN_TS_Mod", D::Stamp, {}, {}},
    };
    dok.recomputeMethod = "PrzeliczAgregaty";
    dok.lockedWhenZero = "TrN_Bufor";
    all << dok;

    // The numerator of a document: the document definition (series) it numbers by.
    ClassDef num;
    num.className = "NumeratorDokumentu";
    num.props = {R("DefinicjaDokumentu", "TrN_DDfId", "CDN.DefinicjeDokumentow")};
    all << num;

    ClassDef wku;
    wku.collection = "CDN.TypyKursowWalut";
    wku.className = "TypKursuWaluty";
    wku.table = "CDN.TypyKursowWalut";
    wku.idColumn = "WKu_WKuID";
    wku.props = {T("Symbol", "WKu_Symbol"), T("Nazwa", "WKu_Nazwa"), I("Nieaktywny", "WKu_Nieaktywny")};
    all << wku;

    ClassDef tre;
    tre.className = "ElementHaMag";
    tre.table = "CDN.TraElem";
    tre.idColumn = "TrE_TrEID";
    tre.parentColumn = "TrE_TrNId";
    tre.lpColumn = "TrE_Lp";
    tre.props = {
        I("TowarID", "TrE_TwrId"), T("TowarKod", "TrE_TwrKod"), T("TowarNazwa", "TrE_TwrNazwa"), T("JM", "TrE_Jm"),
        F("Ilosc", "TrE_Ilosc"), M("Cena0", "TrE_Cena0"), M("CenaT", "TrE_CenaT"), F("Rabat", "TrE_Rabat"),
        F("Stawka", "TrE_Stawka"), I("Flaga", "TrE_Flaga"), M("WartoscNetto", "TrE_WartoscNetto"),
        M("WartoscBrutto", "TrE_WartoscBrutto"), I("Lp", "TrE_Lp"), F("IloscJM", "TrE_Ilosc"),
        M("CenaWWD", "TrE_CenaT"), T("TowarOpis", "TrE_Opis"), L("Atrybuty", "AtrybutElementu"),
    };
    tre.derived = {
        {"TrE_TwrId", D::LookupIfEmpty, "TrE_TwrKod", "CDN.Towary|Twr_Kod|Twr_TwrId"},
        {"TrE_TwrNazwa", D::LookupIfEmpty, "TrE_TwrKod", "CDN.Towary|Twr_Kod|Twr_Nazwa"},
        {"TrE_Jm", D::LookupIfEmpty, "TrE_TwrKod", "CDN.Towary|Twr_Kod|Twr_Jm"},
        {"TrE_Stawka", D::LookupIfEmpty, "TrE_TwrKod", "CDN.Towary|Twr_Kod|Twr_Stawka"},
        {"TrE_Flaga", D::LookupIfEmpty, "TrE_TwrKod", "CDN.Towary|Twr_Kod|Twr_Flaga"},
        {"TrE_WartoscNetto", D::ProductOnInsert, "TrE_Ilosc", "TrE_CenaT"},
        {"TrE_WartoscBrutto", D::GrossOnInsert, "TrE_WartoscNetto", "TrE_Stawka"},
    };
    all << tre;

    // Attributes of a document position.
    ClassDef tea;
    tea.className = "AtrybutElementu";
    tea.table = "CDN.TraElemAtr";
    tea.idColumn = "TEA_TEAId";
    tea.parentColumn = "TEA_TrEId";
    tea.props = {I("TypDokumentu", "TEA_TypDokumentu"), I("DeAId", "TEA_DeAId"), T("Kod", "TEA_Kod"),
                 T("Wartosc", "TEA_Wartosc")};
    all << tea;

    // Goods with their prices.
    ClassDef twr;
    twr.collection = "CDN.Towary";
    twr.className = "Towar";
    twr.table = "CDN.Towary";
    twr.idColumn = "Twr_TwrId";
    twr.props = {
        T("Kod", "Twr_Kod"), T("Nazwa", "Twr_Nazwa"), T("Opis", "Twr_Opis"), T("EAN", "Twr_EAN"),
        T("NumerKat", "Twr_NumerKat"), T("KodDostawcy", "Twr_KodDostawcy"), T("PLU", "Twr_PLU"), T("JM", "Twr_Jm"),
        T("JMZ", "Twr_JmZ"), T("JMMin", "Twr_JmMin"), T("JMMax", "Twr_JmMax"), F("Stawka", "Twr_Stawka"),
        I("Flaga", "Twr_Flaga"), T("StawkaSprzedazyTxt", "Twr_StawkaTxt"), T("StawkaZakupuTxt", "Twr_StawkaZakTxt"),
        I("Typ", "Twr_Typ"), I("UdostepniajWCenniku", "Twr_UdostepniajWCenniku"), I("ESklep", "Twr_ESklep"),
        I("NieAktywny", "Twr_NieAktywny"), T("WalutaSymbol", "Twr_Waluta"),
        R("Dostawca", "Twr_DstId", "CDN.Kontrahenci"), L("Ceny", "CenaTowaru"),
    };
    twr.derived = {
        {"Twr_TS_Zal", D::StampInsert, {}, {}},
        {"Twr_TS_Mod", D::Stamp, {}, {}},
    };
    all << twr;

    ClassDef twc;
    twc.className = "CenaTowaru";
    twc.table = "CDN.TwrCeny";
    twc.idColumn = "TwC_TwCID";
    twc.parentColumn = "TwC_TwrID";
    twc.props = {I("Numer", "TwC_TwCNumer"), M("Wartosc", "TwC_Wartosc"), T("Waluta", "TwC_Waluta"),
                 I("Typ", "TwC_Typ"), T("NazwaCeny", "TwC_Nazwa"), {"TwrId", K::OwnerValue, "Twr_TwrId", {}}};
    all << twc;

    // VAT register entries with their rate lines.
    ClassDef van;
    van.collection = "CDN.RejestryVat";
    van.className = "RejestrVat";
    van.table = "CDN.VatNag";
    van.idColumn = "VaN_VaNID";
    van.props = {
        T("Rejestr", "VaN_Rejestr"), I("Typ", "VaN_Typ"), T("Dokument", "VaN_Dokument"),
        Dt("DataWys", "VaN_DataWys"), Dt("DataOpe", "VaN_DataOpe"), Dt("DataZap", "VaN_DataZap"),
        Dt("Termin", "VaN_Termin"), R("Podmiot", "VaN_PodID", "CDN.Kontrahenci"),
        R("FormaPlatnosci", "VaN_FPlId", "CDN.FormyPlatnosci"), I("Korekta", "VaN_Korekta"),
        T("KorektaDo", "VaN_KorektaDo"), I("Detal", "VaN_Detal"), I("Fiskalna", "VaN_Fiskalna"),
        R("Kategoria", "VaN_KatID", "CDN.Kategorie"), T("KategoriaOpis", "VaN_KategoriaOpis"),
        T("ImportAppID", "VaN_ImportAppId"), I("TrybNettoVAT", "VaN_TrybNettoVAT"), I("Rolnik", "VaN_Rolnik"),
        Ro("NumerPelny", "VaN_IdentKsieg"), Ro("RazemNetto", "VaN_RazemNetto"), Ro("RazemVAT", "VaN_RazemVAT"),
        Ro("RazemBrutto", "VaN_RazemBrutto"), L("Elementy", "ElementVat"),
    };
    van.insertDefaults = {{"VaN_PodmiotTyp", 1}};
    van.derived = {
        {"VaN_KntNipE", D::FromRef, "Podmiot", "Knt_NipE"},
        {"VaN_KntNipKraj", D::FromRef, "Podmiot", "Knt_NipKraj"},
        {"VaN_KntNazwa1", D::FromRef, "Podmiot", "Knt_Nazwa1"},
        {"VaN_RazemNetto", D::SumChildren, "Elementy", "VaT_Netto"},
        {"VaN_RazemVAT", D::SumChildren, "Elementy", "VaT_VAT"},
        {"VaN_RazemBrutto", D::SumChildren, "Elementy", "VaT_Brutto"},
        {"VaN_RazemNettoWal", D::SumChildren, "Elementy", "VaT_Netto"},
        {"VaN_RazemBruttoWal", D::SumChildren, "Elementy", "VaT_Brutto"},
        {"VaN_IdentKsieg", D::NumberIfEmpty, "VaN_Rejestr", "VaN_DataZap"},
        {"VaN_TS_Zal", D::StampInsert, {}, {}},
        {"VaN_TS_Mod", D::Stamp, {}, {}},
    };
    // The entry's payment in the cash and bank schedule, unsettled.
    van.companions = {{"CDN.BnkZdarzenia",
                       "VaN_FPlId",
                       {{"BZd_DokumentTyp", "=2"},
                        {"BZd_DokumentID", "#id"},
                        {"BZd_NumerPelny", "VaN_IdentKsieg"},
                        {"BZd_Kwota", "VaN_RazemBrutto"},
                        {"BZd_KwotaSys", "VaN_RazemBrutto"},
                        {"BZd_KwotaRozSys", "=0"},
                        {"BZd_Kierunek", "=1"},
                        {"BZd_Termin", "VaN_Termin"},
                        {"BZd_DataDok", "VaN_DataWys"},
                        {"BZd_PodmiotTyp", "VaN_PodmiotTyp"},
                        {"BZd_PodmiotID", "VaN_PodID"},
                        {"BZd_FPlId", "VaN_FPlId"}}}};
    all << van;

    ClassDef vat;
    vat.className = "ElementVat";
    vat.table = "CDN.VatTab";
    vat.idColumn = "VaT_VaTID";
    vat.parentColumn = "VaT_VaNID";
    vat.lpColumn = "VaT_Lp";
    vat.props = {
        F("Stawka", "VaT_Stawka"), I("Flaga", "VaT_Flaga"), I("RodzajZakupu", "VaT_RodzajZakupu"),
        M("Netto", "VaT_Netto"), M("VAT", "VaT_VAT"), M("Brutto", "VaT_Brutto"), M("NettoSys", "VaT_NettoSys"),
        M("VATSys", "VaT_VATSys"), M("BruttoSys", "VaT_BruttoSys"), R("Kategoria", "VaT_KatID", "CDN.Kategorie"),
        T("KatOpis", "VaT_KatOpis"), {"Typ", K::OwnerValue, "VaN_Typ", {}},
    };
    vat.derived = {
        {"VaT_Brutto", D::Add, "VaT_Netto", "VaT_VAT"},
        {"VaT_BruttoSys", D::Add, "VaT_NettoSys", "VaT_VATSys"},
    };
    all << vat;

    // Cash/bank accounts, reports and records, and document definitions.
    ClassDef bra;
    bra.collection = "CDN.Rachunki";
    bra.className = "Rachunek";
    bra.table = "CDN.BnkRachunki";
    bra.idColumn = "BRa_BRaID";
    bra.props = {T("Symbol", "BRa_Symbol"), T("Nazwa", "BRa_Nazwa"), I("Typ", "BRa_Typ"), T("Waluta", "BRa_Waluta"),
                 T("RachunekNr", "BRa_RachunekNr"), I("Nieaktywny", "BRa_Nieaktywny")};
    all << bra;

    ClassDef brp;
    brp.collection = "CDN.RaportyKB";
    brp.className = "RaportKB";
    brp.table = "CDN.BnkRaporty";
    brp.idColumn = "BRp_BRpID";
    brp.props = {T("NumerPelny", "BRp_NumerPelny"), Dt("DataOtw", "BRp_DataDok"), Dt("DataZam", "BRp_DataZam"),
                 R("Rachunek", "BRp_BRaID", "CDN.Rachunki"), I("Zamkniety", "BRp_Zamkniety")};
    brp.derived = {{"BRp_TS_Zal", D::StampInsert, {}, {}}, {"BRp_TS_Mod", D::Stamp, {}, {}}};
    all << brp;

    ClassDef ddf;
    ddf.collection = "CDN.DefinicjeDokumentow";
    ddf.className = "DefinicjaDokumentu";
    ddf.table = "CDN.DokDefinicje";
    ddf.idColumn = "DDf_DDfID";
    ddf.props = {T("Symbol", "DDf_Symbol"), T("Nazwa", "DDf_Nazwa"), I("Klasa", "DDf_Klasa"),
                 I("Kierunek", "DDf_KierunekOrg"), I("Nieaktywna", "DDf_Nieaktywna"), T("Numeracja", "DDf_Numeracja")};
    all << ddf;

    // A record saved here reads back like a row the add-on's bank writers
    // append: direction from the signed amount, a positive amount, the next
    // position of the report, the next number per account and direction, and
    // the full number from the definition's template.
    ClassDef bzp;
    bzp.collection = "CDN.ZapisyKB";
    bzp.className = "ZapisKB";
    bzp.table = "CDN.BnkZapisy";
    bzp.idColumn = "BZp_BZpID";
    bzp.props = {
        R("Rachunek", "BZp_BRaID", "CDN.Rachunki"), R("RaportKB", "BZp_BRpID", "CDN.RaportyKB"),
        R("DefinicjaDokumentu", "BZp_DDfID", "CDN.DefinicjeDokumentow"),
        M("KwotaKierunkowa", "BZp_KwotaKierunkowa"), M("KwotaKierunkowaSys", "BZp_KwotaKierunkowaSys"),
        Ro("Kwota", "BZp_Kwota"), Ro("Kierunek", "BZp_Kierunek"), Ro("Lp", "BZp_BRpLp"),
        Ro("NumerNr", "BZp_NumerNr"), T("NumerPelny", "BZp_NumerString"), T("NumerObcy", "BZp_NumerObcy"),
        Dt("DataDok", "BZp_DataDok"), Dt("DataKur", "BZp_DataKur"), R("Podmiot", "BZp_PodmiotID", "CDN.Kontrahenci"),
        T("Nazwa1", "BZp_Nazwa1"), T("Nazwa2", "BZp_Nazwa2"), T("Nazwa3", "BZp_Nazwa3"), I("IBAN", "BZp_IBAN"),
        T("RachunekNr", "BZp_RachunekNr"), I("PodmiotRachunekLp", "BZp_PodmiotRachunekLp"),
        T("KontoPrzeciwstawne", "BZp_KontoPrzeciwstawne"), T("Opis", "BZp_Opis"),
    };
    bzp.insertDefaults = {{"BZp_PodmiotTyp", 1}, {"BZp_Rozliczono", 1}, {"BZp_Rozliczono2", 1},
                          {"BZp_Rozliczono2MW", 1}, {"BZp_OpeZalID", 1}, {"BZp_OpeModID", 1},
                          {"BZp_StaZalId", 1}, {"BZp_StaModId", 1}};
    bzp.methods = {{"UstawDomyslnaDefinicjeDokumentu", {"BZp_Kierunek"}}};
    bzp.derived = {
        {"BZp_Kierunek", D::Sign, "BZp_KwotaKierunkowa", {}},
        {"BZp_Kwota", D::Abs, "BZp_KwotaKierunkowa", {}},
        {"BZp_KwotaSys", D::Abs, "BZp_KwotaKierunkowaSys", {}},
        {"BZp_Typ", D::FromRef, "Rachunek", "BRa_Typ"},
        {"BZp_Waluta", D::FromRef, "Rachunek", "BRa_Waluta"},
        {"BZp_WalutaDok", D::FromRef, "Rachunek", "BRa_Waluta"},
        {"BZp_Nazwa1", D::FromRefIfEmpty, "Podmiot", "Knt_Nazwa1"},
        {"BZp_Nazwa2", D::FromRefIfEmpty, "Podmiot", "Knt_Nazwa2"},
        {"BZp_Nazwa3", D::FromRefIfEmpty, "Podmiot", "Knt_Nazwa3"},
        {"BZp_BRpLp", D::NextInGroup, "BZp_BRpID", {}},
        {"BZp_NumerNr", D::NextInGroup, "BZp_BRaID;BZp_Kierunek", {}},
        {"BZp_NumerString", D::BankNumber, "DefinicjaDokumentu", "RaportKB;Rachunek"},
        {"BZp_TS_Zal", D::StampInsert, {}, {}},
        {"BZp_TS_Mod", D::Stamp, {}, {}},
    };
    all << bzp;

    return all;
}

QList<ClassDef> Indexed(QList<ClassDef> all)
{
    for (ClassDef& d : all) {
        // The first of two names differing only in case wins, as a scan in order would.
        for (int i = 0; i < d.props.size(); ++i) {
            const QString lower = d.props[i].name.toLower();
            if (!d.propIndexLower.contains(lower)) {
                d.propIndexLower.insert(lower, i);
                d.propIndex.insert(d.props[i].name, i);
            }
        }
        for (int i = 0; i < d.methods.size(); ++i)
            if (!d.methodIndexLower.contains(d.methods[i].name.toLower()))
                d.methodIndexLower.insert(d.methods[i].name.toLower(), i);
    }
    return all;
}

const QList<ClassDef>& All()
{
    static const QList<ClassDef> all = Indexed(Build());
    return all;
}

}  // namespace

const ClassDef* FindCollection(const QString& collection)
{
    for (const ClassDef& d : All())
        if (!d.collection.isEmpty() && d.collection.compare(collection.trimmed(), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const ClassDef* FindClass(const QString& className)
{
    for (const ClassDef& d : All())
        if (d.className.compare(className, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

}  // namespace erp
