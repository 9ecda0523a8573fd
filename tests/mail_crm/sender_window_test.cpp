// The two sender windows as a person uses them: reached through the
// dispatcher, prints assigned from the tree, settings typed and saved,
// "Rozpocznij wysyłanie" clicked, memo, progress and "Przerwij".
#include "host/dispatch.h"
#include "mail_crm/dokmailsender_form.h"
#include "mail_crm/xmlcfg.h"
#include "platform/shell/ui_service.h"
#include "tests/host/dispatch_fixture.h"
#include "tests/mail_crm/mailtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace mailtest;

namespace {

class SenderWindow : public MailCompanyTest {
protected:
    void SetUp() override
    {
        MailCompanyTest::SetUp();
        // SetUiService returns the service it replaces, so it is kept in prevUi for TearDown; from
        // here on every message box lands in ui->shown instead of blocking the test.
        ui = std::make_shared<ScriptedUi>();
        prevUi = SetUiService(ui);
    }
    void TearDown() override
    {
        // Restoring the UI service before the base TearDown undoes SetUp in reverse order, so the
        // base teardown runs with the service it started with.
        SetUiService(prevUi);
        MailCompanyTest::TearDown();
    }
    // Settings a person saved earlier, with the test CA as the trusted certificates.
    void WriteSettings(const QString& file, int port)
    {
        // Reload first so that keys already in the file under DataDir stay; only cafile and
        // serverport are overwritten. Flush writes the file, and each test calls this before
        // building the window that reads it.
        TXmlKeyValueFile f;
        f.Reload(DataDir + "/" + file);
        f.WriteString("cafile", smtp.ca);
        f.WriteString("serverport", QString::number(port));
        f.Flush();
    }
    // Searches only the second level, where the prints sit under their sets, and returns the first
    // child whose column 0 text matches, or nullptr, which the test then catches with an ASSERT.
    QTreeWidgetItem* Child(QTreeWidget* tv, const QString& name)
    {
        for (int i = 0; i < tv->topLevelItemCount(); ++i)
            for (int j = 0; j < tv->topLevelItem(i)->childCount(); ++j)
                if (tv->topLevelItem(i)->child(j)->text(0) == name)
                    return tv->topLevelItem(i)->child(j);
        return nullptr;
    }
    void Type(QLineEdit* e, const QString& text)
    {
        // Cleared first so the typed text replaces the field's content rather than being appended
        // to it.
        e->clear();
        // QTest types ASCII keys only; other letters arrive as committed input.
        for (QChar ch : text) {
            // For characters below 128, toLatin1 gives the same character, so e.g. "localhost"
            // goes in as real key presses that the field's handlers see.
            if (ch.unicode() < 128)
                QTest::keyClick(e, ch.toLatin1());
            else
                e->insert(QString(ch));
        }
    }

    // Local SMTP server: each test checks ok() before use, then reads its starttls port, CA file
    // and received Mails().
    SmtpServer smtp;
    std::shared_ptr<ScriptedUi> ui;
    std::shared_ptr<UiService> prevUi;
};

TEST_F(SenderWindow, InvoicesAreSentFromTheWindow)
{
    ASSERT_TRUE(smtp.ok());
    // Three invoices marked; the window shows that count in LblIloscPoz as "3".
    Select({"FA/1/2024", "FA/2/2024", "FA/3/2024"});
    WriteSettings("qz_bfs.xml", smtp.starttls);
    TFrmBatchFaSender w;
    // WaitMs of 0 removes the pause between documents, so the whole run ends inside the click
    // below.
    w.Engine().WaitMs = 0;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.windowTitle().startsWith("Zbiorowe wysyłanie faktur emailem     v"));
    EXPECT_EQ(w.LblIloscPoz->text(), "3");
    EXPECT_EQ(w.serverport->text(), QString::number(smtp.starttls));
    ASSERT_EQ(w.tv1->topLevelItemCount(), 2);
    EXPECT_EQ(w.tv1->topLevelItem(0)->text(0), "Faktura - wydruki standardowe");

