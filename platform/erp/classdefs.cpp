#include "platform/erp/classdefs.h"

#include "platform/db/namecache.h"
#include <QHash>
#include <QSet>

namespace erp {

const PropDef* ClassDef::Prop(const QString& name) const
{
    // The classes are shared by every thread: each thread keeps its own
    // recent names, tagged with the class they belong to.
    // A document class is given some thirty names by an import: room for
    // them all, for the few classes one import works with.
    struct Recent {
        const ClassDef* def = nullptr;
        TNameCache<64> names;
    };
    thread_local Recent recent[16];
    Recent& r = recent[(quintptr(this) / sizeof(ClassDef)) & 15];
    if (r.def == this) {
        if (const int i = r.names.Find(name); i >= 0)
            return &props[i];
    } else {
        r.def = this;
        r.names.Clear();
    }
    auto it = propIndex.constFind(name);
    if (it == propIndex.cend()) {
        it = propIndexLower.constFind(name.toLower());
        if (it == propIndexLower.cend())
            return nullptr;
    }
    r.names.Remember(name, *it);
    return &props[*it];
}

const MethodDef* ClassDef::Method(const QString& name) const
{
    if (methods.isEmpty())
        return nullptr;
    // A class has a method or two, called by their own spelling (a bank
    // import calls one for every record): those are found without a lower-case copy.
    for (const MethodDef& m : methods)
        if (m.name == name)
            return &m;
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
PropDef RV(const char* n, const char* c, const char* collection, const char* view)
{
    return {n, K::Ref, c, collection, view};
}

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

    // Currencies and exchange-rate types.
    ClassDef wal;
    wal.collection = "CDN.Waluty";
    wal.className = "Waluta";
    wal.table = "CDN.Waluty";
    wal.idColumn = "WNa_WNaID";
    wal.props = {T("Symbol", "WNa_Symbol"), T("Nazwa", "WNa_Nazwa")};
    all << wal;

    // (The exchange-rate types follow with the trade documents.)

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
        T("PodNazwa1", "TrN_PodNazwa1"), T("PodNipE", "TrN_PodNipE"),
        RV("Odbiorca", "TrN_OdbID", "CDN.Kontrahenci", "OdbiorcaDokumentu"), I("PodID", "TrN_PodID"), I("OdbID", "TrN_OdbID"),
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
        // The payer's name and tax id on the document: the contractor's, unless
        // written on the document (a one-off party on the contractor without
        // data keeps its own; the tax id, once there, stays).
        {"TrN_PodNazwa1", D::FromRefUnlessSet, "Podmiot", "Knt_Nazwa1"},
        {"TrN_PodNipE", D::FromRefIfEmpty, "Podmiot", "Knt_NipE"},
        // The recipient's name on the document: the contractor's unless written through Odbiorca.Nazwa1.
        {"TrN_OdbNazwa1", D::FromRefIfEmpty, "Odbiorca", "Knt_Nazwa1"},
        // The lines are in the document's currency; its PLN totals are theirs at its rate.
        {"TrN_RazemNetto", D::SumChildren, "Elementy", "TrE_WartoscNetto"},
        {"TrN_RazemBrutto", D::SumChildren, "Elementy", "TrE_WartoscBrutto"},
        {"TrN_RazemNettoWal", D::SumChildren, "Elementy", "TrE_WartoscNetto"},
        {"TrN_RazemBruttoWal", D::SumChildren, "Elementy", "TrE_WartoscBrutto"},
        {"TrN_RazemNetto", D::AtRowRate, "TrN_RazemNettoWal", "TrN_KursL"},
        {"TrN_RazemBrutto", D::AtRowRate, "TrN_RazemBruttoWal", "TrN_KursL"},
        {"TrN_RazemVat", D::Diff, "TrN_RazemBrutto", "TrN_RazemNetto"},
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

    // The recipient as a document sees it: its name is the document's own copy.
    ClassDef odb;
    odb.className = "OdbiorcaDokumentu";
    odb.props = {T("Nazwa1", "TrN_OdbNazwa1")};
    all << odb;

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
        M("Cena0WD", "TrE_Cena0"), M("WartoscNettoWal", "TrE_WartoscNetto"),
        M("WartoscBruttoWal", "TrE_WartoscBrutto"), I("MagID", "TrE_MagId"), R("Towar", "TrE_TwrId", "CDN.Towary"),
        V("TowarEAN", "Twr_EAN", "Towar"), L("Dostawy", "DostawaElementu"),
    };
    // The name printed on the position (the goods keep theirs); the delivery
    // records are taken over as they stand when the position is saved.
    tre.methods = {{"UstawNazweTowaru", {"TrE_TwrNazwa"}}, {"UstawDostawy", {}}, {"UsunDostawy", {}}};
    tre.priceModel.ilosc = "TrE_Ilosc";
    tre.priceModel.cena0 = "TrE_Cena0";
    tre.priceModel.cena = "TrE_CenaT";
    tre.priceModel.rabat = "TrE_Rabat";
    tre.priceModel.netto = "TrE_WartoscNetto";
    tre.priceModel.brutto = "TrE_WartoscBrutto";
    tre.priceModel.stawka = "TrE_Stawka";
    tre.priceModel.ownerTypNB = "TrN_TypNB";
    tre.priceModel.goodsTable = "CDN.Towary";
    tre.priceModel.goodsKeys = {{"TrE_TwrId", "Twr_TwrId"}, {"TrE_TwrKod", "Twr_Kod"}};
    tre.priceModel.goodsFill = {{"TrE_TwrId", "Twr_TwrId"}, {"TrE_TwrKod", "Twr_Kod"}, {"TrE_TwrNazwa", "Twr_Nazwa"},
                                {"TrE_Jm", "Twr_Jm"},       {"TrE_Stawka", "Twr_Stawka"}, {"TrE_Flaga", "Twr_Flaga"}};
    tre.derived = {
        {"TrE_TwrId", D::LookupIfEmpty, "TrE_TwrKod", "CDN.Towary|Twr_Kod|Twr_TwrId"},
        {"TrE_TwrKod", D::LookupIfEmpty, "TrE_TwrId", "CDN.Towary|Twr_TwrId|Twr_Kod"},
        {"TrE_TwrNazwa", D::LookupIfEmpty, "TrE_TwrKod", "CDN.Towary|Twr_Kod|Twr_Nazwa"},
        {"TrE_Jm", D::LookupIfEmpty, "TrE_TwrKod", "CDN.Towary|Twr_Kod|Twr_Jm"},
        {"TrE_Stawka", D::LookupIfEmpty, "TrE_TwrKod", "CDN.Towary|Twr_Kod|Twr_Stawka"},
        {"TrE_Flaga", D::LookupIfEmpty, "TrE_TwrKod", "CDN.Towary|Twr_Kod|Twr_Flaga"},
        // A position added without a price takes a price of the goods from
        // the price list: on a sales document the goods' default price
        // (Twr_TwCNumer names which), on a purchase or warehouse document
        // (FZ, PW, RW, PZ, ZD, MM) the purchase price (number 1): an internal
        // release valued at a sales price would overstate its cost.
        {"TrE_CenaT", D::ListPriceIfEmpty, "TrE_TwrId;TrE_Stawka;TrE_Cena0;TrE_WartoscNetto;TrE_WartoscBrutto",
         "TrN_TypNB;TrN_Waluta;TrN_TypDokumentu|select TwC_Wartosc, TwC_Typ, TwC_Waluta from CDN.TwrCeny join"
         " CDN.Towary on Twr_TwrId = TwC_TwrID and TwC_TwCNumer = case when ? in (301, 303, 304, 307, 309, 312)"
         " then 1 else Twr_TwCNumer end where TwC_TwrID = ? order by TwC_TwCID limit 1"},
        {"TrE_Cena0", D::CopyIfEmpty, "TrE_CenaT", {}},
        // A document priced gross (TypNB 2) takes its lines' prices as gross prices.
        {"TrE_WartoscBrutto", D::GrossPriced, "TrN_TypNB", "TrE_Ilosc;TrE_CenaT;TrE_Stawka;TrE_WartoscNetto"},
        {"TrE_WartoscNetto", D::NetOfGrossOnInsert, "TrE_WartoscBrutto", "TrE_Stawka"},
        {"TrE_WartoscNetto", D::ProductOnInsert, "TrE_Ilosc", "TrE_CenaT"},
        {"TrE_WartoscBrutto", D::GrossOnInsert, "TrE_WartoscNetto", "TrE_Stawka"},
    };
    // Verify works the line's values out now, as the save would.
    tre.recomputeMethod = "Verify";
    all << tre;

