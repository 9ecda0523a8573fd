#pragma once
// The stop of a run over records, shared by every module window.
//
// A run stops when the person asks (the window's "Przerwij"/"Stop" sets the
// run's flag) and also when the program closes the window: a later call from
// the ERP that ends while this window is open closes it (the host's teardown,
// ClosingReason in platform/shell/window_registry.h). That second stop is
// not one window's business: every run's flag reads as set while the
// program closes its windows, so a loop that asks only its own flag stops
// too, after its current record.
#include <QString>

#include <functional>

class TFlagaStopu {
public:
    TFlagaStopu(int v = 0) : v_(v) {}  // NOLINT: written as the int flag it replaces
    TFlagaStopu& operator=(int v)
    {
        v_ = v;
        return *this;
    }
    // The flag as the loops ask it: the value its window set, else 1 while
    // the program closes its windows, else 0.
    operator int() const;
    // Set by the window (the person), not only by the program.
    bool UstawionaWOknie() const { return v_ != 0; }

private:
    int v_ = 0;
};

// True while the program closes the windows of an earlier call from the ERP:
// every run stops after its current record.
bool ProgramZamykaOkna();
// How many times a run found its flag set while the program closed the
// windows (a run was under way and stops): the one who closed a window
// tells by it whether the window's run had ended before.
int PrzebiegiZatrzymanePrzezProgram();

// Why a run stopped, as its log says it: "Przerwano przetwarzanie na żądanie
// użytkownika." or, when the program closed the window, "Przerwano
// przetwarzanie: " + the program's reason + ".".
QString TekstPrzerwania();

// How far a stopped run got, for its last lines: "Przetworzono N z M " +
// czego + "." - never the whole selection. `czego` is the genitive plural
// ("dokumentów"), `czegoPoJednym` the genitive singular for M = 1 ("z 1
// dokumentu"; empty: the same word, as "pozycji").
QString TekstPostepu(int zrobione, int wszystkie, const QString& czego, const QString& czegoPoJednym = QString());

// The last lines of a stopped run: why it stopped, how far it got, then the
// run's own summary, each written through `log`; returned as one text for
// the end box, the reason first.
QString KoniecPrzerwanego(const QString& przerwano, int zrobione, int wszystkie, const QString& czego,
                          const QString& podsumowanie, const std::function<void(const QString&)>& log,
                          const QString& czegoPoJednym = QString());
