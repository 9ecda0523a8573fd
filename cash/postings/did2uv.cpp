/*
 * Imports production TXT files, one document per data row, as postings into the chosen journal and
 * accounting period. A folder run or a single chosen file goes through PrzetwarzajPlik, which puts
 * the file's path and lines into M2 and the dek_Did2Uv.hd copy. ImportujM2 then adds the journal
 * and period ids, and UtworzDekrety reads the rows with CzytajWiersze. UtworzDekrety asks the
 * register through StanyDokumentow which documents were booked before, builds postings for the new
 * ones only, and saves them together with their register records. Each row's outcome goes into
 * Dekret.Rozliczenie, and the accounts and last folder are kept in qz_did2uv.xml.
 */
#include "cash/postings/did2uv.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "common/xmlcfg.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/businessobject.h"
#include "platform/erp/session.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The date a production file's name starts with (yyMMdd).
void DataNazwy(const QString& nazwa)
{
    // The parsed date is discarded: the call only checks that the name starts with yyMMdd, and the
    // error is thrown again with the file's name in it, so a name like "report.txt" fails on
    // "report".
    try {
        DateFromYYMMDD(nazwa.left(6));
    } catch (const QzError& e) {
        throw QzConvertError("Nazwa pliku " + nazwa + " nie zaczyna się datą RRMMDD: " + e.Message());
    }
}

QDate DataDokumentu(const QString& t)
{
    // Takes characters 0-3, 5-6 and 8-9, so any separator passes and anything after the day is
    // ignored: "2024-03-15 08:00" gives "20240315". A text shorter than ten characters gives fewer
    // than eight and is refused.
    const QString s = t.mid(0, 4) + t.mid(5, 2) + t.mid(8, 2);
    if (s.size() != 8)
        throw QzConvertError("'" + t + "' nie jest poprawną datą");
    const QDate d = DateFromYYYYMMDD(s);
    // A year before 1900 is no document's year: a date cut short ("0026").
    if (!d.isValid() || d.year() < kNajwczesniejszyRok)
        throw QzConvertError("'" + t + "' nie jest poprawną datą");
    return d;
}
}  // namespace

TDid2Uv::TDid2Uv()
{
    // Each call builds a fresh session from OptimaObj's login. ImportujM2 calls it first, so a
    // missing OptimaObj stops an import before any row is read.
    NowaSesja = [] {
        if (!OptimaObj)
            throw QzError(QStringLiteral("Brak kontekstu Optimy"), "EOleException");
        return CreateSessionFromLogin(OptimaObj->Login());
    };
}

QString TDid2Uv::SciezkaUstawien() const
{
    return DataDir + "/qz_did2uv.xml";
}

void TDid2Uv::WczytajUst()
{
    TXmlKeyValueFile f;
    f.Reload(SciezkaUstawien());
    // Keys missing from the file take the defaults shown.
    konto_nadrzedne = f.ReadString("konto_nadrzedne", "201-1");
    konto_prod = f.ReadString("konto_prod", "243-04");
    konto_mag_sur = f.ReadString("konto_mag_sur", "243-02");
    konto_mag_got = f.ReadString("konto_mag_got", "735");
    ostatni_folder = f.ReadString("ostatni_folder", ".\\");
}

void TDid2Uv::ZapiszUst() const
{
    // Writes the same five keys WczytajUst reads, so what is saved here is what the next load
    // returns.
    TXmlKeyValueFile f;
    f.Reload(SciezkaUstawien());
    f.SetRootName("Configuration");
    f.WriteString("konto_nadrzedne", konto_nadrzedne);
    f.WriteString("konto_prod", konto_prod);
    f.WriteString("konto_mag_sur", konto_mag_sur);
    f.WriteString("konto_mag_got", konto_mag_got);
    f.WriteString("ostatni_folder", ostatni_folder);
    f.Flush();
}

