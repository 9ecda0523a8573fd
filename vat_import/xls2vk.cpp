/*
 * Imports purchase documents from a spreadsheet into a VAT register, each with a ledger posting
 * linked to its entry. WczytajArkusz reads the sheet "Arkusz1" over an OLE DB connection into
 * Wiersze as text, with row 0 as the header. Importuj groups the rows into documents: a first row,
 * rate rows while column 8 is filled, and a row that ends them. For each document,
 * ImportujDokument builds the entry and a posting with one set of lines per rate and checks that
 * it is complete and balanced. It then saves both in one work unit and links them with three SQL
 * updates. Konto caches account objects for each session. TFrmXLS2VK chooses year, journal,
 * register and accounts, keeps the account prefixes in a settings file, shows the sheet in a grid
 * and starts the run.
 */
#include "vat_import/xls2vk.h"

#include "core/datyczas.h"
#include "core/globals.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "common/wyborlisty.h"
#include "common/writers.h"
#include "platform/db/connstr.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "vat_import/vatr_format.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextStream>
#include <optional>

using xlscells::kBrakDaty;
using xlscells::KwotaZTekstu;
using xlscells::TekstNaDate;

namespace {

QString DataTxt(const QDate& d)
{
    // The day's part of the database's form: QDate::toString parses its
    // format and asks the locale's calendar on every call (several log
    // lines of each document).
    if (d.isValid() && d.year() >= 0 && d.year() <= 9999)
        return TekstDatyCzasu(d).left(10);
    // This path is taken for invalid dates and years outside 0–9999. QDate::toString gives an
    // empty text for an invalid date.
    return d.toString("yyyy-MM-dd");
}

}  // namespace

TXls2VkImport::TXls2VkImport()
    : TVatImportEngine(TRegulaOdnowy::IndeksCo10, TPoBledzie::NoweKolekcje)
{
    // The documents of several sessions go to the database in one
    // transaction (see DokumentowNaPaczke); each document (entry, posting
    // and the statements linking them) stays a unit of its own inside it,
    // and its lines are logged after that commit.
    SaveInBatches = true;
}

QString TXls2VkImport::ConnectionStringDla(const QString& plik)
{
    // HDR=No returns the header row as data, so Importuj starts at row 1. IMEX=1 makes the
    // provider read columns of mixed content as text.
    return "Provider=Microsoft.ACE.OLEDB.12.0;Persist Security Info=False;Data Source=" + QuoteConnStrValue(plik) +
           ";Mode=ReadWrite|Share Deny None;Extended Properties=\"Excel 12.0 xml;HDR=No;IMEX=1\"";
}

bool TXls2VkImport::WczytajArkusz(const QString& plik)
{
    // Rows, path and error are reset first, so a failed open leaves no rows of an earlier sheet.
    Wiersze.clear();
    Sciezka = plik;
    BladOdczytu.clear();
    TAdoQuery& t = DM->atDBF;
    try {
        // The query and the connection are closed before the connection string changes, then
        // reopened on the new file.
        t.Close();
        DM->ACJet.Close();
        DM->ACJet.SetConnectionString(ConnectionStringDla(plik));
        DM->ACJet.Open();
        t.SetConnection(&DM->ACJet);
        t.SetSQL(QString());
        t.SetTableName("[Arkusz1$]");
        t.Open();
    } catch (const QzError& e) {
        WriteLog("Błąd otwarcia pliku imporu\n" + e.Message());
        // The provider's message is kept for Button2Click, which names it as the reason the file
        // was not read.
        BladOdczytu = e.Message();
        return false;
    }
    const QStringList pola = t.FieldNames();
    WriteLog("liczba pol:" + QString::number(pola.size()));
    // Every field of every row is read as text in field order, so a column index is the sheet
    // column counted from 0.
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList w;
        for (const QString& p : pola)
            w << t.AsString(p);
        Wiersze << w;
    }
    t.Close();
    return true;
}

QString TXls2VkImport::Kom(int wiersz, int kolumna) const
{
    // A row out of range, or a column past the end of the row, gives an empty text, just as an
    // empty cell does.
    if (wiersz < 0 || wiersz >= Wiersze.size() || kolumna >= Wiersze[wiersz].size())
        return QString();
    return Wiersze[wiersz][kolumna];
}

// Returns the account of a number in a period. The key joins period and number with a newline, for
// example period 5 and "201-1" give "5\n201-1".
std::shared_ptr<erp::BusinessObject> TXls2VkImport::Konto(const QString& numer, qint64 okres, QString& blad)
{
    // Every document asks for the same few accounts: the session's objects
    // of them are kept for as long as the session lives (the import writes
    // no account), instead of reading their rows anew for every document.
    if (kontaSesji_.lock() != Sesja) {
        konta_.clear();
        kontaKolekcja_.reset();
        kontaSesji_ = Sesja;
    }
    const QString klucz = QString::number(okres) + u'\n' + numer;
    if (const auto it = konta_.constFind(klucz); it != konta_.cend())
        return *it;
    try {
        if (!kontaKolekcja_)
            kontaKolekcja_ = Sesja->CreateObject("CDN.Konta");
        auto k = kontaKolekcja_->ItemWhere({{"Acc_OObId", okres}, {"Acc_Numer", numer}});
        konta_.insert(klucz, k);
        return k;
    } catch (const QzError& e) {
        WriteLog("Nie udało się znaleźć konta [" + numer + "]. " + e.Message());
        if (!blad.isEmpty())
            blad += ", ";
        blad += numer;
        return nullptr;
    }
}