    // Delivery records of a position: the delivery feature (definition id,
    // code, value), the value and the quantity of the delivery.
    ClassDef ted;
    ted.className = "DostawaElementu";
    ted.table = "CDN.TraElemDostawy";
    ted.idColumn = "TED_TEDId";
    ted.parentColumn = "TED_TrEId";
    ted.props = {I("CechaDeAId", "TED_DeAId"), T("CechaKod", "TED_Kod"), T("CechaWartosc", "TED_Cecha"),
                 M("Wartosc", "TED_Wartosc"), F("Ilosc", "TED_Ilosc")};
    all << ted;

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
        R("Dostawca", "Twr_DstId", "CDN.Kontrahenci"), L("Ceny", "CenaTowaru"), L("Atrybuty", "AtrybutTowaru"),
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

    // Attributes of goods, in the order they were added; the code comes from
    // the definition; CzyPrzenosic: carried over to new transactions' positions.
    ClassDef twa;
    twa.className = "AtrybutTowaru";
    twa.table = "CDN.TwrAtrybuty";
    twa.idColumn = "TwA_TwAId";
    twa.parentColumn = "TwA_TwrId";
    twa.props = {I("DeAID", "TwA_DeAId"), R("Definicja", "TwA_DeAId", "CDN.DefAtrybuty"),
                 V("Kod", "DeA_Kod", "Definicja"), T("Wartosc", "TwA_WartoscTxt"),
                 I("CzyPrzenosic", "TwA_CzyPrzenosic"), I("Zalezny", "TwA_Zalezny")};
    all << twa;