bool TDid2Uv::PrzetwarzajPlik(const QString& Katalog, const QString& Nazwa)
{
    if (OnPlik)
        OnPlik(Nazwa);
    const QString sciezka = Katalog + "/" + Nazwa;
    const QStringList m1 = WczytajLinie8bit(sciezka);
    // A file with fewer than two lines has no data row under its header: it is named as not read
    // and goes no further.
    if (m1.size() < 2) {
        Dekret.Info(kPusty);
        Dekret.Rozliczenie.NieOdczytano("plik " + Nazwa, QStringLiteral("plik jest pusty"));
        return false;
    }
    // The old copy is removed and the name checked before the new copy is written, so a name
    // without a yyMMdd date throws and leaves no dek_Did2Uv.hd behind.
    QFile::remove(DataDir + "/dek_Did2Uv.hd");
    M2.clear();
    DataNazwy(Nazwa);
    // M2 holds the full path first, then the file's lines; ImportujM2 relies on this layout.
    M2 << sciezka << m1;
    ZapiszLinie8bit(DataDir + "/dek_Did2Uv.hd", M2);
    return ImportujM2();
}

int TDid2Uv::PrzetwarzajKatalog(const QString& folder)
{
    // Only *.txt files, in name order; since names must start with yyMMdd, this is also date
    // order.
    const QStringList pliki = QDir(folder).entryList({"*.txt"}, QDir::Files, QDir::Name);
    if (pliki.isEmpty()) {
        if (OnError)
            OnError(QStringLiteral("Nie znaleziono odpowiednich plików Did2Uv"));
        Dekret.Rozliczenie.NieOdczytano("katalog \"" + folder + "\"", QStringLiteral("brak plików produkcji"));
        // -1 tells an empty folder apart from a folder whose files all failed, which returns 0.
        return -1;
    }
    int ok = 0;
    NieudanePliki = 0;
    for (int i = 0; i < pliki.size(); ++i) {
        const QString& p = pliki[i];
        M2.clear();
        Dekret.Pump();
        bool zapisany = false;
        try {
            zapisany = PrzetwarzajPlik(QDir(folder).absolutePath(), p);
        } catch (const QzError&) {
            // The error ends the folder run: the files after it are named as not read.
            Dekret.PozostaleNieOdczytane(pliki, i);
            throw;
        }
        // A file that returns false is counted in NieudanePliki and the loop goes on; only a
        // thrown QzError ends the run.
        if (zapisany)
            ++ok;
        else
            ++NieudanePliki;
    }
    return ok;
}

bool TDid2Uv::PrzetwarzajWybrany(const QString& plik)
{
    M2.clear();
    Dekret.Pump();
    const QFileInfo fi(plik);
    const QString n = fi.fileName();
    // A production file name has '_' at positions 6 and 11, e.g. "240315_0001_x.txt"; the date
    // before the first '_' is checked later by DataNazwy.
    if (n.size() >= 12 && n[6] == u'_' && n[11] == u'_')
        return PrzetwarzajPlik(fi.absolutePath(), n);
    if (OnError)
        OnError(QStringLiteral("Nie wskazano wymaganego pliku Did2Uv"));
    Dekret.Rozliczenie.NieOdczytano("plik \"" + n + "\"", QStringLiteral("nazwa nie jest nazwą pliku produkcji"));
    return false;
}

bool TDid2Uv::ImportujM2()
{
    const erp::ObjectPtr sesja = NowaSesja();
    QStringList m1 = M2;
    if (m1.size() < 2) {
        Dekret.Info(kPusty);
        return false;
    }
    const QString sciezkaPliku = m1[0];
    const QString nazwa = QFileInfo(m1[0]).fileName();
    DataNazwy(nazwa);
    M2.clear();
    // The lines become [name, journal id, period id, header, rows...]: UtworzDekrety reads the ids
    // from positions 1 and 2 and its rows from position 3.
    m1[0] = NazwaBezRozszerzenia(m1[0]);
    m1.insert(1, QString::number(Dekret.DziId));
    m1.insert(2, QString::number(Dekret.OObId));
    // What was once a trace file goes into the program log.
    QStringList slad;
    for (const QString& l : m1)
        slad << "process: " + l;
    LogLinesToFile(slad);
    // The file's identity is taken from the full path, kept before m1[0] was shortened.
    return UtworzDekrety(sesja, m1, TozsamoscPliku(sciezkaPliku));
}

QString TDid2Uv::KluczDokumentu(const TDokProdukcji& d)
{
    // E.g. "dokument produkcji RWS 12 z dnia 2024-03-15"; the older key below leaves out RWS/PWP.
    return "dokument produkcji " + QLatin1String(d.rws ? "RWS " : "PWP ") + d.numer.trimmed() + " z dnia " +
           d.data.toString("yyyy-MM-dd");
}

