#include "platform/erp/sim/addonsettings.h"

#include "core/globals.h"
#include "core/sysutils.h"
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
        host.sync();
    }
    WriteIfAbsent(data + "/sciezka.txt", (samples + "/xml\r\n").toUtf8());

    WriteIfAbsent(data + "/sciezka_pa.txt", (DemoTillReportsDir(samples) + "\r\n").toUtf8());
    WriteIfAbsent(data + "/pa_cfg.txt", QByteArray("T999\r\n3\r\n"));
}
