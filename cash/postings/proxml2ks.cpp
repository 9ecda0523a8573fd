/*
 * Imports production documents from XML files whose root "Documents" holds "Document" elements,
 * each file paired with a zone CSV of the same base name, into one posting per file. Odswiez lists
 * the XML folder, reads each file's header into clds1 (one row per usable file) and loads the
 * current file's documents into clds2 with their zone; Importuj rereads the current file, checks
 * it and each "PRO" document against the import register, builds the posting through
 * dodajDekret_z_FalconXml and saves it through ZapiszZDokumentami, then moves the file to the
 * imported or errors folder. dokumenty_ carries the register's verdicts from Importuj into the
 * posting build and is emptied on each exit of Importuj that follows its filling; naglowki_,
 * pominiete_ and nieodczytane_ persist between refreshes.
 */
#include "cash/postings/proxml2ks.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/importyplikow.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "common/xmlcfg.h"
#include "common/xmldoc.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/businessobject.h"
#include "platform/erp/session.h"
#include "trade/documents/pliki.h"

#include <QFileInfo>
#include <QRegularExpression>

TProXML2KsEngine::TProXML2KsEngine()
{
    // The session factory throws when no Optima context is present, so an import without a login
    // fails at NowaSesja before anything is read.
    NowaSesja = [] {
        if (!OptimaObj)
            throw QzError(QStringLiteral("Brak kontekstu Optimy"), "EOleException");
        return CreateSessionFromLogin(OptimaObj->Login());
    };
    UstawProfilFalconXml(Profil);
    // Both tables exist from construction on, so the window can bind to them before the first
    // refresh.
    NoweTabele();
}

QString TProXML2KsEngine::SciezkaUstawien() const
{
    return DataDir + "/qz_proxml2ks.xml";
}

void TProXML2KsEngine::LoadXmlConfig()
{
    TXmlKeyValueFile f;
    // Missing keys fall back to the defaults; with no sciezka_xml saved, Odswiez lists no files.
    f.Reload(SciezkaUstawien());
    konto_nadrzedne = f.ReadString("konto_nadrzedne", "201-1");
    konto_prod = f.ReadString("konto_prod", "243-04");
    konto_mag_sur = f.ReadString("konto_mag_sur", "243-02");
    konto_mag_got = f.ReadString("konto_mag_got", "735");
    konto_prod_strefa = f.ReadString("konto_prod_strefa", "243-99");
    konto_mag_sur_strefa = f.ReadString("konto_mag_sur_strefa", "243-99");
    konto_mag_got_strefa = f.ReadString("konto_mag_got_strefa", "739");
    sciezka_xml = f.ReadString("sciezka_xml");
    sciezka_csv = f.ReadString("sciezka_csv");
}

void TProXML2KsEngine::SaveXmlConfig() const
{
    TXmlKeyValueFile f;
    f.Reload(SciezkaUstawien());
    f.SetRootName("Configuration");
    f.WriteString("konto_nadrzedne", konto_nadrzedne);
    f.WriteString("konto_prod", konto_prod);
    f.WriteString("konto_mag_sur", konto_mag_sur);
    f.WriteString("konto_mag_got", konto_mag_got);
    f.WriteString("konto_prod_strefa", konto_prod_strefa);
    f.WriteString("konto_mag_sur_strefa", konto_mag_sur_strefa);
    f.WriteString("konto_mag_got_strefa", konto_mag_got_strefa);
    f.WriteString("sciezka_xml", sciezka_xml);
    f.WriteString("sciezka_csv", sciezka_csv);
    f.Flush();
}

QStringList TProXML2KsEngine::PolaPozycji()
{
    // The order matters: ZaladujPozycje reads the first 14 names from the XML elements, while
    // "Strefa" and "PLIK" are filled by the program.
    return {"Id",  "Type",  "Warehouse",   "Number",      "CreateDate", "DocumentZNP", "FixedValueCurrency",
            "NetValueCurrency", "DocumentIssuedBy", "DocumentPrintedBy", "DocumentApprovedBy", "Group",
            "FixedValue", "Description", "Strefa", "PLIK"};
}

void TProXML2KsEngine::NoweTabele()
{
    // Rebuilding the definitions also drops every row; OnTabele lets the window rebind to the new
    // data sets.
    clds1.ClearFieldDefs();
    clds1.AddFieldDef("PLIK");
    clds1.AddFieldDef("POZYCJE");
    clds1.CreateDataSet();
    clds2.ClearFieldDefs();
    for (const QString& p : PolaPozycji())
        clds2.AddFieldDef(p);
    clds2.CreateDataSet();
    if (OnTabele)
        OnTabele();
}

