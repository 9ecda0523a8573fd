/*
 * Defines the global DM pointer and builds the shared data module. The constructor binds each
 * query to AC or ACJet, closes AC, and presets the SQL text, table names, filters, index fields
 * and the master link that users may replace. The destructor clears DM only when it points to the
 * instance being destroyed.
 */
#include "common/dm.h"

TDM* DM = nullptr;

namespace {

// The register list for one van_typ, grouped so each register name appears once; the constructor
// passes 2 for atRejVat and 1 for atRejVatZak.
QStringList RejVatSql(int typ)
{
    return {"SELECT distinct [VaN_Rejestr],van_typ from [CDN].[VatNag]",
            QString("where van_typ=%1").arg(typ),
            " group by [VaN_Rejestr],van_typ",
            "order by [VaN_Rejestr],van_typ"};
}

}  // namespace

// Members are built in declaration order, and AC and ACJet come before every query bound to them,
// so each query receives a connection that already exists.
TDM::TDM()
    : AC()  // a connection name of its own, so that two data modules (tests) never share one
    , AQ(&AC)
    , AQA(&AC)
    , AQB(&AC)
    , AQSel(&AC)
    , AQIns(&AC)
    , AQc1(&AC)
    , AQc2(&AC)
    , AQc3(&AC)
    , AQtranag(&AC)
    , AQzaznaczenia(&AC)
    , AQvatnag(&AC)
    , ACJet()
    , atDBF(&ACJet)
    , atKonta(&AC)
    , atKontrahenci(&AC)
    , atOkresyObrach(&AC)
    , atDzienniki(&AC)
    , atRejVat(&AC)
    , atRejVatZak(&AC)
{
    // No design-time connection stays open: AC opens on first use.
    AC.Close();

    AQc1.SetSQL("select * from cdn.towary");
    AQtranag.SetSQL(QStringList{
        "SELECT [TrN_PodmiotTyp],[TrN_PodID],count(*) as Liczba,sum([TrN_RazemNetto]) as RazemNetto,",
        "sum([TrN_RazemBrutto]) as RazemBrutto",
        "FROM [CDN].[TraNag]",
        "group by [TrN_PodmiotTyp],[TrN_PodID]"});
    AQvatnag.SetSQL(QStringList{
        "SELECT [TrN_TrNID],[TrN_VaNId],[VaN_RazemBrutto]-[TrN_RazemBrutto] as vat_fa_diff,",
        "[VaN_RazemBruttoWal]-[TrN_RazemBruttoWal] as vat_fa_diff_wal",
        ",(select sum([BZd_Kwota]) from [CDN].[BnkZdarzenia] where BZd_DokumentID=TrN_TrNID )",
        "-[Van_RazemBrutto] as bz_vat_diff, Van_Waluta, Trn_Waluta,Trn_NumerPelny",
        ",[TrN_RazemBrutto],[TrN_RazemBruttoWal],[VaN_VaNID],[VaN_Rejestr],[VaN_Dokument]",
        ",[VaN_RazemBrutto],[VaN_RazemBruttoWal]",
        ",(select sum([BZd_Kwota]) from [CDN].[BnkZdarzenia] where BZd_DokumentID=TrN_TrNID)",
        "FROM [CDN].[TraNag] inner join [CDN].[VatNag]",
        "  on  (VaN_VaNID=[TrN_VaNId] and TrN_TypDokumentu='301'",
        "  and [TrN_RazemBrutto]<>[VaN_RazemBrutto])",
        "where",
        "  (select sum([BZd_Kwota]) from [CDN].[BnkZdarzenia]",
        "   where BZd_DokumentID=TrN_TrNID)-[Van_RazemBrutto]<>0"});

    atDBF.SetTableName("KPR_S");
    atDBF.SetReadOnly(true);

    atKonta.SetTableName("CDN.Konta");
    // With this filter on, an opened table yields only rows whose id is 0 until a user sets a
    // filter of its own.
    atKonta.SetFilter("Acc_AccId=0");
    atKonta.SetFiltered(true);

    atKontrahenci.SetTableName("CDN.Kontrahenci");
    atKontrahenci.SetFilter("Knt_KntId=0");
    atKontrahenci.SetFiltered(true);

    atOkresyObrach.SetTableName("CDN.OkresyObrach");
    atOkresyObrach.SetIndexFieldNames("OOb_Symbol");
    atOkresyObrach.SetReadOnly(true);

    atDzienniki.SetTableName("CDN.Dzienniki");
    atDzienniki.SetIndexFieldNames("Dzi_OObId");
    atDzienniki.SetReadOnly(true);
    // The journals follow the chosen period: Dzi_OObId is matched to the current OOb_OObID of
    // atOkresyObrach.
    atDzienniki.SetMaster(&atOkresyObrach, "OOb_OObID", "Dzi_OObId");

    atRejVat.SetSQL(RejVatSql(2));
    atRejVatZak.SetSQL(RejVatSql(1));
}

TDM::~TDM()
{
    // A test's own TDM leaves the global untouched when it is destroyed.
    if (DM == this)
        DM = nullptr;
}