void TXls2VkImport::PuscObiektySesji()
{
    // Drops the cached accounts, their collection and the weak session reference together, so a
    // later Konto starts from an empty cache.
    konta_.clear();
    kontaKolekcja_.reset();
    kontaSesji_.reset();
}

void TXls2VkImport::WypiszSlownikSesji()
{
    // A diagnostic listing for the window only (not the program log): the
    // session's dictionary object, its count and its keys; each step that
    // fails leaves its mark and the run goes on.
    auto memo = [this](const QString& line) {
        if (OnMemo)
            OnMemo(line);
    };
    QVariant slownik;
    QVariantList klucze;
    try {
        // slownik stays an empty variant when this fails, so the next step also fails and leaves
        // "e2".
        slownik = erp::CallMethod(erp::ToVariant(Sesja), "CreateObject", {QString("CDNLib.Dictionary")});
        memo("varCnt=" + QString::number(erp::GetProperty(slownik, "Count").toInt()));
    } catch (const std::exception&) {
        memo("e1");
    }
    try {
        klucze = erp::CallMethod(slownik, "Keys").toList();
        memo("sssCnt=" + QString::number(klucze.size()));
    } catch (const std::exception&) {
        memo("e2");
    }
    try {
        for (int i = 0; i < klucze.size(); ++i)
            memo("key[" + QString::number(i) + "]=\"" + klucze[i].toString() + "\"");
    } catch (const std::exception&) {
        memo("e3");
    }
}

TXls2VkImport::Wynik TXls2VkImport::Importuj(const TXls2VkUstawienia& u, const TMapaPlatnosci& mapa)
{
    // The stop flag is reset, the run recorded and the session renewed before the period is read
    // through it.
    STOPFLAGA = 0;
    WriteLog("filtr:" + (OptimaObj ? OptimaObj->Filtr() : QString()));
    NowyPrzebieg(Sciezka, "XLS VAT+DK");
    Odnowa().Reset();
    OdnowSesje();
    WypiszSlownikSesji();
    const int n = Wiersze.size();
    Progress(0, n);
    {
        // The period object is only logged. The posting takes u.OkresId directly.
        auto okres = Sesja->CreateObject("CDN.Okresy")->ItemWhere({{"OOb_OObID", u.OkresId}});
        WriteLog("okresy ok");
        WriteLog("okres ok");
        WriteLog("okres id=" + QString::number(okres->ID()));
    }
    Wynik wynik = Wynik::Zakonczono;
    PrzebiegWPaczce([&] {
        // daty lives across documents, but all four entries are overwritten for each document. A
        // date that fails is set to kBrakDaty, never left from the document before.
        int r = 1;  // the first row is the header
        QDate daty[4] = {kBrakDaty, kBrakDaty, kBrakDaty, kBrakDaty};
        for (int c = 0;; ++c) {
            Progress(c, n);
            // Rows with an empty column 0 are passed over, so blank rows between documents do no
            // harm.
            while (r < n && Kom(r, 0).isEmpty()) {
                WriteLog("    skipping: \"" + QString::number(r + 1) + " \"" + Kom(r, 0));
                ++r;
            }
            if (r >= n)
                break;
            const int pierwszy = r;
            // The document's rows: rate lines while column 8 is filled; the row
            // that ends them is passed over.
            QList<int> stawki;
            int k = pierwszy;
            // For example, if rows 4 and 5 have column 8 filled and row 6 does not, the rates are
            // {4, 5}, row 6 is passed over and the next document starts at 7. A first row with an
            // empty column 8 gives no rate lines and is itself the row passed over.
            while (k < n && !Kom(k, 8).isEmpty())
                stawki << k++;
            r = k + 1;

            // Dates that are no dates fail the document: the values of the
            // document before must not stand in for them.
            QString bladDaty;
            // Columns 3 to 6 hold, in order, the receipt, purchase, issue and due dates. Only the
            // first error is kept as the reason.
            for (int i = 0; i < 4; ++i) {
                try {
                    daty[i] = TekstNaDate(Kom(pierwszy, 3 + i));
                    if (daty[i] == kBrakDaty && bladDaty.isEmpty())
                        bladDaty = "nieprawidłowa data \"" + Kom(pierwszy, 3 + i) + "\" w kolumnie " + QString::number(3 + i);
                } catch (const QzError& e) {
                    daty[i] = kBrakDaty;
                    if (bladDaty.isEmpty())
                        bladDaty = e.Message();
                }
            }
            // This is only a warning here. ImportujDokument refuses the document with the reason.
            if (!bladDaty.isEmpty())
                WriteLog(" UWAGA !!! problem z datą - sprawdz format.");

            const QString numer = Kom(pierwszy, 0);
            Rozliczenie.Przeczytano();
            WierszDokumentu = pierwszy + 1;
            // A failure of the renewal rule fails only this document, and the loop goes on to the
            // next.
            try {
                OdnowWgReguly(c);
            } catch (const QzError& e) {
                PoBledzieDokumentu(numer, e.Message(), {});
                continue;
            }
            Progress(c, n);
            Pump();
            // After a stop the run is recorded as interrupted. Returning from the lambda ends the
            // loop, and Importuj returns Przerwano without full progress.
            if (STOPFLAGA == 1) {
                WriteLog(VatLog::Przerwano());
                Rozliczenie.Przerwano();
                wynik = Wynik::Przerwano;
                return;
            }
            ImportujDokument(pierwszy, stawki, daty, bladDaty, u, mapa);
        }
    });
    if (wynik != Wynik::Zakonczono)
        return wynik;
    Progress(n, n);
    return Wynik::Zakonczono;
}

