// The invoice sender end to end: selected invoices of a demo company are
// printed to PDF, mailed to a real SMTP server on loopback and marked.
#include "mail_crm/dokmailsender.h"
#include "tests/mail_crm/mailtest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>

using namespace mailtest;

namespace {

class SenderSmtp : public MailCompanyTest {
protected:
    void SetUp() override
    {
        MailCompanyTest::SetUp();
        ASSERT_TRUE(smtp.ok());
    }
    // A batch sender with the server's STARTTLS listener and the demo prints assigned.
    std::unique_ptr<TDokMailSender> Sender(TSenderKind kind = TSenderKind::Batch)
    {
        auto s = std::make_unique<TDokMailSender>(kind);
        s->WaitMs = 0;
        s->OnLog = [this](const QString& t) { log << t; };
        s->OnMessage = [this](const QString& t) { boxes << t; };
        TMailSettings& c = s->S;
        c.przypisania[KlasaPln] = "0:1:Faktura VAT (standard)";
        c.przypisania[KlasaPlnBezVat] = "1:22:Faktura z listą PZ";
        c.przypisania[KlasaWue] = "1:5:Faktura walutowa";
        c.przypisania[KlasaPue] = "1:5:Faktura walutowa";
        c.przypisania[KlasaWueVPln] = "0:1:Faktura VAT (standard)";
        c.mailfrom = "Biuro Rachunkowe Łódź";
        c.replyto = "faktury@biuro.example";
        c.serveraddress = "localhost";
        c.serverport = QString::number(smtp.starttls);
        c.smtpuser = SmtpServer::User;
        c.smtppassword = SmtpServer::Password;
        c.cafile = smtp.ca;
        c.subject = "Faktura zażółć";
        c.body = "Dzień dobry,\nw załączeniu faktura.";
        c.sciezka = data.path() + "/zalaczniki";
        return s;
    }

    SmtpServer smtp;
    QStringList log;
    QStringList boxes;
};

TEST_F(SenderSmtp, SelectedInvoicesArePrintedMailedOverStartTlsAndMarked)
{
    Select({"FA/1/2024", "FA/2/2024", "FA/3/2024", "FA/4/2024", "FA/5/2024"});
    auto s = Sender();
    s->S.addFaNr = true;
    s->S.addKntKod = true;
    s->S.addOdbKod = true;
    EXPECT_EQ(s->Wybor(), 5);
    QList<QPair<int, int>> progress;
    s->OnProgress = [&](int v, int m) { progress.append({v, m}); };

    EXPECT_EQ(s->Wyslij(), 4);

    EXPECT_TRUE(log.contains("NIE wysyłam FA/5/2024 - brak adresu email"));
    EXPECT_TRUE(log.contains("Wysyłam FA/1/2024 jako \"PLN\" do \"biuro@klient-pl.example\""));
    EXPECT_TRUE(log.contains("Wysyłam FA/2/2024 jako \"PLN bez VAT\" do \"biuro@klient-pl.example\""));
    EXPECT_TRUE(log.contains("Wysyłam FA/3/2024 jako \"wewnątrz UE\" do \"rechnung@kunde-ue.example\""));
    EXPECT_TRUE(log.contains("Wysyłam FA/4/2024 jako \"poza UE\" do \"invoices@buyer.example\""));
    EXPECT_EQ(log.filter("   ...wysłano poprawnie").size(), 4);
    EXPECT_TRUE(log.contains("TLS:utUseExplicitTLS"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "Zakończono przetwarzanie 5 wpisów. Wysłano 4 dokumenty");
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), qMakePair(5, 5));