QDate TProXML2KsEngine::DataIso(const QString& text)
{
    // Only a yyyy-MM-dd date, optionally followed by a time with hours and minutes (seconds and a
    // fraction optional), matches; only the date part is parsed, anything else gives an invalid
    // date.
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{4}-\d{2}-\d{2})([T ]\d{2}:\d{2}(:\d{2}(\.\d+)?)?)?\s*$)"));
    const auto m = re.match(text);
    const QDate d = m.hasMatch() ? QDate::fromString(m.captured(1), "yyyy-MM-dd") : QDate();
    // A year before 1900 ("0026-12-01") is a date cut short, not a year of the company.
    return d.isValid() && d.year() >= kNajwczesniejszyRok ? d : QDate();
}

QHash<QString, QString> TProXML2KsEngine::Strefy(QStringList linie)
{
    // Sorting fixes which line wins when an id repeats, since later ones are skipped: "A1,0" sorts
    // before "a1,1", both map to id "a1", and the zone is "0". A line without a comma gives its id
    // an empty zone.
    linie.sort();
    QHash<QString, QString> r;
    for (const QString& l : linie) {
        const int c = l.indexOf(u',');
        const QString id = (c < 0 ? l : l.left(c)).toLower();
        if (!r.contains(id))
            r.insert(id, c < 0 ? QString() : l.mid(c + 1));
    }
    return r;
}

void TProXML2KsEngine::CzytajNaglowek(const QString& plik)
{
    // An empty path, as when no file is current, adds nothing.
    if (plik.isEmpty())
        return;
    const QFileInfo info(plik);
    const qint64 rozmiar = info.size();
    const qint64 zmiana = info.lastModified().toMSecsSinceEpoch();
    auto znany = naglowki_.constFind(plik);
    // The parsed root name and child count are cached per path and reparsed only when the file's
    // size or modification time changed, so a refresh does not reload unchanged files.
    if (znany == naglowki_.cend() || znany->rozmiar != rozmiar || znany->zmiana != zmiana) {
        TXmlDoc doc;
        doc.LoadFile(plik);
        const TXmlNode root = doc.Root();
        znany = naglowki_.insert(plik, {rozmiar, zmiana, root.Name(), int(root.Children().size())});
    }
    const QString nazwa = znany->korzen;
    // Only a "Documents" root with at least one child adds a row to clds1; callers detect every
    // other case by the unchanged record count.
    if (nazwa == QLatin1String("Documents") && znany->dzieci > 0) {
        const int n = znany->dzieci;
        Dekret.WriteLog("Liczba elementów gałęzi " + nazwa + ": " + QString::number(n) + " plik: " + plik);
        clds1.Append();
        clds1.SetValue("PLIK", plik);
        clds1.SetValue("POZYCJE", QString::number(n));
        clds1.Post();
        return;
    }
    if (znany->dzieci == 0)
        Dekret.WriteLog("Brak wymaganych elementów w gałęzi " + nazwa);
    Dekret.WriteLog("Root:\"" + nazwa + "\", plik:\"" + plik + "\"");
}