    // A print double-clicked before a class is chosen only informs.
    QTreeWidgetItem* standard = Child(w.tv1, "Faktura VAT (standard)");
    QTreeWidgetItem* withPz = Child(w.tv1, "Faktura z listą PZ");
    QTreeWidgetItem* currency = Child(w.tv1, "Faktura walutowa");
    ASSERT_TRUE(standard && withPz && currency);
    // The signal is emitted directly, so the window's slot gets the same item and column a real
    // double click would give.
    emit w.tv1->itemDoubleClicked(standard, 0);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_EQ(ui->shown[0].title, "Informacja");
    EXPECT_EQ(ui->shown[0].text, "Najpierw zaznacz typ wydruku jaki chcesz przypisać...");
    EXPECT_TRUE(w.ePLN->text().isEmpty());
    // Pairs of a radio index in rgItems and the print assigned to it; the currency print goes to
    // both 2 and 3. Each field then holds number:number:name, e.g. index 1 with the PZ print gives
    // "1:22:Faktura z listą PZ" in eBezVat.
    const QList<QPair<int, QTreeWidgetItem*>> assign = {{0, standard}, {1, withPz}, {2, currency}, {3, currency}};
    for (const auto& [item, node] : assign) {
        w.rgItems[item]->click();
        emit w.tv1->itemDoubleClicked(node, 0);
    }
    // A top-level node is a set, not a print, so the four fields checked below keep what the loop
    // wrote.
    emit w.tv1->itemDoubleClicked(w.tv1->topLevelItem(0), 0);  // a set changes nothing
    EXPECT_EQ(w.ePLN->text(), "0:1:Faktura VAT (standard)");
    EXPECT_EQ(w.eBezVat->text(), "1:22:Faktura z listą PZ");
    EXPECT_EQ(w.eUE->text(), "1:5:Faktura walutowa");
    EXPECT_EQ(w.epUE->text(), "1:5:Faktura walutowa");

    Type(w.mailfrom, "Biuro Rachunkowe");
    Type(w.replyto, "faktury@biuro.example");
    Type(w.serveraddress, "localhost");
    Type(w.smtpuser, SmtpServer::User);
    Type(w.smtppassword, SmtpServer::Password);
    Type(w.subject, "Faktura");
    // Checking this is what gives add_fanum_sub TRUE in the file and the subject "Faktura -
    // FA/1/2024" on the first mail.
    w.ck_addSubFaNr->click();
    EXPECT_EQ(w.smtppassword->echoMode(), QLineEdit::Password);
    w.saveCfg->click();
    EXPECT_EQ(w.Memo1->toPlainText().split('\n').last(), "Zapisano konfigurację");
    // The memo is on the other page: the settings page says where the file went.
    ASSERT_FALSE(ui->shown.isEmpty());
    EXPECT_EQ(ui->shown.last().text, "Zapisano konfigurację w pliku " + DataDir + "/qz_bfs.xml");
    TXmlKeyValueFile saved;
    saved.Reload(DataDir + "/qz_bfs.xml");
    EXPECT_EQ(saved.ReadString("w_pln_bez_vat"), "1:22:Faktura z listą PZ");
    EXPECT_EQ(saved.ReadString("add_fanum_sub"), "TRUE");
    // The saved password must differ from the typed one: the file does not hold it as typed.
    EXPECT_NE(saved.ReadString("smtppassword"), SmtpServer::Password);
    EXPECT_EQ(saved.ReadString("cafile"), smtp.ca);

    // The run finishes inside this click, so the memo, progress bar and server mailbox can be
    // checked right after, with the button enabled again.
    QTest::mouseClick(w.Wyslij_Faktury, Qt::LeftButton);
    EXPECT_TRUE(w.Wyslij_Faktury->isEnabled());
    const QString memo = w.Memo1->toPlainText();
    EXPECT_TRUE(memo.contains("Wysyłam FA/2/2024 jako \"PLN bez VAT\" do \"biuro@klient-pl.example\""));
    // One success line per invoice: three marked, three sent.
    EXPECT_EQ(memo.count("   ...wysłano poprawnie"), 3);
    EXPECT_TRUE(memo.contains("Zakończono przetwarzanie 3 wpisów. Wysłano 3 dokumenty"));
    EXPECT_FALSE(memo.contains(SmtpServer::Password));
    EXPECT_FALSE(data.LogLines().join('\n').contains(SmtpServer::Password));
    // The progress bar's maximum is the selection count, 3, and a finished run leaves it at that
    // maximum.
    EXPECT_EQ(w.pg1->value(), w.pg1->maximum());
    EXPECT_EQ(w.pg1->maximum(), 3);
    EXPECT_EQ(ui->shown.last().text, "Zakończono przetwarzanie 3 wpisów. Wysłano 3 dokumenty");
    EXPECT_EQ(smtp.Mails().size(), 3);
    EXPECT_EQ(SmtpServer::Read(smtp.Mails()[0]).value("Subject").toString(), "Faktura - FA/1/2024");
    EXPECT_EQ(w.sciezka->text(), DataDir + "/pdf/");

