#pragma once
// Reads in one read transaction of the company file: one snapshot and one
// lock of the file for a run of look-ups instead of one per statement (each
// read outside a transaction takes and releases SQLite's lock of the file).
// Nothing may be written inside it: the owner ends it before a save (which
// then commits on its own, before the log tells of it) and before a dialog
// that may let the user add what the look-ups read, and starts it again
// afterwards. A transaction already open on the connection is left alone;
// not SQLite, or no connection: nothing happens.
class TAdoConnection;

class TTransakcjaOdczytu {
public:
    explicit TTransakcjaOdczytu(TAdoConnection* c, bool zacznij = true);
    ~TTransakcjaOdczytu();
    TTransakcjaOdczytu(const TTransakcjaOdczytu&) = delete;
    TTransakcjaOdczytu& operator=(const TTransakcjaOdczytu&) = delete;
    void Zacznij();
    void Zakoncz();

private:
    TAdoConnection* c_;
    bool nasz_ = false;  // this object opened the transaction
};