void TProXML2KsEngine::Odswiez()
{
    // A trailing slash is added so that file names can be appended to the folders directly.
    if (!sciezka_xml.isEmpty() && !sciezka_xml.endsWith(u'/'))
        sciezka_xml += u'/';
    if (!sciezka_csv.isEmpty() && !sciezka_csv.endsWith(u'/'))
        sciezka_csv += u'/';
    QStringList pliki;
    if (!sciezka_xml.isEmpty())
        ZnajdzPliki(pliki, sciezka_xml, "*.xml", importedFilesPath + ";" + errorsFilesPath, 0);
    // Walking backwards keeps the indices of the remaining files valid; files in pominiete_ (saved
    // but not moved) stay off the list.
    for (int i = int(pliki.size()) - 1; i >= 0; --i)
        if (pominiete_.contains(pliki[i]))
            pliki.removeAt(i);
    NoweTabele();
    nieodczytane_.clear();
    Dekret.Progress(0, int(pliki.size()));
    for (int i = 0; i < pliki.size(); ++i) {
        const int przed = clds1.RecordCount();
        try {
            CzytajNaglowek(pliki[i]);
            if (clds1.RecordCount() == przed)
                nieodczytane_.append({pliki[i], QStringLiteral("plik nie jest listą dokumentów produkcji (Documents)")});
        } catch (const QzError& e) {
            Dekret.WriteLog("Błąd podczas przetwarzania pliku \"" + pliki[i] + "\". Opis:\"" + e.Message() + "\"");
            nieodczytane_.append({pliki[i], e.Message()});
        }
        Dekret.Progress(i + 1, int(pliki.size()));
    }
    // What was kept of files no longer listed (imported, moved away) goes.
    const QSet<QString> listowane(pliki.cbegin(), pliki.cend());
    // Cached headers of files that are no longer listed are dropped, so naglowki_ does not grow
    // with every imported file.
    naglowki_.removeIf([&listowane](const auto& it) { return !listowane.contains(it.key()); });
    if (!clds1.IsEmpty()) {
        clds1.First();
        // The first file becomes current and its documents are shown.
        ZaladujPozycje();
    }
    if (OnTabele)
        OnTabele();
}

void TProXML2KsEngine::ZaladujPozycje()
{
    if (clds1.IsEmpty())
        return;
    clds2.EmptyDataSet();
    const QString xml = clds1.AsString("PLIK");
    // The zone file takes the XML file's complete base name: "dok.2.xml" looks for "dok.2.csv" in
    // sciezka_csv.
    const QString csv = sciezka_csv + QFileInfo(xml).completeBaseName() + ".csv";
    QHash<QString, QString> strefy;
    try {
        strefy = Strefy(WczytajLinie8bit(csv));
    } catch (const QzError& e) {
        Dekret.WriteLog("Nie można załadować pliku stref: \"" + csv + "\". Błąd:" + e.Message());
        if (OnTabele)
            OnTabele();
        // Without a zone file clds2 stays empty, so a later import of this file is refused as
        // having nothing to post.
        return;
    }
    try {
        TXmlDoc doc;
        doc.LoadFile(xml);
        const TXmlNode root = doc.Root();
        if (root.Name() == QLatin1String("Documents")) {
            TXmlNode d = root.Child("Document");
            for (; d; d = d.NextSibling()) {
                clds2.Append();
                for (const QString& p : PolaPozycji().mid(0, 14))
                    clds2.SetValue(p, d.Child(p).Text());
                // Lowercasing the Id matches the lowercased keys that Strefy builds.
                clds2.SetValue("Strefa", strefy.value(d.Child("Id").Text().toLower()));
                clds2.SetValue("PLIK", csv);
                clds2.Post();
            }
        }
        clds2.First();
    } catch (const QzError& e) {
        Dekret.WriteLog("Błąd pobierania pozycji dokumentu: " + e.Message());
    }
    if (OnTabele)
        OnTabele();
}