    const QStringList mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 4);
    const QStringList numbers = {"FA/1/2024", "FA/2/2024", "FA/3/2024", "FA/4/2024"};
    const QStringList to = {"biuro@klient-pl.example", "biuro@klient-pl.example", "rechnung@kunde-ue.example",
                            "invoices@buyer.example"};
    const QStringList knt = {"KLIENT-PL", "KLIENT-PL", "KLIENT-UE", "KLIENT-POZAUE"};
    const QStringList kntName = {"Klient Krajowy", "Klient Krajowy", "EU Kunde GmbH", "Overseas Buyer Ltd"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(numbers[i].toStdString());
        const QJsonObject m = SmtpServer::Read(mails[i]);
        const QJsonObject meta = SmtpServer::Meta(mails[i]);
        EXPECT_TRUE(meta.value("tls").toBool());
        EXPECT_TRUE(meta.value("authenticated").toBool());
        EXPECT_EQ(meta.value("helo").toString(), "[127.0.0.1]");
        EXPECT_EQ(meta.value("mail_from").toString(), "faktury@biuro.example");
        EXPECT_TRUE(m.value("defects").toObject().isEmpty()) << QJsonDocument(m).toJson().toStdString();
        EXPECT_EQ(m.value("From").toString(), "Biuro Rachunkowe Łódź <faktury@biuro.example>");
        // The Date has a numeric zone: it parses to the local time's offset.
        EXPECT_EQ(m.value("date_utcoffset").toInt(-99999), QDateTime::currentDateTime().offsetFromUtc());
        const QDateTime sentAt = QDateTime::fromString(m.value("date_iso").toString(), Qt::ISODate);
        EXPECT_LT(qAbs(sentAt.secsTo(QDateTime::currentDateTime())), 600) << m.value("date_iso").toString().toStdString();
        EXPECT_EQ(m.value("body_charset").toString(), "utf-8");
        EXPECT_EQ(m.value("body_encoding").toString(), "quoted-printable");
        EXPECT_EQ(m.value("Reply-To").toString(), "faktury@biuro.example");
        EXPECT_EQ(m.value("To").toString(), to[i]);
        EXPECT_EQ(m.value("Subject").toString(),
                  "Faktura zażółć - " + numbers[i] + " - " + knt[i] + " - " + knt[i]);
        const QString mid = m.value("Message-ID").toString();
        const int id = DocId(numbers[i]);
        EXPECT_TRUE(QRegularExpression("^<\\d{8}_\\d{6}_" + QString::number(id) + "_\\d_\\d+@localhost>$")
                        .match(mid)
                        .hasMatch())
            << mid.toStdString();
        EXPECT_EQ(Mark(numbers[i]), mid.mid(1, mid.indexOf('@') - 1));
        EXPECT_TRUE(m.value("body").toString().startsWith("Dzień dobry,\nw załączeniu faktura."));
        EXPECT_TRUE(m.value("body").toString().contains("...wysłano za pomocą modułu QZ:ReVoVozidu v"));
        const QJsonArray att = m.value("attachments").toArray();
        ASSERT_EQ(att.size(), 1);
        EXPECT_EQ(att[0].toObject().value("filename").toString(), QString::number(id) + ".pdf");
        EXPECT_EQ(att[0].toObject().value("type").toString(), "application/pdf");
        const QString text = PdfToText(att[0].toObject().value("path").toString());
        EXPECT_TRUE(text.contains(numbers[i])) << text.toStdString();
        EXPECT_TRUE(text.contains(kntName[i])) << text.toStdString();
        const QString own = OwnReaderText(att[0].toObject().value("path").toString());
        EXPECT_TRUE(own.contains(numbers[i])) << own.toStdString();
        EXPECT_TRUE(own.contains(kntName[i])) << own.toStdString();
    }
    EXPECT_TRUE(Mark("FA/5/2024").isEmpty());
    // The zero-VAT invoice took user print 22, which lists related receipts.
    EXPECT_TRUE(PdfToText(SmtpServer::Read(mails[1]).value("attachments").toArray()[0].toObject().value("path").toString())
                    .contains("Powiązane PZ"));
}

