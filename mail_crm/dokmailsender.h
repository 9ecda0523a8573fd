#pragma once
// The e-mail senders' engine (no widgets): the documents selected in the
// ERP's list are printed with the print assigned to their class and mailed
// to their contractors, then marked with the document attribute
// "WYSLANO_EML". The invoice sender and the notification sender are one
// engine with the notifier's differences as a kind.
#include "common/zatrzymanie.h"
#include "mail_crm/smtpmail.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>

enum class TSenderKind { Batch, Notifier };

// Document classes in the order of the window's radio items.
enum TTrybTls { TlsWedlugPortu = 0, TlsOdPoczatku = 1 };

enum TKlasa { KlasaPln = 0, KlasaPlnBezVat = 1, KlasaWue = 2, KlasaPue = 3, KlasaWueVPln = 4 };

struct TMailSettings {
    std::array<QString, 5> przypisania;  // print assignment of each class ("source:id:name")
    QString mailfrom, replyto, serveraddress, serverport, smtpuser, smtppassword, sciezka, subject, body;
    bool forceTls = false, addFaNr = false, addKntKod = false, addOdbKod = false;  // the invoice sender's own
    // TLS mode: TlsWedlugPortu (port 465 TLS from the first byte, any other
    // STARTTLS) or TlsOdPoczatku (TLS from the first byte on any port).
    int trybTls = 0;
    QString cafile;       // certificates to trust instead of the system store (empty: system store)
    QString testAddress;  // the window's "Adres testowy" (not stored)
};

struct TPrintSet {
    QString name;
    int data = 0;
    QList<QPair<QString, int>> prints;  // name, data (print id, + 32768 for a user-defined print)
};

class TDokMailSender {
public:
    explicit TDokMailSender(TSenderKind kind);
    ~TDokMailSender();
    TDokMailSender(const TDokMailSender&) = delete;
    TDokMailSender& operator=(const TDokMailSender&) = delete;

    TSenderKind Kind() const { return kind_; }
    TMailSettings S;
    std::function<void(const QString&)> OnLog;         // every log line (also to the program log)
    std::function<void(int value, int maximum)> OnProgress;
    std::function<void(const QString&)> OnMessage;     // a plain message box with OK
    std::function<void()> OnPump;                      // process pending window messages
    TFlagaStopu StopFlag;                              // "Przerwij", or the window closed
    // The window was closed during the run (by the person, or by the program
    // when a later call from the ERP ended): unlike "Przerwij", which lets
    // the current document finish, the current wait and transfer end at once.
    bool OknoZamkniete = false;
    bool KoniecTeraz() const { return OknoZamkniete || ProgramZamykaOkna(); }
    int WaitMs = 2800;                                 // the wait before each mail
    QString HeloName = "[127.0.0.1]";                  // the invoice sender's fixed EHLO literal
    int ConnectTimeoutSec = 10;
    int ResponseTimeoutSec = 30;
    int TotalTimeoutSec = 120;
    QStringList MessageIds;  // the Message-IDs of the last document's attempts

    // "<DataDir>/qz_bfs.xml" or "<DataDir>/qz_notifier.xml".
    QString SettingsFile() const;
    void LoadCfg();
    void SaveCfg();  // throws QzError when the file cannot be written
    // The selection of the ERP's list (from the context's filter); the
    // number of selected documents, -1 when no selection was loaded.
    int Wybor();
    int SelectedCount() const { return selected_; }
    // The print sets and prints of the list's print list (configuration database).
    QList<TPrintSet> DrzewoWydrukow();
    // The assignment text of a print node ("source:id:name").
    static QString Przypisanie(int data, const QString& name);
    // The dispatch over the selection; answers the number of documents sent.
    int Wyslij();
    bool DrukujDok(int docId);

    // Helpers.
    static int PobierzIdWydruku(int n, const QString& text);
    struct Klasa {
        TKlasa klasa;
        QString label;
    };
    static Klasa KlasaDokumentu(int knt_export, const QString& waluta, const QString& razemVat);
    static QString MessageIdBase(const QDateTime& at, int docId, int printSource, int printId);
    static const char* SettingsKey(TKlasa k);
    int PrintListId() const;
    QString SubjectSuffix(const QString& numer, const QString& kntKod, const QString& odbKod) const;
    QString BodySuffix() const;
    int Port() const;
    int TlsMode() const;
    bool ImplicitTls() const;  // TLS from the first byte (the TLS mode, or port 465)

private:
    void Log(const QString& text);
    void Pump();
    TSmtpResult SndEml(const TSmtpMessage& m, bool& attachError);

    TSenderKind kind_;
    QVariant sendingSession_;  // the invoice sender's session of the selection step
    int selected_ = -1;
    QList<int> ids_;
};

// Settings file names.
extern const char* const kBatchSettingsFile;     // "qz_bfs.xml"
extern const char* const kNotifierSettingsFile;  // "qz_notifier.xml"