bool TProXML2KsEngine::Importuj()
{
    for (const auto& [p, powod] : std::as_const(nieodczytane_)) {
        // A file gone from the folder is not reported; in automatic mode each unreadable file is
        // reported only once across runs, interactively every time.
        if (!QFileInfo::exists(p) || (Automat && zgloszoneNieodczytane_.contains(p)))
            continue;
        if (Automat)
            zgloszoneNieodczytane_.insert(p);
        Dekret.Rozliczenie.NieOdczytano("plik \"" + QFileInfo(p).fileName() + "\"", powod + " - plik pozostaje w folderze");
    }
    nieodczytane_.clear();
    const erp::ObjectPtr sesja = NowaSesja();
    if (!Automat) {
        auto s = std::dynamic_pointer_cast<erp::Session>(sesja);
        if (s && s->GetLogin() && s->GetLogin()->GetFirm()) {
            const auto firma = s->GetLogin()->GetFirm();
            Dekret.WriteLog("  Firma: \"" + firma->Get("Nazwa").toString() + "\", Baza:\"" + firma->Database() + "\"");
        }
    }
    // The file taken is the one under clds1's cursor, that is, the window's current row.
    const QString plik = clds1.Active() && !clds1.IsEmpty() ? clds1.AsString("PLIK") : QString();
    plikdoimportu = plik;
    // The tables are rebuilt and only this file's header is reread, so clds1 holds at most this
    // one file and a file that changed into something else is caught below.
    NoweTabele();
    try {
        CzytajNaglowek(plik);
    } catch (const QzError& e) {
        Dekret.WriteLog("Błąd podczas przetwarzania pliku \"" + plik + "\". Opis:\"" + e.Message() + "\"");
    }
    if (clds1.IsEmpty()) {
        if (!plik.isEmpty()) {
            // Listed, but no longer a document list: the file is not booked.
            Dekret.Rozliczenie.Przeczytano();
            Dekret.Rozliczenie.Odrzucono("plik \"" + QFileInfo(plik).fileName() + "\"",
                                         QStringLiteral("plik nie jest listą dokumentów produkcji (Documents)"));
        }
        return false;
    }
    auto log = [this](const QString& t) { Dekret.WriteLog(t); };
    const QString co = "plik \"" + QFileInfo(plik).fileName() + "\"";
    Dekret.Rozliczenie.Przeczytano();
    Dekret.NowyRekord();
    // Booked files are recorded in the company database with their posting:
    // a file that could not be moved (no "Imported" folder, a crash after the
    // commit), or the same content under another name, is never booked
    // again, at the next tick or the next click. Its documents are recorded
    // too, each by its own identity: the same documents exported again (in
    // another order, with other line ends or blanks, under another name) are
    // not booked again either. The bytes are asked first: a file read again
    // without its zone file is still known.
    const TTozsamoscPliku tozsamosc = TozsamoscPliku(plik);
    auto przeniesZaimportowany = [&] {
        if (!PrzeniesPlik(plik, importedFilesPath, "_yyMMdd_HHmmss", log, true).ok)
            pominiete_.insert(plik);
        plikdoimportu.clear();
    };
    std::unique_ptr<TRejestrImportowPlikow> rejestr;
    // The register is used only with a real erp::Session; otherwise no file or document is checked
    // and the posting is saved plainly.
    if (std::dynamic_pointer_cast<erp::Session>(sesja)) {
        rejestr = TDekretEngine::Rejestr(sesja, ModulRejestru());
        // A file whose identity is already recorded is moved as imported and nothing is booked.
        if (Dekret.JuzZaimportowany(*rejestr, plik, tozsamosc, co)) {
            przeniesZaimportowany();
            return false;
        }
    }
    Dekret.UstawZrodlo(QString(), {});
    clds1.First();
    ZaladujPozycje();
    dokumenty_ = {};
    if (rejestr) {
        dokumenty_.rejestr = rejestr.get();
        dokumenty_.plik = tozsamosc;
        QList<TZapisZrodla> tozsamosci;
        QList<int> wiersze;
        // i numbers every row from 1, PRO or not, exactly as the loop in dodajDekret_z_FalconXml
        // does, so the rows in nowe and pominiete mean the same documents there.
        int i = 0;
        if (clds2.Active())
            for (clds2.First(); !clds2.Eof(); clds2.Next()) {
                ++i;
                if (clds2.AsString("Group") != QLatin1String("PRO"))
                    continue;
                tozsamosci << TozsamoscDokumentu(clds2, QFileInfo(plik).fileName());
                wiersze << i;
            }
        NumerujWystapienia(tozsamosci);
        const QList<TStanZapisu> stany = StanyZapisow(*rejestr, tozsamosci);
        QStringList byly, inne;
        for (int k = 0; k < tozsamosci.size(); ++k) {
            // New documents are kept by row with their identity for saving; every other one is
            // skipped, "Inny" (recorded with other content) collecting its difference and the rest
            // where and when they were booked.
            if (stany[k].rodzaj == TStanZapisu::Nowy) {
                dokumenty_.nowe.insert(wiersze[k], tozsamosci[k]);
                continue;
            }
            dokumenty_.pominiete.insert(wiersze[k]);
            if (stany[k].rodzaj == TStanZapisu::Inny)
                inne << tozsamosci[k].co + ": " + stany[k].inaczej;
            else
                byly << tozsamosci[k].co + " " + stany[k].gdzieKiedy;
        }
        for (const QString& b : std::as_const(byly))
            Dekret.WriteLog("Plik \"" + QFileInfo(plik).fileName() + "\": " + b + " - pomijam.");
        if (!inne.isEmpty()) {
            // A document met again with another amount: nothing of the
            // file is booked until the posting is put right in the ERP.
            dokumenty_ = {};
            Dekret.PowodOdrzucenia(inne.join("; "));
            Dekret.Rozlicz(co, false);
            Dekret.WriteLog(QStringLiteral("Błąd przetwarzania pliku"));
            PrzeniesPlik(plik, errorsFilesPath, "_yyMMdd_HHmmss", log, true);
            return false;
        }
        // When every PRO document is known the file counts as already imported and is moved like
        // one.
        if (!byly.isEmpty() && dokumenty_.nowe.isEmpty()) {
            dokumenty_ = {};
            Dekret.WriteLog("Plik \"" + QFileInfo(plik).fileName() +
                            "\": wszystkie dokumenty były już zaimportowane - pomijam.");
            Dekret.Rozliczenie.JuzByl(co, byly.size() == 1 ? byly.first()
                                                           : QString::number(byly.size()) +
                                                                 " dokumentów zaimportowanych wcześniej, np. " +
                                                                 byly.first());
            przeniesZaimportowany();
            return false;
        }
        if (!byly.isEmpty())
            Dekret.WriteLog("Plik \"" + QFileInfo(plik).fileName() + "\": " + QString::number(byly.size()) +
                            " dokumentów było już zaimportowanych - pomijam je, importuję " +
                            QString::number(dokumenty_.nowe.size()) + ".");
    }
    bool ok = false;
    try {
        ok = dodajDekret_z_FalconXml(sesja, clds2, Dekret.DziId, Dekret.OObId, QFileInfo(plik).fileName());
    } catch (const TPrzerwanie&) {
        dokumenty_ = {};
        Dekret.Rozliczenie.Przerwano();
        throw;
    } catch (const QzError& e) {
        dokumenty_ = {};
        Dekret.Rozliczenie.Odrzucono(co, e.Message());
        throw;
    }
    // Taken before dokumenty_ is emptied, to report how many documents the saved posting left out.
    const int pominieto = int(dokumenty_.pominiete.size());
    dokumenty_ = {};
    Dekret.Rozlicz(co, ok);
    if (ok && pominieto > 0)
        Dekret.Rozliczenie.Zmieniono(co, "dekret bez " + QString::number(pominieto) +
                                             " dokumentów zaimportowanych wcześniej (szczegóły w logu)");
    if (ok) {
        Dekret.WriteLog(QStringLiteral("Przetwarzanie zakończone poprawnie"));
        // A saved posting whose file cannot be moved keeps the file off the list through
        // pominiete_; its register record also stops it at the next import.
        if (!PrzeniesPlik(plik, importedFilesPath, "_yyMMdd_HHmmss", log, true).ok) {
            pominiete_.insert(plik);
            Dekret.WriteLog("Dekret z pliku \"" + plik +
                            "\" zapisano, ale nie udało się przenieść pliku - plik nie zostanie zaimportowany ponownie.");
        }
        plikdoimportu.clear();
    } else {
        Dekret.WriteLog(QStringLiteral("Błąd przetwarzania pliku"));
        PrzeniesPlik(plik, errorsFilesPath, "_yyMMdd_HHmmss", log, true);
    }
    return ok;
}