// Invoices sent a second time keep one "sent" marker each, holding the
// second mail's id: the marker says when the document was last sent, it is
// not a row per sending.
TEST_F(SenderSmtp, ASecondSendLeavesOneMarkerPerInvoiceWithTheNewerValue)
{
    const QStringList numbers = {"FA/1/2024", "FA/2/2024", "FA/3/2024"};
    Select(numbers);
    auto first = Sender();
    first->Wybor();
    ASSERT_EQ(first->Wyslij(), 3);
    // The second run prints each class with another print, so its mails'
    // ids differ from the first run's even within the same second.
    auto second = Sender();
    second->S.przypisania[KlasaPln] = "1:22:Faktura z listą PZ";
    second->S.przypisania[KlasaPlnBezVat] = "0:1:Faktura VAT (standard)";
    second->S.przypisania[KlasaWue] = "0:1:Faktura VAT (standard)";
    second->Wybor();
    ASSERT_EQ(second->Wyslij(), 3);

    const QStringList mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 6);
    EXPECT_EQ(Scalar("select count(*) from CDN.DokAtrybuty where DAt_Kod = 'WYSLANO_EML'").toInt(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(numbers[i].toStdString());
        EXPECT_EQ(Scalar("select count(*) from CDN.DokAtrybuty where DAt_Kod = 'WYSLANO_EML' and DAt_TrNId = " +
                         QString::number(DocId(numbers[i])))
                      .toInt(),
                  1);
        const QString mid = SmtpServer::Read(mails[3 + i]).value("Message-ID").toString();
        EXPECT_EQ(Mark(numbers[i]), mid.mid(1, mid.indexOf('@') - 1));
        const QString old = SmtpServer::Read(mails[i]).value("Message-ID").toString();
        EXPECT_NE(Mark(numbers[i]), old.mid(1, old.indexOf('@') - 1));
    }
}

// A server that takes the message and then never answers (not its end, not
// QUIT): each of the three attempts ends at the bound of one reply, the
// window's events run all through, and the invoice is not marked.
TEST_F(SenderSmtp, AServerStallingAfterDataEndsEachAttemptAndLeavesTheWindowAnswering)
{
    ASSERT_GT(smtp.stall, 0);
    Select({"FA/1/2024"});
    auto s = Sender();
    s->S.serverport = QString::number(smtp.stall);
    s->S.smtpuser.clear();  // the stalling listener offers no TLS: no login either
    s->S.smtppassword.clear();
    // The bound of one reply, shortened for the test; long enough that a busy
    // machine (the sanitizer build, two cores) stays far inside the margins
    // below, which the faults this test guards against exceed by a whole bound.
    s->ResponseTimeoutSec = 6;
    const qint64 boundMs = s->ResponseTimeoutSec * 1000;
    s->OnPump = [] { QCoreApplication::processEvents(); };
    // The window thread's timer: it fires only while events are processed;
    // the longest gap between two of its ticks is the longest the window
    // did not answer.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (sinceTick.isValid())
            longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.start();
    });
    tick.start();
    QElapsedTimer attempt;
    QList<qint64> attemptMs;
    s->OnLog = [&](const QString& t) {
        log << t;
        if (t == " Email Send invoked")
            attempt.start();
        else if (t == " all freed ok")
            attemptMs << attempt.elapsed();
    };
    s->Wybor();
    EXPECT_EQ(s->Wyslij(), 0);
    EXPECT_EQ(smtp.Stalled(), 3) << log.join('\n').toStdString();
    ASSERT_EQ(attemptMs.size(), 3) << log.join('\n').toStdString();
    // Each attempt waits one reply's bound (with the watchdog's second), not
    // that bound again for an answer to QUIT.
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(attemptMs[i], boundMs + boundMs / 2) << "attempt " << i + 1;
    // The window never waited for the server: not even half of what one
    // reply may take (it waited that whole bound for an answer to QUIT).
    EXPECT_LT(longestGap, boundMs / 2);
    EXPECT_EQ(log.filter(QString::fromUtf8(" Błąd wysyłania emaila:Serwer poczty przestał odpowiadać.")).size(), 3)
        << log.join('\n').toStdString();
    EXPECT_TRUE(Mark("FA/1/2024").isEmpty());
}

