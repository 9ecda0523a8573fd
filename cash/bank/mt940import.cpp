// MT940 statements (ING and PKO BP, SIMP variant) into cash/bank records of
// the open report, through the ERP's record objects in a session of the
// import's own.
#include "cash/bank/razoziz.h"

#include "core/log.h"
#include "core/logjednostki.h"
#include "core/outsidefile.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "platform/erp/session.h"

#include <cmath>

namespace {

const QChar kKropka(0x02D9);  // what a byte 0xFF of the file becomes
// The names of a text cut at a NUL, for its log line.
const QString kNadawca = QStringLiteral("nadawca/odbiorca");
const QString kOpis = QStringLiteral("opis");
const QString kWyciag = QStringLiteral("wyciąg MT940");

QDate Yymmdd(const QString& t, bool* ok)
{
    try {
        const QDate d = DateFromYYMMDD(t);
        *ok = d.isValid();
        return d;
    } catch (const QzError&) {
        *ok = false;
        return QDate();
    }
}

QString Oczysc(QString s)
{
    s.replace(kKropka, u' ');
    s.replace(QLatin1String("  "), QLatin1String(" "));
    return s;
}

// The subfields of the codes joined by blanks (an absent one as an empty
// text), trimmed: one text made, no list of the parts.
QString Laczone(const TmtLine& l, std::initializer_list<QStringView> kody)
{
    QString v;
    bool pierwszy = true;
    for (const QStringView k : kody) {
        if (!pierwszy)
            v += u' ';
        pierwszy = false;
        for (const TmtLine& s : l.subfields)
            if (s.cmd == k) {
                v += s.data;
                break;
            }
    }
    return v.trimmed();
}

}  // namespace

void TRaZozIz::CzytajPole61(const QString& dane, const TMt940Wariant& w, TmtOperacja& op) const
{
    QString d = dane;
    if (w.usunKropki)
        d.remove(kKropka);
    bool ok = false;
    op.data_waluty = Yymmdd(d.mid(0, 6), &ok);
    if (!ok) {
        LogToFile("Nie udało się pobrać poprawnej daty waluty: \"" + d.mid(0, 6) + "\"");
        const_cast<TRaZozIz*>(this)->LogDebug("Nie udało się pobrać poprawnej daty waluty: \"" + d.mid(0, 6) + "\"");
        op.czytelna = false;
    }
    // The booking day has no year of its own: it is the value date's year,
    // moved by one when the two days lie more than half a year apart (a
    // booking on 2 January of an operation valued on 31 December).
    const QString mmdd = d.mid(6, 4);
    const int rokBazowy = op.data_waluty.isValid() ? op.data_waluty.year() : Wyciag.data_ksiegowania.year();
    const QString szesc = QString::number(rokBazowy % 100).rightJustified(2, u'0') + mmdd;
    op.data_ksiegowania = Yymmdd(szesc, &ok);
    if (ok && op.data_waluty.isValid()) {
        const qint64 roznica = op.data_waluty.daysTo(op.data_ksiegowania);
        if (roznica > 183)
            op.data_ksiegowania = op.data_ksiegowania.addYears(-1);
        else if (roznica < -183)
            op.data_ksiegowania = op.data_ksiegowania.addYears(1);
    }
    if (!ok) {
        const_cast<TRaZozIz*>(this)->LogDebug("Nie udało się pobrać poprawnej daty księgowania: \"" + szesc + "\"");
        op.czytelna = false;
    }
    const bool uznanie = d.mid(10, 1) == "C";
    const int m = int(d.indexOf(w.znacznikTypu, 11));
    const QString tk = m >= 0 ? d.mid(11, m - 11) : d.mid(11);
    double kwota = 0;
    if (!TryStrToFloat(tk, kwota, FmtComma) || m < 0) {
        const_cast<TRaZozIz*>(this)->LogDebug("Nie udało się pobrać poprawnej kwoty księgowania: \"" + tk + "\"");
        op.czytelna = false;
        kwota = 0;
    }
    kwota = std::round(kwota * 10000.0) / 10000.0;
    op.kwota_transakcji = uznanie ? kwota : -kwota;
    if (m >= 0) {
        op.kod_operacji = d.mid(m + 1, 3);
        const int r = int(d.indexOf(QLatin1String("//")));
        op.numer_id_transakcji = r >= 0 ? d.mid(m + 4, qMax(0, r - (m + 4))) : d.mid(m + 4, 99);
        op.id_simp = r >= 0 ? d.mid(r + 2, 99) : QString();
    }
}