// Makes one entry and one posting from a document's first row w and its rate rows. Every failure
// is caught at the end, which rolls back the work unit if it was started and settles the document
// with the reason.
void TXls2VkImport::ImportujDokument(int w, const QList<int>& stawki, const QDate daty[4], const QString& bladDaty,
                                     const TXls2VkUstawienia& u, const TMapaPlatnosci& mapa)
{
    const QString numer = Kom(w, 0);
    std::shared_ptr<erp::BusinessObject> oVat, dek;
    // Outside the try: the handler rolls the unit back before it settles the document.
    std::optional<TJednostkaPracy> jednostka;
    try {
        // The session's batch is opened first: the document's look-ups read
        // inside its transaction (outside one every read takes and lets go
        // of the database's read lock), and its unit below is a part of it
        // (on the shared connection), not a transaction of its own.
        Sesja->Db().BeginBatch();
        // The gross is read before the date check, so a gross that does not read is the reason
        // given before a bad date.
        const TCurrency brutto = KwotaZTekstu(Kom(w, 2));
        if (!bladDaty.isEmpty())
            throw QzError("problem z datą: " + bladDaty, "EConvertError");
        QString nip = Kom(w, 1);
        nip.remove('-');
        // An unknown contractor is only logged. The entry is still made on Podmiot(nip).
        if (!PodmiotZnany(nip))
            WriteLog("brak kontrahenta! (NIP:" + nip + ")");
        {
            // The entry's gross is what its rate lines sum to.
            TCurrency bruttoStawek = 0;
            // The duplicate key uses net plus VAT of the rate rows. For example, rates 100.00 +
            // 23.00 and 50.00 + 4.00 give 177.00. The sheet's column 2 gross is used only for the
            // contractor's credit line. The key's date is the issue date.
            for (int s : stawki)
                bruttoStawek += KwotaZTekstu(Kom(s, 10)) + KwotaZTekstu(Kom(s, 11));
            // Also for a contractor the company lacks: the entry on the
            // contractor without data keeps the sheet's tax id.
            if (JuzZaimportowany({u.Rejestr, nip, numer, daty[2], double(bruttoStawek) / 10000.0}))
                return;
        }
        // The posting (dated the purchase date) goes into the chosen year
        // only when that date lies in it and the year is open. A document
        // booked before is there already, whatever became of its year.
        if (const QString poza = PozaOkresemObrachunkowym(DM->AQ, u.OkresId, numer, daty[1]); !poza.isEmpty())
            throw QzError(poza, "EDekretError");

        oVat = RejestryVat->AddNew();
        WriteLog(QStringLiteral("oVat"));
        oVat->Set("Rejestr", u.Rejestr);
        WriteLog("      strRejestr = \"" + u.Rejestr + "\"");
        // Typ is the register's kind as stored with it in the list.
        oVat->Set("Typ", u.Typ);
        WriteLog("      oVat.typ = \"" + oVat->Get("Typ").toString() + "\"");
        oVat->Set("Korekta", 0);
        const auto podmiot = Podmiot(nip);
        oVat->Set("Podmiot", erp::ToVariant(podmiot));
        WriteLog(QStringLiteral("oPodmiot"));
        WriteLog("      NIP = \"" + nip + "\"");
        // The texts made once for the run, not anew for every document.
        static const QString nazwy[4][2] = {
            {QStringLiteral("      DATA_PRZYJECIA plik = \""), QStringLiteral(" O.datazap = \"")},
            {QStringLiteral("      DATA_ZAKUPU plik = \""), QStringLiteral(" O.dataope = \"")},
            {QStringLiteral("      DATA_WYSTAWIENIA plik = \""), QStringLiteral(" O.datawys = \"")},
            {QStringLiteral("      TERMIN_PLATNOSCI plik  = \""), QStringLiteral(" O.term = \"")}};
        static const QString pola[4] = {QStringLiteral("DataZap"), QStringLiteral("DataOpe"),
                                        QStringLiteral("DataWys"), QStringLiteral("Termin")};
        // The dates as the entry holds them, read once: the log shows them and
        // the posting takes them over.
        QVariant wpis[4];
        for (int i = 0; i < 4; ++i) {
            oVat->Set(pola[i], daty[i]);
            wpis[i] = oVat->Get(pola[i]);
            WriteLog(nazwy[i][0] + DataTxt(daty[i]) + nazwy[i][1] + DataTxt(wpis[i].toDate()) + "\"");
        }
        const QDate termin = daty[3];
        oVat->Set("Dokument", numer);
        oVat->Set("FormaPlatnosci", erp::ToVariant(FormaPlatnosci(Kom(w, 7), mapa)));
        WriteLog("FormaPlatnosci: \"" + Kom(w, 7) + "\"");

        // The posting starts in state 1 and is set to 2 only after all its lines are added.
        dek = Sesja->CreateObject("CDN.Dekrety")->AddNew();
        WriteLog(QStringLiteral("----- DEKRET -----"));
        dek->Set("OkresID", u.OkresId);
        dek->Set("DziennikID", u.DziennikId);
        dek->Set("Stan", 1);
        dek->Set("Dokument", numer);
        WriteLog("dek.dokument:" + dek->Get("Dokument").toString());
        Pump();
        dek->Set("PodmiotTyp", podmiot->Get("PodmiotTyp"));
        dek->Set("PodmiotID", podmiot->ID());
        WriteLog(QStringLiteral("dek.kon ok"));
        // DataDok is the purchase date, the same date that was checked against the year above.
        dek->Set("DataDok", daty[1]);
        WriteLog("dek.datadok:" + DataTxt(daty[1]));
        dek->Set("DataWys", wpis[2]);
        WriteLog("dek.datawys:" + DataTxt(wpis[2].toDate()));
        dek->Set("DataOpe", wpis[1]);
        WriteLog("dek.dataope:" + DataTxt(wpis[1].toDate()));
        const QVariant linie = dek->Get("Elementy");
        WriteLog(QStringLiteral("dek.elem assign ok"));

        // Sums of both sides and the accounts that could not be found: the
        // posting is saved only when it is whole and balanced.
        TCurrency wn = 0, ma = 0, vatWszystkie = 0;
        QString brakKont;
        // The names as constant texts: a name spelled as a C string is a new
        // text on every call.
        const QVariant terminV(termin);
        // Adds one posting line. A side is set only when its account was found, and the amount
        // only when at least one side is set. A line with neither stays as an empty placeholder.
        // Every line carries the due date.
        auto linia = [&](const std::shared_ptr<erp::BusinessObject>& kWn,
                         const std::shared_ptr<erp::BusinessObject>& kMa, TCurrency kwota, const QString& opis) {
            const QVariant l = erp::CallMethod(linie, QStringLiteral("AddNew"));
            Pump();
            if (kWn) {
                erp::SetProperty(l, QStringLiteral("KontoWn"), erp::ToVariant(kWn));
                wn += kwota;
            }
            if (kMa) {
                erp::SetProperty(l, QStringLiteral("KontoMa"), erp::ToVariant(kMa));
                ma += kwota;
            }
            if (kWn || kMa)
                erp::SetProperty(l, QStringLiteral("Kwota"), KwotaErp(kwota));
            if (!opis.isNull())
                erp::SetProperty(l, QStringLiteral("Opis"), opis);
            erp::SetProperty(l, QStringLiteral("Termin"), terminV);
            erp::SetProperty(l, QStringLiteral("TerminPlat"), terminV);
        };
        WriteLog(QStringLiteral("po rPozycja1"));
        // The contractor account is the prefix, "-" and the contractor's EAN, for example "201"
        // and "123" give "201-123". It is credited with the sheet's gross.
        const QString kontoKnt = u.KontoSlownikKnt + "-" + podmiot->Get("EAN").toString();
        linia(nullptr, Konto(kontoKnt, u.OkresId, brakKont), brutto, QString());
        WriteLog("dek.brutto.dok.po.ma:" + TekstKwotyDwaMiejsca(brutto));

        WriteLog(QStringLiteral("  ALL    Pozycje:"));
        TCurrency vatSuma = 0;
        const QVariant elementy = oVat->Get("Elementy");
        for (int s : stawki) {
            const QString k4 = Kom(s, 8);
            // Built from column 8. For "400-000-501-0001", mid(8, 7) is "501-000", so k5 is
            // "501-000-000-000-0000-0000". With prefix "490-000", k490 is
            // "490-000-501-000-0000-0000". A shorter text gives shorter parts, down to empty ones.
            const QString k5 = k4.mid(8, 7) + "-000-000-0000-0000";
            const QString k490 = u.KontoRozliczeniaKosztow + "-" + k4.mid(8, 3) + "-000-0000-0000";
            const QString stawkaTxt = Kom(s, 9);
            const TCurrency netto = KwotaZTekstu(Kom(s, 10));
            const TCurrency vat = KwotaZTekstu(Kom(s, 11));
            const QString opis = Kom(s, 12);
            vatWszystkie += vat;
            // One reader for every importer: "23%", "23.0", "zw", "ZA 8"...; a
            // text it does not know fails the document, never a rate of -1.
            const TStawkaIFlaga sf = CzytajStawkeVat(stawkaTxt);
            const QVariant el = erp::CallMethod(elementy, "AddNew");
            erp::SetProperty(el, QStringLiteral("Flaga"), sf.Flaga);
            erp::SetProperty(el, QStringLiteral("Stawka"), sf.Stawka);
            erp::SetProperty(el, QStringLiteral("Netto"), KwotaErp(netto));
            erp::SetProperty(el, QStringLiteral("NettoSys"), KwotaErp(netto));
            erp::SetProperty(el, QStringLiteral("VAT"), KwotaErp(vat));
            erp::SetProperty(el, QStringLiteral("VATSys"), KwotaErp(vat));
            erp::SetProperty(el, QStringLiteral("KatOpis"), opis);
            WriteLog("Dodano stawkę " + stawkaTxt + " O:\"" +
                     ShortNumber(erp::GetProperty(el, QStringLiteral("Stawka")).toDouble()) + "\" oraz dekrety:");

            linia(Konto(k4, u.OkresId, brakKont), nullptr, netto, opis);
            WriteLog("   po K4.wn:" + TekstKwotyDwaMiejsca(netto));
            const auto a5 = Konto(k5, u.OkresId, brakKont);
            const auto a490 = Konto(k490, u.OkresId, brakKont);
            // The rate's VAT is counted only when both accounts exist. Otherwise an empty line
            // stands in. The missing numbers are already in brakKont, which fails the document
            // below.
            if (a5 && a490) {
                linia(a5, a490, netto, QString());
                WriteLog("   po K5.wn/K490.ma:" + TekstKwotyDwaMiejsca(netto));
                vatSuma += vat;
            } else {
                linia(nullptr, nullptr, 0, QString());
            }
            Pump();
        }
        // With no VAT account set, the VAT line stays empty and the missing setting is named,
        // which fails the document.
        if (!u.KontoRozliczeniaVat.isEmpty()) {
            linia(Konto(u.KontoRozliczeniaVat, u.OkresId, brakKont), nullptr, vatSuma, QString());
            WriteLog("   po VAT:" + TekstKwotyDwaMiejsca(vatSuma));
        } else {
            linia(nullptr, nullptr, 0, QString());
            brakKont += QString(brakKont.isEmpty() ? "" : ", ") + "konto rozliczenia VAT nie ustawione";
        }
        dek->Set("Stan", 2);
        // For one rate with gross 123.00, net 100.00 and VAT 23.00, debit is 100 + 100 + 23 = 223
        // and credit is 123 + 100 = 223. Debit equals credit only when the gross equals the nets
        // plus the posted VAT.
        if (!brakKont.isEmpty() || vatSuma != vatWszystkie || wn != ma)
            throw QzError("dekret niepełny lub niezbilansowany: Wn=" + TekstKwotyDwaMiejsca(wn) + " Ma=" +
                              TekstKwotyDwaMiejsca(ma) + (brakKont.isEmpty() ? QString() : " brak kont: " + brakKont),
                          "EDekretError");

        // The entry, the posting and the statements that link them are one
        // unit: a failure anywhere leaves none of them.
        ZachowajNipWpisu(oVat);
        SprawdzElementy(oVat);
        // The unit starts only after every check has passed, so the handler rolls back only what
        // was started from here on.
        jednostka.emplace(DM->AC);
        Sesja->Save();
        const qint64 vatId = oVat->ID(), dekId = dek->ID();
        const QString identKsieg = oVat->Get("IdentKsieg").toString();
        WriteLog("VATid:" + QString::number(vatId));
        WriteLog("VATidKS:" + identKsieg);
        WriteLog("dekid:" + QString::number(dekId));
        // A day is bound as such (midnight in the database) without a trip
        // through the local time zone.
        const QDate terminDt = termin;
        TAdoQuery& q = DM->AQ;
        q.Close();
        q.SetTableName(QString());
        q.SetSQL(" update CDN.VatNag set VaN_DekID = :dek , VaN_Termin=:trm where VaN_VanID=:van");
        q.SetParam("dek", dekId);
        q.SetParam("trm", terminDt);
        q.SetParam("van", vatId);
        // An update that changes no row fails the document, and the handler rolls the whole unit
        // back.
        if (q.ExecSQL() < 1)
            throw QzError("NIE skojarzono dokumentów VAT i DEK.", "EDekretError");
        // The posting takes the entry's accounting identifier, and its numbering fields are
        // cleared.
        q.SetSQL(" update CDN.DekretyNag set DeN_IdentKsieg = :ksiid  , DeN_IdentKsiegNumeracja=NULL, "
                 "DeN_IdentKsiegDDfID=NULL where DeN_DeNID=:dek");
        q.ClearParams();
        q.SetParam("ksiid", identKsieg);
        q.SetParam("dek", dekId);
        if (q.ExecSQL() < 1)
            throw QzError("NIE ujednolicono identyfikatórów księgowych pomiedzy VAT i DEK.", "EDekretError");
        // The payment events of the entry (document type 2) take the due date as both due and
        // realization date. At least one row must change.
        q.SetSQL(" update CDN.BnkZdarzenia set BZd_Termin=:trm, BZd_DataReal=:trm2  where BZd_DokumentID=:vatid and "
                 "BZd_DokumentTyp=2");
        q.ClearParams();
        q.SetParam("trm", terminDt);
        q.SetParam("trm2", terminDt);
        q.SetParam("vatid", vatId);
        if (q.ExecSQL() < 1)
            throw QzError("NIE ustawiono poprawnego terminu płatności do dok. rej. VAT.", "EDekretError");
        // The commit comes only after all three updates have succeeded. Zaksiegowany and the log
        // follow it.
        jednostka->Zatwierdz();
        Zaksiegowany(oVat);
        Pump();
        WriteLog("Importowano dokument: " + oVat->Get("NumerPelny").toString());
    } catch (const std::exception& e) {
        if (jednostka)
            jednostka->WycofajPoBledzie();
        // A QzError's own message is used. Any other exception gives its what() text.
        const QzError* qe = dynamic_cast<const QzError*>(&e);
        PoBledzieDokumentu(numer, qe ? qe->Message() : QString::fromUtf8(e.what()), {oVat, dek});
    }
}

