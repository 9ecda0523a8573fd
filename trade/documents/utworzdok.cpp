/*
 * Builds one trade or warehouse document in the ERP session from the current header row (clds1_)
 * and the position rows (clds2_) of a source. It also checks whether a document with the same
 * foreign number was already booked, and records each booked source in the import register.
 * UtworzDokument resolves the contractor, fills the head, walks the positions and saves. For its
 * whole length, a TOdczytDokumentu holds a read transaction on the creator's connection, and a
 * unit log collects the lines and writes them on exit. TRejestrDokumentowPliku opens a register
 * for each file; its Zapisz and ZapiszZrodla save the session inside a work unit on the register's
 * connection, asking again there whether another program booked the source before committing.
 */
#include "trade/documents/utworzdok.h"

#include "platform/db/dberror.h"

#include "core/qzerror.h"
#include "core/log.h"
#include "core/logjednostki.h"
#include "core/textutils.h"
#include "common/importyplikow.h"
#include "common/lookups.h"
#include "common/podmiotimportu.h"
#include "common/sqlcall.h"
#include "common/writers.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/session.h"

#include <QDateTime>
#include <QFileInfo>
#include <cmath>
#include <exception>

namespace {

// A date as the program reads dates: "yyyy-mm-dd", optionally with a time.
QDateTime Data(const QString& tekst)
{
    // Tries each format in turn on the trimmed text and returns the first valid result. A text
    // matching none throws QzError of kind EConvertError, which the callers catch as an unreadable
    // date and turn into a refusal.
    const QString s = tekst.trimmed();
    for (const char* f : {"yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm"}) {
        const QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    throw QzError("'" + tekst + "' nie jest poprawną datą", "EConvertError");
}

// A number that cannot be read fails the document, naming the field and the
// value (and why, when it reads but not exactly: `dlaczego` of LiczbaDokladna).
QString BlednaWartosc(const QString& pole, const QString& wartosc, const QString& dlaczego = QString())
{
    // The reason from LiczbaDokladna is shown only when the value reads as a number at all.
    // Otherwise the raw value is quoted, so "abc" shows as itself, while "1,23456" shows the
    // too-many-decimals reason.
    double v = 0;
    const bool czyta = !dlaczego.isEmpty() && TryStrToFloatPl(wartosc, v);
    return "Błędna wartość pola " + Quoted(pole) + ": " + (czyta ? dlaczego : Quoted(wartosc)) +
           " - dokument NIE zostanie utworzony.";
}

// True when k is one of the listed values; an empty list gives false.
bool W(int k, std::initializer_list<int> lista)
{
    for (int x : lista)
        if (x == k)
            return true;
    return false;
}

}  // namespace

// Scales the number by 10^miejsc and requires a whole result within a tolerance that grows with
// its size. With miejsc 4, "1,23456" scales to 12345.6, off by 0.4, and is refused. "1,2345"
// scales to 12345 up to floating error and is returned as round(12345)/10000.
bool LiczbaDokladna(const QString& tekst, int miejsc, double& v, QString& blad)
{
    if (!TryStrToFloatPl(tekst, v)) {
        blad = "'" + tekst + "' nie jest poprawną wartością liczbową";
        return false;
    }
    const double s = v * std::pow(10.0, miejsc);
    // A scaled magnitude of 1e15 or more fails the first test, and so does NaN, since !(NaN <
    // 1e15) is true. The second test allows an absolute 1e-6 plus a few units of binary rounding
    // of the scaled value.
    if (!(std::fabs(s) < 1e15) || std::fabs(s - std::round(s)) > 1e-6 + std::fabs(s) * 4e-16) {
        blad = "'" + tekst + "' ma więcej niż " + QString::number(miejsc) + " miejsca po przecinku" +
               (miejsc == 2 ? QStringLiteral(" (ułamek grosza)") : QString());
        return false;
    }
    // v is replaced by the rounded value, so later arithmetic starts from the decimal the file
    // wrote and not from its binary neighbour.
    v = std::round(s) / std::pow(10.0, miejsc);
    return true;
}

// Kinds are compared by their thousands, so 302001 and 302000 both count as 302. A source of the
// same type as the window is always allowed; otherwise only the listed pairs are, e.g. a 302
// source into window 301000 or 307000.
bool DozwolonaPara(int rodzajZrodla, int rodzajOkna)
{
    const int z = rodzajZrodla / 1000;
    if (z == rodzajOkna / 1000)
        return true;
    switch (z) {
    case 302: return W(rodzajOkna, {301000, 307000});
    case 306: return W(rodzajOkna, {307000, 303000});
    case 309: return W(rodzajOkna, {308000, 320000});
    case 308: return rodzajOkna == 309000;
    case 320: return W(rodzajOkna, {309000, 301000});
    default: return false;
    }
}

// These are the pairs in which the contractor becomes the seller the source names. It differs from
// DozwolonaPara: same-type pairs are not included, a 306 source goes only to 307000, and a 309
// source goes only to 308000.
bool ParaSprzedawcy(int rodzajZrodla, int rodzajOkna)
{
    switch (rodzajZrodla / 1000) {
    case 302: return W(rodzajOkna, {301000, 307000});
    case 306: return rodzajOkna == 307000;
    case 309: return rodzajOkna == 308000;
    case 308: return rodzajOkna == 309000;
    case 320: return W(rodzajOkna, {309000, 301000});
    default: return false;
    }
}

// Registers itself on the creator so that DopasujTowarDialogiem can end and restart the read
// transaction around the dialog, then begins that transaction at once.
TOdczytDokumentu::TOdczytDokumentu(TTworcaDokumentu& tworca)
    : tworca_(tworca), transakcja_(tworca.aq_.Connection(), false)
{
    tworca_.odczyt_ = this;
    Zacznij();
}

TOdczytDokumentu::~TOdczytDokumentu()
{
    // Clears the pointer only while it still names this reader, so a reader registered later is
    // left in place.
    if (tworca_.odczyt_ == this)
        tworca_.odczyt_ = nullptr;
}

void TOdczytDokumentu::Zacznij()
{
    transakcja_.Zacznij();
}

void TOdczytDokumentu::Zakoncz()
{
    transakcja_.Zakoncz();
}

// Falls back to the file log when no callback is set; WriteProgramLog does the same with its own
// callback.
void TTworcaDokumentu::WriteLog(const QString& s) const
{
    if (Log)
        Log(s);
    else
        LogToFile(s);
}

void TTworcaDokumentu::WriteProgramLog(const QString& s) const
{
    if (LogProgram)
        LogProgram(s);
    else
        LogToFile(s);
}

QString TTworcaDokumentu::Naglowek(const QString& pole) const
{
    // The callers treat a QzError from this read as the field being absent and log "Brak pola" or
    // take a default.
    return clds1_.AsString(pole);
}

QString TTworcaDokumentu::Pozycja(const QString& pole) const
{
    return clds2_.AsString(pole);
}

bool TTworcaDokumentu::PolePozycji(const QString& pole, QString& wartosc) const
{
    // A field the source lacks is usual (an optional column): told without an exception per position.
    if (!clds2_.HasField(pole))
        return false;
    wartosc = clds2_.AsString(pole);
    return true;
}

// Returns true only after the document is saved. Once a document object exists, each refusal logs
// its reason and returns through porzuc, which takes the unsaved object out of the session.
// ostatniId_, ostatniNumer_ and zapisalInny_ are reset first and then hold the outcome for the
// caller. A QzError is logged and answered with false, unless BladZatrzymujePrace says it stops
// the run; then it is rethrown.
bool TTworcaDokumentu::UtworzDokument(const std::shared_ptr<erp::Session>& sesja, int rodzajZrodla, int rodzaj,
                                      bool strictKnt, bool strictTow)
{
    const bool petrax = wariant == Wariant::Petrax;
    // The Petrax variant never refuses because a contractor or goods are missing, so both strict
    // flags are forced off.
    if (petrax)
        strictKnt = strictTow = false;
    ostatniId_ = 0;
    ostatniNumer_.clear();
    zapisalInny_ = false;
    // The document's log lines (a warning per position is common) go to the
    // log in one write once it is done, made or not; an exception leaving
    // here writes them as withdrawn, and a kill meanwhile leaves none.
    TLogJednostki logDokumentu;
    // Compares the number of uncaught exceptions at construction with the number at destruction.
    // An equal count means a normal return, true or false, and the lines are committed. A higher
    // count means an exception is passing, and the log is not committed.
    struct Wpisz {
        TLogJednostki& log;
        const int wyjatki = std::uncaught_exceptions();
        ~Wpisz()
        {
            if (std::uncaught_exceptions() == wyjatki)
                log.Zatwierdz();
        }
    } wpisz{logDokumentu};
    // The read transaction begins here and is ended by odczyt.Zakoncz before anything is written.
    TOdczytDokumentu odczyt(*this);
    // The code starts as the catch-all contractor's, and this is what the final error message
    // names if the run fails before a code is read.
    QString kod = cfg_.StrNIEOKRESLONY;
    std::shared_ptr<erp::BusinessObject> dok;
    // Returns false so that a refusal can be written as return porzuc(); before dok exists, it
    // only returns false.
    auto porzuc = [&] {
        // Nothing of a stopped document may reach the database with a later Save.
        if (dok && sesja)
            sesja->RemoveObject(dok);
        return false;
    };
    try {
        // Contractor.
        int typNB = 1;
        try {
            const QString t = Naglowek("TYP_NB").trimmed();
            bool ok = false;
            // An empty TYP_NB gives 0, and a value that is not a whole number gives 1. A missing
            // field also leaves 1, since typNB keeps its initial value.
            typNB = t.isEmpty() ? 0 : t.toInt(&ok);
            if (!t.isEmpty() && !ok)
                typNB = 1;
        } catch (const QzError&) {
            WriteLog("Brak pola " + Quoted("TYP_NB"));
        }
        auto kontrahenci = sesja->CreateObject("CDN.Kontrahenci");
        bool kodPodany = false;
        try {
            const QString k = Naglowek(cfg_.Str_f_KodKontrahenta).trimmed();
            // An empty contractor code refuses the document, except for Petrax, which keeps the
            // catch-all code. A missing code field is only logged.
            if (k.isEmpty()) {
                if (!petrax) {
                    WriteLog("Pusty kod kontrahenta!");
                    return false;
                }
            } else {
                kod = k;
                kodPodany = true;
                WriteLog("Knt_Kod:" + kod);
            }
        } catch (const QzError&) {
            WriteLog("Brak pola " + Quoted(cfg_.Str_f_KodKontrahenta));
        }
        QString nip;
        try {
            nip = Naglowek(cfg_.Str_f_NIP).trimmed();
        } catch (const QzError&) {
            WriteLog("Brak pola " + Quoted(cfg_.Str_f_NIP));
        }
        // One normal form of tax ids for every look-up ("PL 111-222-33-44" is 1112223344).
        nip = NormalizujNip(nip);
        WriteProgramLog("nasz nip: " + NipFirmy + " knt_nip: " + nip);
        WriteProgramLog("tsrc: " + QString::number(rodzajZrodla) + " tdest: " + QString::number(rodzaj));

        qint64 kntId = 0;
        bool stop = false;
        // The catch-all contractor; without it the document cannot be made.
        auto zastepczy = [&](const QString& komunikat) {
            // KontrahentZastepczy answers 0 or less when there is no catch-all contractor; stop is
            // then set, and the check after resolution refuses the document.
            if (const qint64 bezDanych = KontrahentZastepczy(); bezDanych > 0) {
                kntId = bezDanych;
                kod = cfg_.StrNIEOKRESLONY;
                WriteLog(komunikat.isEmpty() ? "Zmieniam na " + Quoted(kod) + "." : komunikat);
            } else {
                WriteLog("Brak kontrahenta " + Quoted(cfg_.StrNIEOKRESLONY) +
                         " w Optimie - dokument bez kontrahenta nie zostanie utworzony.");
                stop = true;
            }
        };
        // Each key by the one rule of every import (common/podmiotimportu.h):
        // a key held only by an inactive contractor refuses the document
        // naming it, never the catch-all in its place.
        QString odmowa;
        // Returns true when the look-up settled the matter either way: found sets kntId and kod,
        // and refused records the reason and stops. Not found returns false, so the caller can try
        // the next key.
        auto przyjmij = [&](const TPodmiotImportu& p) {
            if (p.Znaleziony()) {
                kntId = p.Id;
                kod = p.Kod;
            } else if (p.Odmowiony()) {
                odmowa = p.Odmowa;
                stop = true;
            }
            return p.Znaleziony() || p.Odmowiony();
        };
        // When nothing is found by tax id, strict mode stops, and otherwise the catch-all
        // contractor is taken. An empty tax id is looked up like any other.
        auto poNip = [&] {
            if (przyjmij(SzukajPodmiotuImportu(aq_, TDanePodmiotu::PoNip(nip))))
                return;
            WriteLog("Brak kontrahenta z NIP: " + Quoted(nip));
            if (strictKnt) {
                stop = true;
                return;
            }
            zastepczy(QString());
        };
        bool wybrany = false;
        if (!petrax && ParaSprzedawcy(rodzajZrodla, rodzaj)) {
            // A document the own company received (a purchase invoice, a
            // receipt, an order to a supplier): its contractor is the seller
            // of the source, whoever the file names as the buyer; without
            // that seller in the ERP the document is not made.
            wybrany = true;
            QString snip;
            try {
                snip = Naglowek("SNIP").trimmed();
            } catch (const QzError&) {
                WriteLog("Brak pola " + Quoted("SNIP"));
            }
            // A document bought by someone else is not our purchase: booking
            // it on the seller would put a stranger's invoice in our books.
            if (!nip.isEmpty() && nip != NormalizujNip(NipFirmy)) {
                if (NipFirmy.isEmpty())
                    WriteLog("Błąd: nabywca dokumentu ma NIP " + Quoted(nip) +
                             ", a NIP naszej firmy nie jest ustawiony (NipFirmy) - nie można sprawdzić, czy dokument "
                             "jest nasz. Dokument NIE zostanie utworzony.");
                else
                    WriteLog("Błąd: nabywca dokumentu (NIP " + Quoted(nip) + ") nie jest naszą firmą (NIP " +
                             Quoted(NormalizujNip(NipFirmy)) + ") - dokument NIE zostanie utworzony.");
                return false;
            }
            WriteLog("zamiana: sprzedawca-->knt. NIP:" + snip);
            // From here nip is the seller's. In this branch no catch-all contractor is taken, so
            // an empty or unknown seller tax id refuses the document.
            nip = NormalizujNip(snip);
            if (!nip.isEmpty() && przyjmij(SzukajPodmiotuImportu(aq_, TDanePodmiotu::PoNip(nip)))) {
                // przyjmij answered true with a reason set, so the seller's key belongs only to an
                // inactive contractor.
                if (!odmowa.isEmpty()) {
                    WriteLog("Błąd: " + odmowa + " - dokument NIE zostanie utworzony.");
                    return false;
                }
            } else {
                WriteLog("Brak kontrahenta z NIP: " + Quoted(snip));
                WriteLog("Nie znaleziono w Optimie sprzedawcy dokumentu (NIP " + Quoted(snip) +
                         ") - dokument NIE zostanie utworzony.");
                return false;
            }
        }
        if (!wybrany && petrax && !kodPodany && !nip.isEmpty()) {
            // A goods issue names its buyer by tax id only: the catch-all
            // contractor is for a buyer that is not in the ERP, never in
            // place of one that is.
            wybrany = true;
            poNip();
        }
        // The code is tried first, and the tax id only when the code finds nothing. A QzError from
        // the code look-up is swallowed and leaves kntId at 0, which the check below turns into a
        // refusal naming the code.
        if (!wybrany) {
            // Also a seller pair whose payer is not the own company: by code, then by tax id.
            try {
                if (!przyjmij(SzukajPodmiotuImportu(aq_, TDanePodmiotu::PoKodzie(kod)))) {
                    WriteLog("Brak kontrahenta: " + Quoted(kod));
                    poNip();
                }
            } catch (const QzError&) {
            }
        }
        if (!odmowa.isEmpty()) {
            WriteLog("Błąd: " + odmowa + " - dokument NIE zostanie utworzony.");
            return false;
        }
        // When stop is set, a reason has already been logged; a bare kntId of 0 gets its own
        // message here.
        if (stop || kntId <= 0) {
            if (!stop)
                WriteLog("Brak kontrahenta " + Quoted(kod) + " w Optimie - dokument nie zostanie utworzony.");
            return false;
        }
        auto knt = kontrahenci->ItemWhere({{"Knt_KntId", kntId}});

        // Document head.
        auto dokumenty = sesja->CreateObject("CDN.DokumentyHaMag");
        // From here dok exists, so every refusal goes through porzuc to take it out of the
        // session.
        dok = dokumenty->AddNew();
        auto glowa = [&] {
            dok->Set("Bufor", 1);
            dok->Set("Rodzaj", rodzaj);
            dok->Set("TypDokumentu", rodzaj / 1000);
            dok->Set("TypNB", typNB);
            dok->Set("DataDok", QDateTime::currentDateTime());
        };
        // For Petrax, a failure while setting the head goes on to the outer catch and fails the
        // document; other variants log it and continue.
        if (petrax) {
            glowa();
        } else {
            try {
                glowa();
            } catch (const QzError& e) {
                WriteLog("Błąd inicjacji dokumentu: " + e.Message());
            }
        }
        // The issue date is the document's own: one that is empty or does
        // not read refuses the document, never today's in its place; so does
        // a sale date that does not read (an empty one is the ERP's). A
        // source without the field at all is dated today, as it always was.
        {
            QString d;
            bool jest = true;
            try {
                d = Naglowek(cfg_.Str_f_Data);
            } catch (const QzError&) {
                jest = false;
            }
            if (!jest) {
                WriteLog("Brak pola " + Quoted(cfg_.Str_f_Data) + " - dla DataWys przyjmuję datę bieżącą");
                dok->Set("DataWys", QDateTime::currentDateTime());
            } else {
                QDateTime dw;
                try {
                    dw = Data(d);
                } catch (const QzError&) {
                }
                // The parse error from Data is caught and seen as an invalid dw, so the refusal
                // names the field and the raw value.
                if (!dw.isValid()) {
                    WriteLog(BlednaWartosc(cfg_.Str_f_Data, d));
                    return porzuc();
                }
                dok->Set("DataWys", dw);
            }
        }
        {
            QString d;
            bool jest = true;
            try {
                d = Naglowek("DATA_OPERACJI");
            } catch (const QzError&) {
                jest = false;
            }
            if (!jest) {
                WriteLog("Brak pola " + Quoted("DATA_OPERACJI") + " - przyjmuję datę bieżącą");
                dok->Set("DataSprzedazy", QDateTime::currentDateTime());
            } else if (!d.trimmed().isEmpty()) {
                QDateTime ds;
                try {
                    ds = Data(d);
                } catch (const QzError&) {
                }
                if (!ds.isValid()) {
                    WriteLog(BlednaWartosc("DATA_OPERACJI", d));
                    return porzuc();
                }
                dok->Set("DataSprzedazy", ds);
            }
        }
        dok->Set("Podmiot", erp::ToVariant(knt));
        dok->Set("Odbiorca", erp::ToVariant(knt));
        // Only a document on the catch-all contractor keeps the tax id and name that the source
        // gave; JuzUtworzony later compares those kept values.
        if (kod == cfg_.StrNIEOKRESLONY) {
            QString nazwa;
            try {
                nazwa = Naglowek("NAZWA").trimmed();
            } catch (const QzError&) {
            }
            ZachowajStronePliku(dok, nip, nazwa);
        }

        auto formy = sesja->CreateObject("CDN.FormyPlatnosci");
        // Falls back to the payment form named "gotówka"; failing to find it is only logged.
        auto gotowka = [&] {
            try {
                dok->Set("FormaPlatnosci", erp::ToVariant(formy->ItemWhere({{"FPl_Nazwa", QStringLiteral("gotówka")}})));
            } catch (const QzError& e) {
                WriteLog("Błąd ustalania formy płatności: " + Quoted(e.Message()));
            }
        };
        // Answers the name of the form now set on the document, or empty when none is set; the
        // series and due-date rules read it.
        auto nazwaFormy = [&]() -> QString {
            auto f = std::dynamic_pointer_cast<erp::BusinessObject>(erp::FromVariant(dok->Get("FormaPlatnosci")));
            return f ? f->Get("Nazwa").toString() : QString();
        };
        auto magazyn = [&](const QString& symbol) {
            if (SzukajMagazynu(aq_, symbol))
                dok->Set("MagazynZrodlowyID", aq_.AsInteger("Mag_MagId"));
            else
                WriteLog("Nie znaleziono magazynu o symbolu " + Quoted(symbol));
        };
        // Payment, warehouse and series are set for Petrax and for kinds 301000, 302000, 307000,
        // 308000 and 320000 only.
        if (petrax || W(rodzaj, {301000, 302000, 307000, 308000, 320000})) {
            // Payment.
            QString nazwa;
            bool brakPola = false;
            try {
                nazwa = Naglowek(cfg_.Str_f_FormaPlatnosci);
            } catch (const QzError& e) {
                brakPola = true;
                WriteLog("Brak pola " + Quoted(cfg_.Str_f_FormaPlatnosci) + " - przyjmuję " + Quoted("gotówka") +
                         "  (" + e.Message() + ")");
                gotowka();
            }
            // An empty payment name leaves the document's payment form as it was.
            if (!brakPola && !nazwa.isEmpty()) {
                WriteLog("Ustawiam płatność: " + Quoted(nazwa) + "...");
                QString mapowana;
                bool jest = false;
                // The first case-insensitive match in the map wins, and later duplicate keys are
                // ignored.
                for (const auto& [k, v] : MapaPlatnosci.Rows())
                    if (!jest && k.compare(nazwa, Qt::CaseInsensitive) == 0) {
                        mapowana = v;
                        jest = true;
                    }
                if (!jest) {
                    WriteLog("Nie znaleziono odpowiedniej nazwy płatności w mapie dla źródłowej płatnosci o nazwie " +
                             Quoted(nazwa));
                    // Outside Petrax, an unmapped payment refuses the document; Petrax logs it and
                    // falls back to cash.
                    if (!petrax)
                        return porzuc();
                    WriteLog("Błąd ustalania formy płatności: " + Quoted("Brak formy płatności " + nazwa));
                    gotowka();
                } else {
                    try {
                        dok->Set("FormaPlatnosci", erp::ToVariant(formy->ItemWhere({{"FPl_Nazwa", mapowana}})));
                        WriteLog("Ustawiono platność: " + Quoted(mapowana));
                    } catch (const QzError& e) {
                        WriteLog("Błąd ustalania formy płatności: " + Quoted(e.Message()));
                        if (!petrax)
                            return porzuc();
                        gotowka();
                    }
                }
            }
            // The warehouse with the symbol MAGAZYN is set first; a FAP invoice then switches it
            // to PRZELEWOWE.
            magazyn("MAGAZYN");
            // Series.
            QString symbol;
            // The series follows the kind. 302000 gives FAP when the fap flag is on and the form
            // set above is named przelew, and FA otherwise; 301000 gives FZ, 307000 PZ and 308000
            // RO. 320000 and Petrax's other kinds get no series here.
            if (rodzaj == 302000) {
                if (Flaga(cfg_.Str_ustawiaj_fap) && nazwaFormy() == "przelew") {
                    symbol = "FAP";
                    magazyn("PRZELEWOWE");
                } else {
                    symbol = "FA";
                }
            } else if (rodzaj == 301000) {
                symbol = "FZ";
            } else if (rodzaj == 307000) {
                symbol = "PZ";
            } else if (rodzaj == 308000) {
                symbol = "RO";
            }
            if (!symbol.isEmpty()) {
                auto defs = sesja->CreateObject("CDN.DefinicjeDokumentow");
                erp::SetProperty(dok->Get("Numerator"), "DefinicjaDokumentu",
                                 erp::ToVariant(defs->ItemWhere({{"DDf_Symbol", symbol}})));
            }
        }
        if (Flaga(cfg_.Str_ustawiaj_kod_magazynu)) {
            // This read is not wrapped, so a missing warehouse field throws to the outer catch and
            // the document is not made.
            const QString symbol = Naglowek(cfg_.str_f_Magazyn);
            WriteLog("Ustawiam Magazyn na " + Quoted(symbol));
            magazyn(symbol);
        }
        try {
            const QString numer = Naglowek(cfg_.Str_f_NumerDokumentu);
            // The foreign number and category text are taken only for kinds 301000, 307000 and
            // 308000.
            if (!numer.isEmpty() && W(rodzaj, {301000, 307000, 308000})) {
                if (Flaga(cfg_.Str_ustaw_numer_obcy))
                    dok->Set("NumerObcy", numer);
                if (Flaga(cfg_.Str_pobieraj_opis_kategorii_z_numeru_pelnego)) {
                    dok->Set("KategoriaOpis", numer);
                    WriteLog("Ustawiam Opis Kat na " + Quoted(numer));
                }
            }
        } catch (const QzError&) {
            WriteLog("Brak pola " + Quoted(cfg_.Str_f_NumerDokumentu));
        }
        try {
            const QString opis = Naglowek(cfg_.Str_f_Opis);
            if (!opis.isEmpty() && Flaga(cfg_.Str_doklej_opis_do_dok))
                dok->Set("Uwagi", opis);
        } catch (const QzError&) {
            WriteLog("Brak pola " + Quoted(cfg_.Str_f_Opis));
        }
        QString waluta;
        try {
            waluta = Naglowek(cfg_.Str_f_Waluta);
        } catch (const QzError&) {
            WriteLog("Brak pola " + Quoted(cfg_.Str_f_Waluta) + " - przyjmuję " + Quoted("PLN"));
            waluta = "PLN";
            dok->Set("WalutaSymbol", waluta);
        }
        // A missing currency field gives PLN, while a field that is present but empty sets no
        // currency at all.
        if (!waluta.isEmpty()) {
            dok->Set("WalutaSymbol", waluta);
            // For a foreign currency, all three rate fields are read, but they are set only when
            // TYPKURSU is not empty. A missing field, a type that is not a whole number or an
            // unreadable rate date refuses the document outside Petrax.
            if (waluta != "PLN") {
                try {
                    const QString typ = Naglowek("TYPKURSU").trimmed();
                    const double kurs = StrToAmountPl(Naglowek("KURS"));
                    const QString dataKursu = Naglowek("DATAKURSU");
                    if (!typ.isEmpty()) {
                        // Only a whole number names a rate type.
                        bool ok = false;
                        const qlonglong id = typ.toLongLong(&ok);
                        if (!ok)
                            throw QzError("TYPKURSU nie jest liczbą całkowitą", "EConvertError");
                        const QDateTime dk = Data(dataKursu);
                        auto typy = sesja->CreateObject("CDN.TypyKursowWalut");
                        dok->Set("TypKursuWaluty", erp::ToVariant(typy->ItemWhere({{"WKu_WKuID", id}})));
                        dok->Set("KursL", kurs);
                        dok->Set("DataKur", dk);
                    }
                } catch (const QzError&) {
                    WriteLog("UWAGA: Brak kursu waluty (KURS), daty kursu (DATAKURSU) lub typu kursu (TYPKURSU).");
                    if (!petrax)
                        return porzuc();
                }
            }
        }
        // Due date.
        bool okD = false;
        // A term setting that is not a whole number gives 30 days.
        int dni = cfg_.StrDomTermPlat.trimmed().toInt(&okD);
        if (!okD)
            dni = 30;
        // The due date counts from the sale date, or from now when the document has none.
        auto dataSprzedazy = [&] {
            QDateTime d = dok->Get("DataSprzedazy").toDateTime();
            return d.isValid() ? d : QDateTime::currentDateTime();
        };
        // A due date written that does not read refuses the document by
        // name; only one the source leaves out takes the default term.
        QString termin;
        bool jestTermin = true;
        try {
            termin = Naglowek(cfg_.Str_f_Termin).trimmed();
        } catch (const QzError&) {
            jestTermin = false;
        }
        // Checked before anything is set: a due date that is written but does not parse refuses
        // the document.
        if (jestTermin && !termin.isEmpty()) {
            QDateTime d;
            try {
                d = Data(termin);
            } catch (const QzError&) {
            }
            if (!d.isValid()) {
                WriteLog(BlednaWartosc(cfg_.Str_f_Termin, termin));
                return porzuc();
            }
        }
        try {
            // An empty value gives the sale date plus the default term, e.g. plus 30 days. A
            // missing field gives the same for non-cash forms and the sale date itself for cash.
            const QString t = Naglowek(cfg_.Str_f_Termin);
            if (!t.isEmpty())
                dok->Set("Termin", Data(t));
            else
                dok->Set("Termin", dataSprzedazy().addDays(dni));
        } catch (const QzError&) {
            if (nazwaFormy() != "gotówka") {
                WriteLog("Brak pola " + Quoted(cfg_.Str_f_Termin) + " - przyjmuję " + LiczbaPoPolsku(dni, "dzień", "dni", "dni"));
                dok->Set("Termin", dataSprzedazy().addDays(dni));
            } else {
                WriteLog("Brak pola " + Quoted(cfg_.Str_f_Termin) + " - dla płatności " + Quoted("gotówka") +
                         " - przyjmuję termin równy dacie sprzedaży");
                dok->Set("Termin", dataSprzedazy());
            }
        }

        // Positions.
        auto elementy = dok->Children("Elementy");
        bool pominDalsze = false;
        // Positions are read from the current row of clds2_ onwards, and the cursor is left at
        // Eof.
        for (; !clds2_.Eof(); clds2_.Next()) {
            QString kodTw, kodDostawcy, numerKat, vatFlaga, vat, opis, nazwa, cena, ean, jm;
            try {
                // In this order; the first field the source lacks leaves itself and those after it empty.
                const QString pola[] = {cfg_.Str_f_KodTowaru, QStringLiteral("NUMER_KATALOGOWY"),
                                        QStringLiteral("STAWKA_VAT_FLAGA"), QStringLiteral("STAWKA_VAT"),
                                        QStringLiteral("OPIS"), QStringLiteral("NAZWA"), QStringLiteral("CENA_NETTO"),
                                        QStringLiteral("EAN"), QStringLiteral("JM")};
                QString* cele[] = {&kodTw, &numerKat, &vatFlaga, &vat, &opis, &nazwa, &cena, &ean, &jm};
                // Stops at the first field PolePozycji reports missing, leaving that field and
                // every later target empty.
                for (int i = 0; i < 9 && PolePozycji(pola[i], *cele[i]); ++i) {
                }
                // The source's own code is kept as the supplier's code before the EAN and supplier
                // look-ups replace kodTw.
                kodDostawcy = kodTw;
                // The price is kept with a decimal comma for the matching dialog only; the booked
                // price is read again below.
                cena.replace('.', ',');
            } catch (const QzError&) {
            }
            bool jestJm = false;
            // The unit map is matched case-insensitively and the first match wins. An unmapped
            // unit refuses the document outside Petrax, and Petrax keeps the source unit.
            for (const auto& [k, v] : MapaJednostek)
                if (!jestJm && k.compare(jm, Qt::CaseInsensitive) == 0) {
                    jm = v;
                    jestJm = true;
                }
            if (!jestJm) {
                WriteLog("Nie znaleziono odpowiedniej jednostki w mapie dla źródłowej jednostki o nazwie " +
                         Quoted(jm));
                if (!petrax)
                    return porzuc();
            }
            try {
                // The configured EAN field overwrites the ean read above; the goods code found by
                // it replaces the source code, with a warning when they differ.
                if (PolePozycji(cfg_.Str_f_EAN, ean))
                    KodZEan(ean, kodTw);
            } catch (const QzError&) {
            }
            try {
                // A supplier code mapped to an own goods code takes precedence over the EAN
                // result.
                const QString twr = KodTowaruPoKodzieDostawcy(aq_, kodDostawcy);
                if (!twr.isEmpty() && twr != kodTw) {
                    kodTw = twr;
                    WriteLog("Produkt rozpoznany jako  " + Quoted(kodTw) + " na podstawie Kodu u Dostawcy " +
                             Quoted(kodDostawcy) + ".");
                }
            } catch (const QzError&) {
            }
            // Asks the matching dialog only while the user has not chosen to skip further dialogs
            // and a dialog callback is set; the dialog may replace kodTw.
            auto dopasuj = [&](const QString& szukany, bool poEan) {
                if (pominDalsze || !DopasujTowar)
                    return;
                TTowarZrodlowy z;
                z.szukany = szukany;
                z.poEan = poEan;
                z.kod = kodDostawcy;
                z.ean = ean;
                z.numerKat = numerKat;
                z.vatFlaga = vatFlaga;
                z.vat = vat;
                z.opis = opis;
                z.nazwa = nazwa;
                z.waluta = waluta;
                z.cenaNetto = cena;
                z.jm = jm;
                z.dostawcaId = int(kntId);
                DopasujTowarDialogiem(z, kodTw, pominDalsze);
            };
            // Order of attempts: a code that names no goods goes to the dialog, or refuses in
            // strict mode. With no code, the EAN is tried, then the PLU, then the dialog.
            if (!kodTw.isEmpty() && !JestTowarOKodzie(aq_, kodTw)) {
                if (strictTow) {
                    WriteLog("Brak w optimie towaru o kodzie: " + Quoted(kodTw));
                    return porzuc();
                }
                dopasuj(kodTw, false);
            }
            if (kodTw.isEmpty() && !ean.isEmpty() && !SzukajTowaruPoEan(aq_, ean)) {
                if (SzukajTowaruPoPlu(aq_, ean)) {
                    kodTw = aq_.AsString("Twr_Kod");
                } else if (strictTow) {
                    WriteLog("Brak w optimie towaru o kodzie EAN: " + Quoted(ean));
                    return porzuc();
                } else {
                    dopasuj(ean, true);
                }
            }
            // A position whose code still names no goods is left out, or refuses the document in
            // strict mode.
            if (!JestTowarOKodzie(aq_, kodTw)) {
                WriteLog("Uwaga: brak w Optimie towaru o EAN " + Quoted(ean) + " i kodzie " + Quoted(kodTw) +
                         " - pozycja NIE zostanie dodana.");
                if (strictTow)
                    return porzuc();
                continue;
            }
            // This read is not wrapped, so a missing quantity field throws to the outer catch and
            // fails the document.
            const QString ilosc = Pozycja(cfg_.Str_f_IloscTowaru);
            if (kodTw.isEmpty() || ilosc.isEmpty()) {
                WriteLog("Brak kodu lub ilości: element NIE zostanie dodany.");
                if (strictTow)
                    return porzuc();
                continue;
            }
            // The position is added before its numbers are checked; a refusal after this point
            // removes the whole document through porzuc.
            auto el = elementy->AddNew();
            el->Set("TowarKod", kodTw);
            // A field the profile names but the table lacks is only logged; a
            // value present but unreadable stops the document (never a 0.00 price).
            QString c;
            try {
                if (!PolePozycji(cfg_.Str_f_Cena, c))
                    WriteLog("Brak pola " + Quoted(cfg_.Str_f_Cena));
            } catch (const QzError&) {
                WriteLog("Brak pola " + Quoted(cfg_.Str_f_Cena));
            }
            // A price or quantity of more than four decimals, a value with a
            // part of a grosz: no rounding books another number than the file's.
            double v = 0;
            QString blad;
            // An empty price leaves CenaWWD unset. A price with more than four decimals refuses
            // the document.
            if (!c.isEmpty()) {
                if (!LiczbaDokladna(c, 4, v, blad)) {
                    WriteLog(BlednaWartosc(cfg_.Str_f_Cena, c, blad));
                    return porzuc();
                }
                el->Set("CenaWWD", v);
            }
            if (!LiczbaDokladna(ilosc, 4, v, blad)) {
                WriteLog(BlednaWartosc(cfg_.Str_f_IloscTowaru, ilosc, blad));
                return porzuc();
            }
            el->Set("IloscJM", v);
            QString w;
            try {
                if (!PolePozycji(cfg_.Str_f_Wartosc, w))
                    WriteLog("Brak pola " + Quoted(cfg_.Str_f_Wartosc));
            } catch (const QzError&) {
                WriteLog("Brak pola " + Quoted(cfg_.Str_f_Wartosc));
            }
            // A value, when present, overrides the price with value divided by quantity, rounded
            // to four decimals: 10,00 over 3 units gives 3,3333. A zero quantity only logs and
            // keeps the price.
            if (!w.isEmpty()) {
                if (!LiczbaDokladna(w, 2, v, blad)) {
                    WriteLog(BlednaWartosc(cfg_.Str_f_Wartosc, w, blad));
                    return porzuc();
                }
                const double il = el->Get("IloscJM").toDouble();
                if (il == 0)
                    WriteLog("Brak pola " + Quoted(cfg_.Str_f_Wartosc));
                else
                    el->Set("CenaWWD", std::round(v / il * 10000.0) / 10000.0);
            }
            try {
                QString o;
                if (!PolePozycji(QStringLiteral("OPIS"), o))
                    WriteLog("Brak pola " + Quoted("OPIS"));
                else if (!o.isEmpty() && Flaga(cfg_.Str_doklejaj_opisy_do_poz))
                    el->Set("TowarOpis", o);
            } catch (const QzError&) {
                WriteLog("Brak pola " + Quoted("OPIS"));
            }
            try {
                QString a;
                if (!PolePozycji(cfg_.Str_f_TENATRYBUT_KOD, a))
                    WriteLog("Brak pola " + Quoted(cfg_.Str_f_TENATRYBUT_KOD) +
                             " lub nie zdefiniowano w Optimie takiego atrybutu");
                else if (!a.isEmpty() && !a.startsWith("brak") && Flaga(cfg_.Str_doklejaj_TENATRYBUT_jako_atr1_pozycji)) {
                    if (!DodajAtrybutPozycji(el, dok->Get("TypDokumentu"), cfg_.Str_f_TENATRYBUT_KOD, a)) {
                        WriteLog("Nie zdefiniowano w Optimie atrybutu towaru o nazwie " +
                                 Quoted(cfg_.Str_f_TENATRYBUT_KOD));
                    }
                }
            } catch (const QzError&) {
                WriteLog("Brak pola " + Quoted(cfg_.Str_f_TENATRYBUT_KOD) +
                         " lub nie zdefiniowano w Optimie takiego atrybutu");
            }
            // Lets the caller's window handle events between positions.
            if (ProcessEvents)
                ProcessEvents();
        }

        // The count includes only positions that reached AddNew, so a run that left every row out
        // refuses the document here.
        if (elementy->Count() == 0) {
            // A document whose positions could not be read or were all left out is not made.
            WriteLog("Brak pozycji do dodania: dokument NIE zostanie utworzony.");
            return porzuc();
        }
        // Reading is done; the transaction is ended before anything is written.
        odczyt.Zakoncz();
        // Without a ZapiszDokument callback, the session is saved directly. A callback that
        // returns false sets zapisalInny_ for the caller, and the document is removed.
        if (!ZapiszDokument) {
            sesja->Save();
        } else if (!ZapiszDokument(sesja, dok)) {
            zapisalInny_ = true;
            return porzuc();
        }
        ostatniId_ = dok->ID();
        ostatniNumer_ = dok->Get("NumerPelny").toString();
        // The document attribute is added after the save, since it needs the saved document's id.
        // A failure here is only logged, and the document stays made.
        try {
            const QString atr = Naglowek("ATRYBUT_DOK");
            if (!atr.isEmpty() && !atr.startsWith("brak") && Flaga(cfg_.Str_doklejaj_ATRYBUTDOK_do_dokumentu) &&
                SzukajDefAtrybutu(aq_, cfg_.Str_f_ATRYBUTDOK_KOD, 4)) {
                const int deaId = aq_.AsInteger("DeA_DeAId");
                DodajAtrybutDok(aq_, cfg_.Str_f_ATRYBUTDOK_KOD, deaId, atr, int(ostatniId_));
            }
        } catch (const QzError&) {
            WriteLog("Brak pola " + Quoted(cfg_.Str_f_ATRYBUTDOK_KOD) +
                     " lub nie zdefiniowano w Optimie takiego atrybutu");
        }
        WriteLog("Utworzono dokument: " + ostatniNumer_);
        return true;
    } catch (const QzError& e) {
        // The unsaved document is removed before the error is classified, so a rethrown error also
        // leaves nothing in the session.
        WriteLog("Nie udało się utworzyć dokumentu dla kontrahenta " + Quoted(kod) + ". Błąd: " + Quoted(e.Message()));
        porzuc();
        // A company held by another program or a full disk is no fault of
        // this document: the caller stops the run and the source stays.
        if (BladZatrzymujePrace(e))
            throw;
        return false;
    }
}

// Replaces kod with the goods code found by EAN, warning when the source named another code. It
// returns false and leaves kod as it is when the EAN is empty or unknown.
bool TTworcaDokumentu::KodZEan(const QString& ean, QString& kod)
{
    if (ean.isEmpty() || !SzukajTowaruPoEan(aq_, ean))
        return false;
    const QString twr = aq_.AsString("Twr_Kod");
    if (!kod.isEmpty() && kod != twr)
        WriteLog("Uwaga: kodowi EAN " + Quoted(ean) + " w bazie odpowiada produkt o kodzie " + Quoted(twr) +
                 " zamiast importowanego " + Quoted(kod));
    kod = twr;
    return true;
}

// Returns 0 without showing anything when skipping is on or no callback is set. Otherwise the
// dialog's answer decides: skip sets pomin for the rest of the run, a chosen item replaces kod,
// and an added item replaces it only when zDodaniem is true.
int TTworcaDokumentu::DopasujTowarDialogiem(const TTowarZrodlowy& z, QString& kod, bool& pomin, bool zDodaniem)
{
    if (pomin || !DopasujTowar)
        return 0;
    QString ret;
    // The dialog sees the goods as they are now and may add some: no
    // snapshot of this document's reads is held while it is open.
    if (odczyt_)
        odczyt_->Zakoncz();
    const int wynik = DopasujTowar(z, ret);
    if (odczyt_)
        odczyt_->Zacznij();
    if (wynik == DopasowaniePomin) {
        pomin = true;
    } else if (wynik == DopasowanieWybrano) {
        WriteLog(z.poEan ? "Zamiana towaru z EAN:" + Quoted(z.ean) + " na " + Quoted(ret)
                         : "Zamiana " + Quoted(kod) + " na " + Quoted(ret));
        kod = ret;
    } else if (wynik == DopasowanieDodano && zDodaniem) {
        WriteLog(z.poEan ? "Dodano towar o EAN: " + Quoted(z.ean) + " jako nowy o kodzie: " + Quoted(ret)
                         : "Dodano towar o kodzie: " + Quoted(kod) + " jako nowy o kodzie: " + Quoted(ret));
        kod = ret;
    }
    return wynik;
}

// Returns false and adds nothing when SzukajDefAtrybutu finds no definition; otherwise the new
// attribute takes the definition id from aq_'s current row.
bool TTworcaDokumentu::DodajAtrybutPozycji(const std::shared_ptr<erp::BusinessObject>& el, const QVariant& typDokumentu,
                                           const QString& kod, const QString& wartosc)
{
    if (!SzukajDefAtrybutu(aq_, kod, 1))
        return false;
    auto atr = el->Children("Atrybuty")->AddNew();
    atr->Set("TypDokumentu", typDokumentu);
    atr->Set("DeAId", aq_.AsInteger("DeA_DeAId"));
    atr->Set("Kod", kod);
    atr->Set("Wartosc", wartosc);
    return true;
}

// TypDokumentu here is rodzaj divided by 1000 and rounded to the nearest whole number, so 302500
// gives 303, where UtworzDokument's integer division gives 302. The contractor is set only when
// one is given.
std::shared_ptr<erp::BusinessObject> TTworcaDokumentu::NowyDokument(const std::shared_ptr<erp::Session>& sesja,
                                                                    int rodzaj, int typNB,
                                                                    const std::shared_ptr<erp::BusinessObject>& knt)
{
    auto dok = sesja->CreateObject("CDN.DokumentyHaMag")->AddNew();
    dok->Set("Rodzaj", rodzaj);
    dok->Set("TypDokumentu", int(std::lround(rodzaj / 1000.0)));
    dok->Set("Bufor", 1);
    dok->Set("TypNB", typNB);
    dok->Set("DataDok", QDateTime::currentDateTime());
    if (knt) {
        dok->Set("Podmiot", erp::ToVariant(knt));
        dok->Set("Odbiorca", erp::ToVariant(knt));
    }
    return dok;
}

// Answers whether a non-cancelled document of the same type with this foreign number already
// exists for the contractor, optionally on the same issue day. Documents made in this run
// (tegoPrzebiegu_) do not count. An empty foreign number always answers false.
bool TTworcaDokumentu::JuzUtworzony(int rodzaj, const QString& numerObcy, qint64 kntId, const QString& kodKnt,
                                    QString* numer, const QDate& dzien, bool cichy, const QString& stronaPliku)
{
    if (numerObcy.isEmpty())
        return false;
    // On the catch-all contractor a document is its party's: the one the
    // source names, kept on the document. One that keeps none (booked
    // before parties were kept) may be any party's, and stands for each.
    QString nazwaZastepczego;
    const QString strona = stronaPliku.trimmed();
    // Applies only when the contractor is the catch-all one and the source named a party.
    const bool naZastepczym = kntId > 0 && !strona.isEmpty() && KontrahentZastepczy() == kntId;
    if (naZastepczym) {
        if (aq_.OpenRowById("CDN.Kontrahenci", "Knt_KntId", kntId) && !aq_.Eof())
            nazwaZastepczego = aq_.AsString("Knt_Nazwa1");
        aq_.Close();
    }
    // A party the company lacked went on the catch-all contractor, keeping
    // the party the source named (its code or tax id); once the user adds
    // that contractor, what was booked then is still that party's document
    // and is not booked again on the new contractor.
    qint64 zastepczy = 0;
    QString nipKnt;
    // For a real contractor, documents on the catch-all one are searched as well. They are matched
    // by the contractor's tax id (Knt_NipE, else Knt_Nip) or by its name.
    if (kntId > 0 && !naZastepczym) {
        zastepczy = KontrahentZastepczy();
        if (zastepczy == kntId)
            zastepczy = 0;
        else if (zastepczy > 0 &&
                 aq_.OpenRowById("CDN.Kontrahenci", "Knt_KntId", kntId) && !aq_.Eof())
            nipKnt = NormalizujNip(aq_.AsString("Knt_NipE").trimmed().isEmpty() ? aq_.AsString("Knt_Nip")
                                                                                 : aq_.AsString("Knt_NipE"));
    }
    const int typ = int(std::lround(rodzaj / 1000.0));
    // coalesce makes a document without a party match a kntId of 0. The :zast>0 clause brings in
    // catch-all documents only when zastepczy was set above.
    if (!OpenSql(aq_,
                 {" select TrN_TrNID, TrN_NumerPelny, TrN_DataWys, TrN_PodNazwa1, TrN_PodNipE, TrN_PodID",
                  "    from CDN.TraNag",
                  "    where TrN_TypDokumentu=:typ and TrN_NumerObcy=:obcy",
                  "      and (coalesce(TrN_PodID,0)=:pod or (:zast>0 and TrN_PodID=:zast))",
                  "      and TrN_Anulowany=0 order by TrN_TrNID"},
                 {{"typ", typ}, {"obcy", numerObcy}, {"pod", kntId}, {"zast", zastepczy}}))
        return false;
    for (; !aq_.Eof(); aq_.Next()) {
        if (tegoPrzebiegu_.contains(aq_.AsInteger("TrN_TrNID")))
            continue;
        if (zastepczy > 0 && aq_.AsInteger("TrN_PodID") == zastepczy) {
            // Only a document that kept this very party: the catch-all
            // contractor's others are other parties' documents.
            const QString nip = NormalizujNip(aq_.AsString("TrN_PodNipE"));
            const QString nazwa = aq_.AsString("TrN_PodNazwa1").trimmed();
            // The same party means the kept tax id equals the contractor's, or the kept name
            // equals the contractor code or the source's party text, ignoring letter case.
            const bool tenSam = (!nip.isEmpty() && nip == nipKnt) ||
                                (!nazwa.isEmpty() && (nazwa.compare(kodKnt.trimmed(), Qt::CaseInsensitive) == 0 ||
                                                      (!strona.isEmpty() && nazwa.compare(strona, Qt::CaseInsensitive) == 0)));
            if (!tenSam)
                continue;
        }
        // TrN_DataWys may come as a date-time or as text; in the latter case, its first ten
        // characters are read as an ISO date.
        if (dzien.isValid()) {
            const QVariant v = aq_.Value("TrN_DataWys");
            QDate d = v.toDateTime().date();
            if (!d.isValid())
                d = QDate::fromString(v.toString().left(10), Qt::ISODate);
            if (d != dzien)
                continue;
        }
        if (naZastepczym) {
            const QString nip = NormalizujNip(aq_.AsString("TrN_PodNipE"));
            const QString nazwa = aq_.AsString("TrN_PodNazwa1").trimmed();
            // A document that kept no party, or only the catch-all's own name, counts as any
            // party's; otherwise its tax id or name must equal the source's party.
            const bool bezStrony = nip.isEmpty() && (nazwa.isEmpty() || nazwa == nazwaZastepczego.trimmed());
            if (!bezStrony && nip != NormalizujNip(strona) && nazwa.compare(strona, Qt::CaseInsensitive) != 0)
                continue;
        }
        if (numer)
            *numer = aq_.AsString("TrN_NumerPelny");
        if (!cichy)
            WriteLog("Dokument o numerze obcym " + Quoted(numerObcy) + " dla kontrahenta " + Quoted(kodKnt) +
                     " już zaimportowany z tego źródła (" + aq_.AsString("TrN_NumerPelny") + ") - pomijam.");
        return true;
    }
    return false;
}

// Writes only non-empty values, so a missing name or tax id leaves the document's fields as they
// are.
void TTworcaDokumentu::ZachowajStronePliku(const std::shared_ptr<erp::BusinessObject>& dok, const QString& nip,
                                           const QString& nazwa)
{
    if (!NormalizujNip(nip).isEmpty())
        dok->Set("PodNipE", NormalizujNip(nip));
    if (!nazwa.trimmed().isEmpty())
        dok->Set("PodNazwa1", nazwa.trimmed());
}

qint64 TTworcaDokumentu::KontrahentZastepczy()
{
    // The contractor without data as every import finds it.
    return IdKontrahentaBezDanych(aq_);
}

struct TRejestrDokumentowPliku::Tozsamosc {
    TTozsamoscPliku p;
};

TRejestrDokumentowPliku::TRejestrDokumentowPliku() = default;
TRejestrDokumentowPliku::~TRejestrDokumentowPliku() = default;

// Closes any earlier register first. The identity is taken from the full path, while plik_ keeps
// only the file name for messages.
void TRejestrDokumentowPliku::Otworz(const QString& connStr, const QString& modul, const QString& sciezka)
{
    Zamknij();
    plik_ = QFileInfo(sciezka).fileName();
    tozsamosc_ = std::make_unique<Tozsamosc>();
    tozsamosc_->p = TozsamoscPliku(sciezka);
    // Opened also for a file without an identity: its connection holds the
    // unit every document is saved in.
    rejestr_ = std::make_unique<TRejestrImportowPlikow>(connStr, modul);
}

void TRejestrDokumentowPliku::Zamknij()
{
    rejestr_.reset();
    tozsamosc_.reset();
}

bool TRejestrDokumentowPliku::JuzByl(const QString& czesc, QString& komunikat, QString& gdzieKiedy)
{
    // No register, an empty part name or a file without an identity answers false, as if not
    // imported.
    if (!rejestr_ || czesc.isEmpty() || !tozsamosc_->p.Ok())
        return false;
    QDateTime kiedy;
    QString dokumenty, nazwa;
    if (!rejestr_->Wpis(tozsamosc_->p, czesc, kiedy, dokumenty, nazwa))
        return false;
    gdzieKiedy = "zaimportowany " + kiedy.toString("yyyy-MM-dd HH:mm:ss") + " z pliku \"" +
                 (nazwa.isEmpty() ? plik_ : nazwa) + "\"" + (dokumenty.isEmpty() ? QString() : " (" + dokumenty + ")");
    komunikat = "Dokument " + czesc + " z pliku \"" + plik_ + "\" już " + gdzieKiedy + " - pomijam.";
    return true;
}

// Looks the document up by its content key, whatever the file. The file name shown is the one
// recorded at that time.
bool TRejestrDokumentowPliku::JuzBylaTresc(const QString& tresc, const QString& czesc, QString& komunikat,
                                           QString& gdzieKiedy)
{
    if (!rejestr_ || tresc.isEmpty())
        return false;
    QDateTime kiedy;
    QString dokumenty, nazwa;
    if (!rejestr_->Wpis(TozsamoscZrodla("dokument " + tresc), QString(), kiedy, dokumenty, nazwa))
        return false;
    gdzieKiedy = "zaimportowany " + kiedy.toString("yyyy-MM-dd HH:mm:ss") + " z pliku \"" + nazwa + "\"" +
                 (dokumenty.isEmpty() ? QString() : " (" + dokumenty + ")");
    komunikat = "Dokument " + czesc + " z pliku \"" + plik_ + "\" już " + gdzieKiedy + " - pomijam.";
    return true;
}

// There are three paths: by content key when tresc is given, by file and part when the file has an
// identity, and otherwise a plain unit around the save. Each asks jestJuz inside the unit first,
// and a true answer means nothing is saved. The method returns true only when the document was
// saved.
bool TRejestrDokumentowPliku::Zapisz(const QString& czesc, const std::shared_ptr<erp::Session>& sesja,
                                     const std::shared_ptr<erp::BusinessObject>& dok, QString& gdzieKiedy,
                                     const std::function<bool(QString&)>& jestJuz, const QString& tresc,
                                     const QString& trescPliku)
{
    if (rejestr_ && !tresc.isEmpty()) {
        // A document known by its content: recorded by it, whatever file.
        bool innyProgram = false;
        // Keyed by the content; the file it came in named for the messages.
        TTozsamoscPliku p = TozsamoscZrodla("dokument " + tresc);
        p.Nazwa = plik_;
        if (rejestr_->ZapiszRazem(
                p, QString(),
                [&] {
                    if (jestJuz && jestJuz(gdzieKiedy)) {
                        innyProgram = true;
                        return false;
                    }
                    // The content as the file names it, recorded in the same
                    // unit (another program's record of it: booked there).
                    const TTozsamoscPliku wPliku = TozsamoscZrodla("dokument " + trescPliku);
                    // When the content key as the file names it is already recorded, the save is
                    // skipped and the unit answers false.
                    if (!trescPliku.isEmpty() && rejestr_->Zaimportowany(wPliku))
                        return false;
                    sesja->Save();
                    if (!trescPliku.isEmpty()) {
                        TTozsamoscPliku z = wPliku;
                        z.Nazwa = plik_;
                        rejestr_->Zapisz(z, QString(), dok->Get("NumerPelny").toString(),
                                         {{"CDN.TraNag", "TrN_TrNID", dok->ID()}});
                    }
                    return true;
                },
                [&] { return dok->Get("NumerPelny").toString(); },
                [&] { return QList<TObiektImportu>{{"CDN.TraNag", "TrN_TrNID", dok->ID()}}; }))
            return true;
        // After a failed unit that jestJuz did not cause, the earlier entry is looked up by either
        // key to fill gdzieKiedy; if neither is found, the document is reported as booked
        // meanwhile by another program.
        if (!innyProgram) {
            QString komunikat;
            if (!JuzBylaTresc(tresc, czesc, komunikat, gdzieKiedy) &&
                !JuzBylaTresc(trescPliku, czesc, komunikat, gdzieKiedy))
                gdzieKiedy = "zaksięgowany w międzyczasie przez inny program";
        }
        return false;
    }
    // Without a register, the session is saved with no check.
    if (!rejestr_) {
        sesja->Save();
        return true;
    }
    // Asked inside the unit: another program may have booked the document
    // since this run looked, and no other writer comes in before the commit.
    bool innyProgram = false;
    auto zapis = [&] {
        if (jestJuz && jestJuz(gdzieKiedy)) {
            innyProgram = true;
            return false;
        }
        sesja->Save();
        return true;
    };
    if (!czesc.isEmpty() && tozsamosc_->p.Ok()) {
        if (rejestr_->ZapiszRazem(
                tozsamosc_->p, czesc, zapis, [&] { return dok->Get("NumerPelny").toString(); },
                [&] { return QList<TObiektImportu>{{"CDN.TraNag", "TrN_TrNID", dok->ID()}}; }))
            return true;
        if (!innyProgram) {
            QString komunikat;
            if (!JuzByl(czesc, komunikat, gdzieKiedy))
                gdzieKiedy = "zaksięgowany w międzyczasie przez inny program";
        }
        return false;
    }
    // For a file without an identity or an empty part name, the save runs in a unit on the
    // register's connection and is rolled back when jestJuz reports a booking.
    TJednostkaPracy jednostka(rejestr_->Baza());
    if (!zapis()) {
        jednostka.Wycofaj();
        return false;
    }
    jednostka.Zatwierdz();
    return true;
}

// Answers one text per source in the same order, empty for a source that is not recorded; without
// a register, every entry is empty.
QStringList TRejestrDokumentowPliku::Wpisy(const QList<TTozsamoscPliku>& zrodla)
{
    QStringList gdzie;
    gdzie.reserve(zrodla.size());
    if (!rejestr_) {
        for (qsizetype i = 0; i < zrodla.size(); ++i)
            gdzie << QString();
        return gdzie;
    }
    for (const std::optional<TWpisImportu>& w : rejestr_->Wpisy(zrodla))
        gdzie << (w ? "zaimportowany " + w->kiedy.toString("yyyy-MM-dd HH:mm:ss") +
                          (w->dokumenty.isEmpty() ? QString() : " (" + w->dokumenty + ")")
                    : QString());
    return gdzie;
}

// All sources or none: if any is already recorded, the unit is rolled back and nothing is saved.
// Otherwise the session is saved, one entry per source naming the document and file is written,
// and the unit is committed.
bool TRejestrDokumentowPliku::ZapiszZrodla(const QList<TTozsamoscPliku>& zrodla,
                                           const std::shared_ptr<erp::Session>& sesja,
                                           const std::shared_ptr<erp::BusinessObject>& dok, QStringList& gdzieKiedy)
{
    gdzieKiedy.clear();
    if (!rejestr_) {
        sesja->Save();
        return true;
    }
    TJednostkaPracy jednostka(rejestr_->Baza());
    // Asked again inside the unit: another program may have booked one of
    // them since this run looked, and no other writer comes in before the commit.
    QList<qint64> zastepowane;
    const QList<std::optional<TWpisImportu>> wpisy = rejestr_->Wpisy(zrodla, QString(), &zastepowane);
    bool inny = false;
    for (const std::optional<TWpisImportu>& w : wpisy) {
        gdzieKiedy << (w ? "zaimportowany w międzyczasie " + w->kiedy.toString("yyyy-MM-dd HH:mm:ss") +
                               " przez inny program" + (w->dokumenty.isEmpty() ? QString() : " (" + w->dokumenty + ")")
                         : QString());
        inny = inny || w.has_value();
    }
    if (inny) {
        jednostka.Wycofaj();
        return false;
    }
    sesja->Save();
    const QString dokument = dok->Get("NumerPelny").toString() + ", plik \"" + plik_ + "\"";
    const QList<TObiektImportu> obiekty{{"CDN.TraNag", "TrN_TrNID", dok->ID()}};
    QList<TZapisImportu> zapisy;
    zapisy.reserve(zrodla.size());
    for (const TTozsamoscPliku& z : zrodla)
        zapisy.append({z, QString(), dokument, obiekty});
    rejestr_->ZapiszWiele(zapisy, &zastepowane);
    jednostka.Zatwierdz();
    return true;
}
