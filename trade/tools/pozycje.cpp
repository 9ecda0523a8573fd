#include "trade/tools/pozycje.h"
#include "common/zatrzymanie.h"

#include "core/codepages.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/logjednostki.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/transakcjaodczytu.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/db/filetable.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringBuilder>
#include <cmath>
#include <iterator>
#include <optional>
#include <limits>
#include <utility>

namespace {

const char* Tag(int src)
{
    switch (src) {
    case 1: return " Kod: ";
    case 2: return " EAN: ";
    case 3: return " KuD: ";
    case 4: return " KuK: ";
    case 5: return " plu: ";
    case 6: return " NrKat: ";
    default: return " ";
    }
}

}  // namespace

void TImportPozycjiEngine::WriteLog(const QString& text)
{
    LogToFile(text);
    if (OnLog)
        OnLog(text);
}

void TImportPozycjiEngine::Komunikat(const QString& text)
{
    if (OnKomunikat)
        OnKomunikat(text);
    else
        Ui().Message(nullptr, "QZ", text, UiService::Icon::None, UiService::Ok);
}

std::shared_ptr<erp::Session> TImportPozycjiEngine::OtworzSesje()
{
    std::shared_ptr<erp::Login> login = login_;
    if (!login && OptimaObj)
        login = std::dynamic_pointer_cast<erp::Login>(OptimaObj->Login());
    if (!login)
        throw QzError("Brak sesji Optimy: nie można otworzyć sesji", "EOleException");
    auto s = login->CreateSession();
    // The ERP's own session takes the connection back; a failure is of no consequence.
    try {
        if (OptimaObj)
            if (auto own = erp::SessionOf(OptimaObj->Sesja()))
                own->GetLogin()->PushBackConnection(erp::ToVariant(s->GetConnection()), 0);
    } catch (const QzError&) {
    }
    return s;
}

std::shared_ptr<erp::BusinessObject> TImportPozycjiEngine::Dokument(const std::shared_ptr<erp::Session>& s)
{
    const int id = recID ? recID : (OptimaObj ? int(OptimaObj->recID()) : 0);
    return s->CreateObject("CDN.DokumentyHaMag")->Item("Trn_TrnId=" + QString::number(id));
}

TImportPozycjiEngine::TTowar TImportPozycjiEngine::Szukaj(const QString& klucz, int podId)
{
    TAdoQuery& aq = DM->AQ;
    // A document names the same goods line after line: the answer is
    // remembered for as long as none of the tables the look-ups read up to
    // the one that found the goods changes (the goods themselves, their
    // EANs, and the attributes for the last step and for goods not found).
    // The answer sits in the goods table's cache, a mark under the same key
    // in the others'; each cache is taken before the look-ups.
    static const QString kTabele[] = {QStringLiteral("CDN.Towary"), QStringLiteral("CDN.TwrEan"),
                                      QStringLiteral("CDN.DefAtrybuty"), QStringLiteral("CDN.TwrAtrybuty"),
                                      QStringLiteral("CDN.TwrKntAtrybuty")};
    constexpr int kIle = int(std::size(kTabele));
    QHash<QString, QVariant>* pamiec[kIle] = {};
    TAdoConnection* c = aq.Connection();
    const QString klucz2 = QStringLiteral("pozycje:") + QString::number(podId) + QChar(0) + n_kuk + QChar(0) + klucz;
    // An answer found is checked against the caches of the tables it was
    // read from only (each taking costs a check of the file's version); no
    // look-up runs between taking them, as none runs before it is given.
    if (c && (pamiec[0] = c->TableCache(kTabele[0]))) {
        if (auto it = pamiec[0]->constFind(klucz2); it != pamiec[0]->cend()) {
            const QVariantList w = it->toList();
            const int tabel = w.value(3).toInt();
            bool wazne = w.size() == 4 && tabel <= kIle;
            for (int i = 1; i < tabel && wazne; ++i)
                wazne = (pamiec[i] = c->TableCache(kTabele[i])) && pamiec[i]->contains(klucz2);
            if (wazne)
                return {w[0].toBool(), w[1].toInt(), w[2].toInt()};
        }
    }
    // Not known: every cache is taken before the look-ups.
    if (c)
        for (int i = 0; i < kIle; ++i)
            if (!(pamiec[i] = c->TableCache(kTabele[i]))) {
                pamiec[0] = nullptr;
                break;
            }
    TTowar t;
    int tabel = kIle;
    if (SzukajTowaruPoKodzie(aq, klucz)) {
        t.jest = true;
        tabel = 1;
    } else if (SzukajTowaruPoEan(aq, klucz) || SzukajTowaruPoNumerzeKat(aq, klucz)) {
        t.jest = true;
        tabel = 2;
    } else {
        t.jest = SzukajTowaruPoKodzieDostawcyLubAtrybucie(aq, klucz, podId, n_kuk);
    }
    if (t.jest) {
        t.src = aq.AsInteger("src");
        t.twrId = aq.AsInteger("twr_twrid");
        if (t.src == 3)
            tabel = 2;  // by the supplier's code: the attributes were not read
    }
    if (pamiec[0]) {
        pamiec[0]->insert(klucz2, QVariantList{t.jest, t.src, t.twrId, tabel});
        for (int i = 1; i < tabel; ++i)
            pamiec[i]->insert(klucz2, true);
    }
    return t;
}

