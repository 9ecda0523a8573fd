#pragma once
// CRM contacts made by the add-on: a message contact whose addressees are the
// contractors marked in the ERP's list (TCrmSenderEngine), and tasks split off
// the occurrences of cyclic contacts (TCrmCykliczneEngine). Both engines work
// without widgets; their windows wire the callbacks.
#include "common/zatrzymanie.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/erp/erpobject.h"

#include <QDate>
#include <QString>
#include <functional>

class TOptimaObj;

// The attribute that binds an addressee (its contractor code) to a message contact.
inline const QString kAtrybutAdresata = QStringLiteral("CRM_SMS_ADRESAT");
// The contractor of a message contact.
inline const QString kKontrahentNieokreslony = QStringLiteral("!NIEOKREŚLONY!");

// The description of a message contact: the text's first line break becomes
// a blank, then a line break and the answers, one a line (CR LF line breaks).
QString OpisWiadomosciCrm(const QString& tresc, const QString& odpowiedzi);

// The session of a run: a new one from the login of the context's session.
erp::ObjectPtr SesjaZKontekstu(TOptimaObj& ctx);

class TCrmSenderEngine {
public:
    std::function<void(const QString&)> Log;  // default: the program log
    std::function<void()> ProcessEvents;

    // Start of a run (before the per-record pass): the addressee attribute's
    // definition and the message contact. False when the pass must not run:
    // the definition is missing or the contact could not be made (logged).
    bool Przygotuj(TOptimaObj& ctx, const QString& temat, const QString& tresc);

    // The contact: id, or -1 on failure ("err:" + message in the log).
    int DodajKontaktCrm(const erp::ObjectPtr& sesja, const QString& tresc, const QString& temat,
                        const QString& akronimKontrahenta);
    // The per-record callback: the contractor as an addressee of the current contact.
    bool DodajAdresataCrm(const erp::ObjectPtr& sesja, int kntId);

    int KontaktId() const { return kontaktId_; }
    int DefAtrybutuId() const { return deaId_; }

private:
    void WriteLog(const QString& text) const;

    TAdoConnection conn_;
    TAdoQuery q_{&conn_};
    int kontaktId_ = -1;
    int deaId_ = -1;
};

class TCrmCykliczneEngine {
public:
    std::function<void(const QString&)> Log;
    std::function<void(int)> SetProgressMax;
    std::function<void(int)> SetProgress;
    std::function<void()> ProcessEvents;
    TFlagaStopu STOPFLAGA;

    void SetConnectionString(const QString& connStr);

    // The occurrences of the range (dates "YYYY-MM-DD", both days whole) into
    // acyk; answers their number (-1 and an empty list for an unreadable date).
    int OdswiezListe(const QString& sdata, const QString& edata);
    // The source contact of an occurrence into akon.
    void OdswiezKontaktZrodlowy(int kontaktId);

    // The run over the listed occurrences; answers the closing text
    // ("Przetworzono N elementów. Liczba błędów: M").
    QString Uruchom(const erp::ObjectPtr& sesja);
    // One task from the current occurrence of acyk and its source in akon;
    // answers the new contact's id, or -1.
    int DodajKontaktCrmAq(const erp::ObjectPtr& sesja);

    int Sukcesy() const { return ok_; }
    int Bledy() const { return errors_; }
    int Pominiete() const { return skipped_; }
    const QString& SData() const { return sdata_; }
    const QString& EData() const { return edata_; }

    TAdoQuery& acyk() { return acyk_; }
    TAdoQuery& akon() { return akon_; }

    static const QStringList s1;
    static const QString s2;

private:
    void WriteLog(const QString& text) const;

    TAdoConnection conn_;
    TAdoQuery acyk_{&conn_};
    TAdoQuery akon_{&conn_};
    TAdoQuery q_{&conn_};
    QString sdata_, edata_;
    int ok_ = 0;
    int errors_ = 0;
    int skipped_ = 0;
};
