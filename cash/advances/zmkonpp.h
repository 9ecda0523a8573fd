#pragma once
// Changes the payer or the date of realisation of the payment-schedule
// entries the user selected in the ERP's list; each entry is written by its
// own post, so entries changed before an error stay changed.
#include "common/zatrzymanie.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class TAdoQuery;

class TOptimaObj;

class TZmKonPP {
public:
    enum class TPodmiot { Firma, Pracownik, Bank, Urzad };
    struct TPozycja {
        qint64 Id = 0;
        QString Kod;
        int Typ = 0;
        QString Nazwa;
    };

    // Where the engine reports; the window binds them to its memo and boxes.
    std::function<void(const QString&)> OnMemo;                          // a line of "Przebieg zamiany"
    std::function<void(const QString& text, const QString& title, bool error)> OnMessage;
    // Pending window events, between two entries: the ERP's later call is
    // heard during a long change, and the window stays alive.
    std::function<void()> ProcessEvents;
    // Set while the program closes the window (a later call from the ERP
    // ended this one): the change stops after its current entry.
    TFlagaStopu STOPFLAGA;

    // Checks the filter, connects the data module to the company and opens the
    // selection, then the contractor list. False when the window is to close
    // (the filter is no selection table; the message was shown).
    bool Pokaz(TOptimaObj& ctx);
    bool Zaladowano() const { return zaladowano_; }

    // Fills the payer list (DM->AQc1) with one of the four queries.
    QList<TPozycja> WybierzPodmiot(TPodmiot kind);
    static QString ZapytaniePodmiotow(TPodmiot kind);
    int LiczbaZaznaczonych() const;

    // The two changes over every selected entry; each ends with
    // "Przetwarzanie zakończone.", or, stopped, with why and how far it got
    // (TekstPostepu). Answer: the number of entries changed.
    int PozmieniajKontrahentow(const TPozycja& podmiot);
    int PozmieniajDaty(const QDate& data);

private:
    // Edit, the change, Post for each selected entry; the change answers the
    // text logged after "--->".
    int PozmieniajZaznaczone(const std::function<QString(TAdoQuery&)>& zmien);
    void Komunikat(const QString& text, const QString& title = "QZ", bool error = false);
    bool zaladowano_ = false;
};