    // A double click clears the memo.
    QTest::mouseDClick(w.Memo1->viewport(), Qt::LeftButton);
    EXPECT_TRUE(w.Memo1->toPlainText().isEmpty());
}

TEST_F(SenderWindow, StopEndsTheRunWithinOneDocument)
{
    ASSERT_TRUE(smtp.ok());
    Select({"FA/1/2024", "FA/2/2024", "FA/3/2024", "FA/4/2024"});
    WriteSettings("qz_bfs.xml", smtp.starttls);
    TFrmBatchFaSender w;
    // 1400 ms keeps the first document waiting long enough for the 500 ms timer below to fire
    // during the run.
    w.Engine().WaitMs = 1400;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // setText is enough here: no key events are needed for these fields.
    for (QLineEdit* e : {w.ePLN, w.eBezVat, w.eUE, w.epUE, w.eUEvPLN})
        e->setText("0:1:Faktura VAT (standard)");
    w.replyto->setText("faktury@biuro.example");
    w.serveraddress->setText("localhost");
    w.smtpuser->setText(SmtpServer::User);
    w.smtppassword->setText(SmtpServer::Password);
    // "Przerwij" pressed while the first document waits.
    QTimer::singleShot(500, &w, [&] {
        EXPECT_FALSE(w.Wyslij_Faktury->isEnabled());
        QTest::mouseClick(w.Button2, Qt::LeftButton);
    });
    QTest::mouseClick(w.Wyslij_Faktury, Qt::LeftButton);
    const QString memo = w.Memo1->toPlainText();
    // Only one "Wysyłam " line: the stop arrived before the second of the four documents.
    EXPECT_EQ(memo.count("Wysyłam "), 1) << memo.toStdString();
    // The current document is finished; the end lines name how far the run
    // got, never the whole selection.
    EXPECT_TRUE(memo.endsWith("Przerwano przetwarzanie na żądanie użytkownika.\nPrzetworzono 1 z 4 wpisów.\n"
                              "Zakończono przetwarzanie 1 wpisu. Wysłano 1 dokument"))
        << memo.toStdString();
    // The current document still went out, so exactly one mail reached the server.
    EXPECT_EQ(smtp.Mails().size(), 1);
    EXPECT_TRUE(w.Wyslij_Faktury->isEnabled());
}