void TImportPozycjiEngine::Zaksiegowane(const QList<QPair<QString, int>>& pozycje)
{
    Rozliczenie.Zaksiegowano(int(pozycje.size()));
    for (const auto& [co, wiersz] : pozycje)
        if (const auto z = zmiany_.constFind(wiersz); z != zmiany_.cend()) {
            Rozliczenie.Zmieniono(co, *z, wiersz);
            zmiany_.erase(z);
        }
}

void TImportPozycjiEngine::Zapisane()
{
    Zaksiegowane(czekajace_);
    czekajace_.clear();
}

void TImportPozycjiEngine::Niezapisane(const QString& powod)
{
    for (const auto& [co, wiersz] : czekajace_) {
        Rozliczenie.Odrzucono(co, powod, wiersz);
        zmiany_.remove(wiersz);
    }
    czekajace_.clear();
}

bool TImportPozycjiEngine::DodajPozycjeDokumentu(const QStringList& lines)
{
    zapisy_ = 0;
    Rozliczenie.Wyczysc();
    czekajace_.clear();
    zmiany_.clear();
    QString numer;
    bool blad = false;
    try {
        auto sesja = OtworzSesje();
        auto dok = Dokument(sesja);
        numer = dok->Get("NumerPelny").toString();
        if (dok->Get("Bufor").toInt() != 1) {
            const QString t = "Dokument " + numer + " NIE jest w buforze.";
            WriteLog(t);
            Komunikat(t);
            Rozliczenie.NieOdczytano("pozycje dokumentu " + numer, t);
            return false;
        }
        dok->Set("Batch", 1);
        auto el = dok->Children("Elementy");
        if (lines.isEmpty())
            return false;
        int lp = el->Count() + 1;
        const int podId = dok->Get("PodID").toInt();
        bool pomijaj = false;
        if (OnProgress)
            OnProgress(0, int(lines.size()));
        // The look-ups between two saves in one read transaction, ended for
        // every save and around the goods dialog. Inside a batch (below) the
        // batch's transaction is theirs.
        TTransakcjaOdczytu odczyt(DM->AQ.Connection());
        // The log lines of the positions since the last save, held until
        // their save is committed (a run stopped or failed before its save
        // writes them as withdrawn).
        std::optional<TLogJednostki> logGrupy(std::in_place);
        // Each save is a unit of its own (all or nothing), and the saves go
        // to the database in batches of a few, one transaction each: a
        // commit for every 30 lines was a fifth of the run. A save's
        // positions count as booked, and its log lines are written, once its
        // batch committed, so a killed run logs nothing the database lacks.
        // The batch is committed before the goods dialog (which may add goods
        // through another connection, and a person takes their time), at a
        // stop and however the run ends. With a save after every line asked
        // for, every save is committed at once.
        const int zapisowNaPaczke = cb_often ? 1 : 10;
        int zapisowWPaczce = 0;
        QList<QPair<QString, int>> wPaczce;  // positions saved, their batch not committed yet
        QStringList logPaczki;               // their log lines
        bool bladPaczki = false;             // a batch's commit failed: the run stops
        auto zatwierdzPaczke = [&] {
            if (zapisowWPaczce == 0)
                return;
            zapisowWPaczce = 0;
            // The lines of positions not saved yet stay held meanwhile.
            const QStringList niezapisane = logGrupy->Przejmij();
            const QStringList zapisane = std::exchange(logPaczki, {});
            const QList<QPair<QString, int>> ksiegowane = std::exchange(wPaczce, {});
            try {
                sesja->CommitBatch();
            } catch (const QzError& e) {
                // Rolled back: the saves of the batch are not in the database,
                // and the session's objects no longer match it.
                bladPaczki = true;
                for (const auto& [co, wiersz] : ksiegowane) {
                    Rozliczenie.Odrzucono(co, "nie udało się zatwierdzić zapisu: " + e.Message(), wiersz);
                    zmiany_.remove(wiersz);
                }
                LogWycofane(zapisane);
                logGrupy.emplace();
                LogWstrzymany(niezapisane);
                throw;
            }
            Zaksiegowane(ksiegowane);
            LogLinesToFile(zapisane);
            logGrupy.emplace();
            LogWstrzymany(niezapisane);
        };
        // A save inside the batch: the lines since the last save wait for the
        // batch's commit.
        auto zapisz = [&] {
            if (!sesja->InBatch())
                sesja->BeginBatch();
            sesja->Save();
            wPaczce += czekajace_;
            czekajace_.clear();
            logPaczki += logGrupy->Przejmij();
            logGrupy.emplace();
            ++zapisy_;
            if (++zapisowWPaczce >= zapisowNaPaczke)
                zatwierdzPaczke();
        };
        // Whatever ends the run early, the batch's saves are committed (or
        // refused and logged as withdrawn) before it goes on.
        try {
            for (int i = 0; i < lines.size(); ++i) {
                TLiniaPozycji l = ParsujLiniePozycji(lines[i], i);
                if (l.rodzaj != TLiniaPozycji::Pozycja)
                    continue;
                Rozliczenie.Przeczytano();
                const QString co = QString(u"pozycja " % Quoted(l.klucz));
                // The one rule for a NUL: in the goods key, the quantity or
                // the price (or a delivery feature, which names a lot) the
                // line is refused; in the name it is cut there and the
                // position counted as changed once it is saved.
                QString zmiana;
                if (Q_UNLIKELY(lines[i].contains(QChar(0)))) {
                    try {
                        zmiana = RegulaNul({{QStringLiteral("kod towaru"), &l.klucz, true},
                                            {QStringLiteral("ilość"), &l.iloscTekst, true},
                                            {QStringLiteral("cena"), &l.cenaTekst, true},
                                            {cb_cecha ? QStringLiteral("wartość cechy") : QStringLiteral("nazwa"),
                                             &l.tekst, cb_cecha}},
                                           "linia " + QString::number(i + 1));
                    } catch (const QzError& e) {
                        blad = true;
                        WriteLog("Nie udało się dodać pozycji z linii " + QString::number(i + 1) + ". Błąd: " +
                                 Quoted(e.Message()));
                        Rozliczenie.Odrzucono(co, e.Message(), i + 1);
                        continue;
                    }
                }
                QString klucz = l.klucz;
                bool rozliczona = false;  // refused, or waiting for the save
                // First look-up and the goods dialog.
                // The goods found stay in DM->AQ for the line; looked up again
                // only when the first look-up found nothing (the matching dialog
                // may have added them or named other goods).
                TTowar towar = Szukaj(klucz, podId);
                bool znaleziony = towar.jest;
                if (!znaleziony && !pomijaj && DopasujTowar) {
                    TTowarZrodlowy z;
                    z.szukany = klucz;
                    z.kod = klucz;
                    z.vatFlaga = "2";
                    z.vat = "23";
                    z.nazwa = l.tekst;
                    z.waluta = "PLN";
                    z.cenaNetto = FloatToStr(double(l.cena) / 10000.0, FmtComma);
                    z.jm = "szt.";
                    z.dostawcaId = podId;
                    QString kod;
                    odczyt.Zakoncz();
                    zatwierdzPaczke();
                    const int w = DopasujTowar(z, kod);
                    odczyt.Zacznij();
                    if (w == DopasowanieWybrano) {
                        WriteLog("Zamiana " + Quoted(klucz) + " na " + Quoted(kod));
                        klucz = kod;
                    } else if (w == DopasowanieDodano) {
                        WriteLog("Dodano towar o kodzie: " + Quoted(klucz) + " jako nowy o kodzie: " + Quoted(kod));
                        klucz = kod;
                    } else if (w == DopasowaniePomin) {
                        pomijaj = true;
                    }
                }
                std::shared_ptr<erp::BusinessObject> poz;
                try {
                    if (!znaleziony)
                        znaleziony = (towar = Szukaj(klucz, podId)).jest;
                    if (!znaleziony) {
                        WriteLog("Uwaga: brak w Optimie towaru " + Quoted(klucz) +
                                 " (brak wg Kod,Ean,KuD i KuK) - pozycja NIE zostanie dodana.");
                        Rozliczenie.Odrzucono(co, "brak w Optimie towaru " + Quoted(klucz) + " (wg Kod, Ean, KuD i KuK)", i + 1);
                        rozliczona = true;
                    } else if (!l.iloscOk) {
                        // A quantity that cannot be read adds nothing (0 would still be sent).
                        blad = true;
                        WriteLog("Nie udało się odczytać ilości " + Quoted(l.iloscTekst) + " w linii " + QString::number(i + 1) +
                                 " (towar " + Quoted(klucz) + ") - pozycja NIE zostanie dodana.");
                        Rozliczenie.Odrzucono(co, "nieprawidłowa ilość " + Quoted(l.iloscTekst), i + 1);
                        rozliczona = true;
                    } else if (!l.cenaOk) {
                        // Nor does a price written and not read: the goods'
                        // own price is not put in its place.
                        blad = true;
                        WriteLog("Nie udało się odczytać ceny " + Quoted(l.cenaTekst) + " w linii " + QString::number(i + 1) +
                                 " (towar " + Quoted(klucz) + ") - pozycja NIE zostanie dodana.");
                        Rozliczenie.Odrzucono(co, "nieprawidłowa cena " + Quoted(l.cenaTekst), i + 1);
                        rozliczona = true;
                    } else {
                        const int src = towar.src;
                        const int twrId = towar.twrId;
                        WriteLog(QString(u"Dodaję " % QString::number(i + 1) % QLatin1StringView(Tag(src)) % klucz %
                                         u", ilość: " % FloatToStr(l.ilosc, FmtDot)));
                        poz = el->AddNew();
                        poz->Set("Lp", lp++);
                        poz->Set("TowarID", twrId);
                        poz->Set("IloscJM", l.ilosc);
                        if (l.cena != 0)
                            poz->Set("CenaT", double(l.cena) / 10000.0);
                        if (!l.tekst.isEmpty()) {
                            if (!cb_cecha) {
                                poz->Call("UstawNazweTowaru", {l.tekst});
                            } else if (SzukajDefAtrybutu(DM->AQ, n_cechy, 1)) {
                                poz->Call("UstawDostawy");
                                auto dst = poz->Children(*poz->Def()->Prop("Dostawy"))->AddNew();
                                dst->Set("CechaDeAId", DM->AQ.AsInteger("DeA_DeAId"));
                                dst->Set("CechaKod", n_cechy);
                                dst->Set("CechaWartosc", l.tekst);
                                dst->Set("Wartosc", std::round(double(l.cena) / 10000.0 * l.ilosc * 100.0) / 100.0);
                                dst->Set("Ilosc", l.ilosc);
                                poz->Call("UsunDostawy");
                            } else {
                                WriteLog("Brak zdefiniowanej cechy " + Quoted(n_cechy));
                                Rozliczenie.Zmieniono(co, "bez cechy " + Quoted(l.tekst) + ": brak zdefiniowanej cechy " +
                                                              Quoted(n_cechy), i + 1);
                            }
                        }
                        czekajace_ << qMakePair(co, i + 1);
                        if (!zmiana.isEmpty())
                            zmiany_.insert(i + 1, zmiana);
                        rozliczona = true;
                    }
                    if (i % 20 == 0) {
                        if (OnProgress)
                            OnProgress(i, int(lines.size()));
                        if (OnPump) {
                            // The window's events may run other work on this connection.
                            odczyt.Zakoncz();
                            OnPump();
                            odczyt.Zacznij();
                        }
                    }
                    if (i % 30 == 0) {
                        dok->Set("Batch", 0);
                        odczyt.Zakoncz();
                        zapisz();
                        odczyt.Zacznij();
                        poz.reset();
                        // The session keeps the saved document and its lines:
                        // looking it up again by its id gave back the same object.
                        WriteLog("odnawiam sesję");
                        dok->Set("Batch", 1);
                    }
                    if (cb_often) {
                        odczyt.Zakoncz();
                        zapisz();
                        odczyt.Zacznij();
                    }
                    if (stop) {
                        // What was saved stays; the lines since the last save
                        // are withdrawn; then the stop.
                        odczyt.Zakoncz();
                        zatwierdzPaczke();
                        logGrupy.reset();
                        WriteLog(TekstPrzerwania());
                        czekajace_.clear();
                        Rozliczenie.Przerwano();
                        return false;
                    }
                } catch (const QzError& e) {
                    blad = true;
                    WriteLog("Nie udało się dodać " + Quoted(klucz) + ". Błąd: " + Quoted(e.Message()));
                    if (BladZatrzymujePrace(e) || bladPaczki)
                        throw;
                    // This line's position goes (below); the lines before it
                    // stay in the session for its next save.
                    if (!czekajace_.isEmpty() && czekajace_.last().second == i + 1) {
                        czekajace_.removeLast();
                        zmiany_.remove(i + 1);
                        rozliczona = false;
                    }
                    if (!rozliczona)
                        Rozliczenie.Odrzucono(co, e.Message(), i + 1);
                    // The position of this line goes (an unsaved one has no id to find it by).
                    if (poz && el) {
                        try {
                            el->Delete(erp::ToVariant(poz));
                        } catch (const QzError&) {
                        }
                    }
                }
            }
            odczyt.Zakoncz();
            WriteLog("Przeliczam agregaty...");
            try {
                dok->Call("PrzeliczAgregaty", {1});
            } catch (const QzError& e) {
                blad = true;
                WriteLog("Błąd agregacji dokumentu " + numer + ". Opis: " + Quoted(e.Message()));
            }
            zapisz();
            zatwierdzPaczke();
        } catch (...) {
            if (!bladPaczki) {
                try {
                    zatwierdzPaczke();
                } catch (const QzError&) {
                    // Refused and logged as withdrawn; the first error is the one told.
                }
            }
            throw;
        }
        logGrupy->Zatwierdz();
        if (OnProgress)
            OnProgress(int(lines.size()), int(lines.size()));
        WriteLog("Skończono dodawać pozycje do dok. " + numer);
        return !blad;
    } catch (const QzError& e) {
        const QString t = "Nie udało się zapisać dokumentu " + numer + ". Błąd: " + Quoted(e.Message());
        WriteLog(t);
        if (BladZatrzymujePrace(e))
            throw;
        Niezapisane(e.Message());
        if (Rozliczenie.Przeczytane() == 0)
            Rozliczenie.NieOdczytano(numer.isEmpty() ? "dokument" : "dokument " + numer, e.Message());
        Komunikat(t);
        return false;
    }
}