bool TProXML2KsEngine::dodajDekret_z_FalconXml(const erp::ObjectPtr& rSession, TMemTable& f, qint64 id_Dziennik,
                                         qint64 id_OkresuObr, const QString& weplik)
{
    // Without a journal or accounting period no posting can be made; nothing is reported as the
    // rejection reason here.
    if (id_Dziennik == 0 || id_OkresuObr == 0) {
        Dekret.WriteLog(QStringLiteral("Błąd numeru dziennika lub okresu obrachunkowego."));
        return false;
    }
    if (!f.Active() || f.IsEmpty()) {
        Dekret.PowodOdrzucenia("Plik " + weplik + " nie ma pozycji do zaksięgowania (szczegóły w logu) - dekret nie "
                               "został utworzony.");
        return false;
    }
    Dekret.DziId = id_Dziennik;
    Dekret.OObId = id_OkresuObr;
    const int n = f.RecordCount();
    Dekret.Progress(0, n);
    // Only documents of the group "PRO" are posted: a file without one
    // would give a posting with no line, which books nothing. The file is
    // refused and said why (it goes to the errors folder).
    auto pominiety = [&] {
        Dekret.WriteLog(" Zapis \"" + f.AsString("Number") + "\" z grupy \"" + f.AsString("Group") +
                        "\" - nie importujemy go.");
    };
    // Counting first lets a file with no PRO document be refused before an empty posting is
    // created.
    int pro = 0;
    for (f.First(); !f.Eof(); f.Next())
        if (f.AsString("Group") == QLatin1String("PRO"))
            ++pro;
    if (pro == 0) {
        for (f.First(); !f.Eof(); f.Next())
            pominiety();
        Dekret.PowodOdrzucenia("Plik " + weplik + " nie zawiera dokumentów grupy \"PRO\" (" +
                               LiczbaPoPolsku(n, "dokument innej grupy", "dokumenty innych grup", "dokumentów innych grup") +
                               ") - dekret nie został utworzony.");
        return false;
    }
    f.First();
    // The posting date comes from the first row of the file, whatever its group.
    const QDate data = DataIso(f.AsString("CreateDate"));
    if (!data.isValid()) {
        Dekret.PowodOdrzucenia("Nieprawidłowa data CreateDate \"" + f.AsString("CreateDate") + "\" w pliku " +
                               weplik + " (oczekiwano rrrr-mm-dd) - dekret nie został utworzony.");
        return false;
    }
    // PozaOkresem answers a non-empty reason when the date lies outside the open period.
    if (const QString poza = Dekret.PozaOkresem(weplik, data); !poza.isEmpty()) {
        Dekret.PowodOdrzucenia(poza);
        return false;
    }
    auto s = std::dynamic_pointer_cast<erp::Session>(rSession);
    // The session state is saved so that a failed row rolls back every line added; without a
    // session there is nothing to restore.
    const int poziom = s ? s->SaveState() : 0;
    erp::ObjectPtr dek = Dekret.NowyDekret(rSession, weplik, data);
    Dekret.WriteLog("----- dek.dokument: " + dek->Get("Dokument").toString() +
                    " dek.datadok:" + DateToStr(dek->Get("DataDok").toDate(), FmtDot));
    const QVariant elementy = dek->Get("Elementy");
    bool ok = true;
    int i = 0;
    QHash<int, erp::ObjectPtr> linie;  // the posting line of each document's row
    for (f.First(); !f.Eof(); f.Next()) {
        ++i;
        try {
            const QString numer = f.AsString("Number");
            if (f.AsString("Group") != QLatin1String("PRO")) {
                // Read and passed over: the bar counts it as every document of the file.
                pominiety();
                Dekret.Progress(i, n);
                continue;
            }
            // Rows are matched by the same 1-based number Importuj used.
            if (dokumenty_.pominiete.contains(i)) {
                // Booked before from another file (or other bytes of this one).
                Dekret.Progress(i, n);
                continue;
            }
            // "RW" debits production and credits the raw-material store, every other type debits
            // finished goods and credits production; Strefa "1" picks the zone accounts, so with
            // the defaults an RW of zone 1 goes 243-99 to 243-99.
            const bool rw = f.AsString("Type") == QLatin1String("RW");
            const bool strefa = f.AsString("Strefa") == QLatin1String("1");
            TZapisDekretu z;
            if (rw) {
                z.kontoWn = strefa ? konto_prod_strefa : konto_prod;
                z.kontoMa = strefa ? konto_mag_sur_strefa : konto_mag_sur;
                z.opis = numer + " " + f.AsString("Id");
            } else {
                z.kontoWn = strefa ? konto_mag_got_strefa : konto_mag_got;
                z.kontoMa = strefa ? konto_prod_strefa : konto_prod;
                z.opis = f.AsString("Description");
            }
            z.kwota = KwotaPolaDekretu(QStringLiteral("FixedValue"), f.AsString("FixedValue"));
            erp::ObjectPtr linia;
            // The call comes before "&& ok", so after a failed row the remaining rows are still
            // added and logged.
            ok = Dekret.DodajZapis(rSession, elementy, z, &linia) && ok;
            linie.insert(i, linia);
            Dekret.WriteLog("  \"" + numer + "\"    dek.kwota:" + FloatToStr(linia->Get("Kwota").toDouble(), FmtDot));
            Dekret.Progress(i, n);
            Dekret.Pump();
        } catch (const QzError& e) {
            Dekret.WriteLog("Błąd dodawania pozycji dekretu: " + e.Message() + " (dokument " + QString::number(i) +
                            " pliku, Number \"" + f.AsString("Number") + "\")");
            // A failing row marks the whole posting failed, but the loop goes on so every faulty
            // row is logged.
            ok = false;
            Dekret.Progress(i, n);
        }
    }
    dek->Set("Opis", "Created by QZ");
    Dekret.WriteLog(" dek.opis:" + dek->Get("Opis").toString());
    if (!ok) {
        if (s)
            s->RestoreState(poziom);
        Dekret.WriteLog("Dekret pliku " + weplik + " nie został zapisany: nie wszystkie pozycje dało się zaksięgować.");
        return false;
    }
    // With the register, the posting is saved together with its document records; otherwise it is
    // saved alone.
    if (dokumenty_.rejestr)
        return ZapiszZDokumentami(rSession, weplik, linie);
    return Dekret.Zapisz(rSession, weplik);
}