QString TDid2Uv::KluczDokumentuDawny(const TDokProdukcji& d)
{
    return "dokument produkcji " + d.numer.trimmed() + " z dnia " + d.data.toString("yyyy-MM-dd");
}

QList<TStanZapisu> TDid2Uv::StanyDokumentow(TRejestrImportowPlikow& rejestr, const QList<TDokProdukcji>& doki,
                                            const QList<int>& ktore, const QList<TZapisZrodla>& tozsamosci,
                                            QList<qint64>* zastepowane) const
{
    // The returned states follow the order of `ktore`, not the document indices.
    QList<TZapisZrodla> swoje;
    for (int i : ktore)
        swoje << tozsamosci[i];
    QList<TStanZapisu> stany = StanyZapisow(rejestr, swoje, zastepowane);
    // A document not found by its own identity may have been booked by an
    // earlier version, under its number and day alone (numbered in the order
    // of its file), which an issue and a receipt of one number and day
    // shared. Such records stand for as many documents of this kind as the
    // company holds postings of that number and day on this kind's debit
    // account: the n-th document of its kind is taken as booked when both
    // the records and the postings count at least n.
    TAdoQuery q(&rejestr.Baza());
    q.SetSQL("select count(*) as ile from CDN.DekretyNag n join CDN.DekretyElem e on e.DeE_DeNId = n.DeN_DeNId"
             " join CDN.Konta w on w.Acc_AccId = e.DeE_KontoWnId"
             " where n.DeN_Dokument = :dok and n.DeN_DataDok >= :od and n.DeN_DataDok < :do and w.Acc_Numer = :wn");
    QHash<QString, QPair<int, QString>> dawneWpisy;  // base key -> records found, when and where the first was
    for (int n = 0; n < ktore.size(); ++n) {
        if (stany[n].rodzaj != TStanZapisu::Nowy)
            continue;
        const int i = ktore[n];
        const TDokProdukcji& d = doki[i];
        const QString baza = KluczDokumentuDawny(d);
        // Each base key is put to the register once per call: every document of the file sharing
        // it gets a query identity, the first bare and the later ones with " #2", " #3".
        if (!dawneWpisy.contains(baza)) {
            QList<TZapisZrodla> pytane;
            for (const TDokProdukcji& inny : doki)
                if (KluczDokumentuDawny(inny) == baza)
                    pytane.append({pytane.isEmpty() ? baza : baza + " #" + QString::number(pytane.size() + 1),
                                   QString(), QString(), 0});
            int ile = 0;
            QString gdzie;
            for (const TStanZapisu& st : StanyZapisow(rejestr, pytane))
                if (st.rodzaj != TStanZapisu::Nowy) {
                    if (ile++ == 0)
                        gdzie = st.gdzieKiedy;
                }
            dawneWpisy.insert(baza, {ile, gdzie});
        }
        const auto [rekordy, gdzie] = dawneWpisy.value(baza);
        if (rekordy == 0)
            continue;
        int ktory = 0;  // which document of this kind, number and day in the file
        for (int j = 0; j <= i; ++j)
            if (KluczDokumentu(doki[j]) == KluczDokumentu(d))
                ++ktory;
        // The query is reused, so it is closed before its parameters change. The day is the range
        // [date, date+1), so postings carrying a time of day still match.
        q.Close();
        q.SetParam("dok", d.numer);
        q.SetParam("od", d.data);
        q.SetParam("do", d.data.addDays(1));
        q.SetParam("wn", d.zapis.kontoWn);
        q.Open();
        // E.g. RWS 12 and PWP 12 of one day with two old records: RWS is the first of its kind,
        // and with one posting of 12 that day on konto_prod, 1 <= min(2, 1) marks it booked. PWP
        // is checked the same way against konto_mag_got.
        if (ktory <= std::min(rekordy, q.AsInteger("ile"))) {
            stany[n].rodzaj = TStanZapisu::JuzByl;
            stany[n].gdzieKiedy = gdzie;
        }
    }
    return stany;
}