// ---------------------------------------------------------------- window

TFrmXLS2VK::TFrmXLS2VK(QWidget* parent)
    : TVatImportForm(std::make_unique<TXls2VkImport>(), TMapaPlatnosci::DomyslneWiersze(), parent)
{
    setObjectName("FrmXLS2VK");
    setWindowTitle("Import VAT i DK");
    UstawPlikMapy(PlikMapyXls());
    LblKodRej->setVisible(false);
    KodRej->setVisible(false);
    // Importuj stays disabled until a year, a journal and a register are chosen. The account
    // fields start with the texts given here.
    Button2->setEnabled(false);
    PowodNieaktywnego(Button2, QStringLiteral("Dostępny po wybraniu roku obrachunkowego, dziennika i rejestru VAT."));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    lkRokObrach = named(new QComboBox(this), "lkRokObrach");
    lkDzienniki = named(new QComboBox(this), "lkDzienniki");
    lkDzienniki->setEnabled(false);
    lkRejVat = named(new QComboBox(this), "lkRejVat");
    konto_slownik_knt = named(new QLineEdit("201", this), "konto_slownik_knt");
    konto_rozliczenia_vat = named(new QLineEdit("221-10", this), "konto_rozliczenia_vat");
    konto_rozliczenia_kosztow = named(new QLineEdit("490-000", this), "konto_rozliczenia_kosztow");
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setPlainText("Program akceptuje plik .xls z jednym arkuszem nazwanym \"Arkusz1\".\n"
                        "Musi on zawierać pola w następującej kolejności:\n"
                        "Numer dokumentu, NIP, Brutto dokumentu, Data przyjęcia, Data zakupu, Data wystawienia,\n"
                        "Termin płatności, Forma płatności,Konto 4, Stawka VAT, Netto, VAT, Opis,\n"
                        "Zawartość pola \"Konto 4 \" może pozostać pusta.\n"
                        "\n"
                        "Plik może zawierać dodatkowe pola służące do utworzenia kontrahenta:\n"
                        "Knt_Nazwa, Knt_NumerDomu, Knt_NrLokalu, Knt_KodPocztowy, Knt_Miasto,\n"
                        "Knt_Telefon, Knt_Telefon2, Knt_email");
    Memo1->setMaximumHeight(120);
    DBGrid1 = named(new QTableWidget(this), "DBGrid1");
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setMaximumHeight(160);

    GroupBox1->setTitle("| Opcje |");
    Opcje()->addWidget(named(new QLabel("Rok obrachunkowy", this), "Label3"), 4, 0);
    Opcje()->addWidget(lkRokObrach, 4, 1);
    Opcje()->addWidget(named(new QLabel("Dziennik obrachunkowy", this), "Label4"), 5, 0);
    Opcje()->addWidget(lkDzienniki, 5, 1);
    Opcje()->addWidget(named(new QLabel("Kod rejestru sprzedaży VAT:", this), "Label8"), 6, 0);
    Opcje()->addWidget(lkRejVat, 6, 1);
    Opcje()->addWidget(named(new QLabel("Konto słownik Knt:", this), "Label6"), 7, 0);
    Opcje()->addWidget(konto_slownik_knt, 7, 1);
    Opcje()->addWidget(named(new QLabel("Konto rozliczenia VAT:", this), "Label7"), 8, 0);
    Opcje()->addWidget(konto_rozliczenia_vat, 8, 1);
    Opcje()->addWidget(named(new QLabel("Konto rozliczenia kosztów:", this), "Label5"), 9, 0);
    Opcje()->addWidget(konto_rozliczenia_kosztow, 9, 1);
    Gora()->addWidget(Memo1, 0, 0);
    Gora()->addWidget(DBGrid1, 1, 0);
    resize(820, 760);

    // The settings file: six lines, the values on lines 2, 4 and 6.
    QFile f(PlikUstawien());
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList l = QString::fromUtf8(f.readAll()).split('\n');
        // Trailing carriage returns are removed, so a file written with CRLF line ends reads the
        // same. A file shorter than six lines leaves the defaults.
        auto val = [&l](int i) { return i < l.size() ? QString(l[i]).remove('\r') : QString(); };
        if (l.size() >= 6) {
            konto_slownik_knt->setText(val(1));
            konto_rozliczenia_vat->setText(val(3));
            konto_rozliczenia_kosztow->setText(val(5));
        }
    }

    // "Importuj" is ready once year, journal and register are all chosen,
    // in whatever order the user picks them.
    connect(lkRokObrach, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // Choosing a year reloads its journals and re-checks readiness.
        RokWybrany();
        Gotowosc();
    });
    connect(lkRejVat, qOverload<int>(&QComboBox::activated), this, [this](int) {
        // Choosing a register after a year enables the journal list.
        if (lkRokObrach->currentIndex() >= 0)
            lkDzienniki->setEnabled(true);
        Gotowosc();
    });
    connect(lkDzienniki, qOverload<int>(&QComboBox::activated), this, [this](int) { Gotowosc(); });
    PrzyciskPrzebiegu(Button2, [this] { Button2Click(); });
}