TEST_F(SenderSmtp, ARejectedRecipientIsTriedThreeTimesAndNotMarked)
{
    Exec("update CDN.Kontrahenci set Knt_Email = 'ktos@odrzuc.example' where Knt_Kod = 'KLIENT-PL'");
    Select({"FA/1/2024"});
    auto s = Sender();
    s->Wybor();
    EXPECT_EQ(s->Wyslij(), 0);
    ASSERT_EQ(s->MessageIds.size(), 3);
    const QString base = s->MessageIds[0].section('@', 0, 0);
    EXPECT_EQ(s->MessageIds[1], base + "_p2@localhost");
    EXPECT_EQ(s->MessageIds[2], base + "_p2_p3@localhost");
    EXPECT_TRUE(log.contains("   1 próba wysyłki nieudana"));
    EXPECT_TRUE(log.contains("   3 próba wysyłki nieudana"));
    EXPECT_FALSE(log.filter(" Błąd wysyłania emaila:").isEmpty());
    EXPECT_TRUE(smtp.Mails().isEmpty());
    EXPECT_TRUE(Mark("FA/1/2024").isEmpty());
}

TEST_F(SenderSmtp, AServerWhoseCertificateIsNotTrustedGetsNothing)
{
    Select({"FA/1/2024"});
    auto s = Sender();
    s->S.serverport = QString::number(smtp.untrusted);
    s->Wybor();
    EXPECT_EQ(s->Wyslij(), 0);
    EXPECT_EQ(log.filter(" Błąd wysyłania emaila:").size(), 3);
    // Said in Polish, with what to do; the library's text only in the program log.
    EXPECT_EQ(log.filter(" Błąd wysyłania emaila:Certyfikat serwera poczty nie jest zaufany").size(), 3)
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("SSL certificate").isEmpty());
    EXPECT_TRUE(smtp.Mails().isEmpty());
    EXPECT_TRUE(Mark("FA/1/2024").isEmpty());
}

TEST_F(SenderSmtp, AServerWithoutStartTlsNeverSeesTheLogin)
{
    Select({"FA/1/2024"});
    for (bool force : {false, true}) {
        auto s = Sender();
        s->S.serverport = QString::number(smtp.plain);
        s->S.forceTls = force;
        s->Wybor();
        EXPECT_EQ(s->Wyslij(), 0);
    }
    EXPECT_FALSE(smtp.PlainSawAuth());
    EXPECT_TRUE(smtp.Mails().isEmpty());
}

TEST_F(SenderSmtp, TheTestAddressGetsEveryMailAndNothingIsMarked)
{
    Select({"FA/1/2024", "FA/5/2024"});
    auto s = Sender();
    s->S.testAddress = "  test@biuro.example ";
    s->Wybor();
    EXPECT_EQ(s->Wyslij(), 2);
    const QStringList mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 2);
    for (const QString& m : mails)
        EXPECT_EQ(SmtpServer::Read(m).value("To").toString(), "test@biuro.example");
    EXPECT_TRUE(log.contains(" Zmiana wysyłki na adres testowy:\"test@biuro.example\""));
    EXPECT_TRUE(Mark("FA/1/2024").isEmpty());
    EXPECT_TRUE(Mark("FA/5/2024").isEmpty());
}

TEST_F(SenderSmtp, ImplicitTlsDeliversAndChecksTheCertificate)
{
    TSmtpMessage m;
    m.fromName = "Nadawca";
    m.replyTo = "a@biuro.example";
    m.sendTo = {"b@klient.example"};
    m.subject = "Temat\r\nBcc: wstrzykniety@zly.example";
    m.body = "treść";
    m.messageId = "x_1@localhost";
    TSmtpServer srv;
    srv.host = "localhost";
    srv.port = smtp.implicit;
    srv.implicitTls = true;
    srv.user = SmtpServer::User;
    srv.password = SmtpServer::Password;
    srv.caFile = smtp.ca;
    QStringList lines;
    const TSmtpResult r = SendSmtpMail(m, srv, [&](const QString& t) { lines << t; }, {});
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(lines.contains(" connected"));
    ASSERT_EQ(smtp.Mails().size(), 1);
    const QJsonObject got = SmtpServer::Read(smtp.Mails()[0]);
    EXPECT_EQ(got.value("Subject").toString(), "TematBcc: wstrzykniety@zly.example");
    EXPECT_EQ(SmtpServer::Meta(smtp.Mails()[0]).value("rcpt_tos").toArray().size(), 1);

    // Without the test CA the same server is refused.
    srv.caFile.clear();
    const TSmtpResult r2 = SendSmtpMail(m, srv, {}, {});
    EXPECT_FALSE(r2.ok);
    EXPECT_EQ(smtp.Mails().size(), 1);
}

