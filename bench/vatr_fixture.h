#pragma once
// A fresh company for the VAT_R import benchmarks: 50 contractors and a VAT_R
// file of `docs` sales documents (two rate lines each) naming them, with the
// data module connected to it. Shared by vatr_import_bench and the benchmarks
// that compare another import with the VAT_R import on as many documents.
#include "common/dm.h"
#include "platform/db/adodataset.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"

#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <functional>

namespace vatrbench {

constexpr int kContractors = 50;

inline QString Nip(int k)
{
    return QString("%1").arg(1000000000LL + k * 7919LL);
}

inline QString WriteFile(const QString& dir, int docs)
{
    const QString path = dir + "/vat_r.txt";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (int d = 0; d < docs; ++d) {
        QList<QByteArray> fields;
        for (int i = 1; i <= 60; ++i)
            fields << "0";
        fields[0] = QByteArray::number(d + 1);
        fields[1] = "S1";
        fields[2] = "25/03/01";
        fields[3] = "25/03/01";
        fields[5] = "FV/" + QByteArray::number(d + 1) + "/2025";
        fields[13] = "\"Kontrahent\"";
        fields[18] = Nip(d % kContractors).toLatin1();
        fields[37] = "1";
        fields[38] = "25/03/15";
        fields << "2" << "23.00" << "100.00" << "23.00" << "0" << "8.00" << "50.00" << "4.00";
        f.write(fields.join(',') + "\r\n");
    }
    return path;
}

// The kContractors contractors the files name, saved through a session of
// the login; `more` sets further values of contractor k.
inline void AddContractors(const std::shared_ptr<erp::Login>& login,
                           const std::function<void(erp::BusinessObject&, int k)>& more = nullptr)
{
    auto s = login->CreateSession();
    auto knt = s->CreateObject("CDN.Kontrahenci");
    for (int k = 0; k < kContractors; ++k) {
        auto o = knt->AddNew();
        o->Set("Akronim", "K" + QString::number(k));
        o->Set("Nazwa1", "Kontrahent " + QString::number(k));
        o->Set("NipE", Nip(k));
        if (more)
            more(*o, k);
    }
    s->Save();
}

// Made and dropped outside the timing.
struct FreshCompany {
    QTemporaryDir dir;
    std::shared_ptr<erp::Login> login;
    erp::DemoCompany company;
    QString file;
    QSqlDatabase db;

    explicit FreshCompany(int docs)
    {
        company = erp::InitDemoCompany(dir.path(), true);
        login = erp::Login::Create(company.companyConnStr, company.operatorCode);
        AddContractors(login);
        file = WriteFile(dir.path(), docs);
        DM->AC.SetConnectionString(company.companyConnStr);
        db = DM->AC.Database();
    }
};

}  // namespace vatrbench