TFrmXLS2VK::~TFrmXLS2VK() = default;

QString TFrmXLS2VK::PlikUstawien()
{
    return DataDir + "/qz_xls2vk.cfg";
}

QString TFrmXLS2VK::PlikMapyXls()
{
    return DataDir + "/qz_xls2vk_plat.cfg";
}

void TFrmXLS2VK::WypelnijListy()
{
    if (!DM)
        return;
    try {
        TAdoQuery& o = DM->atOkresyObrach;
        o.Close();
        o.SetSQL("select OOb_OObID, OOb_Symbol from CDN.OkresyObrach order by OOb_Symbol");
        o.Open();
        lkRokObrach->clear();
        for (o.First(); !o.Eof(); o.Next())
            lkRokObrach->addItem(o.AsString("OOb_Symbol"), o.Value("OOb_OObID"));
        // When the last chosen year is restored, its journals are loaded as well.
        if (WybierzNaStarcie(lkRokObrach, OstatniWybor(objectName(), lkRokObrach->objectName())) >= 0)
            RokWybrany();
        // Both kinds of register: the sheet holds purchases, and the entry
        // takes the kind of the register chosen.
        TAdoQuery& r = DM->atRejVat;
        r.Close();
        r.SetTableName(QString());
        r.SetSQL("SELECT distinct [VaN_Rejestr],van_typ from [CDN].[VatNag] group by [VaN_Rejestr],van_typ  "
                 "order by [VaN_Rejestr],van_typ ");
        r.Open();
        lkRejVat->clear();
        for (r.First(); !r.Eof(); r.Next())
            lkRejVat->addItem(r.AsString("VaN_Rejestr"), r.Value("van_typ"));
        WybierzNaStarcie(lkRejVat, OstatniWybor(objectName(), lkRejVat->objectName()));
    } catch (const QzError& e) {
        Engine().WriteLog(e.Message());
    }
    Gotowosc();
}