bool TImportPozycjiEngine::ImportujXls(const QString& file)
{
    stop = false;
    Rozliczenie.Wyczysc();
    czekajace_.clear();
    QString numer;
    std::unique_ptr<TFileTable> arkusz;
    try {
        const QStringList arkusze = TFileTable::XlsSheetNames(file);
        WriteLog("Pierwszy dataset:" + Quoted(arkusze.value(0)));
        if (OnDane)
            OnDane(arkusze);
        arkusz = TFileTable::OpenXls(file, "[Arkusz1$]", true);
    } catch (const QzError& e) {
        if (OnDane)
            OnDane({"Błąd otwarcia pliku imporu", e.Message()});
        WriteLog("Błąd otwarcia pliku imporu: " + e.Message());
        Rozliczenie.NieOdczytano(Quoted(file), e.Message());
        return false;
    }
    try {
        auto sesja = OtworzSesje();
        WriteLog("utworzono sesję");
        WriteLog("   ...połączenie");
        const int id = recID ? recID : (OptimaObj ? int(OptimaObj->recID()) : 0);
        WriteLog("  id:" + QString::number(id));
        auto dok = Dokument(sesja);
        numer = dok->Get("NumerPelny").toString();
        WriteLog("   ...dokument:" + numer);
        if (dok->Get("Bufor").toInt() != 1) {
            const QString t = "Dokument " + numer + " NIE jest w buforze.";
            WriteLog(t);
            Komunikat(t);
            Rozliczenie.NieOdczytano("pozycje dokumentu " + numer, t);
            return false;
        }
        auto el = dok->Children("Elementy");
        WriteLog("liczba pol:" + QString::number(arkusz->FieldNames().size()));
        const int n = arkusz->RecordCount();
        if (n <= 0) {
            WriteLog("Brak rekordów...");
            return false;
        }
        int lp = el->Count() + 1;
        bool blad = false;
        QStringList c;
        for (int row = 1; arkusz->Next(c); ++row) {
            if (c.value(0).trimmed().isEmpty())
                break;
            if (OnProgress)
                OnProgress(row, n);
            const QString klucz = c.value(0).trimmed();
            if (stop) {
                WriteLog(TekstPrzerwania());
                czekajace_.clear();
                Rozliczenie.Przerwano();
                return false;
            }
            // The sheet's first row is its header: data row `row` is the
            // sheet's row row + 1.
            const int wiersz = row + 1;
            const QString co = "pozycja " + Quoted(klucz);
            Rozliczenie.Przeczytano();
            bool rozliczona = false;
            if (OnPump)
                OnPump();
            std::shared_ptr<erp::BusinessObject> poz;
            try {
                double ilosc = 0;
                if (!CzytajLiczbePozycji(c.value(1), ilosc))
                    throw QzError("nieprawidłowa ilość " + Quoted(c.value(1)), "EConvertError");
                // An empty price leaves the goods' own; one that does not read is no price.
                TCurrency cena = 0;
                if (!CzytajCenePozycji(c.value(2), cena))
                    throw QzError("nieprawidłowa cena " + Quoted(c.value(2)), "EConvertError");
                if (SzukajTowaruPoEan(DM->AQ, klucz)) {
                    WriteLog("Dodaję ean: " + klucz);
                    poz = el->AddNew();
                    poz->Set("Lp", lp++);
                    poz->Set("TowarID", DM->AQ.AsInteger("twr_twrid"));
                } else if (SzukajTowaruPoKodzie(DM->AQ, klucz)) {
                    WriteLog("Dodaję kod: " + klucz);
                    poz = el->AddNew();
                    poz->Set("Lp", lp++);
                    poz->Set("TowarKod", DM->AQ.AsString("twr_kod"));
                } else {
                    WriteLog("Uwaga: brak w Optimie towaru o tym kodzie (oraz kodzie EAN) " + Quoted(klucz) +
                             " - pozycja NIE zostanie dodana.");
                    Rozliczenie.Odrzucono(co, "brak w Optimie towaru o tym kodzie (oraz kodzie EAN)", wiersz);
                    rozliczona = true;
                }
                if (poz) {
                    poz->Set("IloscJM", ilosc);
                    if (cena != 0)
                        poz->Set("CenaT", double(cena) / 10000.0);
                    czekajace_ << qMakePair(co, wiersz);
                    rozliczona = true;
                }
                if (cb_often) {
                    sesja->Save();
                    Zapisane();
                }
            } catch (const QzError& e) {
                // Every row that failed is named in the log.
                blad = true;
                WriteLog("Nie udało się dodać wiersza " + QString::number(row) + " (" + Quoted(klucz) + "). Błąd: " +
                         Quoted(e.Message()));
                if (BladZatrzymujePrace(e))
                    throw;
                // This row's position goes (below); the rows before it stay
                // in the session for its next save.
                if (!czekajace_.isEmpty() && czekajace_.last().second == wiersz) {
                    czekajace_.removeLast();
                    rozliczona = false;
                }
                if (!rozliczona)
                    Rozliczenie.Odrzucono(co, e.Message(), wiersz);
                if (poz) {
                    try {
                        el->Delete(erp::ToVariant(poz));
                    } catch (const QzError&) {
                    }
                }
            }
        }
        // The totals follow the positions added.
        dok->Call("PrzeliczAgregaty", {1});
        sesja->Save();
        Zapisane();
        WriteLog("Skończono dodawać pozycje do dok. " + numer);
        return !blad;
    } catch (const QzError& e) {
        const QString t = "Nie udało się zapisać dokumentu " + numer + ". Błąd: " + Quoted(e.Message());
        WriteLog(t);
        if (BladZatrzymujePrace(e))
            throw;
        Niezapisane(e.Message());
        if (Rozliczenie.Przeczytane() == 0)
            Rozliczenie.NieOdczytano(numer.isEmpty() ? "dokument" : "dokument " + numer, e.Message());
        Komunikat(t);
        return false;
    }
}