// The window closed while the first document waits (the program closes it
// when a later call from the ERP ended): the sending stops there, instead of
// mailing behind a closed window, and the end lines say how far it got.
TEST_F(SenderWindow, ClosingTheWindowStopsTheSendingWithinOneDocument)
{
    ASSERT_TRUE(smtp.ok());
    Select({"FA/1/2024", "FA/2/2024", "FA/3/2024"});
    WriteSettings("qz_bfs.xml", smtp.starttls);
    TFrmBatchFaSender w;
    w.Engine().WaitMs = 1400;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (QLineEdit* e : {w.ePLN, w.eBezVat, w.eUE, w.epUE, w.eUEvPLN})
        e->setText("0:1:Faktura VAT (standard)");
    w.replyto->setText("faktury@biuro.example");
    w.serveraddress->setText("localhost");
    w.smtpuser->setText(SmtpServer::User);
    w.smtppassword->setText(SmtpServer::Password);
    // Same timing as the stop test, but the window is closed instead of Button2 being pressed.
    QTimer::singleShot(500, &w, [&] { w.close(); });
    QTest::mouseClick(w.Wyslij_Faktury, Qt::LeftButton);
    const QString memo = w.Memo1->toPlainText();
    EXPECT_EQ(memo.count("Wysyłam "), 1) << memo.toStdString();
    EXPECT_TRUE(memo.contains("NIE wysyłam FA/1/2024 - Przerwano przetwarzanie na żądanie użytkownika."))
        << memo.toStdString();
    EXPECT_TRUE(memo.endsWith("Przerwano przetwarzanie na żądanie użytkownika.\nPrzetworzono 1 z 3 wpisów.\n"
                              "Zakończono przetwarzanie 1 wpisu. Wysłano 0 dokumentów"))
        << memo.toStdString();
    // Unlike the stop button, closing sends nothing: the waiting document is reported as not sent
    // and no mail arrives.
    EXPECT_EQ(smtp.Mails().size(), 0);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SenderWindow, StartingWithoutASelectionReportsItAndStaysUsable)
{
    // A filter that is no marking: the context takes 7 as its record id, and the window counts "0"
    // documents.
    ctx->SetFiltr("TrN_TrNID = 7");
    TFrmBatchFaSender w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(ctx->recID(), 7u);
    EXPECT_EQ(w.LblIloscPoz->text(), "0");
    QTest::mouseClick(w.Wyslij_Faktury, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    // The missing selection is reported with the critical icon, and the start button stays enabled
    // for a retry.
    EXPECT_EQ(ui->shown[0].icon, UiService::Icon::Critical);
    EXPECT_TRUE(ui->shown[0].text.startsWith("Brak zaznaczonych dokumentów"));
    EXPECT_TRUE(w.Wyslij_Faktury->isEnabled());
}

// Runs that cannot start write nothing: marked invoices without a server
// are not printed, sent or marked; a later call whose filter is no marking
// does not send the marks of the earlier one.
TEST_F(SenderWindow, ARunThatCannotStartWritesNothing)
{
    ASSERT_TRUE(smtp.ok());
    Select({"FA/1/2024", "FA/2/2024"});
    WriteSettings("qz_bfs.xml", smtp.starttls);
    {
        // The inner block destroys the first window before the file and mark checks, so they see
        // what the failed run left behind.
        TFrmBatchFaSender w;
        w.Engine().WaitMs = 0;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.LblIloscPoz->text(), "2");
        // With the server address empty, the run stops before printing, sending or marking.
        w.serveraddress->clear();
        QTest::mouseClick(w.Wyslij_Faktury, Qt::LeftButton);
        ASSERT_FALSE(ui->shown.isEmpty());
        EXPECT_TRUE(ui->shown.last().text.startsWith("Nie ustawiono adresu serwera SMTP - nic nie wysłano."))
            << ui->shown.last().text.toStdString();
        EXPECT_TRUE(w.Memo1->toPlainText().contains("Nie ustawiono adresu serwera SMTP"));
        EXPECT_TRUE(w.Wyslij_Faktury->isEnabled());
    }
    // No PDF under DataDir/pdf and no marks on either invoice: nothing was written.
    EXPECT_TRUE(QDir(DataDir + "/pdf").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(Mark("FA/1/2024").isEmpty());
    EXPECT_TRUE(Mark("FA/2/2024").isEmpty());

    ctx->SetFiltr("TrN_TrNID = 7");
    // Cleared so that the size check below counts only the message from this second window.
    ui->shown.clear();
    TFrmBatchFaSender w;
    w.Engine().WaitMs = 0;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.LblIloscPoz->text(), "0");
    // A server is given this time, so the message reported is the one about the missing selection.
    Type(w.serveraddress, "localhost");
    QTest::mouseClick(w.Wyslij_Faktury, Qt::LeftButton);
    ASSERT_EQ(ui->shown.size(), 1);
    EXPECT_TRUE(ui->shown[0].text.startsWith("Brak zaznaczonych dokumentów")) << ui->shown[0].text.toStdString();
    EXPECT_EQ(smtp.Mails().size(), 0);
    EXPECT_TRUE(Mark("FA/1/2024").isEmpty());
}

TEST_F(SenderWindow, TheNotifierShowsPortTwentyFiveAndHasNoBatchOptions)
{
    // 25023 is the goods-receipt list, which opens the notifier window.
    ctx->SetProcID(25023);
    TFrmEmailNotifier w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.windowTitle().startsWith("Notyfikacje emailowe     v"));
    EXPECT_EQ(w.serverport->text(), "25");
    // The notifier has no ck_tls member set and no ck_addSubFaNr child: the batch options belong
    // only to the invoice sender.
    EXPECT_EQ(w.ck_tls, nullptr);
    EXPECT_EQ(w.findChild<QCheckBox*>("ck_addSubFaNr"), nullptr);
    // The goods-receipt list's one standard set, with its PZ print.
    ASSERT_EQ(w.tv1->topLevelItemCount(), 1);
    EXPECT_EQ(w.tv1->topLevelItem(0)->child(0)->text(0), QStringLiteral("Przyjęcie zewnętrzne PZ (standard)"));
    // A password with non-ASCII letters, saved below and read back by a second window to show it
    // survives the file unchanged.
    w.smtppassword->setText("Zażółć");
    // The TLS mode: by the port unless TLS from the first byte is chosen.
    EXPECT_EQ(w.cbTlsMode->currentIndex(), 0);
    EXPECT_EQ(w.cbTlsMode->currentText(), "Według portu (465: TLS od początku połączenia, inne: STARTTLS)");
    // Index 1 is saved as tls_mode "implicit", and a window opened later reads that back as TLS
    // from the first byte.
    w.cbTlsMode->setCurrentIndex(1);
    w.saveCfg->click();
    TXmlKeyValueFile saved;
    saved.Reload(DataDir + "/qz_notifier.xml");
    EXPECT_EQ(saved.ReadString("tls_mode"), "implicit");
    TFrmEmailNotifier again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.smtppassword->text(), "Zażółć");
    EXPECT_EQ(again.cbTlsMode->currentText(), "TLS od początku połączenia (SMTPS) na każdym porcie");
    EXPECT_TRUE(again.Engine().ImplicitTls());
}