// A sender name with a comma, Polish letters in the name and the subject,
// and a contractor's address field with two addresses: each address is a
// recipient of its own, a refused one is named in the log and the other
// still receives the mail; what arrives parses without a defect.
TEST_F(SenderSmtp, SenderNamesAndAddressFieldsAsTheErpHoldsThem)
{
    struct C {
        const char* numer;
        const char* mailfrom;
        const char* field;
        QStringList delivered;  // the envelope's recipients the server took
        QStringList refused;
        QStringList invalid;
    };
    const C cases[] = {
        {"FA/1/2024", "ACME Trading, Sp. z o.o.", "ksiegowosc@klient-pl.example; zly@odrzuc.example",
         {"ksiegowosc@klient-pl.example"}, {"zly@odrzuc.example"}, {}},
        {"FA/2/2024", "Zakład Usług Księgowych \"Ćma\", s.c.", "a@klient-pl.example, nie-adres , b@klient-pl.example",
         {"a@klient-pl.example", "b@klient-pl.example"}, {}, {"nie-adres"}},
    };
    int before = 0;
    for (const C& c : cases) {
        SCOPED_TRACE(c.numer);
        log.clear();
        Exec(QString("update CDN.Kontrahenci set Knt_Email = '") + c.field + "' where Knt_Kod = 'KLIENT-PL'");
        Select({c.numer});
        auto s = Sender();
        s->S.mailfrom = QString::fromUtf8(c.mailfrom);
        s->S.subject = "Faktura za usługi - zażółć gęślą jaźń, luty";
        s->Wybor();
        EXPECT_EQ(s->Wyslij(), 1);
        const QStringList mails = smtp.Mails();
        ASSERT_EQ(mails.size(), before + 1);
        before = mails.size();
        const QJsonObject m = SmtpServer::Read(mails.last());
        EXPECT_TRUE(m.value("defects").toObject().isEmpty()) << QJsonDocument(m).toJson().toStdString();
        QJsonArray from;
        from.append(QJsonArray{QString::fromUtf8(c.mailfrom), "faktury@biuro.example"});
        EXPECT_EQ(m.value("From_addresses").toArray(), from);
        EXPECT_EQ(m.value("Subject").toString(), "Faktura za usługi - zażółć gęślą jaźń, luty");
        QJsonArray to;
        for (const QString& a : c.delivered + c.refused)
            to.append(QJsonArray({"", a}));
        EXPECT_EQ(m.value("To_addresses").toArray().size(), to.size());
        for (const auto& a : to)
            EXPECT_TRUE(m.value("To_addresses").toArray().contains(a)) << a.toArray()[1].toString().toStdString();
        QStringList rcpt;
        for (const auto& v : SmtpServer::Meta(mails.last()).value("rcpt_tos").toArray())
            rcpt << v.toString();
        EXPECT_EQ(rcpt, c.delivered);
        for (const QString& a : c.refused)
            EXPECT_EQ(log.filter(" Serwer odrzucił adres odbiorcy \"" + a + "\": 550").size(), 1) << log.join('\n').toStdString();
        for (const QString& a : c.invalid)
            EXPECT_TRUE(log.contains(" Pomijam nieprawidłowy adres email: \"" + a + "\"")) << log.join('\n').toStdString();
        EXPECT_TRUE(log.contains("   ...wysłano poprawnie"));
        // The document went out: it is marked with the mail's Message-ID base.
        const QString mid = m.value("Message-ID").toString();
        EXPECT_EQ(Mark(c.numer), mid.mid(1, mid.indexOf('@') - 1));
    }
}

