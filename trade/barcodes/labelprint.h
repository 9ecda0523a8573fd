#pragma once
// Bringing a ZPL program to a label printer: the printer list with the label
// printer preselected, and a raw job that passes the file byte for byte.
// Printers are CUPS destinations (a raw job, the printer gets the bytes
// unchanged) and network label printers from the host settings
// (qz_host.ini, [Drukarki] Etykiety=socket://host:9100, ...), which get the
// bytes straight over TCP.
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;

class TLabelPrinters {
public:
    static TLabelPrinters& Instance();

    // CUPS destinations followed by the configured network printers.
    QStringList Installed() const;
    // The default printer: CUPS's default destination, else the first entry.
    QString Default() const;

    QString Current() const;  // the printer that PrintRawFile prints to
    void SetCurrent(const QString& name);

    // Tests and the host can fix the list (empty: ask CUPS and the settings).
    std::function<QStringList()> ListOverride;
    std::function<QString()> DefaultOverride;

private:
    QString current_;
    bool currentSet_ = false;
};

// The index to select in a list whose selection is `selected`: kept when its
// name holds ELTRON, ZEBRA or BIXOLON (any case), else the first name holding
// ELTRON or ZEBRA, else kept.
int ChooseLabelPrinter(const QStringList& items, int selected);

// Fills an empty combo box with the installed printers (default selected) and
// preselects a label printer, making it the current printer.
void SelectLabelPrinter(QComboBox* cb);

// Sends the file to the current printer as a raw job, writing each step to
// the program log. No error leaves the routine. Pump (may be empty) processes
// pending window messages between the steps.
void PrintRawFile(const QString& fileName, const std::function<void()>& pump = {});