QStringList TImportPozycjiEngine::EksportujPozycjeDokumentu(bool& ok)
{
    ok = false;
    stop = false;
    QString numer;
    QStringList out;
    try {
        auto sesja = OtworzSesje();
        auto dok = Dokument(sesja);
        numer = dok->Get("NumerPelny").toString();
        auto el = dok->Children("Elementy");
        const auto all = el->All();
        if (all.isEmpty()) {
            const QString t = "Brak pozycji na dokumencie, nie ma czego kopiować do schowka";
            WriteLog(t);
            Komunikat(t);
            return {};
        }
        if (OnProgress)
            OnProgress(0, int(all.size()));
        for (int i = 0; i < all.size(); ++i) {
            const auto& p = all[i];
            QString klucz;
            try {
                klucz = (format == Format::EanIlosc ? p->Get("TowarEAN") : p->Get("TowarKod")).toString();
                WriteLog("Eksportuję LP" + QString::number(i + 1) + ": " + klucz);
                QString line = klucz + "," + FloatToStr(std::fabs(p->Get("IloscJM").toDouble()), FmtDot);
                if (format == Format::KodIloscCena || format == Format::KodIloscCenaNazwa)
                    line += "," + FloatToStr(p->Get("CenaT").toDouble(), FmtDot);
                if (format == Format::KodIloscCenaNazwa)
                    line += "," + p->Get("TowarNazwa").toString().remove(',');
                out << line;
                if (OnProgress)
                    OnProgress(i, int(all.size()));
            } catch (const QzError& e) {
                WriteLog("Nie udało się eksportować " + Quoted(klucz) + ". Błąd: " + Quoted(e.Message()));
            }
            if (stop) {
                WriteLog(TekstPrzerwania());
                return out;
            }
        }
        WriteLog("Skończono eksportować pozycje dok. " + numer);
        ok = true;
        return out;
    } catch (const QzError& e) {
        const QString t = "Nie udało się eksportować pozycji dokumentu " + numer + ". Błąd: " + Quoted(e.Message());
        WriteLog(t);
        Komunikat(t);
        return out;
    }
}

