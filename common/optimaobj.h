#pragma once
// The ERP context of one invocation: what the ERP's script hands over
// (filter, connection string, operator, window ids, record id, current object,
// session) and the login fetched from the session.
#include "platform/erp/erpobject.h"

#include <QString>
#include <QVariant>
#include <cstdint>

class TOptimaObj {
public:
    const QString& Filtr() const { return FFiltr; }
    void SetFiltr(const QString& v) { FFiltr = v; }
    const QString& OperatorKod() const { return FOperatorKod; }
    void SetOperatorKod(const QString& v) { FOperatorKod = v; }
    uint32_t KontID() const { return FKontID; }
    void SetKontID(uint32_t v) { FKontID = v; }
    uint32_t ProcID() const { return FProcID; }
    void SetProcID(uint32_t v) { FProcID = v; }
    const QString& AdoConnectionString() const { return FConnStr; }
    // Also sets the connection string of the data module's connection AC (without opening it).
    void SetAdoConnectionString(const QString& v);
    uint32_t SrcTwr_TwrId() const { return FSrcTwr_Twrid; }
    void SetSrcTwr_TwrId(uint32_t v) { FSrcTwr_Twrid = v; }
    // Declared by the ERP's interface but never kept: reads give empty values.
    QString SrcTwr_Kod() const { return QString(); }
    void SetSrcTwr_Kod(const QString&) {}
    QString SrcTwr_Nazwa() const { return QString(); }
    void SetSrcTwr_Nazwa(const QString&) {}
    int32_t SrcTwr_UdostepniajWCenniku() const { return 0; }
    void SetSrcTwr_UdostepniajWCenniku(int32_t) {}
    int32_t SrcTwr_ESklep() const { return 0; }
    void SetSrcTwr_ESklep(int32_t) {}
    int32_t SrcTwr_NieAktywny() const { return 0; }
    void SetSrcTwr_NieAktywny(int32_t) {}
    const QString& SrcTwa_WartoscTxt() const { return FSrcTwa_WartoscTxt; }
    void SetSrcTwa_WartoscTxt(const QString& v) { FSrcTwa_WartoscTxt = v; }
    uint32_t recID() const { return FrecID; }
    void SetrecID(uint32_t v) { FrecID = v; }
    QVariant DokHaMag() const { return FDokHaMag; }
    void SetDokHaMag(const QVariant& v) { FDokHaMag = v; }
    QVariant ElHaMag() const { return FElHaMag; }
    void SetElHaMag(const QVariant& v) { FElHaMag = v; }
    QVariant Sesja() const { return FSesja; }
    void SetSesja(const QVariant& v) { FSesja = v; }

    // The ERP login, fetched from the session's "Login" property on first use.
    // Empty (null) when it cannot be had; never throws; the next read tries again.
    erp::ObjectPtr Login();
    void SetLogin(const erp::ObjectPtr& l) { FLogin = l; }

private:
    QString FFiltr;
    QString FConnStr;
    QString FOperatorKod;
    uint32_t FKontID = 0;
    uint32_t FProcID = 0;
    uint32_t FSrcTwr_Twrid = 0;
    QString FSrcTwa_WartoscTxt;
    uint32_t FrecID = 0;
    QVariant FElHaMag;
    QVariant FDokHaMag;
    QVariant FSesja;
    erp::ObjectPtr FLogin;
};

// The one context of the process; null between invocations.
extern TOptimaObj* OptimaObj;