TEST_F(SenderSmtp, AFieldWithoutAValidAddressSendsNothing)
{
    Exec("update CDN.Kontrahenci set Knt_Email = 'biuro klient; ---' where Knt_Kod = 'KLIENT-PL'");
    Select({"FA/1/2024"});
    auto s = Sender();
    s->Wybor();
    EXPECT_EQ(s->Wyslij(), 0);
    EXPECT_TRUE(log.contains("NIE wysyłam FA/1/2024 - brak poprawnego adresu email"));
    EXPECT_TRUE(log.contains(" Pomijam nieprawidłowy adres email: \"biuro klient\""));
    EXPECT_TRUE(smtp.Mails().isEmpty());
    EXPECT_TRUE(Mark("FA/1/2024").isEmpty());
}

// A server with TLS from the first byte on a port other than 465: by the
// port the client waits for a greeting that never comes, and says so; with
// the TLS mode set to TLS from the first byte the mail goes out.
TEST_F(SenderSmtp, ImplicitTlsOnAnyPortThroughTheTlsMode)
{
    ASSERT_NE(smtp.implicit, 465);
    Select({"FA/1/2024"});
    {
        auto s = Sender();
        s->S.serverport = QString::number(smtp.implicit);
        s->ResponseTimeoutSec = 1;
        s->Wybor();
        EXPECT_EQ(s->Wyslij(), 0);
        EXPECT_EQ(log.filter("wymaga TLS od początku połączenia, wybierz taki tryb TLS w ustawieniach").size(), 3)
            << log.join('\n').toStdString();
        EXPECT_TRUE(smtp.Mails().isEmpty());
    }
    log.clear();
    auto s = Sender();
    s->S.serverport = QString::number(smtp.implicit);
    s->S.trybTls = TlsOdPoczatku;
    s->Wybor();
    EXPECT_EQ(s->Wyslij(), 1);
    EXPECT_TRUE(log.contains("TLS:utUseImplicitTLS"));
    ASSERT_EQ(smtp.Mails().size(), 1);
    const QJsonObject meta = SmtpServer::Meta(smtp.Mails()[0]);
    // That listener speaks nothing but TLS (its session does not flag TLS,
    // which it only records for STARTTLS).
    EXPECT_EQ(meta.value("listener").toString(), "implicit");
    EXPECT_FALSE(Mark("FA/1/2024").isEmpty());

    // The other way round: TLS from the first byte against a STARTTLS port
    // fails the handshake and says what to choose.
    log.clear();
    s->S.serverport = QString::number(smtp.starttls);
    s->Wybor();
    EXPECT_EQ(s->Wyslij(), 0);
    EXPECT_FALSE(log.filter("używa STARTTLS, wybierz w ustawieniach tryb TLS według portu").isEmpty())
        << log.join('\n').toStdString();
}

