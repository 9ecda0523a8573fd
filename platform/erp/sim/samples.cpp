#include "platform/erp/sim/samples.h"

#include "common/core/codepages.h"
#include "common/core/qzerror.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

namespace {

// One VAT_R line: the fixed fields given (the rest "0"), then the rate groups.
QString VatRLine(const QMap<int, QString>& fields, const QStringList& groups)
{
    QStringList f;
    for (int i = 1; i <= 60; ++i)
        f << fields.value(i, "0");
    f += groups;
    return f.join(',');
}

}  // namespace

QString WriteDemoSamples(const erp::DemoCompany& company)
{
    // The customer the sample's first and third documents are for; the
    // second one's contractor is left for the import to add.
    auto login = erp::Login::Create(company.companyConnStr, company.operatorCode);
    auto sesja = login->CreateSession();
    auto kontrahenci = sesja->CreateObject("CDN.Kontrahenci");
    try {
        kontrahenci->ItemWhere({{"Knt_Kod", "PIEKARNIA"}});
    } catch (const QzError&) {
        auto knt = kontrahenci->AddNew();
        knt->Set("Akronim", "PIEKARNIA");
        knt->Set("Nazwa1", QStringLiteral("Piekarnia Złoty Kłos"));
        knt->Set("NipE", "7960003487");
        const QVariant adres = knt->Get("Adres");
        erp::SetProperty(adres, "Ulica", QStringLiteral("Żeromskiego"));
        erp::SetProperty(adres, "NrDomu", "5");
        erp::SetProperty(adres, "KodPocztowy", "26-600");
        erp::SetProperty(adres, "Miasto", "Radom");
        sesja->Save();
    }

    const QString samples = company.dir + "/samples";
    QDir().mkpath(samples);
    // Sales of March 2025 of a register "RS" in another program. The first
    // contractor is in the demo company; the second is not, so the import
    // adds it; the third document is a correction.
    const QStringList lines = {
        VatRLine({{1, "1"}, {2, "RS"}, {3, "25/03/03"}, {4, "25/03/03"}, {5, "1/25/RS"}, {6, "FS/1/03/2025"},
                  {9, "0"}, {13, "\"PIEKARNIA\""}, {14, "\"Piekarnia Złoty Kłos\""}, {16, "\"Żeromskiego 5\""},
                  {17, "26-600"}, {18, "\"Radom\""}, {19, "796-000-34-87"}, {38, "3"}, {39, "25/03/17"}},
                 {"2", "23.00", "1200.00", "276.00", "2", "8.00", "300.00", "24.00", "0", "0.00", "0.00", "0.00"}),
        VatRLine({{1, "2"}, {2, "RS"}, {3, "25/03/05"}, {4, "25/03/04"}, {5, "2/25/RS"}, {6, "FS/2/03/2025"},
                  {9, "0"}, {13, "\"ŁĄKA\""}, {14, "\"Gospodarstwo Łąka Śląska\""}, {16, "\"Wiśniowa 12/3\""},
                  {17, "44-100"}, {18, "\"Gliwice\""}, {19, "631-010-00-04"}, {38, "1"}, {39, "25/03/05"}},
                 {"2", "23.00", "450.00", "103.50", "0", "0.00", "0.00", "0.00"}),
        VatRLine({{1, "3"}, {2, "RS"}, {3, "25/03/10"}, {4, "25/03/10"}, {5, "3/25/RS"}, {6, "FSK/1/03/2025"},
                  {7, "FS/1/03/2025"}, {9, "1"}, {13, "\"PIEKARNIA\""}, {14, "\"Piekarnia Złoty Kłos\""},
                  {16, "\"Żeromskiego 5\""}, {17, "26-600"}, {18, "\"Radom\""}, {19, "796-000-34-87"}, {38, "3"},
                  {39, "25/03/24"}},
                 {"2", "23.00", "-100.00", "-23.00", "0", "0.00", "0.00", "0.00"}),
    };
    // VAT_R files come from DOS programs: Polish letters in the Mazovia code page.
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += EncodeCodePage(l, 4) + "\r\n";
    QFile f(samples + "/vat_r.txt");
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);

    // This month's bonuses of the demo employees for the allowance import
    // (UTF-8, a header line, then code, allowance, date from, amount).
    const QString od = QDate::currentDate().toString("yyyy-MM-") + "01";
    const QStringList dodatki = {
        "kod,dodatek,data_od,kwota",
        "P001,Premia uznaniowa," + od + ",450.00",
        "P002,Premia uznaniowa," + od + ",380.50",
        "P003,Premia uznaniowa," + od + ",512.25",
    };
    QFile csv(samples + "/dodatki.csv");
    if (csv.open(QIODevice::WriteOnly))
        csv.write((dodatki.join("\r\n") + "\r\n").toUtf8());
    return samples;
}

void WriteDemoFilters(const QString& dir)
{
    QSettings s(dir + "/filtry.ini", QSettings::IniFormat);
    s.setValue("Filtry/20100", "VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
    s.sync();
}

QString DemoFilter(const QString& dir, int window)
{
    QSettings s(dir + "/filtry.ini", QSettings::IniFormat);
    return s.value("Filtry/" + QString::number(window)).toString();
}