bool TImportPozycjiEngine::Kolektor()
{
    const QString dane = DataDir + "/dane.txt";
    QStringList memo;
    Rozliczenie.Wyczysc();
    auto pokaz = [&] {
        if (OnDane)
            OnDane(memo);
    };
    // Data left from an earlier transfer is moved aside (never over another
    // file): only what the program writes now is imported.
    if (QFileInfo::exists(dane)) {
        const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd_HHmmss");
        QString cel = DataDir + "/dane_" + stamp + ".txt";
        for (int k = 2; QFileInfo::exists(cel); ++k)
            cel = DataDir + "/dane_" + stamp + "_" + QString::number(k) + ".txt";
        if (!QFile::rename(dane, cel)) {
            const QString t = "Nie udało się przenieść starego pliku " + Quoted(dane) + " - dane z kolektora NIE zostaną zaimportowane.";
            WriteLog(t);
            memo << t;
            pokaz();
            Rozliczenie.NieOdczytano(Quoted(dane), t);
            return false;
        }
        WriteLog("Poprzedni plik " + Quoted(dane) + " przeniesiono do " + Quoted(cel));
    }
    // The transfer program is a plain file name in the program's folder.
    const QString prog = rs232read_name.trimmed();
    const bool nazwaOk = !prog.isEmpty() && !prog.contains('/') && !prog.contains('\\') && prog != "." && prog != "..";
    const QString sciezka = ProgramDir + "/" + prog;
    QStringList args;
    if (nazwaOk && QFileInfo(sciezka).isFile()) {
        args << dane + ",1,1";
    } else {
        const QString t = "Brak pliku: " + sciezka;
        WriteLog(t);
        memo << t;
    }
    bool started = false;
    if (nazwaOk && QFileInfo(sciezka).isFile())
        started = RunAndCapture(prog, args, memo);
    if (!started) {
        const QString t = "Nie udało się uruchomić polecenia: " + ProgramDir + "/" + (QStringList{prog} + args).join(' ');
        WriteLog(t);
        memo << t;
    }
    pokaz();
    stop = false;
    if (!QFileInfo::exists(dane)) {
        const QString t = "Brak pliku: " + dane;
        WriteLog(t);
        memo << t;
        pokaz();
        Rozliczenie.NieOdczytano(Quoted(dane), t);
        return false;
    }
    DelayMs(500);
    QStringList lines;
    try {
        lines = LinieTekstu(WczytajTekstPozycji(dane));
    } catch (const QzError& e) {
        WriteLog(e.Message());
        memo << e.Message();
        pokaz();
        Rozliczenie.NieOdczytano(Quoted(dane), e.Message());
        return false;
    }
    if (OnDane)
        OnDane(lines);
    return DodajPozycjeDokumentu(lines);
}