// The message itself, parsed strictly: the Date's zone is numeric and
// follows the offset of the sending time (winter and summer time).
TEST(MailMessage, DateHeadersAndPartsParseStrictly)
{
    QTemporaryDir dir;
    const QTimeZone warsaw("Europe/Warsaw");
    ASSERT_TRUE(warsaw.isValid());
    const QString pdf = dir.path() + "/4385.pdf";
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("%PDF-1.4\n\x00\x01\xff binary\n", 20));
    }
    struct C {
        QDateTime at;
        const char* date;
        int offset;
    };
    const C cases[] = {
        {QDateTime(QDate(2024, 1, 15), QTime(9, 5, 7), warsaw), "Mon, 15 Jan 2024 09:05:07 +0100", 3600},
        {QDateTime(QDate(2024, 7, 1), QTime(23, 59, 0), warsaw), "Mon, 01 Jul 2024 23:59:00 +0200", 7200},
        {QDateTime(QDate(2024, 7, 1), QTime(12, 0, 0), QTimeZone::utc()), "Mon, 01 Jul 2024 12:00:00 +0000", 0},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.date);
        TSmtpMessage m;
        m.fromName = "Hurtownia \"Żuraw\", Sp. z o.o.";
        m.replyTo = "faktury@hurtownia.example";
        m.replyToHeader = true;
        m.sendTo = {"a@klient.example", "b@klient.example"};
        m.subject = "Faktura FA/1/2024\r\nBcc: wstrzykniety@zly.example";
        m.body = "Dzień dobry,\nw załączeniu faktura.\r\n.\r\nZa długa linia " + QString("ąę").repeated(60);
        m.attachments = {pdf, dir.path() + "/brak.pdf"};
        m.messageId = "20240115_090507_4385_1_22@smtp.example";
        QString error;
        const QByteArray wire = BuildMailMessage(m, c.at, &error);
        ASSERT_FALSE(wire.isEmpty()) << error.toStdString();
        // CR LF line ends only, lines within the limit of RFC 5322.
        for (const QByteArray& line : wire.split('\n')) {
            EXPECT_TRUE(line.isEmpty() || line.endsWith('\r')) << line.toStdString();
            EXPECT_LE(line.size(), 999);
        }
        const QString eml = dir.path() + "/m.eml";
        QFile f(eml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(wire);
        f.close();
        const QJsonObject got = SmtpServer::Read(eml);
        EXPECT_TRUE(got.value("defects").toObject().isEmpty()) << QJsonDocument(got).toJson().toStdString();
        EXPECT_EQ(got.value("Date").toString(), c.date);
        EXPECT_EQ(got.value("date_utcoffset").toInt(-1), c.offset);
        QJsonArray from;
        from.append(QJsonArray{"Hurtownia \"Żuraw\", Sp. z o.o.", "faktury@hurtownia.example"});
        EXPECT_EQ(got.value("From_addresses").toArray(), from);
        EXPECT_EQ(got.value("Reply-To").toString(), "faktury@hurtownia.example");
        EXPECT_EQ(got.value("To_addresses").toArray().size(), 2);
        EXPECT_EQ(got.value("Subject").toString(), "Faktura FA/1/2024Bcc: wstrzykniety@zly.example");
        EXPECT_EQ(got.value("raw_message_id").toString(), "<20240115_090507_4385_1_22@smtp.example>");
        EXPECT_EQ(got.value("body").toString(),
                  "Dzień dobry,\nw załączeniu faktura.\n.\nZa długa linia " + QString("ąę").repeated(60));
        const QJsonArray att = got.value("attachments").toArray();
        ASSERT_EQ(att.size(), 1);
        EXPECT_EQ(att[0].toObject().value("filename").toString(), "4385.pdf");
        QFile back(att[0].toObject().value("path").toString());
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), QByteArray("%PDF-1.4\n\x00\x01\xff binary\n", 20));
    }
}

TEST_F(SenderSmtp, TheNotifierSendsThePlainMessageWithItsOwnSettings)
{
    ctx->SetProcID(25023);
    Select({"PZ/1/2024"});
    auto s = Sender(TSenderKind::Notifier);
    s->S.addFaNr = true;  // not the notifier's: ignored
    s->Wybor();
    EXPECT_EQ(s->Wyslij(), 1);
    ASSERT_EQ(smtp.Mails().size(), 1);
    const QJsonObject m = SmtpServer::Read(smtp.Mails()[0]);
    EXPECT_EQ(m.value("Subject").toString(), "Faktura zażółć");
    EXPECT_TRUE(m.value("Reply-To").isNull());
    EXPECT_NE(SmtpServer::Meta(smtp.Mails()[0]).value("helo").toString(), "[127.0.0.1]");
    EXPECT_FALSE(m.value("body").toString().contains("ReVoVozidu"));
    EXPECT_FALSE(log.contains("TLS:utUseExplicitTLS"));
    EXPECT_FALSE(Mark("PZ/1/2024").isEmpty());
}

}  // namespace