bool TDid2Uv::UtworzDekrety(const erp::ObjectPtr& sesja, const QStringList& m1, const TTozsamoscPliku& zrodlo)
{
    // The ids come from the positions ImportujM2 filled; a missing or non-numeric value gives 0
    // and the whole file is refused below.
    Dekret.DziId = m1.value(1).trimmed().toLongLong();
    Dekret.OObId = m1.value(2).trimmed().toLongLong();
    const QString plik = m1.value(0);
    // The data rows of the file, each a record of the account.
    QStringList wiersze = m1.mid(3);
    while (wiersze.size() > 1 && wiersze.back().trimmed().isEmpty())
        wiersze.removeLast();
    // Row 0 is the header: four rows give three records, and a header alone gives 0.
    const int rekordy = qMax(0, int(wiersze.size()) - 1);
    Dekret.Rozliczenie.Przeczytano(rekordy);
    Dekret.NowyRekord();
    // A file refused whole: every row is named, the one at fault first.
    auto odrzucPlik = [&](int zly, const QString& powod) {
        if (zly > 0)
            Dekret.Rozliczenie.Odrzucono("plik " + plik, powod, zly);
        for (int i = 1; i <= rekordy; ++i)
            if (i + 1 != zly)
                Dekret.Rozliczenie.Odrzucono("plik " + plik,
                                             zly > 0 ? "plik nie został zaimportowany z powodu błędu w wierszu " +
                                                           QString::number(zly)
                                                     : powod,
                                             i + 1);
    };
    if (Dekret.DziId == 0 || Dekret.OObId == 0) {
        Dekret.WriteLog(QStringLiteral("Błąd numeru dziennika lub okresu obrachunkowego."));
        odrzucPlik(0, QStringLiteral("nie wybrano dziennika lub okresu obrachunkowego"));
        return false;
    }
    QList<TDokProdukcji> doki;
    QList<int> linie;
    // A false return and a throw both refuse the whole file, the faulty row taken from the reason;
    // the throw is passed on so that a folder run ends.
    try {
        if (!CzytajWiersze(wiersze, doki, &linie)) {
            odrzucPlik(TDekretEngine::WierszZPowodu(Dekret.OstatniPowod()), Dekret.OstatniPowod());
            return false;
        }
    } catch (const QzError& e) {
        odrzucPlik(TDekretEngine::WierszZPowodu(e.Message()), e.Message());
        throw;
    }
    // Documents booked before (this file, another file, a longer version of
    // it) are not booked again; the company database holds their records.
    // A document is known by its number and date, equal rows numbered; its
    // amount must be the same when it is met again.
    QList<TZapisZrodla> tozsamosci;
    QList<int> wszystkie;
    for (int i = 0; i < doki.size(); ++i) {
        // Each identity carries the document key, its amount as the value compared when met again,
        // a description and its file line.
        tozsamosci.append({KluczDokumentu(doki[i]), "kwota " + KwotaNaTekst(doki[i].zapis.kwota),
                           "dokument " + doki[i].numer + " z pliku " + plik, linie[i]});
        wszystkie << i;
    }
    NumerujWystapienia(tozsamosci);
    std::unique_ptr<TRejestrImportowPlikow> rejestr = TDekretEngine::Rejestr(sesja, ModulRejestru());
    QList<int> nowe;
    int inne = 0;  // met again with another amount: refused
    const QList<TStanZapisu> stany = StanyDokumentow(*rejestr, doki, wszystkie, tozsamosci);
    // Each document ends in one of four outcomes: already booked, refused for another amount,
    // refused for lying outside the period, or new.
    for (int i = 0; i < doki.size(); ++i) {
        const TStanZapisu& st = stany[i];
        if (st.rodzaj == TStanZapisu::JuzByl)
            Dekret.Rozliczenie.JuzByl(tozsamosci[i].co,
                                      "dokument " + doki[i].numer + " z dnia " + doki[i].data.toString("yyyy-MM-dd") +
                                          " " + st.gdzieKiedy,
                                      linie[i]);
        else if (st.rodzaj == TStanZapisu::Inny)
            Dekret.Rozliczenie.Odrzucono(tozsamosci[i].co, st.inaczej, linie[i]), ++inne;
        else if (const QString poza = Dekret.PozaOkresem(doki[i].numer, doki[i].data); !poza.isEmpty())
            Dekret.WriteLog(poza), Dekret.Rozliczenie.Odrzucono(tozsamosci[i].co, poza, linie[i]), ++inne;
        else
            nowe << i;
    }
    // With nothing new, the result is true when everything was booked before and false when
    // anything was refused; the log says why the file was skipped.
    if (nowe.isEmpty()) {
        QDateTime kiedy;
        QString dokumenty;
        if (zrodlo.Ok() && rejestr->Wpis(zrodlo, QString(), kiedy, dokumenty))
            Dekret.WriteLog("Plik \"" + zrodlo.Nazwa + "\" już zaimportowany " + kiedy.toString("yyyy-MM-dd HH:mm:ss") +
                            " - pomijam.");
        else if (!doki.isEmpty() && inne == 0)
            Dekret.WriteLog("Wszystkie dokumenty pliku " + plik + " były już zaimportowane - pomijam.");
        return inne == 0;
    }
    // LiczbaPoPolsku picks the Polish plural form for the count of skipped documents.
    if (nowe.size() < doki.size())
        Dekret.WriteLog("Plik " + plik + ": " +
                        LiczbaPoPolsku(doki.size() - nowe.size(), "dokument był już zaimportowany - pomijam go",
                                       "dokumenty były już zaimportowane - pomijam je",
                                       "dokumentów było już zaimportowanych - pomijam je") +
                        ", importuję " + QString::number(nowe.size()) + ".");
    auto s = std::dynamic_pointer_cast<erp::Session>(sesja);
    // 0 when the session is not an erp::Session; then nothing is rolled back on failure.
    const int poziom = s ? s->SaveState() : 0;
    Dekret.Progress(0, int(nowe.size()));
    bool ok = true;
    QList<erp::ObjectPtr> dekrety;
    for (int n = 0; n < nowe.size(); ++n) {
        const TDokProdukcji& d = doki[nowe[n]];
        erp::ObjectPtr dek = Dekret.NowyDekret(sesja, d.numer, d.data);
        dekrety << dek;
        const QString dokument = dek->Get("Dokument").toString();
        const QString data = DateToStr(dek->Get("DataDok").toDate(), FmtDot);
        const QVariant elementy = dek->Get("Elementy");
        erp::ObjectPtr linia;
        // DodajZapis is called before `&& ok`, so after one failure every later posting is still
        // built and its error logged.
        ok = Dekret.DodajZapis(sesja, elementy, d.zapis, &linia) && ok;
        Dekret.WriteLog("      dek.kwota:" + FloatToStr(linia->Get("Kwota").toDouble(), FmtDot));
        dek->Set("Opis", d.zlecenie);
        Dekret.WriteLog("----- dek.dokument:" + dokument + " dek.datadok:" + data +
                        " dek.opis:" + dek->Get("Opis").toString());
        Dekret.Progress(n + 1, int(nowe.size()));
        Dekret.Pump();
    }
    auto odrzucNowe = [&](const QString& powod) {
        for (int i : nowe)
            Dekret.Rozliczenie.Odrzucono("dokument " + doki[i].numer + " z pliku " + plik, powod, linie[i]);
    };
    // A failed posting drops every posting of the file from the session and refuses each new
    // document with the last reason.
    if (!ok) {
        if (s)
            s->RestoreState(poziom);
        Dekret.WriteLog(QStringLiteral("Dekrety pliku nie zostały zapisane: nie wszystkie zapisy dało się utworzyć."));
        odrzucNowe(Dekret.OstatniPowod());
        return false;
    }
    // The postings and the records of their documents (and of the file) in one unit.
    auto id = [](const erp::ObjectPtr& o) {
        const auto b = std::dynamic_pointer_cast<erp::BusinessObject>(o);
        return b ? b->ID() : 0;
    };
    const bool zapisano = Dekret.Zapisz(sesja, m1.value(0), [&](const std::function<void()>& zapis) {
        TJednostkaPracy jednostka(rejestr->Baza());
        QList<TZapisZrodla> nowych;
        for (int i : nowe)
            nowych << tozsamosci[i];
        QList<qint64> zastepowane;
        // Checked again inside the unit: a document imported meanwhile by another window or
        // program stops the save before zapis() runs.
        const QList<TStanZapisu> teraz = StanyDokumentow(*rejestr, doki, nowe, tozsamosci, &zastepowane);
        for (int n = 0; n < nowe.size(); ++n)
            if (teraz[n].rodzaj != TStanZapisu::Nowy)
                throw QzError("dokument " + doki[nowe[n]].numer +
                              " zaimportowano w międzyczasie w innym oknie lub programie");
        zapis();
        QList<TObiektImportu> wszystkie;
        QList<QList<TObiektImportu>> wiersze;
        // Each posting header's id, read after zapis(), is recorded as the object of its own
        // document's row; the file record lists all of them.
        for (int n = 0; n < nowe.size(); ++n) {
            const TObiektImportu o{QStringLiteral("CDN.DekretyNag"), QStringLiteral("DeN_DeNId"), id(dekrety[n])};
            wszystkie << o;
            wiersze.append({o});
        }
        ZapiszZapisyZrodla(*rejestr, nowych, zrodlo.Nazwa, wiersze, &zastepowane);
        // The file is recorded once; a later run of the same file adds only the records of its new
        // documents.
        if (zrodlo.Ok() && !rejestr->Zaimportowany(zrodlo))
            rejestr->Zapisz(zrodlo, QString(), m1.value(0), wszystkie);
        jednostka.Zatwierdz();
    });
    // A failed save refuses every new document with the reason the builder kept last.
    if (!zapisano) {
        odrzucNowe(Dekret.OstatniPowod());
        return false;
    }
    Dekret.Rozliczenie.Zaksiegowano(int(nowe.size()));
    return true;
}

