// The sender's rules without a server: document classes, print assignment
// fields, Message-ID shape, ports, the settings files and the stored password.
#include "core/globals.h"
#include "core/scramble.h"
#include "mail_crm/dokmailsender.h"
#include "mail_crm/simplebf.h"
#include "mail_crm/smtpmail.h"
#include "mail_crm/xmlcfg.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Each row gives the export flag, currency and VAT text. With flag 0, PLN or an empty currency
// gives KlasaPln, or KlasaPlnBezVat when the VAT reads zero with a dot or a comma. Any other
// currency, matched case-sensitively, gives KlasaWueVPln. Flag 3 with a foreign currency and zero
// VAT gives KlasaWue, and flag 1 gives KlasaPue. Combinations that fit no rule fall back to
// KlasaPln with the "nierozpoznano" label.
TEST(SenderRules, DocumentClasses)
{
    struct Case {
        int exp;
        const char* waluta;
        const char* vat;
        TKlasa klasa;
        const char* label;
    };
    const Case cases[] = {
        {0, "PLN", "230", KlasaPln, "PLN"},
        {0, "", "0.01", KlasaPln, "PLN"},
        {0, "PLN", "0,00", KlasaPlnBezVat, "PLN bez VAT"},
        {0, "PLN", "0.00", KlasaPlnBezVat, "PLN bez VAT"},
        {0, "", "0", KlasaPlnBezVat, "PLN bez VAT"},
        {0, "EUR", "0", KlasaWueVPln, "Waluta, VAT PLN"},
        {0, "pln", "10", KlasaWueVPln, "Waluta, VAT PLN"},  // "pln" is another currency
        {3, "EUR", "0", KlasaWue, "wewnątrz UE"},
        {1, "USD", "0", KlasaPue, "poza UE"},
        {1, "PLN", "0", KlasaPln, "nierozpoznano: przyjmuję PLN"},
        {3, "", "5", KlasaPln, "nierozpoznano: przyjmuję PLN"},
        {2, "EUR", "5", KlasaPln, "nierozpoznano: przyjmuję PLN"},
    };
    for (const Case& c : cases) {
        // The trace names the failing row, since the rows share one loop.
        SCOPED_TRACE(std::string(c.waluta) + " " + c.vat + " " + std::to_string(c.exp));
        const auto k = TDokMailSender::KlasaDokumentu(c.exp, QString::fromUtf8(c.waluta), QString::fromUtf8(c.vat));
        EXPECT_EQ(k.klasa, c.klasa);
        EXPECT_EQ(k.label, QString::fromUtf8(c.label));
    }
}

// PobierzIdWydruku(n, text) reads the n-th colon-separated field as a number, with spaces around
// it ignored. Field 1 is the print's source and field 2 its id; a field that is missing or not a
// number reads as 0.
TEST(SenderRules, PrintAssignmentFields)
{
    struct Case {
        const char* text;
        int src;
        int id;
    };
    const Case cases[] = {{"1:22:Faktura", 1, 22}, {"0:1:Faktura VAT", 0, 1}, {"", 0, 0},     {"1", 0, 0},
                          {"1:22", 1, 0},          {"x:5:a", 0, 5},          {"1:y:a", 1, 0}, {" 1 : 7 :n", 1, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(TDokMailSender::PobierzIdWydruku(1, c.text), c.src) << c.text;
        EXPECT_EQ(TDokMailSender::PobierzIdWydruku(2, c.text), c.id) << c.text;
    }
    // Przypisanie takes 32768 + 22 apart into source 1 and id 22, while a plain 1 becomes source
    // 0, id 1; the name is appended as the third field.
    EXPECT_EQ(TDokMailSender::Przypisanie(32768 + 22, "Własny"), "1:22:Własny");
    EXPECT_EQ(TDokMailSender::Przypisanie(1, "Standard"), "0:1:Standard");
}

TEST(SenderRules, MessageIdBaseAndPorts)
{
    // The base is date, time, document id, print source and print id, joined by underscores.
    EXPECT_EQ(TDokMailSender::MessageIdBase(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 12)), 4385, 1, 22),
              "20240305_143012_4385_1_22");
    TDokMailSender b(TSenderKind::Batch), n(TSenderKind::Notifier);
    // An empty, non-numeric, zero or out-of-range port falls back to the kind's default: 465 for
    // the batch sender, 25 for the notifier.
    for (const char* p : {"", "abc", "0", "70000"}) {
        b.S.serverport = p;
        n.S.serverport = p;
        EXPECT_EQ(b.Port(), 465) << p;
        EXPECT_EQ(n.Port(), 25) << p;
    }
    b.S.serverport = "587";
    EXPECT_EQ(b.Port(), 587);
    EXPECT_EQ(b.TlsMode(), 3);
    // TLS from the first byte: on 465 by the port, on any port by the TLS mode.
    EXPECT_FALSE(b.ImplicitTls());
    b.S.trybTls = TlsOdPoczatku;
    EXPECT_TRUE(b.ImplicitTls());
    // TlsWedlugPortu decides by the port alone, so 465 turns TLS on from the first byte.
    b.S.trybTls = TlsWedlugPortu;
    b.S.serverport = "465";
    EXPECT_TRUE(b.ImplicitTls());
    n.S.serverport = "";
    EXPECT_FALSE(n.ImplicitTls());
    b.S.serverport = "587";
    // forceTls changes the batch sender's mode from 3 to 2 but leaves the notifier at 3, so the
    // flag reads differently per kind.
    b.S.forceTls = true;
    EXPECT_EQ(b.TlsMode(), 2);
    n.S.forceTls = true;
    EXPECT_EQ(n.TlsMode(), 3);
}