bool TRaZozIz::CzytajMt940(const TMt940Wariant& w, const std::function<void(int)>& zapisz)
{
    Wyciag = TmtWyciag();
    static const char* wymagane[4] = {"20", "25", "28C", "60F"};
    for (int i = 0; i < 4; ++i) {
        const int k = AddMtLine(Wyciag.mtLines);
        ParseMtLine(Wyciag.mtLines[k], i < Lista.size() ? Lista[i] : QString());
        const TmtLine& l = Wyciag.mtLines[k];
        if (l.cmd == QLatin1String(wymagane[i]) && (i != 0 || l.data == "MT940"))
            continue;
        switch (i) {
        case 0:
            LogDebug("Brak nagłówka MT940.");
            if (OnWarning)
                OnWarning("Brak poprawnego nagłówka MT940.");
            break;
        case 1: LogDebug("Brak numeru konta firmy Użytkownika"); return false;
        case 2: LogDebug("Brak numeru wyciągu"); return false;
        default: LogDebug("Brak salda początkowego oraz waluty"); return false;
        }
    }
    Wyciag.nr_naszego_rach = Wyciag.mtLines[1].data;
    Wyciag.numer_wyciagu = Wyciag.mtLines[2].data;
    const QString s = Wyciag.mtLines[3].data;
    bool ok = false;
    Wyciag.data_ksiegowania = Yymmdd(s.mid(1, 6), &ok);
    Wyciag.waluta = s.mid(7, 3);
    const double saldo = StrToFloatDef(s.mid(10, 99), 0, FmtComma);
    Wyciag.saldo_poczatkowe = s.left(1) == "C" ? saldo : -saldo;
    if (Wyciag.waluta != Ctx.WalutaRaportu()) {
        LogDebug("UWAGA: Waluta na wyciągu (" + Wyciag.waluta + ") inna niż w raporcie (" + Ctx.WalutaRaportu() + ").");
        return false;
    }
    if (QString(Wyciag.nr_naszego_rach).remove(u' ').remove(u'-').remove(u';') !=
        QString(Ctx.braRachunekNr).remove(u' ').remove(u'-'))
        LogDebug("UWAGA: Wyciąg dla innego konta niż w raporcie.");

    const int n = int(Lista.size());
    if (OnProgress)
        OnProgress(0, n);
    int oczekujaca = -1;  // the operation read and not recorded yet
    auto zapiszOczekujaca = [&] {
        if (oczekujaca >= 0 && zapisz)
            zapisz(oczekujaca);
        oczekujaca = -1;
    };
    for (int i = 4; i < n; ++i) {
        if (OnProgress)
            OnProgress(i, n);
        if (OnPump)
            OnPump();
        if (STOPFLAGA)
            throw QzError("Przerwano import.", "EAbort");
        const QString& tekst = Lista[i];
        if (tekst.isEmpty())
            continue;
        const int k = AddMtLine(Wyciag.mtLines);
        ParseMtLine(Wyciag.mtLines[k], tekst);
        const QString tag = Wyciag.mtLines[k].cmd;
        const bool nieoznaczona = !tekst.contains(u':') || Wyciag.mtLines[k].cmd.isEmpty();
        if (tag == "61" && !nieoznaczona) {
            zapiszOczekujaca();
            TmtOperacja op;
            CzytajPole61(Wyciag.mtLines[k].data, w, op);
            if (w.kod940Konczy && op.kod_operacji == "940")
                return true;
            Wyciag.Operacje.append(op);
            oczekujaca = int(Wyciag.Operacje.size()) - 1;
            continue;
        }
        if ((tag == "62F" || tag == "62M") && !nieoznaczona) {
            // An intermediate balance closes a page of the statement, not the reading.
            zapiszOczekujaca();
            if (tag == "62F")
                return true;
            continue;
        }
        if (Wyciag.Operacje.isEmpty())
            continue;
        TmtOperacja& op = Wyciag.Operacje.last();
        const bool dalej86 = nieoznaczona && !op.mtLines.isEmpty() && op.mtLines.last().cmd == "86";
        if ((tag == "86" && !nieoznaczona) || dalej86) {
            if (op.mtLines.isEmpty())
                AddMtLine(op.mtLines);
            ParseMtLine(op.mtLines.last(), tekst);
            if (w.swrkZPola63) {
                const QString v = GetMtSubfield(op.mtLines.last(), "63");
                const int p = int(v.indexOf(QLatin1String("SWRK ")));
                if (p >= 0) {
                    // "SWRK ", the 16-character transaction number, then the SIMP identifier.
                    op.numer_id_transakcji = v.mid(p + 5, 16);
                    op.id_simp = v.mid(p + 5 + 16, 15).trimmed();
                }
            }
        }
    }
    zapiszOczekujaca();  // a statement cut off before its closing balance
    return true;
}