bool TDid2Uv::CzytajWiersze(QStringList wiersze, QList<TDokProdukcji>& doki, QList<int>* wiersz) const
{
    // Every data row is a document; only empty lines at the end are no rows.
    while (wiersze.size() > 1 && wiersze.back().trimmed().isEmpty())
        wiersze.removeLast();
    // Every row is read before anything is built: a conversion error leaves nothing behind.
    for (int i = 1; i < wiersze.size(); ++i) {
        TDokProdukcji d;
        // Number, date and order are found by header name, while kind, amount and description are
        // read by position (fields 0, 2 and 4).
        d.numer = MemoCellByHeader(wiersze, ",", "NR_DOK_CAIRO", i);
        // A value that is no date or amount names its line of the file (line 1: the header).
        const QString linia = QStringLiteral("Błąd w linii %1 pliku: ").arg(i + 1);
        try {
            d.data = DataDokumentu(MemoCellByHeader(wiersze, ",", "DATA_DOKUMENTU", i));
        } catch (const QzError& e) {
            throw QzConvertError(linia + "DATA_DOKUMENTU " + e.Message() + "\n\"" + wiersze[i] + "\"");
        }
        d.zlecenie = MemoCellByHeader(wiersze, ",", "NR_ZLEC_CAIRO", i);
        const QStringList pola = PolaLinii(wiersze[i]);
        // Field 4 is the last one read, so a row needs at least five fields; a shorter row ends
        // the read with false instead of a throw.
        if (pola.size() <= 4) {
            Dekret.WriteLog(QStringLiteral("Wiersz %1 pliku ma za mało pól, aby utworzyć zapis dekretu: ").arg(i + 1) +
                            wiersze[i]);
            Dekret.WriteLog(QStringLiteral("Dekrety pliku nie zostały zapisane."));
            return false;
        }
        // A row whose first field is RWS debits konto_prod and credits konto_mag_sur; any other
        // row debits konto_mag_got and credits konto_prod.
        const bool rws = pola[0] == QLatin1String("RWS");
        d.rws = rws;
        d.zapis.kontoWn = rws ? konto_prod : konto_mag_got;
        d.zapis.kontoMa = rws ? konto_mag_sur : konto_prod;
        try {
            d.zapis.kwota = KwotaPolaDekretu(QStringLiteral("KWOTA"), pola[2]);
        } catch (const QzError& e) {
            throw QzConvertError(linia + e.Message() + "\n\"" + wiersze[i] + "\"");
        }
        d.zapis.opis = pola[4];
        doki << d;
        if (wiersz)
            *wiersz << i + 1;
    }
    return true;
}
