#pragma once
// Holds the lines that LogToFile and LogLinesToFile write on this thread while
// it exists, for the time a unit of work is open: Zatwierdz writes them (one
// write) once the unit committed; a hold ended without Zatwierdz (the unit
// rolled back, or an exception left the scope) writes them after the line
// "Wycofano niezapisane zmiany - poniższe wpisy nie dotyczą danych w bazie:",
// each prefixed "(wycofano) ". So the log never names as created what the
// database does not hold, and a kill while the unit is open leaves no line of
// it. Holds nest (an inner one hands its lines to the outer); end them in the
// reverse order of their making.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TLogJednostki {
public:
    TLogJednostki();
    ~TLogJednostki();
    TLogJednostki(const TLogJednostki&) = delete;
    TLogJednostki& operator=(const TLogJednostki&) = delete;
    void Zatwierdz();
    void Wycofaj();
    // Ends the hold without writing and hands its lines over, for a unit
    // that is a part of a longer transaction: its owner writes them once
    // that transaction committed (LogLinesToFile), or as withdrawn
    // (LogWycofane) when it did not.
    QStringList Przejmij();

private:
    void Zakoncz(bool wycofane);
    void Dopisz(const QStringList& lines);
    QStringList Wszystkie() const;
    // The held lines as UTF-8, each after its length (four bytes): a
    // statement of a hundred thousand operations holds some ten lines per
    // operation until it commits, and a list of texts took three times the
    // bytes of the lines. Past a quarter of a megabyte they go on to a
    // temporary file of no name (it is gone with the program, killed or
    // not), and only the last ones stay here: a long unit's lines would
    // otherwise hold more memory than the file it reads.
    QByteArray linie_;
    int plik_ = -1;          // the temporary file; -1 while there is none
    qint64 wPliku_ = 0;      // the bytes of whole lines written to it
    bool bezPliku_ = false;  // no file could be made or written: the lines stay here
    void Odloz();
    // Each held line in order (the file's, then those here), in batches of
    // about a quarter of a megabyte.
    template <class F>
    void ZaPartiami(F&& f) const;
    TLogJednostki* zewnetrzna_ = nullptr;
    bool koniec_ = false;
    friend bool LogWstrzymany(const QStringList& lines);
};

// For the log: takes the lines into the current hold of this thread; false
// when there is none (the lines are written at once).
bool LogWstrzymany(const QStringList& lines);

// Writes lines of changes that were rolled back as withdrawn: the heading
// line, then each of them prefixed "(wycofano) " (nothing for no lines).
void LogWycofane(const QStringList& lines);