TEST(SenderRules, SubjectPartsCannotAddHeaders)
{
    TDokMailSender b(TSenderKind::Batch);
    b.S.addFaNr = b.S.addKntKod = b.S.addOdbKod = true;
    // CR and LF are stripped from each part, so a part cannot start a new header line; the parts
    // are joined with " - ".
    EXPECT_EQ(b.SubjectSuffix("FA/1\r\nBcc: x@y", "K\n1", "O\r"), " - FA/1Bcc: x@y - K1 - O");
}

TEST(SenderRules, AddressFieldsSplitIntoMailboxes)
{
    struct C {
        const char* field;
        QStringList addresses;
        QStringList invalid;
    };
    // Semicolons and commas both separate entries, and empty entries are dropped. A display name
    // keeps only the address in angle brackets, and a repeat differing only in case is dropped.
    // Entries without a local part, a domain or with a space go to the invalid list. Removing CR
    // LF joins the injected command to the address, so the whole field becomes one invalid entry.
    const C cases[] = {
        {"a@x.pl", {"a@x.pl"}, {}},
        {" a@x.pl; b@x.pl ", {"a@x.pl", "b@x.pl"}, {}},
        {"a@x.pl,b@x.pl;;", {"a@x.pl", "b@x.pl"}, {}},
        {"Jan Nowak <jan@x.pl>; biuro@x.pl", {"jan@x.pl", "biuro@x.pl"}, {}},
        {"a@x.pl; A@X.PL", {"a@x.pl"}, {}},  // one address once
        {"a@x.pl; brak-malpy; c d@x.pl; @x.pl; e@", {"a@x.pl"}, {"brak-malpy", "c d@x.pl", "@x.pl", "e@"}},
        {"a@x.pl\r\nRCPT TO:<z@zly.pl>", {}, {"a@x.plRCPT TO:<z@zly.pl>"}},
        {"", {}, {}},
    };
    for (const C& c : cases) {
        QStringList invalid;
        EXPECT_EQ(SplitAddresses(QString::fromUtf8(c.field), &invalid), c.addresses) << c.field;
        EXPECT_EQ(invalid, c.invalid) << c.field;
    }
}

TEST(StoredPassword, MatchesIndependentVectors)
{
    // tests/mail_crm/bf_vectors.py (python3-cryptography).
    struct V {
        const char* key;
        const char* pass;
        const char* stored;
    };
    const V v[] = {
        {"/home/jan/.local/share/QZ/qz_notifier.xml", "Hasło-ąę;1", "9BZL5AYnZ0xIjA=="},
        {"C:\\Users\\jan\\AppData\\Local\\QZ\\qz_notifier.xml", "tajne", "rr853jQ="},
        {"k", "a", "Ow=="},
        {"/tmp/x/qz_notifier.xml", "Zażółć gęślą jaźń 123", "eIsotwfYrtJOr5SH6Gxun1Pqobjq"},
    };
    // Each vector is checked both ways: encrypting gives the stored text, and decrypting gives the
    // password back.
    for (const V& x : v) {
        EXPECT_EQ(BlowfishEncryptString(QString::fromUtf8(x.pass), QString::fromUtf8(x.key)), x.stored) << x.pass;
        EXPECT_EQ(BlowfishDecryptString(x.stored, QString::fromUtf8(x.key)), QString::fromUtf8(x.pass));
    }
    // Text that is not Base64, and empty text, both decipher to an empty password.
    EXPECT_EQ(BlowfishDecryptString("nie*base64", "k"), "");
    EXPECT_EQ(BlowfishDecryptString("", "k"), "");
}