void TFrmXLS2VK::Gotowosc()
{
    Button2->setEnabled(lkRokObrach->currentIndex() >= 0 && lkDzienniki->currentIndex() >= 0 &&
                        lkRejVat->currentIndex() >= 0);
}

void TFrmXLS2VK::RokWybrany()
{
    // The journal list is cleared first, so a failed query leaves it empty but enabled, and
    // Importuj stays disabled.
    lkDzienniki->clear();
    try {
        TAdoQuery& d = DM->atDzienniki;
        d.Close();
        d.SetSQL("select Dzi_DziId, Dzi_Symbol from CDN.Dzienniki where Dzi_OObId = :oob order by Dzi_Symbol");
        d.SetParam("oob", lkRokObrach->currentData());
        d.Open();
        for (d.First(); !d.Eof(); d.Next())
            lkDzienniki->addItem(d.AsString("Dzi_Symbol"), d.Value("Dzi_DziId"));
    } catch (const QzError& e) {
        Engine().WriteLog(e.Message());
    }
    WybierzNaStarcie(lkDzienniki, OstatniWybor(objectName(), lkDzienniki->objectName()));
    lkDzienniki->setEnabled(true);
    Gotowosc();
}

void TFrmXLS2VK::showEvent(QShowEvent* e)
{
    TVatImportForm::showEvent(e);
    // Everything below runs on the first show only: title, payment mapping from its file (kept
    // only when it loads), lists and bringing the window to the front.
    if (shown_)
        return;
    shown_ = true;
    DopiszWersjeDoTytulu(this);
    TMapaPlatnosci m = Mapa();
    if (m.Load(PlikMapy()))
        UstawMape(m);
    WypelnijListy();
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError& ex) {
        Engine().WriteLog("Błąd: nie udało się ustawić okna na pierwszym planie. Opis błędu: \"" + ex.Message() + "\"");
    }
}