// Through the dispatcher: the sales-invoice list's choice 2, the purchase
// list's choice 3 and the goods-receipt list's choice 5.
TEST_F(SenderWindow, TheDispatcherOpensTheSendersWithTheirDocumentKinds)
{
    // One dispatcher path: the list's process id, the choice pressed, the window class expected
    // and the text expected in its RDOK field.
    struct Case {
        int procId;
        int choice;
        const char* cls;
        const char* rdok;
    };
    const Case cases[] = {{25001, 2, "TFrmBatchFaSender", "302000"},
                          {29046, 3, "TFrmBatchFaSender", "301000"},
                          {25023, 5, "TFrmEmailNotifier", "307000"}};
    // No-op hooks stand in for the dispatcher's process hooks during the loop; the previous ones
    // are put back at the end.
    DispatchProcessHooks prev = SetDispatchProcessHooks({[](bool) {}, [] {}});
    // When this variable names a folder, each tab of each window is also saved there as a PNG.
    const QString shotDir = qEnvironmentVariable("QZ_MAIL_SCREENSHOT_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        Select({"FA/1/2024", "FA/3/2024"});
        // The context is released to the dispatcher, which frees it; the check after PokazOkno
        // confirms OptimaObj is reset.
        auto* o = ctx.release();
        OptimaObj = o;
        o->SetProcID(uint32_t(c.procId));
        QString cls, rdok, count;
        int sets = -1;
        // The driver presses the choice, then gets the window that opens, records its class, RDOK
        // text, count and number of sets, and closes it.
        dispatchtest::ModalDriver driver({dispatchtest::Press(c.choice), [&](QWidget* w) {
                                              cls = w->metaObject()->className();
                                              rdok = w->findChild<QLineEdit*>("RDOK")->text();
                                              count = w->findChild<QLabel*>("LblIloscPoz")->text();
                                              sets = w->findChild<QTreeWidget*>("tv1")->topLevelItemCount();
                                              if (!shotDir.isEmpty()) {
                                                  auto* tabs = w->findChild<QTabWidget*>("Tabs");
                                                  for (int t = 0; t < tabs->count(); ++t) {
                                                      tabs->setCurrentIndex(t);
                                                      w->grab().save(shotDir + "/" + c.cls + "_" +
                                                                     QString::number(c.procId) + "_" +
                                                                     QString::number(t) + ".png");
                                                  }
                                              }
                                              w->close();
                                          }});
        PokazOkno("x");
        EXPECT_EQ(OptimaObj, nullptr);  // freed by the dispatcher
        // The window would live until the process ends; a test frees it.
        delete ModuleWindow(c.cls);
        // A fresh context with the same login, a new session and the company connection string
        // replaces the one the dispatcher freed, ready for the next case.
        ctx = std::make_unique<TOptimaObj>();
        OptimaObj = ctx.get();
        ctx->SetLogin(login);
        ctx->SetSesja(erp::ToVariant(login->CreateSession()));
        ctx->SetAdoConnectionString(demo.companyConnStr);
        EXPECT_EQ(cls, c.cls);
        EXPECT_EQ(rdok, c.rdok);
        EXPECT_EQ(count, "2");
        // The notifier has the single goods-receipt set, while both invoice senders show two.
        EXPECT_EQ(sets, c.procId == 25023 ? 1 : 2);
    }
    SetDispatchProcessHooks(prev);
}

}  // namespace