    // VAT register entries with their rate lines.
    ClassDef van;
    van.collection = "CDN.RejestryVat";
    van.className = "RejestrVat";
    van.table = "CDN.VatNag";
    van.idColumn = "VaN_VaNID";
    van.props = {
        T("Rejestr", "VaN_Rejestr"), I("Typ", "VaN_Typ"), T("Dokument", "VaN_Dokument"),
        T("NumerObcy", "VaN_NumerObcy"),
        Dt("DataWys", "VaN_DataWys"), Dt("DataOpe", "VaN_DataOpe"), Dt("DataZap", "VaN_DataZap"),
        Dt("Termin", "VaN_Termin"), R("Podmiot", "VaN_PodID", "CDN.Kontrahenci"),
        R("FormaPlatnosci", "VaN_FPlId", "CDN.FormyPlatnosci"), T("KntKonto", "VaN_KntKonto"),
        T("PlatnikRachunekNr", "VaN_PlatnikRachunekNr"), I("PlatnikRachunekLp", "VaN_PlatnikRachunekLp"),
        I("Korekta", "VaN_Korekta"),
        T("KorektaDo", "VaN_KorektaDo"), I("Detal", "VaN_Detal"), I("Fiskalna", "VaN_Fiskalna"),
        R("Kategoria", "VaN_KatID", "CDN.Kategorie"), T("KategoriaOpis", "VaN_KategoriaOpis"),
        T("ImportAppID", "VaN_ImportAppId"), I("TrybNettoVAT", "VaN_TrybNettoVAT"), I("Rolnik", "VaN_Rolnik"),
        T("KntNipE", "VaN_KntNipE"),
        Ro("NumerPelny", "VaN_IdentKsieg"), Ro("IdentKsieg", "VaN_IdentKsieg"), Ro("RazemNetto", "VaN_RazemNetto"), Ro("RazemVAT", "VaN_RazemVAT"),
        Ro("RazemBrutto", "VaN_RazemBrutto"), Ro("RazemBruttoWal", "VaN_RazemBruttoWal"),
        L("Elementy", "ElementVat"), I("SplitPay", "VaN_SplitPay"), I("Export", "VaN_Export"),
        R("Waluta", "VaN_WaNID", "CDN.waluty"), R("WalutaDoVAT", "VaN_WaNIDDoVAT", "CDN.waluty"),
        R("TypKursuWaluty", "VaN_WKuID", "CDN.TypyKursowWalut"),
        R("TypKursuWalutyDoVAT", "VaN_WKuIDDoVAT", "CDN.TypyKursowWalut"), Dt("DataKur", "VaN_DataKur"),
        Dt("DataKurDoVAT", "VaN_DataKurDoVAT"), F("KursL", "VaN_KursL"), F("KursM", "VaN_KursM"),
        F("KursLDoVAT", "VaN_KursLDoVAT"), F("KursMDoVAT", "VaN_KursMDoVAT"),
    };
    van.insertDefaults = {{"VaN_PodmiotTyp", 1}, {"VaN_SplitPay", 0}};
    van.derived = {
        // The contractor's tax id as the entry shows it: its contractor's,
        // unless written on the entry (an entry of the contractor without
        // data keeps the one its document names).
        {"VaN_KntNipE", D::FromRefIfEmpty, "Podmiot", "Knt_NipE"},
        {"VaN_KntNipKraj", D::FromRef, "Podmiot", "Knt_NipKraj"},
        {"VaN_KntNazwa1", D::FromRef, "Podmiot", "Knt_Nazwa1"},
        // The totals in PLN (the lines' system amounts) and in the entry's
        // currency (the lines' amounts); in PLN both are the same.
        {"VaN_RazemNetto", D::SumChildren, "Elementy", "VaT_NettoSys"},
        {"VaN_RazemVAT", D::SumChildren, "Elementy", "VaT_VATSys"},
        {"VaN_RazemBrutto", D::SumChildren, "Elementy", "VaT_BruttoSys"},
        {"VaN_Waluta", D::FromRef, "Waluta", "WNa_Symbol"},
        {"VaN_WalutaDoVAT", D::FromRef, "WalutaDoVAT", "WNa_Symbol"},
        {"VaN_RazemNettoWal", D::SumChildren, "Elementy", "VaT_Netto"},
        {"VaN_RazemBruttoWal", D::SumChildren, "Elementy", "VaT_Brutto"},
        {"VaN_IdentKsieg", D::NumberIfEmpty, "VaN_Rejestr", "VaN_DataZap"},
        {"VaN_TS_Zal", D::StampInsert, {}, {}},
        {"VaN_TS_Mod", D::Stamp, {}, {}},
    };
    // An entry saved with split payment gets the JPK_V7 procedure "MPP".
    van.afterWrite = {
        "insert into CDN.DokKodyJPKV7 (DKV7_ParentTyp, DKV7_ParentID, DKV7_KV7ID, DKV7_Status)"
        " select 2, VaN_VaNID, KV7_KV7ID, 0 from CDN.VatNag, CDN.KodyJPKV7"
        " where VaN_VaNID = ? and VaN_SplitPay = 1 and KV7_Kod = 'MPP' and KV7_Rodzaj = 2"
        " and not exists (select 1 from CDN.DokKodyJPKV7 d where d.DKV7_ParentTyp = 2"
        " and d.DKV7_ParentID = VaN_VaNID and d.DKV7_KV7ID = KV7_KV7ID)",
        // A new entry with a payment form gets its payment in the schedule (a
        // purchase is paid out, a sale comes in), due at the entry's term; once.
        // The payment is in the entry's currency, with its PLN amount at the
        // entry's rate.
        "insert into CDN.BnkZdarzenia (BZd_DokumentTyp, BZd_DokumentID, BZd_Kierunek, BZd_Kwota, BZd_KwotaSys,"
        " BZd_Termin, BZd_DataDok, BZd_NumerPelny, BZd_NumerObcy, BZd_PodmiotTyp, BZd_PodmiotID, BZd_FPlId, BZd_Waluta)"
        " select 2, VaN_VaNID, case when VaN_Typ = 1 then -1 else 1 end, VaN_RazemBruttoWal,"
        " case when VaN_Waluta = '' or VaN_Waluta = 'PLN' or VaN_KursL <= 0 then VaN_RazemBrutto"
        " else round(VaN_RazemBruttoWal * VaN_KursL / (case when VaN_KursM > 0 then VaN_KursM else 1 end), 2) end,"
        " coalesce(VaN_Termin, VaN_DataWys), VaN_DataWys, VaN_IdentKsieg, VaN_Dokument, VaN_PodmiotTyp, VaN_PodID,"
        " VaN_FPlId, case when VaN_Waluta = '' then 'PLN' else VaN_Waluta end"
        " from CDN.VatNag where VaN_VaNID = ? and VaN_FPlId is not null and not exists (select 1 from"
        " CDN.BnkZdarzenia z where z.BZd_DokumentTyp = 2 and z.BZd_DokumentID = VaN_VaNID)"};
    van.afterWriteNeeds = {"VaN_SplitPay"};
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
        // The amounts in PLN, unless given: the line's amounts at the entry's
        // rate (the VAT at the rate for VAT), as the ERP works them out.
        {"VaT_NettoSys", D::AtOwnerRate, "VaT_Netto", "VaN_KursL;VaN_KursM"},
        {"VaT_VATSys", D::AtOwnerRate, "VaT_VAT", "VaN_KursLDoVAT;VaN_KursMDoVAT"},
        // A gross set on the line (a rounding difference moved into it) stays.
        {"VaT_Brutto", D::AddUnlessSet, "VaT_Netto", "VaT_VAT"},
        {"VaT_BruttoSys", D::AddUnlessSet, "VaT_NettoSys", "VaT_VATSys"},
    };
    all << vat;

    // Events of the payment schedule (cash and bank): the payments of a
    // document (DokumentTyp 1 trade document, 2 VAT register entry).
    ClassDef bzd;
    bzd.collection = "CDN.ZdarzeniaKB";
    bzd.className = "ZdarzenieKB";
    bzd.table = "CDN.BnkZdarzenia";
    bzd.idColumn = "BZd_BZdID";
    bzd.props = {
        I("DokumentTyp", "BZd_DokumentTyp"), I("DokumentID", "BZd_DokumentID"), I("Kierunek", "BZd_Kierunek"),
        M("Kwota", "BZd_Kwota"), M("KwotaSys", "BZd_KwotaSys"), Ro("KwotaRozSys", "BZd_KwotaRozSys"),
        Dt("Termin", "BZd_Termin"), Dt("DataDok", "BZd_DataDok"), Dt("DataReal", "BZd_DataReal"),
        T("NumerPelny", "BZd_NumerPelny"), T("NumerObcy", "BZd_NumerObcy"), I("Stan", "BZd_Stan"),
        T("Opis", "BZd_Opis"), T("ElixirO1", "BZd_ElixirO1"), S("Waluta", "WalutaZdarzenia"),
        R("Podmiot", "BZd_PodmiotID", "CDN.Kontrahenci"), R("FormaPlatnosci", "BZd_FPlId", "CDN.FormyPlatnosci"),
        R("Rachunek", "BZd_BRaID", "CDN.Rachunki"), R("DefinicjaDokumentu", "BZd_DDfId", "CDN.DefinicjeDokumentow"),
        F("KursL", "BZd_KursL"), F("KursM", "BZd_KursM"), I("KursNumer", "BZd_KursNumer"), Dt("DataKur", "BZd_DataKur"),
    };
    bzd.insertDefaults = {{"BZd_PodmiotTyp", 1}};
    all << bzd;

    ClassDef bzdWal;
    bzdWal.className = "WalutaZdarzenia";
    bzdWal.props = {T("Symbol", "BZd_Waluta")};
    all << bzdWal;

    // Cash/bank accounts, reports and records, and document definitions.
    ClassDef bra;
    bra.collection = "CDN.Rachunki";
    bra.className = "Rachunek";
    bra.table = "CDN.BnkRachunki";
    bra.idColumn = "BRa_BRaID";
    bra.props = {T("Symbol", "BRa_Symbol"), T("Nazwa", "BRa_Nazwa"), I("Typ", "BRa_Typ"), T("Waluta", "BRa_Waluta"),
                 T("RachunekNr", "BRa_RachunekNr"), I("Nieaktywny", "BRa_Nieaktywny"), I("KursNumer", "BRa_KursNumer"),
                 F("KursL", "BRa_KursL"), I("KursM", "BRa_KursM")};
    all << bra;

    ClassDef brp;
    brp.collection = "CDN.RaportyKB";
    brp.className = "RaportKB";
    brp.table = "CDN.BnkRaporty";
    brp.idColumn = "BRp_BRpID";
    brp.props = {T("NumerPelny", "BRp_NumerPelny"), Dt("DataOtw", "BRp_DataDok"), Dt("DataZam", "BRp_DataZam"),
                 R("Rachunek", "BRp_BRaID", "CDN.Rachunki"), I("Zamkniety", "BRp_Zamkniety")};
    // A report made through the object gets its full number as the ERP gives it.
    brp.derived = {{"BRp_NumerPelny", D::ReportNumber, "Rachunek", "BRp_DataDok"},
                   {"BRp_TS_Zal", D::StampInsert, {}, {}},
                   {"BRp_TS_Mod", D::Stamp, {}, {}}};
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
        M("Kwota", "BZp_Kwota"), I("Kierunek", "BZp_Kierunek"), Ro("Lp", "BZp_BRpLp"),
        Ro("NumerNr", "BZp_NumerNr"), T("NumerPelny", "BZp_NumerString"), T("NumerObcy", "BZp_NumerObcy"),
        Dt("DataDok", "BZp_DataDok"), Dt("DataKur", "BZp_DataKur"), R("Podmiot", "BZp_PodmiotID", "CDN.Kontrahenci"),
        T("Nazwa1", "BZp_Nazwa1"), T("Nazwa2", "BZp_Nazwa2"), T("Nazwa3", "BZp_Nazwa3"), I("IBAN", "BZp_IBAN"),
        T("RachunekNr", "BZp_RachunekNr"), I("PodmiotRachunekLp", "BZp_PodmiotRachunekLp"),
        T("KontoPrzeciwstawne", "BZp_KontoPrzeciwstawne"), T("Opis", "BZp_Opis"),
        // What tells the operation of a bank statement from another, as the
        // add-on's statement import keeps it.
        T("Tozsamosc", "BZp_Tozsamosc"),
        // The rate of a record in a foreign currency, its type and its date (DataKur).
        F("KursL", "BZp_KursL"), I("KursM", "BZp_KursM"), I("KursNumer", "BZp_KursNumer"),
        // A record made the way the ERP's own windows make one: state,
        // currency symbol, direction and a positive amount; the payer may be
        // an employee (PodmiotTyp 3, see the Podmiot reference).
        Tr("Stan"), S("Waluta", "WalutaZapisuKB"), Ro("PodmiotTyp", "BZp_PodmiotTyp"),
    };
    bzp.insertDefaults = {{"BZp_PodmiotTyp", 1}, {"BZp_Rozliczono", 1}, {"BZp_Rozliczono2", 1},
                          {"BZp_Rozliczono2MW", 1}, {"BZp_OpeZalID", 1}, {"BZp_OpeModID", 1},
                          {"BZp_StaZalId", 1}, {"BZp_StaModId", 1}};
    bzp.methods = {{"UstawDomyslnaDefinicjeDokumentu", {"BZp_Kierunek"}}};
    // A record given a direction and an amount (instead of a signed amount)
    // gets the signed amount from them; a record saved without a report
    // joins the report of its account that covers its date.
    bzp.derived = {
        {"BZp_KwotaKierunkowa", D::SignedUnlessSet, "BZp_Kierunek", "BZp_Kwota"},
        {"BZp_KwotaKierunkowaSys", D::SignedUnlessSet, "BZp_Kierunek", "BZp_Kwota"},
        {"BZp_BRpID", D::CoveringReport, "BZp_BRaID", "BZp_DataDok"},
        {"BZp_Kierunek", D::Sign, "BZp_KwotaKierunkowa", {}},
        {"BZp_Kwota", D::Abs, "BZp_KwotaKierunkowa", {}},
        {"BZp_KwotaSys", D::Abs, "BZp_KwotaKierunkowaSys", {}},
        {"BZp_Typ", D::FromRef, "Rachunek", "BRa_Typ"},
        {"BZp_Waluta", D::FromRef, "Rachunek", "BRa_Waluta"},
        {"BZp_WalutaDok", D::FromRefIfEmpty, "Rachunek", "BRa_Waluta"},
        {"BZp_Nazwa1", D::FromRefIfEmpty, "Podmiot", "Knt_Nazwa1"},
        {"BZp_Nazwa2", D::FromRefIfEmpty, "Podmiot", "Knt_Nazwa2"},
        {"BZp_Nazwa3", D::FromRefIfEmpty, "Podmiot", "Knt_Nazwa3"},
        {"BZp_BRpLp", D::NextInGroup, "BZp_BRpID", {}},
        {"BZp_NumerNr", D::NextInGroup, "BZp_BRaID;BZp_Kierunek", {}},
        {"BZp_NumerString", D::BankNumber, "DefinicjaDokumentu", "RaportKB;Rachunek;BZp_NumerNr"},
        {"BZp_TS_Zal", D::StampInsert, {}, {}},
        {"BZp_TS_Mod", D::Stamp, {}, {}},
    };
    all << bzp;

    ClassDef bzpWal;
    bzpWal.className = "WalutaZapisuKB";
    bzpWal.props = {T("Symbol", "BZp_WalutaDok")};
    all << bzpWal;

    // Accounting years (each with its chart of accounts).
    ClassDef oob;
    oob.collection = "CDN.Okresy";
    oob.className = "OkresObrachunkowy";
    oob.table = "CDN.OkresyObrach";
    oob.idColumn = "OOb_OObID";
    oob.props = {T("Symbol", "OOb_Symbol"), T("Nazwa", "OOb_Nazwa"), Dt("DataOtw", "OOb_DataOtw"),
                 Dt("DataZam", "OOb_DataZam"), I("Zamkniety", "OOb_Zamkniety")};
    all << oob;

    // The chart of accounts of every accounting year, and the currencies.
    ClassDef acc;
    acc.collection = "CDN.Konta";
    acc.className = "Konto";
    acc.table = "CDN.Konta";
    acc.idColumn = "Acc_AccId";
    acc.props = {T("Numer", "Acc_Numer"), T("Nazwa", "Acc_Nazwa"), I("OObId", "Acc_OObId"), I("ParId", "Acc_ParId"),
                 I("SlownikTyp", "Acc_SlownikTyp"), I("SlownikId", "Acc_SlownikId")};
    all << acc;

    // Journal postings. The ERP's posting and posting-line interfaces carry no
    // type information and are bound by method-table position; each position
    // the add-on uses is one named property here (a getter and its setter are
    // one property):
    //   posting  22       DziennikID   journal id                 DeN_DziId
    //   posting  37       OkresID      accounting-year id         DeN_OObId
    //   posting  49       Flaga        flag set to 1              DeN_Flaga
    //   posting  50, 51   DataDok      document date              DeN_DataDok
    //   posting  52       DataWys      issue date (read)          DeN_DataWys
    //   posting  54       DataOpe      operation date (read)      DeN_DataOpe
    //   posting  56, 57   Dokument     document name              DeN_Dokument
    //   posting  64, 65   Opis         description                DeN_Opis
    //   posting  94       Elementy     the posting lines
    //   line     21       Waluta       currency (a Waluta)        DeE_WNaId
    //   line     26       Kurs         exchange rate              DeE_Kurs
    //   line     28       KursFlaga    value set to 1             DeE_KursFlaga
    //   line     49, 50   KontoWn      debit account (a Konto)    DeE_KontoWnId
    //   line     51, 52   KontoMa      credit account (a Konto)   DeE_KontoMaId
    //   line     59, 60   Kwota        amount                     DeE_Kwota
    //   line     61, 62   KwotaWal     amount in currency         DeE_KwotaWal
    //   line     64       SlownikTyp   dictionary kind            DeE_SlownikTyp
    //   line     66       SlownikId    dictionary id              DeE_SlownikId
    //   line     72       Opis         description                DeE_Opis
    //   line     80       Flaga        flag set to 1              DeE_Flaga
    //   line     85       Termin       settlement term            DeE_Termin
    //   line     93       TerminPlat   settlement term (again)    DeE_TerminPlat
    // The stand-in adds what the XLS posting import keeps: Stan (the stage, 1
    // while filled, 2 when handed over), the contractor (PodmiotTyp,
    // PodmiotID), and the sums of both sides read back (KwotaWn, KwotaMa).
    // A posting whose journal or accounting year does not exist is refused at save.
    ClassDef den;
    den.collection = "CDN.Dekrety";
    den.className = "Dekret";
    den.table = "CDN.DekretyNag";
    den.idColumn = "DeN_DeNId";
    den.props = {I("DziennikID", "DeN_DziId"), I("OkresID", "DeN_OObId"), I("Flaga", "DeN_Flaga"),
                 Dt("DataDok", "DeN_DataDok"), Dt("DataWys", "DeN_DataWys"), Dt("DataOpe", "DeN_DataOpe"),
                 T("Dokument", "DeN_Dokument"), T("Opis", "DeN_Opis"), L("Elementy", "ElementDekretu"),
                 I("Stan", "DeN_Stan"), I("PodmiotTyp", "DeN_PodmiotTyp"), I("PodmiotID", "DeN_PodmiotID"),
                 Ro("IdentKsieg", "DeN_IdentKsieg"), Ro("KwotaWn", "DeN_KwotaWn"), Ro("KwotaMa", "DeN_KwotaMa")};
    den.derived = {
        {"DeN_OObId", D::MustExist, "CDN.OkresyObrach", "OOb_OObID"},
        {"DeN_DziId", D::MustExist, "CDN.Dzienniki", "Dzi_DziId"},
        {"DeN_DataWys", D::CopyIfEmpty, "DeN_DataDok", {}},
        {"DeN_DataOpe", D::CopyIfEmpty, "DeN_DataDok", {}},
        {"DeN_KwotaWn", D::SumChildren, "Elementy", "DeE_KwotaWn"},
        {"DeN_KwotaMa", D::SumChildren, "Elementy", "DeE_KwotaMa"},
        {"DeN_TS_Zal", D::StampInsert, {}, {}},
        {"DeN_TS_Mod", D::Stamp, {}, {}},
    };
    all << den;

    ClassDef dee;
    dee.className = "ElementDekretu";
    dee.table = "CDN.DekretyElem";
    dee.idColumn = "DeE_DeEId";
    dee.parentColumn = "DeE_DeNId";
    dee.lpColumn = "DeE_Lp";
    dee.props = {R("Waluta", "DeE_WNaId", "CDN.Waluty"), F("Kurs", "DeE_Kurs"), I("KursFlaga", "DeE_KursFlaga"),
                 R("KontoWn", "DeE_KontoWnId", "CDN.Konta"), R("KontoMa", "DeE_KontoMaId", "CDN.Konta"),
                 M("Kwota", "DeE_Kwota"), M("KwotaWal", "DeE_KwotaWal"), I("SlownikTyp", "DeE_SlownikTyp"),
                 I("SlownikId", "DeE_SlownikId"), T("Opis", "DeE_Opis"), I("Flaga", "DeE_Flaga"),
                 Dt("Termin", "DeE_Termin"), Dt("TerminPlat", "DeE_TerminPlat"), Ro("Lp", "DeE_Lp"),
                 Ro("KwotaWn", "DeE_KwotaWn"), Ro("KwotaMa", "DeE_KwotaMa"),
                 // Where a line's rate came from: its type and date.
                 I("KursNumer", "DeE_KursNumer"), Dt("DataKur", "DeE_DataKur")};
    // The amount counts on each side that has an account.
    dee.derived = {
        {"DeE_KwotaWn", D::IfSet, "DeE_KontoWnId", "DeE_Kwota"},
        {"DeE_KwotaMa", D::IfSet, "DeE_KontoMaId", "DeE_Kwota"},
    };
    all << dee;
    // CRM contacts and tasks; a task split off a cyclic contact names the
    // occurrence it came from.
    ClassDef crk;
    crk.collection = "CDN.Kontakty";
    crk.className = "Kontakt";
    crk.table = "CDN.CrmKontakty";
    crk.idColumn = "CRK_CRKId";
    crk.props = {
        Ro("NumerPelny", "CRK_NumerPelny"), I("Bufor", "CRK_Bufor"), I("PodmiotTyp", "CRK_PodmiotTyp"),
        I("PodID", "CRK_PodId"), Dt("DataDok", "CRK_DataDok"), I("CzasKontaktu", "CRK_CzasKontaktu"),
        I("Zadanie", "CRK_Zadanie"), Dt("TerminOd", "CRK_TerminOd"), Dt("TerminDo", "CRK_TerminDo"),
        I("Wykonano", "CRK_Wykonano"), T("Temat", "CRK_Temat"), T("Opis", "CRK_Opis"),
        I("CyklParentId", "CRK_CyklParentId"),
    };
    crk.derived = {
        {"CRK_NumerPelny", D::NumberIfEmpty, "'CRM", "CRK_DataDok"},
        {"CRK_TS_Zal", D::StampInsert, {}, {}},
        {"CRK_TS_Mod", D::Stamp, {}, {}},
    };
    all << crk;

    // Employees; NazwiskoImie is the label the payroll tools show.
    ClassDef pra;
    pra.collection = "CDN.Pracownicy";
    pra.className = "Pracownik";
    pra.table = "CDN.PracKod";
    pra.idColumn = "PRA_PraId";
    pra.props = {T("Kod", "PRA_Kod"), T("Nazwisko", "PRA_Nazwisko"), T("Imie1", "PRA_Imie1"),
                 T("NazwiskoImie", "PRA_NazwiskoImie"), I("Archiwalny", "PRA_Archiwalny")};
    all << pra;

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