void TFrmXLS2VK::ZapiszUstawienia()
{
    if (ustawieniaZapisane_)
        return;
    ustawieniaZapisane_ = true;
    QFile f(PlikUstawien());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        f.write(QString("konto_slownik_knt\n" + konto_slownik_knt->text() + "\nkonto_rozliczenia_vat\n" +
                        konto_rozliczenia_vat->text() + "\nkonto_rozliczenia_kosztow\n" +
                        konto_rozliczenia_kosztow->text() + "\n")
                    .toUtf8());
}

void TFrmXLS2VK::closeEvent(QCloseEvent* e)
{
    ZapiszUstawienia();
    TVatImportForm::closeEvent(e);
}

void TFrmXLS2VK::done(int r)
{
    ZapiszUstawienia();
    TVatImportForm::done(r);
}

void TFrmXLS2VK::Button2Click()
{
    TXls2VkImport& engine = Engine();
    engine.TakeLoginFromContext();
    engine.STOPFLAGA = 0;
    // The same condition as Gotowosc, checked again before a file is asked for.
    if (lkRejVat->currentIndex() < 0 || lkDzienniki->currentIndex() < 0 || lkRokObrach->currentIndex() < 0) {
        engine.WriteLog("Nie wybrano rejestru, roku lub dziennika.");
        return;
    }
    const QString plik = Ui().OpenFile(this, "Import pliku XLS do rejestru VAT oraz Księgowości Comarch Optima",
                                       DataDir, "Pliki XLS eksport VAT i DK (*.xls)");
    if (plik.isEmpty())
        return;
    Memo2->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = engine.WczytajArkusz(plik);
    QApplication::restoreOverrideCursor();
    // A sheet that cannot be read is recorded as an unread file with the provider's reason, and
    // the run ends without importing.
    if (!ok) {
        engine.Rozliczenie.Wyczysc();
        // The reason itself (a folder, a FIFO, a file that is not there),
        // not only that the sheet was not read.
        engine.Rozliczenie.NieOdczytano("plik \"" + plik + "\"", engine.BladOdczytu.isEmpty()
                                                                    ? "arkusz nie został odczytany (szczegóły w logu)"
                                                                    : "arkusz nie został odczytany: " + engine.BladOdczytu);
        ZakonczPrzebieg();
        return;
    }
    // The sheet as it was read, in the grid.
    const int kol = engine.Wiersze.isEmpty() ? 0 : int(engine.Wiersze.first().size());
    DBGrid1->clear();
    DBGrid1->setColumnCount(kol);
    DBGrid1->setRowCount(int(engine.Wiersze.size()));
    QStringList tyt;
    for (int c = 0; c < kol; ++c)
        tyt << "F" + QString::number(c + 1);
    DBGrid1->setHorizontalHeaderLabels(tyt);
    for (int r = 0; r < engine.Wiersze.size(); ++r)
        for (int c = 0; c < kol && c < engine.Wiersze[r].size(); ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(engine.Wiersze[r][c]));
    for (int c = 0; c < kol; ++c)
        DBGrid1->setColumnWidth(c, 80);

    TXls2VkUstawienia u;
    // The three choices are remembered before the run, so the next window restores them.
    for (const QComboBox* lista : {lkRokObrach, lkDzienniki, lkRejVat})
        ZapamietajWybor(objectName(), lista);
    u.Rejestr = lkRejVat->currentText();
    u.Typ = lkRejVat->currentData().toInt();
    u.OkresId = lkRokObrach->currentData().toLongLong();
    u.DziennikId = lkDzienniki->currentData().toLongLong();
    u.KontoSlownikKnt = konto_slownik_knt->text();
    u.KontoRozliczeniaVat = konto_rozliczenia_vat->text();
    u.KontoRozliczeniaKosztow = konto_rozliczenia_kosztow->text();
    Button2->setEnabled(false);
    // The button is disabled during the run. If Importuj throws, the button is enabled again and
    // the exception is rethrown, so ZakonczPrzebieg runs only after a normal return.
    try {
        engine.Importuj(u, Mapa());
    } catch (...) {
        Button2->setEnabled(true);
        throw;
    }
    Button2->setEnabled(true);
    ZakonczPrzebieg();
}
