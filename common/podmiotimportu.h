#pragma once
// The one road by which an import finds the party of a record among the
// contractors the company holds now, and adds it when the file names it
// plainly and the company lacks it. The rule that decides whether a party is
// added is the rule that books the record on it.
//
// What the file gives is read in this order; the first key the file gives
// that a contractor holds decides, later keys are not asked:
//  - SIMP id (Knt_Zezwolenie), trimmed, as written;
//  - bank account, trimmed, as the company keeps it (letter case aside),
//    against the contractor's own account and the accounts of its payment
//    schemes (Knt_RachunekNr0, SPL_RachunekNr0);
//  - EAN (Knt_Ean), trimmed, as written: the stores of one chain share a
//    tax id, their EANs tell them apart;
//  - the value of a contractor's text attribute of a given code (a card
//    number kept as KOD_DODATKOWY), trimmed, as written;
//  - tax id in any form a file writes it ("PL" before ten digits, blanks,
//    dashes, lower case: NormalizujNip), against the contractor's Knt_Nip,
//    Knt_NipE, and its country code with Knt_NipE ("DE" + "123456789");
//  - code, trimmed, in any letter case (the company keeps codes unique so).
// Among the contractors of a key the active ones answer (a VAT payer first,
// then one not barred from trade documents, then the oldest). The catch-all
// contractor "!NIEOKREŚLONY!" answers no key. A key held only by inactive
// contractors refuses the record, naming the contractor: it is neither
// booked on it nor given a second contractor of that key.
//
// A contractor is added only for a tax id no contractor holds (active or
// not), and only when its code is free: a code held by another contractor
// refuses the record, naming that contractor and its tax id.
//
// Every key is bound; the answers are remembered by the connection for as
// long as no contractor changes. Database errors reach the caller as QzError.
#include <QString>

#include <functional>

class TAdoQuery;

struct TDanePodmiotu {
    QString Simp, Rachunek, Ean, Nip, Kod;
    // The attribute key: the definition's code and the value sought.
    QString AtrybutKod, Atrybut;
    // The party holds both the account and the tax id (an invoice that
    // prints its seller's account, which a payment schedule may share with
    // other companies): the contractors of the two keys together answer,
    // by the same choice; no other key is asked.
    bool RachunekINip = false;
    // The usual single keys.
    static TDanePodmiotu PoNip(const QString& nip)
    {
        TDanePodmiotu d;
        d.Nip = nip;
        return d;
    }
    static TDanePodmiotu PoKodzie(const QString& kod)
    {
        TDanePodmiotu d;
        d.Kod = kod;
        return d;
    }
};

struct TPodmiotImportu {
    qint64 Id = 0;   // Knt_KntId; 0: none
    QString Kod;     // its code
    QString Nip;     // its tax id as it keeps it
    QString Klucz;   // which key found it ("SIMP", "rachunek", "NIP", "EAN", "atrybut ...", "kod")
    QString Odmowa;  // not empty: the record is refused, the Polish reason
    // The inactive contractor a refusal names (0 for none): a record booked
    // on it before is still known by it ("already there", never refused).
    qint64 Nieaktywny = 0;
    bool Znaleziony() const { return Id > 0; }
    bool Odmowiony() const { return !Odmowa.isEmpty(); }
};

// The contractor the company holds now for the party; neither found nor
// refused when no contractor holds any key given.
TPodmiotImportu SzukajPodmiotuImportu(TAdoQuery& q, const TDanePodmiotu& d);

// Why a contractor of that code and tax id cannot be added (the Polish
// reason), empty when it can: the tax id is held (by an active or inactive
// contractor), or the code is held by another contractor.
QString PrzeszkodaNowegoKontrahenta(TAdoQuery& q, const QString& kod, const QString& nip);

// The party found; else, when the file gives a tax id and `dodaj` is given,
// the contractor `kod` added through `dodaj` (which saves it; a QzError out
// of it becomes the refusal, in Polish, naming the contractor) and found
// again by the same rule; else none. A refusal is never turned into an add.
// An error that stops all work (platform/db/dberror.h) passes through.
TPodmiotImportu ZnajdzLubDodajKontrahenta(TAdoQuery& q, const TDanePodmiotu& d, const QString& kod,
                                          const std::function<void()>& dodaj);

// The id of the contractor without data ("!NIEOKREŚLONY!"), on which a
// record whose party nobody knows is booked with its own names; 0 when the
// company has none.
qint64 IdKontrahentaBezDanych(TAdoQuery& q);

// The Polish sentence of a contractor for the messages: code and tax id.
QString OpisKontrahenta(const QString& kod, const QString& nip);
