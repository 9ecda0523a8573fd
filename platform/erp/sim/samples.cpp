#include "platform/erp/sim/samples.h"

#include "common/core/codepages.h"
#include "common/core/qzerror.h"
#include "platform/erp/demo.h"
#include "platform/erp/session.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <shapefil.h>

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

// The Kamsoft program's export of a purchase register: a dBASE IV table with
// its texts in CP852, written through shapelib.
void WriteKamsoftDbf(const QString& path)
{
    QFile::remove(path);
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/100");
    if (!h)
        return;
    const QList<QPair<const char*, int>> texts = {{"TYPD", 10}, {"NDOK", 20}, {"NDKR", 20}};
    for (const auto& [n, w] : texts)
        DBFAddField(h, n, FTString, w, 0);
    DBFAddNativeFieldType(h, "DTA2", 'D', 8, 0);
    DBFAddNativeFieldType(h, "DTA4", 'D', 8, 0);
    DBFAddField(h, "NIPK", FTString, 15, 0);
    DBFAddField(h, "NZWK", FTString, 40, 0);
    DBFAddField(h, "ADRK", FTString, 40, 0);
    DBFAddField(h, "KODP", FTString, 6, 0);
    const char* amounts[] = {"P51", "P61", "P52", "P62", "P53", "P63", "P12", "P13", "P11", "P04", "P09", "P05", "P10"};
    for (const char* n : amounts)
        DBFAddField(h, n, FTDouble, 12, 2);
    struct Rec {
        QString typ, ndok, ndkr, dta2, dta4, nip, nazwa, adres, kod;
        double p51, p61, p52, p62;
    };
    // An invoice of the demo's farmer, one of a supplier the import adds, a
    // correction of the first, and a receipt of another type that is passed over.
    const QList<Rec> recs = {
        {"FZV", "FZV/101/03/25", "", "20250303", "20250317", "812-123-45-67", QStringLiteral("Gospodarstwo Rolne Jabłoń"),
         QStringLiteral("Jabłoniowa 3"), "26-600", 1000.0, 230.0, 200.0, 16.0},
        {"FZV", "FZV/102/03/25", "", "20250305", "20250319", "631-010-00-04", QStringLiteral("Hurtownia Zielarska Łąka"),
         QStringLiteral("Wiśniowa 12/3"), "44-100", 450.0, 103.5, 0, 0},
        {"KZV", "KZV/7/03/25", "FZV/101/03/25", "20250310", "20250324", "812-123-45-67",
         QStringLiteral("Gospodarstwo Rolne Jabłoń"), QStringLiteral("Jabłoniowa 3"), "26-600", -100.0, -23.0, 0, 0},
        {"PAR", "PAR/1/03/25", "", "20250311", "20250311", "", "", "", "", 10.0, 2.3, 0, 0},
    };
    for (int i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        const QList<QString> t = {r.typ, r.ndok, r.ndkr, r.dta2, r.dta4, r.nip, r.nazwa, r.adres, r.kod};
        for (int f = 0; f < t.size(); ++f) {
            QByteArray b = EncodeCodePage(t[f], 2);
            if (f == 3 || f == 4)  // dates go in as their eight digits
                DBFWriteAttributeDirectly(h, i, f, b.data());
            else
                DBFWriteStringAttribute(h, i, f, b.constData());
        }
        const double v[] = {r.p51, r.p61, r.p52, r.p62, 0, 0, r.p51 + r.p52, r.p61 + r.p62, r.p51 + r.p52 + r.p61 + r.p62,
                            0, 0, 0, 0};
        for (int k = 0; k < 13; ++k)
            DBFWriteDoubleAttribute(h, i, 9 + k, v[k]);
    }
    DBFClose(h);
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

    // The purchases the payment tools of the purchase register work on.
    erp::AddDemoPurchases(company);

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
    WriteKamsoftDbf(samples + "/kamsoft.dbf");
    QFile::remove(samples + "/vk_przyklad.xls");
    if (QFile::copy(":/samples/vk_przyklad.xls", samples + "/vk_przyklad.xls"))
        QFile::setPermissions(samples + "/vk_przyklad.xls", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                                 QFile::ReadOther);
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