TZapisZrodla TProXML2KsEngine::TozsamoscDokumentu(TMemTable& pozycje, const QString& plik)
{
    const QString numer = pozycje.AsString("Number").trimmed();
    const QString data = pozycje.AsString("CreateDate").trimmed();
    const QDate dzien = DataIso(data);
    // The amount is rewritten through KwotaZTekstu and KwotaNaTekst so the compared content is
    // that normalised text rather than the file's spelling.
    QString kwota = pozycje.AsString("FixedValue").trimmed();
    try {
        kwota = KwotaNaTekst(KwotaZTekstu(kwota));
    } catch (const QzError&) {
        // Not an amount: the document is refused when its line is built.
    }
    TZapisZrodla z;
    // The unit separator keeps the parts apart so adjacent fields cannot run together into the
    // same key; a date that is not ISO stays as its raw text.
    z.klucz = "dokument produkcji XML " + pozycje.AsString("Id").trimmed() + u'\x1f' +
              pozycje.AsString("Type").trimmed() + u'\x1f' + numer + u'\x1f' +
              (dzien.isValid() ? dzien.toString("yyyy-MM-dd") : data);
    z.tresc = "kwota " + kwota;
    z.co = "dokument " + numer + " z pliku " + plik;
    return z;
}

bool TProXML2KsEngine::ZapiszZDokumentami(const erp::ObjectPtr& sesja, const QString& weplik,
                                          const QHash<int, erp::ObjectPtr>& linie)
{
    TRejestrImportowPlikow& rejestr = *dokumenty_.rejestr;
    const TTozsamoscPliku plik = dokumenty_.plik;
    QList<int> wiersze = dokumenty_.nowe.keys();
    // Sorted rows keep nowe and the object lists built below in the same order, index for index.
    std::sort(wiersze.begin(), wiersze.end());
    QList<TZapisZrodla> nowe;
    for (int w : wiersze)
        nowe << dokumenty_.nowe.value(w);
    // The posting, the record of the file and those of its documents in one
    // unit: a second writer of the same company waits here, then finds what
    // this one booked.
    return Dekret.Zapisz(sesja, weplik, [&](const std::function<void()>& zapis) {
        TJednostkaPracy jednostka(rejestr.Baza());
        // The checks are repeated inside the unit because another window or program may have
        // booked the file or a document since Importuj asked.
        if (plik.Ok() && rejestr.Zaimportowany(plik))
            throw QzError("plik \"" + plik.Nazwa + "\" zaimportowano już w innym oknie lub programie");
        QList<qint64> zastepowane;
        const QList<TStanZapisu> teraz = StanyZapisow(rejestr, nowe, &zastepowane);
        for (int k = 0; k < nowe.size(); ++k)
            if (teraz[k].rodzaj != TStanZapisu::Nowy)
                throw QzError(nowe[k].co + " zaimportowano w międzyczasie w innym oknie lub programie");
        // The posting is written first so that its lines have IDs to link to the document records;
        // a line that is not a business object links with 0.
        zapis();
        QList<QList<TObiektImportu>> obiekty;
        for (int w : wiersze) {
            const auto b = std::dynamic_pointer_cast<erp::BusinessObject>(linie.value(w));
            obiekty.append({{QStringLiteral("CDN.DekretyElem"), QStringLiteral("DeE_DeEId"), b ? b->ID() : 0}});
        }
        ZapiszZapisyZrodla(rejestr, nowe, plik.Nazwa, obiekty, &zastepowane);
        // The file itself is recorded only when its identity could be taken.
        if (plik.Ok())
            rejestr.Zapisz(plik, QString(), weplik, Dekret.NoweDekrety());
        // The unit is confirmed only after the posting and every record were written.
        jednostka.Zatwierdz();
    });
}