TEST(StoredPassword, NotifierSettingsKeepThePasswordEncipheredPerDataFolder)
{
    TempDataDir data;
    const QString pass = QString::fromUtf8("Sekret-zażółć 42");
    QStringList stored;
    // The key is the settings file's path, so the same password saved in folders a and b must be
    // stored as different texts.
    for (const char* sub : {"a", "b"}) {
        DataDir = data.path() + "/" + sub;
        QDir().mkpath(DataDir);
        TDokMailSender n(TSenderKind::Notifier);
        n.OnLog = [](const QString&) {};
        n.S.smtppassword = pass;
        n.S.serveraddress = "smtp.example";
        n.SaveCfg();
        TXmlKeyValueFile f;
        f.Reload(DataDir + "/qz_notifier.xml");
        const QString s = f.ReadString("smtppassword");
        EXPECT_NE(s, pass);
        QFile file(DataDir + "/qz_notifier.xml");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(QString::fromUtf8(file.readAll()).contains(pass));
        // The stored text must be strict Base64 whose decoded length equals the password's letter
        // count.
        const auto raw = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(raw);
        EXPECT_EQ((*raw).size(), pass.size());  // Windows-1250: one byte a letter
        stored << s;
        TDokMailSender back(TSenderKind::Notifier);
        back.LoadCfg();
        EXPECT_EQ(back.S.smtppassword, pass);

    }
    EXPECT_NE(stored[0], stored[1]);

    // A file moved to another folder: the password deciphers to another text;
    // one with control characters is shown as no password.
    QString bad;
    // DataDir is still folder b. The loop tries up to 1000 keys to find a ciphertext that
    // deciphers under b's file path to a text containing a control character.
    for (int i = 0; bad.isEmpty() && i < 1000; ++i) {
        const QString s = BlowfishEncryptString("abcdefgh", "klucz" + QString::number(i));
        const QString d = BlowfishDecryptString(s, DataDir + "/qz_notifier.xml");
        if (std::any_of(d.begin(), d.end(), [](QChar c) { return c.unicode() < 32; }))
            bad = s;
    }
    ASSERT_FALSE(bad.isEmpty());
    TXmlKeyValueFile f;
    f.Reload(DataDir + "/qz_notifier.xml");
    f.WriteString("smtppassword", bad);
    f.Flush();
    TDokMailSender moved(TSenderKind::Notifier);
    moved.LoadCfg();
    EXPECT_EQ(moved.S.smtppassword, "");
}

TEST(StoredPassword, BatchSettingsScrambleThePasswordAndKeepTheirKeys)
{
    TempDataDir data;
    {
        // An empty data folder yields the defaults: port 465, forceTls off and TLS chosen by the
        // port.
        TDokMailSender b(TSenderKind::Batch);
        b.LoadCfg();
        EXPECT_EQ(b.S.serverport, "465");
        EXPECT_FALSE(b.S.forceTls);
        EXPECT_EQ(b.S.trybTls, TlsWedlugPortu);
    }
    TDokMailSender b(TSenderKind::Batch);
    QStringList log;
    b.OnLog = [&](const QString& t) { log << t; };
    b.S.smtppassword = "tajne";
    b.S.przypisania[KlasaPlnBezVat] = "1:22:Faktura";
    b.S.forceTls = true;
    b.S.addOdbKod = true;
    b.S.serverport = "587";
    b.S.trybTls = TlsOdPoczatku;
    b.SaveCfg();
    EXPECT_TRUE(log.contains("Zapisano konfigurację"));
    TXmlKeyValueFile f;
    f.Reload(DataDir + "/qz_bfs.xml");
    // The batch settings scramble the password with ScrambleStr instead of encrypting it with the
    // file path. Each document class's print assignment is stored under its own key, such as
    // w_pln_bez_vat.
    EXPECT_EQ(f.ReadString("smtppassword"), ScrambleStr("tajne"));
    EXPECT_EQ(f.ReadString("w_pln_bez_vat"), "1:22:Faktura");
    EXPECT_EQ(f.ReadString("force_tls"), "TRUE");
    TDokMailSender back(TSenderKind::Batch);
    back.LoadCfg();
    EXPECT_EQ(back.S.smtppassword, "tajne");
    EXPECT_TRUE(back.S.forceTls);
    EXPECT_TRUE(back.S.addOdbKod);
    EXPECT_FALSE(back.S.addFaNr);
    EXPECT_EQ(back.S.serverport, "587");
    // TlsOdPoczatku is stored as "implicit" and read back to the same mode.
    EXPECT_EQ(f.ReadString("tls_mode"), "implicit");
    EXPECT_EQ(back.S.trybTls, TlsOdPoczatku);
    // The storage's true words.
    for (const char* w : {"yes", "Y", "TRUE"}) {
        f.WriteString("add_knt_sub", w);
        f.Flush();
        back.LoadCfg();
        EXPECT_TRUE(back.S.addKntKod) << w;
    }
}

}  // namespace
