#include "platform/erp/sim/addonsettings.h"

#include "core/globals.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "platform/erp/dblink.h"
#include "platform/erp/demo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QXmlStreamWriter>

namespace {

// A settings file a person may have changed is never overwritten.
void WriteIfAbsent(const QString& path, const QByteArray& content, bool ownerOnly = false)
{
    if (QFileInfo::exists(path))
        return;
    if (ownerOnly) {
        WriteOwnerOnlyFile(path, content);
        return;
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

// The MC import's settings (an XML key/value store, root "Configuration"):
// the company database the ERP logs into, so that the window connects at
// once, and the samples folder, where its file dialog opens on inv0001.001.
QByteArray McSettings(const erp::DemoCompany& c, const QString& samples)
{
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement("Configuration");
    const QList<QPair<QString, QString>> values = {
        {"konto_nadrzedne", "201"},
        {"konto_zamkniecia", "243-04"},
        {"ostatni_folder", samples},
        {"nazwa_uzytkownika", "sa"},
        {"haslo_uzytkownika", QString()},
        {"nazwa_serwera", c.server},
        {"nazwa_bazy", c.database},
        {"kod_rejestru", QStringLiteral("SPRZEDAŻ")},
        {"blokada_reimportu", "TRUE"},
    };
    for (const auto& [k, v] : values)
        x.writeTextElement(k, v);
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

}  // namespace

QString AddonDataDir()
{
    const QString data = LocalAppDataFolder() + "/QZ";
    QDir().mkpath(data);
    return data;
}

QString DemoTillReportsDir(const QString& samples)
{
    return samples + "/raporty_txt";
}

void WriteDemoAddonSettings(const erp::DemoCompany& company, const QString& samples)
{
    const QString data = AddonDataDir();
    if (!QFileInfo(data).isDir())
        return;
    // It may hold the database password once a person saves one.
    WriteIfAbsent(data + "/qz_mc2vat_cfg.xml", McSettings(company, samples), true);

    {
        QSettings host(data + "/qz_host.ini", QSettings::IniFormat);
        host.beginGroup("Dokumenty");
        if (host.value("NamespaceOptima").toString().isEmpty())
            host.setValue("NamespaceOptima", QString::fromLatin1(kDemoNamespaceOptima));
        if (host.value("NipFirmy").toString().isEmpty())
            host.setValue("NipFirmy", QString::fromLatin1(kDemoNipFirmy));
        host.endGroup();
        // The folder the file dialogs open in before a file was chosen in
        // the window: the sample files.
        if (host.value("Pliki/Folder").toString().isEmpty())
            host.setValue("Pliki/Folder", samples);
        // The choices a bookkeeper made once in the windows whose lists hold
        // several entries on the demo company (window.list = entry): the XLS
        // import books purchases in the journal ZAK, the posting imports in
        // INNE. A window chooses the last choice as it opens.
        const QList<QPair<QString, QString>> wybory = {
            {"FrmXLS2VK.lkRejVat", "ZAKUP"},     {"FrmXLS2VK.lkDzienniki", "ZAK"},
            {"FrmCLHFFix.lkDzienniki", "INNE"},  {"FrmDid2Uv.lkDzienniki", "INNE"},
            {"ProXML2Ks.lkDzienniki", "INNE"}};
        for (const auto& [lista, wpis] : wybory)
            if (host.value("OstatniWybor/" + lista).toString().isEmpty())
                host.setValue("OstatniWybor/" + lista, wpis);
        host.sync();
    }
    // The advance settlement's definitions last used (defdok.txt: the ids of
    // the KP and the KW definition): the cash ones, KP and KW.
    if (!QFileInfo::exists(data + "/defdok.txt")) {
        try {
            erp::DbLink db(company.companyConnStr);
            auto id = [&db](const char* symbol) {
                erp::DbRows q = db.Exec("select DDf_DDfID from CDN.DokDefinicje where DDf_Symbol = ?",
                                        {QString::fromLatin1(symbol)});
                return q.next() ? q.value(0).toLongLong() : -1;
            };
            WriteIfAbsent(data + "/defdok.txt", QString("%1\r\n%2\r\n").arg(id("KP")).arg(id("KW")).toUtf8());
        } catch (const QzError&) {
            // Without it the window waits for the person to choose.
        }
    }
    WriteIfAbsent(data + "/sciezka.txt", (samples + "/xml\r\n").toUtf8());

    WriteIfAbsent(data + "/sciezka_pa.txt", (DemoTillReportsDir(samples) + "\r\n").toUtf8());
    WriteIfAbsent(data + "/pa_cfg.txt", QByteArray("T999\r\n3\r\n"));
}