bool TRaZozIz::ImportMt940(const QString& plik, const TMt940Wariant& w)
{
    QByteArray b;
    if (!ZaladujPlik(plik, b))
        return false;
    Lista = WczytajMt940(b);
    if (!Lista.isEmpty() && Lista[0].isEmpty())
        Lista.removeFirst();
    if (!Ctx.ok) {
        LogDebug("UWAGA: Import niemożliwy. Brak raportu.");
        return false;
    }

    std::shared_ptr<erp::Session> sesja;
    std::shared_ptr<erp::BusinessObject> raport;
    std::shared_ptr<erp::Collection> zapisy, kontrahenci, rachunki, definicje;
    // Taken once per reading: the report's account, the KP definition, the catch-all contractor.
    std::shared_ptr<erp::BusinessObject> rachunek, definicja, definicjaKW, nieokreslony;
    const TDefinicjaKB kp = WybranyKP >= 0 ? DefinicjeKP.value(WybranyKP) : TDefinicjaKB();
    const TDefinicjaKB kw = WybranyKW >= 0 ? DefinicjeKW.value(WybranyKW) : TDefinicjaKB();
    // The report's dates, read once: the records of the statement do not move them.
    QDate od, do_;
    // The look-ups' own queries: their texts and parameters stay from
    // operation to operation, only the SIMP id or the account changes.
    TAdoQuery simp(&DM->AC), konta(&DM->AC);
    QList<int> zapisane;
    TZapisyRaportu wRaporcie;

    auto otworz = [&] {
        if (sesja)
            return;
        sesja = std::dynamic_pointer_cast<erp::Session>(CreateSessionFromLogin(OptimaObj ? OptimaObj->Login() : nullptr));
        if (!sesja)
            throw QzError("Brak sesji ERP.");
        if (OptimaObj)
            if (auto own = erp::SessionOf(OptimaObj->Sesja()))
                own->GetLogin()->PushBackConnection(erp::ToVariant(sesja->GetConnection()), 0);
        raport = sesja->CreateObject("CDN.RaportyKB")->ItemWhere({{"BRp_BRpID", Ctx.brpId}});
        if (w.logiDebug)
            LogDebug("ix3:" + raport->Get("NumerPelny").toString());
        zapisy = sesja->CreateObject("CDN.ZapisyKB");
        kontrahenci = sesja->CreateObject("CDN.Kontrahenci");
        rachunki = sesja->CreateObject("CDN.Rachunki");
        definicje = sesja->CreateObject("CDN.DefinicjeDokumentow");
        if (w.logiDebug)
            LogDebug("ix7: defdok");
        rachunek = rachunki->ItemWhere({{"BRa_BRaID", raport->Column("BRp_BRaID")}});
        definicja = definicje->ItemWhere({{"DDf_DDfID", kp.id}});
        try {
            definicjaKW = definicje->ItemWhere({{"DDf_DDfID", kw.id}});
        } catch (const QzError&) {
            definicjaKW.reset();  // needed only by a payment out, which then fails
        }
        nieokreslony = kontrahenci->ItemWhere({{"Knt_Kod", QStringLiteral("!NIEOKREŚLONY!")}});
        od = raport->Get("DataOtw").toDate();
        do_ = raport->Get("DataZam").toDate();
    };

    auto zapisz = [&](int idx) {
        const TmtOperacja& op = Wyciag.Operacje[idx];
        if (!op.mtLines.isEmpty())
            LogMtLine(op.mtLines.first());
        const int k86 = FindMtTag(op.mtLines, "86");
        const TmtLine l86 = k86 >= 0 ? op.mtLines[k86] : TmtLine();
        if (!op.czytelna) {
            LogDebug("Operacja z nieczytelną datą lub kwotą NIE zostanie zaimportowana.");
            return;
        }
        QString konto;
        if (op.kod_operacji == "020" || op.kod_operacji == "034" || op.kod_operacji == "059")
            konto = GetMtSubfield(l86, "29");
        if (konto.isEmpty())
            konto = GetMtSubfield(l86, "38");
        if (op.data_ksiegowania < od || op.data_ksiegowania > do_) {
            const QString t = "Operacja z dnia " + DateToStr(op.data_ksiegowania, FmtDot) +
                              " wykonana poza zakresem raportu: " + DateToStr(od, FmtDot) + " - " +
                              DateToStr(do_, FmtDot) + " NIE zostanie zaimportowana.";
            LogDebug(t);
            Lista.append(t);
            if (OnListaLine)
                OnListaLine(t);
            return;
        }
        try {
            sesja->SaveState();
            auto z = zapisy->AddNew();
            // The names as literals: no text is made for them on every record.
            z->Set(QStringLiteral("Rachunek"), erp::ToVariant(rachunek));
            z->Set(QStringLiteral("RaportKB"), erp::ToVariant(raport));
            // A payment in is a KP, a payment out a KW: its definition names and numbers it.
            if (op.kwota_transakcji < 0 && !definicjaKW)
                throw QzError("Brak definicji dokumentu KW dla wypłaty z rachunku");
            z->Set(QStringLiteral("DefinicjaDokumentu"), erp::ToVariant(op.kwota_transakcji >= 0 ? definicja : definicjaKW));
            z->Set(QStringLiteral("KwotaKierunkowa"), op.kwota_transakcji);
            z->Set(QStringLiteral("KwotaKierunkowaSys"), op.kwota_transakcji);
            z->Call(QStringLiteral("UstawDomyslnaDefinicjeDokumentu"), {op.kwota_transakcji >= 0 ? 1 : -1});
            z->Set(QStringLiteral("DataDok"), op.data_ksiegowania);
            z->Set(QStringLiteral("DataKur"), op.data_waluty);
            std::shared_ptr<erp::BusinessObject> knt;
            int iban = 0, lp = 0;
            QString nazwa;
            if (SzukajKntPoZezwoleniu(simp, op.id_simp)) {
                knt = kontrahenci->ItemWhere({{"Knt_KntId", simp.AsInteger("Knt_KntId")}});
                if (Debug)  // the texts are made only for a log that shows them
                    LogDebug("Knt SIMP found: " + knt->Get("Akronim").toString() + "|" + knt->Column("Knt_Nazwa1").toString() + "|");
            } else if (SzukajPodmiotuPoRachunku(konta, konto)) {
                iban = konta.AsInteger("IBAN");
                lp = konta.AsInteger("RachunekLp");
                knt = kontrahenci->ItemWhere({{"Knt_KntId", konta.AsInteger("PodmiotID")}});
                if (Debug)  // the texts are made only for a log that shows them
                    LogDebug("Knt Bnk found: " + knt->Get("Akronim").toString() + "|" + knt->Column("Knt_Nazwa1").toString() + "|");
            } else {
                knt = nieokreslony;
                nazwa = CutAtNul(Oczysc(Laczone(l86, {u"32", u"33", u"62", u"63"})), kNadawca, kWyciag);
            }
            z->Set(QStringLiteral("Podmiot"), erp::ToVariant(knt));
            const bool ogolny =
                knt == nieokreslony || knt->Get("Akronim").toString() == QStringLiteral("!NIEOKREŚLONY!");
            if (ogolny) {
                z->Set(QStringLiteral("Nazwa1"), nazwa.mid(0, 50));
                z->Set(QStringLiteral("Nazwa2"), nazwa.mid(50, 50));
                z->Set(QStringLiteral("Nazwa3"), nazwa.mid(100, 50));
            }
            QString opis = Oczysc(Laczone(l86, {u"20", u"21", u"22", u"23", u"24", u"25", u"26", u"27", u"28"})).trimmed();
            if (!konto.isEmpty()) {
                if (!ogolny) {
                    z->Set(QStringLiteral("IBAN"), iban);
                    z->Set(QStringLiteral("RachunekNr"), konto);
                    z->Set(QStringLiteral("PodmiotRachunekLp"), lp);
                    z->Set(QStringLiteral("KontoPrzeciwstawne"), knt->Get(op.kwota_transakcji >= 0 ? "KontoOdb" : "KontoDost"));
                } else {
                    opis += " Konto:" + konto;
                }
            } else if (ogolny && !op.id_simp.isEmpty()) {
                opis += " SIMP:" + op.id_simp;
            }
            // The same operation recorded before (the statement picked again):
            // skipped, as the report's records identify it.
            opis = CutAtNul(opis, kOpis, kWyciag);
            if (wRaporcie.JuzJest(op.data_ksiegowania, op.kwota_transakcji, ogolny ? QString() : konto, opis)) {
                LogDebug(TZapisyRaportu::Pominieto(op.data_ksiegowania, op.kwota_transakcji, konto, opis));
                sesja->RestoreState(0);
                return;
            }
            z->Set(QStringLiteral("Opis"), opis);
            if (Debug)  // the texts are made only for a log that shows them
                LogDebug("Zapisuję...|" + knt->Get("Akronim").toString() + "|" + knt->Column("Knt_Nazwa1").toString() + "|");
            sesja->Save();
            zapisane << z->Get(QStringLiteral("Lp")).toInt();
        } catch (const QzError& e) {
            sesja->RestoreState(0);
            if (w.bladKonczy)
                throw;
            LogDebug("Błąd dodawania zapisu: \"" + e.Message() + "\"");
        }
    };

    // One statement is one transaction: an error that ends the import leaves nothing of it.
    // Its log lines (the statement's lines, one block per operation) are
    // written in one write when it ends: a write of their own for every
    // operation cost more than the rest of the operation's reading. None of
    // them names a record as imported (those lines follow the commit), so a
    // statement that failed has them written as they were logged.
    TLogJednostki logWyciagu;
    DM->AC.BeginUnit();
    try {
        wRaporcie.Wczytaj(Ctx.brpId);
        // The session opens with the first operation to record: a refused header opens nothing.
        bool ok = CzytajMt940(w, [&](int idx) {
            otworz();
            zapisz(idx);
        });
        if (!ok) {
            DM->AC.RollbackUnit();
            logWyciagu.Zatwierdz();
            return false;
        }
        DM->AC.CommitUnit();
        logWyciagu.Zatwierdz();
    } catch (const QzError& e) {
        DM->AC.RollbackUnit();
        logWyciagu.Zatwierdz();
        LogDebug("Błąd importu: " + e.Message());
        LogDebug("Nie zapisano żadnego zapisu z tego wyciągu.");
        Niepowodzenie();
        return false;
    }
    // Named only once the statement is in the database.
    for (int lp : zapisane)
        LogDebug("Zaimportowano zapis: " + QString::number(lp));
    LogDebug("Zaimportowano zapisów: " + QString::number(zapisane.size()));
    return true;
}