namespace {

// Names as the definitions spell them: every property's target and every
// caller's literal uses that spelling, so the exact look-up answers nearly
// every call; any other spelling falls back to the case-blind scan.
struct Names {
    QHash<QString, const ClassDef*> collections;
    QHash<QString, const ClassDef*> classes;
};

const Names& NamesOf()
{
    static const Names names = [] {
        // A name goes in only for the definition the scan would find first.
        Names n;
        QSet<QString> collections, classes;
        for (const ClassDef& d : All()) {
            if (!d.collection.isEmpty() && !collections.contains(d.collection.toCaseFolded())) {
                collections.insert(d.collection.toCaseFolded());
                n.collections.insert(d.collection, &d);
            }
            if (!classes.contains(d.className.toCaseFolded())) {
                classes.insert(d.className.toCaseFolded());
                n.classes.insert(d.className, &d);
            }
        }
        return n;
    }();
    return names;
}

}  // namespace

const ClassDef* FindCollection(const QString& collection)
{
    if (const ClassDef* d = NamesOf().collections.value(collection))
        return d;
    for (const ClassDef& d : All())
        if (!d.collection.isEmpty() && d.collection.compare(collection.trimmed(), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const ClassDef* FindClass(const QString& className)
{
    if (const ClassDef* d = NamesOf().classes.value(className))
        return d;
    for (const ClassDef& d : All())
        if (d.className.compare(className, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

}  // namespace erp
