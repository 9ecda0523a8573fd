// A later call from the ERP stops every run. While a window runs over
// records, the ERP calls the add-on again (a second print); that call is
// served inside the window's processing of events, and when it ends the
// dispatcher closes the earlier window. The run must stop after its current
// record, and the window's own last lines must say how far it got - never
// the whole selection. One table over the windows that run over records,
// each row a test of its own (one window's run, so no test carries the time
// of all of them), reached through the dispatcher on a company made as
// "optima-sim init" makes it and started through its controls; the later
// call is fired when the window's memo shows the Nth record done (not after
// a time), so no row depends on the machine's speed.
#include "tests/support/companyrules.h"
#include "core/qzerror.h"
#include "core/textutils.h"
#include "host/qzserver.h"
#include "mail_crm/crm_forms.h"
#include "mail_crm/dokmailsender_form.h"
#include "mail_crm/xmlcfg.h"
#include "cash/advances/zmkonpp_form.h"
#include "cash/bank/razoziz_form.h"
#include "cash/postings/dekret_forms.h"
#include "cash/shop/shop_forms.h"
#include "core/scramble.h"
#include "platform/erp/demo_shop.h"
#include "platform/erp/pcmarket.h"
#include "mail_crm/payroll_forms.h"
#include "vat_import/rvat_platnosci.h"
#include "platform/erp/demo.h"
#include "platform/erp/demo_payroll.h"
#include "platform/erp/demo_sheetdocs.h"
#include "core/codepages.h"
#include "trade/documents/importxls.h"
#include "trade/tools/importpozycji.h"
#include "vat_import/vatr2vat.h"
#include "tests/host/dispatch_fixture.h"
#include "tests/vat_import/vatr_lines.h"
#include "tests/vat_import/dbfwrite.h"
#include "tests/vat_import/epp_support.h"
#include "tests/vat_import/xmlvat_files.h"
#include "tests/pdf/import/pdfimport_support.h"
#include "tests/pdf/invoicelayouts.h"
#include "pdf/ui/updf2vat.h"
#include "vat_import/dbf2vat.h"
#include "vat_import/epp2vat.h"
#include "vat_import/petxml2vat.h"
#include "vat_import/softmedica.h"
#include "vat_import/wfmxml2vat.h"
#include "vat_import/xls2vk.h"
#include "vat_import/vatimport_form.h"
#include "vat_import/mc2vat.h"
#include "tests/vat_import/mc_lines.h"
#include "vat_import/falcon2vat_form.h"
#include "tests/vat_import/falcon_pg.h"
#include "tests/vat_import/xlsregister.h"
#include "tests/mail_crm/smtp_server.h"
#include "trade/tools/zzdok.h"
#include "common/dm.h"
#include "core/globals.h"
#include "trade/documents/importrcp.h"
#include "trade/documents/importrcp2.h"
#include "trade/documents/xmlimport2.h"
#include "trade/tools/genrwi.h"
#include "trade/tools/prp.h"
#include "trade/tools/twrobd2fa.h"
#include "trade/tools/xls2rabat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QTableView>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUuid>

using namespace dispatchtest;

namespace {

const QString kPowod = QString::fromUtf8("okno zamknięto, bo zakończyło się kolejne wywołanie dodatku z Optimy");

// Fires the later call from the ERP once `gotowe` holds, looked at whenever
// the window's memo gets a line and while events are processed. The call is
// posted, so it is served at the window's next processing of events, as the
// ERP's call is served in the window's modal loop.
class KolejneWywolanie : public QObject {
public:
    // `ustaw` makes the call (its window id, filter); without it the call
    // goes to a window id without functions.
    KolejneWywolanie(QPlainTextEdit* memo, std::function<bool()> gotowe, std::function<void(TQZ&)> ustaw = {})
        : memo_(memo), gotowe_(std::move(gotowe)), ustaw_(std::move(ustaw))
    {
        connect(memo_, &QPlainTextEdit::textChanged, this, [this] { Sprawdz(); });
        poll_.setInterval(10);
        connect(&poll_, &QTimer::timeout, this, [this] { Sprawdz(); });
        poll_.start();
    }
    bool Wywolane() const { return wywolane_; }
    // The memo's lines when the call reached the window.
    QStringList LiniePrzedWywolaniem() const { return przed_; }

private:
    void Sprawdz()
    {
        if (wywolane_ || !gotowe_())
            return;
        wywolane_ = true;
        poll_.stop();
        QTimer::singleShot(0, [this] {
            // What the window had done when the call reached it.
            przed_ = memo_->toPlainText().split('\n');
            // A window id without functions: the call opens nothing and ends
            // at once, and its end closes the earlier call's window.
            TQZ drugie;
            drugie.Set_ProcID(25000);
            drugie.Set_Filtr("drugie");
            if (ustaw_)
                ustaw_(drugie);
            drugie.PokazOkno("y");
        });
    }

    QPlainTextEdit* memo_;
    std::function<bool()> gotowe_;
    std::function<void(TQZ&)> ustaw_;
    QTimer poll_;
    bool wywolane_ = false;
    QStringList przed_;
};

int Linie(const QStringList& lines, const QRegularExpression& re)
{
    int n = 0;
    for (const QString& l : lines)
        n += re.match(l).hasMatch() ? 1 : 0;
    return n;
}

// The memo's lines that match, counted as the memo grows: the lines before
// its last are read once, the last (which may still change) every time. A
// run logs thousands of lines; reading the whole memo at each one would make
// a row's wait grow with the square of its log.
class LicznikLinii {
public:
    LicznikLinii(QPlainTextEdit* memo, QRegularExpression re) : memo_(memo), re_(std::move(re)) {}
    int Ile()
    {
        const QTextDocument* d = memo_->document();
        const int bloki = d->blockCount();
        if (bloki - 1 < przeczytane_) {  // the memo was cleared
            przeczytane_ = 0;
            ile_ = 0;
        }
        for (QTextBlock b = d->findBlockByNumber(przeczytane_); b.isValid() && przeczytane_ < bloki - 1;
             b = b.next(), ++przeczytane_)
            ile_ += re_.match(b.text()).hasMatch() ? 1 : 0;
        return ile_ + (re_.match(d->lastBlock().text()).hasMatch() ? 1 : 0);
    }

private:
    QPlainTextEdit* memo_;
    QRegularExpression re_;
    int przeczytane_ = 0;  // blocks counted into ile_
    int ile_ = 0;
};

class LaterCallStops : public DispatchTest {
public:
    // The dialogs' answers (files chosen, filters) the rows give.
    ScriptedUi& Dialogi() { return *ui_; }
    // A company of its own for each row (and a mail server of its own).
    void NowaFirma(const QString& nazwa)
    {
        company = erp::InitDemoCompany(dir.path() + "/" + nazwa, true);
        erp::SeedDemoDocuments(company);
        erp::SeedDemoCrmPayroll(company);
        erp::SeedDemoSheetDocuments(company);
        erp::SeedDemoPozycje(company);
        connStr = company.companyConnStr + "Password=x;";
        smtp_.reset();
        baza = 0;
        recId = 0;
    }
    QString Plik(const QString& nazwa, const QByteArray& bytes)
    {
        const QString p = dir.path() + "/" + nazwa;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    void Exec(const QString& sql, const QList<QPair<QString, QVariant>>& params = {})
    {
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL(sql);
        for (const auto& [n, v] : params)
            q.SetParam(n, v);
        q.ExecSQL();
    }
    int Int(const QString& sql)
    {
        TAdoConnection c;
        c.SetConnectionString(company.companyConnStr);
        TAdoQuery q(&c);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? 0 : q.Value(q.FieldNames().first()).toInt();
    }
    // Marks the rows a select gives (":g" is the marking) and answers the list's filter.
    QString Zaznacz(const QString& select)
    {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Exec("insert into CDN.RptZaznaczenia2 (RpZ2_GUID, RpZ2_GIDTyp, RpZ2_GIDNumer) " + select, {{"g", guid}});
        return "RpZ2_GUID = '" + guid + "'";
    }
    mailtest::SmtpServer& Smtp()
    {
        if (!smtp_)
            smtp_ = std::make_unique<mailtest::SmtpServer>();
        return *smtp_;
    }
    // The sender's settings as a person saved them: the server's port, the
    // test CA as the trusted certificates, a print for every class.
    void UstawieniaNadawcy(const QString& plik, int port)
    {
        TXmlKeyValueFile f;
        f.Reload(DataDir + "/" + plik);
        f.WriteString("cafile", Smtp().ca);
        f.WriteString("serverport", QString::number(port));
        f.WriteString("serveraddress", "localhost");
        f.WriteString("replyto", "faktury@biuro.example");
        f.WriteString("mailfrom", "Biuro Rachunkowe");
        f.WriteString("subject", "Faktura");
        for (const char* k : {"w_pln", "w_pln_bez_vat", "w_wue", "w_wuevpln", "w_pue"})
            f.WriteString(k, "0:1:Faktura VAT (standard)");
        f.Flush();
    }

    erp::DemoCompany company;
    QString connStr;
    int baza = 0;   // what the company held of a row's records before its run
    int recId = 0;  // the record the call is made on (the document open in the ERP), 0: none
    std::unique_ptr<mailtest::SmtpServer> smtp_;
};

// One window of the table.
struct Wiersz {
    const char* nazwa;
    int procId;
    int wybor;        // the selection window's button, 0 when the id opens the window directly
    const char* klasa;
    const char* memo;  // the window's memo (objectName)
    // Prepares the company (and files) and answers the list's filter.
    std::function<QString(LaterCallStops&)> przygotuj;
    // As a person starts the run: controls set, the start button clicked.
    std::function<void(QWidget*, LaterCallStops&)> uruchom;
    // One line per record done.
    QString rekord;
    int wszystkie;   // records of the selection
    int poIlu;       // the later call comes after this many records
    // The end line that says how far the run got; (\d+) the records done.
    QString postep;
    // When the later call comes (default: after `poIlu` record lines).
    std::function<bool(LaterCallStops&, QPlainTextEdit*)> kiedy;
    // The records the database holds after the run (-1: not counted).
    std::function<int(LaterCallStops&)> zapisane;
    // Further checks of the row.
    std::function<void(LaterCallStops&, const QStringList&)> sprawdz;
    // The end line's number is the count of record lines (false where lines
    // since the last save are withdrawn at the stop).
    bool rowne = true;
    // The row needs the PostgreSQL test cluster.
    bool postgres = false;
    // Makes the later call (its window id and filter) when it is not a
    // window id without functions.
    std::function<void(TQZ&, LaterCallStops&)> kolejne;
};

void PrintTo(const Wiersz& w, std::ostream* os)
{
    *os << w.nazwa;
}

void Nadawca(QWidget* w)
{
    auto* f = dynamic_cast<TDokMailSenderForm*>(w);
    ASSERT_NE(f, nullptr);
    f->Engine().WaitMs = 0;
    f->smtpuser->setText(mailtest::SmtpServer::User);
    f->smtppassword->setText(mailtest::SmtpServer::Password);
    QTest::mouseClick(f->Wyslij_Faktury, Qt::LeftButton);
}

#include "tests/host/later_call_stop_trade_rows.inc"
#include "tests/host/later_call_stop_cash_vat.inc"

QList<Wiersz> Tabela()
{
    QList<Wiersz> t;
    // CRM cyclic tasks (29094): 40 occurrences in a month of their own.
    t << Wiersz{"zadania cykliczne CRM", 29094, 1, "TfrmCrmWyCykliczne", "LOG",
                [](LaterCallStops& s) {
                    const int zrodlo = s.Int("select min(CRK_CRKId) from CDN.CrmKontakty");
                    for (int i = 0; i < 40; ++i) {
                        const QDateTime od(QDate(2031, 1, 1 + i % 28), QTime(8, 0).addSecs(60 * i));
                        s.Exec("insert into CDN.CrmKontaktyCykl (CRC_CRKId, CRC_TerminOd, CRC_TerminDo, CRC_Aktywny,"
                               " CRC_Bufor) values (:k, :od, :do, 1, 1)",
                               {{"k", zrodlo}, {"od", od}, {"do", od.addSecs(3600)}});
                    }
                    return QString("CRK_CRKId=1");
                },
                [](QWidget* w, LaterCallStops&) {
                    auto* f = dynamic_cast<TfrmCrmWyCykliczne*>(w);
                    ASSERT_NE(f, nullptr);
                    for (const auto& [e, d] : {std::pair{f->sdata, "2031-01-01"}, std::pair{f->edata, "2031-01-31"}}) {
                        e->selectAll();
                        QTest::keyClicks(e, d);
                        QTest::keyClick(e, Qt::Key_Return);
                    }
                    ASSERT_EQ(f->LblIloscPoz->text(), "40");
                    QTest::mouseClick(f->STARTBUTTON, Qt::LeftButton);
                },
                "^Dodano zadanie: ", 40, 5, "^Przetworzono (\\d+) z 40 wystąpień\\.$", {},
                [](LaterCallStops& s) {
                    return s.Int("select count(*) from CDN.CrmKontakty k join CDN.CrmKontaktyCykl c on"
                                 " c.CRC_CRCId = k.CRK_CyklParentId where c.CRC_TerminOd >= '2031-01-01'");
                },
                {}};
    // CRM message sender (20200): 40 marked contractors.
    t << Wiersz{"wiadomość CRM", 20200, 0, "TfrmCrmSender", "LOG",
                [](LaterCallStops& s) {
                    QStringList kopie;
                    for (int i = 0; i < 10; ++i)
                        kopie << "select :g, 0, Knt_KntId from CDN.Kontrahenci where Knt_Kod like 'KLIENT-%'";
                    EXPECT_EQ(s.Int("select count(*) from CDN.Kontrahenci where Knt_Kod like 'KLIENT-%'"), 4);
                    return s.Zaznacz(kopie.join(" union all "));
                },
                [](QWidget* w, LaterCallStops&) {
                    auto* f = dynamic_cast<TfrmCrmSender*>(w);
                    ASSERT_NE(f, nullptr);
                    ASSERT_EQ(f->LblIloscPoz->text(), "40");
                    f->le_temat->setText("Ankieta dostaw");
                    QTest::mouseClick(f->STARTBUTTON, Qt::LeftButton);
                },
                "^KLIENT-", 40, 5, "^Przetworzono (\\d+) z 40 elementów\\.$", {}, {},
                [](LaterCallStops&, const QStringList& memo) {
                    const auto m = QRegularExpression("^Zakończono przetwarzanie (\\d+) elementów\\.")
                                       .match(memo.value(memo.size() - 1));
                    ASSERT_TRUE(m.hasMatch()) << memo.join('\n').toStdString();
                    EXPECT_EQ(m.captured(1).toInt(), Linie(memo, QRegularExpression("^KLIENT-")));
                }};
    // Batch confirmation (25001, choice 3) of the sales invoices.
    t << Wiersz{"zatwierdzanie dokumentów", 25001, 3, "TFrmZZdok", "Memo1",
                [](LaterCallStops& s) {
                    s.Exec("update CDN.TraNag set TrN_Bufor = 1 where TrN_TypDokumentu = 302");
                    EXPECT_GE(s.Int("select count(*) from CDN.TraNag where TrN_TypDokumentu = 302"), 4);
                    return s.Zaznacz("select :g, 0, TrN_TrNID from CDN.TraNag where TrN_TypDokumentu = 302");
                },
                [](QWidget* w, LaterCallStops&) {
                    auto* f = dynamic_cast<TFrmZZdok*>(w);
                    ASSERT_NE(f, nullptr);
                    QTest::mouseClick(f->Przepompuj_do_Optimy, Qt::LeftButton);
                },
                " zatwierdzono$", -1, 1, "^Przetworzono (\\d+) z \\d+ wpisów\\.$", {},
                [](LaterCallStops& s) {
                    return s.Int("select count(*) from CDN.TraNag where TrN_TypDokumentu = 302 and TrN_Bufor = 0");
                },
                {}};
    // The invoice e-mail sender (25001, choice 2): four invoices.
    const auto fakturyDoWysylki = [](LaterCallStops& s, int port) {
        s.UstawieniaNadawcy("qz_bfs.xml", port);
        return s.Zaznacz("select :g, 0, TrN_TrNID from CDN.TraNag where TrN_NumerPelny in"
                         " ('FA/1/2024', 'FA/2/2024', 'FA/3/2024', 'FA/4/2024')");
    };
    t << Wiersz{"wysyłka faktur", 25001, 2, "TFrmBatchFaSender", "Memo1",
                [=](LaterCallStops& s) {
                    EXPECT_TRUE(s.Smtp().ok());
                    return fakturyDoWysylki(s, s.Smtp().starttls);
                },
                [](QWidget* w, LaterCallStops&) { Nadawca(w); }, "^   \\.\\.\\.wysłano poprawnie$", 4, 1,
                "^Przetworzono (\\d+) z 4 wpisów\\.$", {},
                [](LaterCallStops& s) { return int(s.Smtp().Mails().size()); },
                [](LaterCallStops&, const QStringList& memo) {
                    EXPECT_EQ(memo.last(), "Zakończono przetwarzanie 1 wpisu. Wysłano 1 dokument");
                }};
    // The same over a server that takes the message and never answers: the
    // later call comes while the transfer waits, which ends it, and no other
    // attempt or document is tried.
    t << Wiersz{"wysyłka faktur, serwer milczy", 25001, 2, "TFrmBatchFaSender", "Memo1",
                [=](LaterCallStops& s) {
                    EXPECT_GT(s.Smtp().stall, 0);
                    return fakturyDoWysylki(s, s.Smtp().stall);
                },
                [](QWidget* w, LaterCallStops&) {
                    auto* f = dynamic_cast<TDokMailSenderForm*>(w);
                    ASSERT_NE(f, nullptr);
                    f->Engine().WaitMs = 0;
                    f->Engine().ResponseTimeoutSec = 6;  // the stalling listener offers no TLS: no login either
                    QTest::mouseClick(f->Wyslij_Faktury, Qt::LeftButton);
                },
                "^ Email Send invoked$", 4, 0, "^Przetworzono (\\d+) z 4 wpisów\\.$",
                [](LaterCallStops& s, QPlainTextEdit*) { return s.Smtp().Stalled() >= 1; }, {},
                [](LaterCallStops& s, const QStringList& memo) {
                    const QString all = memo.join('\n');
                    EXPECT_EQ(memo.count(" Email Send invoked"), 1) << all.toStdString();
                    EXPECT_EQ(s.Smtp().Stalled(), 1);
                    EXPECT_EQ(memo.filter("próba wysyłki nieudana").size(), 0) << all.toStdString();
                    EXPECT_EQ(memo.filter(QRegularExpression("^   1 próba wysyłki przerwana: ")).size(), 1)
                        << all.toStdString();
                    EXPECT_EQ(memo.last(), "Zakończono przetwarzanie 1 wpisu. Wysłano 0 dokumentów");
                }};
    // The notification sender (25023, choice 5).
    t << Wiersz{"notyfikacje emailowe", 25023, 5, "TFrmEmailNotifier", "Memo1",
                [](LaterCallStops& s) {
                    EXPECT_TRUE(s.Smtp().ok());
                    s.UstawieniaNadawcy("qz_notifier.xml", s.Smtp().starttls);
                    return s.Zaznacz("select :g, 0, TrN_TrNID from CDN.TraNag where TrN_NumerPelny in"
                                     " ('FA/1/2024', 'FA/2/2024', 'FA/3/2024', 'FA/4/2024')");
                },
                [](QWidget* w, LaterCallStops&) { Nadawca(w); }, "^   \\.\\.\\.wysłano poprawnie$", 4, 1,
                "^Przetworzono (\\d+) z 4 wpisów\\.$", {},
                [](LaterCallStops& s) { return int(s.Smtp().Mails().size()); }, {}};
    // VAT_R import (20100, choice 8): 300 documents.
    t << Wiersz{"import VAT_R", 20100, 8, "TFrmVatR2VAT", "Memo2",
                [](LaterCallStops& s) {
                    QList<QByteArray> lines;
                    for (int n = 1; n <= 300; ++n)
                        lines << vatrtest::Linia(n, "1234563218");
                    s.Dialogi().fileAnswers << s.Plik("vat_r.txt", lines.join("\r\n") + "\r\n");
                    return QString("VaN_Typ = 2 AND VaN_Rejestr = 'SPRZEDAŻ'");
                },
                [](QWidget* w, LaterCallStops&) {
                    auto* f = qobject_cast<TFrmVatR2VAT*>(w);
                    ASSERT_NE(f, nullptr);
                    QTest::mouseClick(f->Button2, Qt::LeftButton);  // "Wybierz plik"
                    ASSERT_EQ(f->Button2->text(), "Importuj");
                    f->cb_rej_pliku->setCurrentIndex(0);
                    QTest::mouseClick(f->Button2, Qt::LeftButton);
                },
                "^Importowano dokument: ", 300, 1, "^Rozliczenie importu: przeczytano \\d+, zaksięgowano (\\d+),", {},
                [](LaterCallStops& s) {
                    return s.Int("select count(*) from CDN.VatNag where VaN_Dokument like 'W/%'");
                },
                {}};
    WierszeKasyIVat(t);
    // Documents from a CSV file (25023, choice 2): 60 invoices of the Action layout.
    t << Wiersz{"import dokumentów z CSV", 25023, 2, "TFrmImport_z_XLS", "Memo1",
                [](LaterCallStops& s) {
                    s.Exec("insert into CDN.Kontrahenci (Knt_Kod, Knt_Nazwa1) values ('DOST-A', 'Hurtownia Łódź')");
                    QString csv = QStringLiteral("Dostawca,ID produktu,EAN,Ilość,Cena,Wartosc,Opis,Waluta,Data,Termin,"
                                                 "Numer faktury\r\n,,,szt,zł,zł,,,,,\r\n");
                    for (int n = 1; n <= 60; ++n)
                        csv += "DOST-A,KAWA250,,2,\"12,50\",25.00,Kawa ziarnista,PLN,2025-04-01,2025-04-15,FX/" +
                               QString::number(n) + "/2025\r\n";
                    s.Dialogi().fileAnswers << s.Plik("action.csv", EncodeCodePage(csv, RowWindows1250));
                    s.Dialogi().filterAnswers << 1;
                    s.baza = s.Int("select count(*) from CDN.TraNag");
                    return QString("(TrN_MagZrdId = 1)");
                },
                [](QWidget* w, LaterCallStops&) {
                    auto* f = dynamic_cast<TFrmImport_z_XLS*>(w);
                    ASSERT_NE(f, nullptr);
                    QTest::mouseClick(f->Button1, Qt::LeftButton);
                },
                "^Utworzono dokument: ", 60, 1, "^Przetworzono (\\d+) z 60 wierszy pliku", {},
                [](LaterCallStops& s) { return s.Int("select count(*) from CDN.TraNag") - s.baza; },
                {}};
    // Positions of the open document (25004, choice 2): 100 lines typed in.
    t << Wiersz{"import pozycji dokumentu", 25004, 2, "TFrmImportPozycji", "mlog",
                [](LaterCallStops& s) {
                    s.recId = s.Int("select TrN_TrNID from CDN.TraNag where TrN_NumerPelny = 'FA/BUFOR/1'");
                    s.baza = s.Int("select count(*) from CDN.TraElem where TrE_TrNId = " + QString::number(s.recId));
                    return QString("TrN_TrNID=") + QString::number(s.recId);
                },
                [](QWidget* w, LaterCallStops&) {
                    auto* f = qobject_cast<TFrmImportPozycji*>(w);
                    ASSERT_NE(f, nullptr);
                    f->Engine().DopasujTowar = nullptr;
                    QStringList linie;
                    for (int i = 0; i < 100; ++i)
                        linie << "KAWA250,1";
                    f->Memo1->setPlainText(linie.join('\n'));
                    QTest::mouseClick(f->DodajPozycje, Qt::LeftButton);
                },
                "^Dodaję \\d+", 100, 1, "^Rozliczenie importu: przeczytano \\d+, zaksięgowano (\\d+),", {},
                [](LaterCallStops& s) {
                    return s.Int("select count(*) from CDN.TraElem where TrE_TrNId = " + QString::number(s.recId)) -
                           s.baza;
                },
                {}, false};
    t << OknaHandlowe();
    return t;
}

class LaterCallStopsRow : public LaterCallStops, public ::testing::WithParamInterface<Wiersz> {};

TEST_P(LaterCallStopsRow, RunStopsAfterTheCurrentRecordAndSaysHowFarItGot)
{
    const Wiersz& w = GetParam();
    if (w.postgres && !falcontest::Z_Srodowiska().ok) {
        if (qEnvironmentVariable("CI") == "true")
            FAIL() << "QZ_TEST_PGHOST is not set: scripts/test.sh starts the cluster";
        GTEST_SKIP() << "no PostgreSQL test cluster (QZ_TEST_PGHOST)";
    }
    FreeModuleWindows();
    ui_->shown.clear();
    NowaFirma("firma");
    const QString filtr = w.przygotuj(*this);
    TOptimaObj* ctx = CompanyContext(w.procId, connStr, company.operatorCode);
    ctx->SetFiltr(filtr);
    if (recId > 0)
        ctx->SetrecID(uint32_t(recId));
    const QRegularExpression rekord(w.rekord);
    std::unique_ptr<KolejneWywolanie> wywolanie;
    QStringList memo;
    QString klasa;
    QPointer<QPlainTextEdit> memoOkna;
    ModalDriver::Action okno = [&](QWidget* win) {
        klasa = win->metaObject()->className();
        auto* m = win->findChild<QPlainTextEdit*>(w.memo);
        ASSERT_NE(m, nullptr);
        memoOkna = m;
        auto licznik = std::make_shared<LicznikLinii>(m, rekord);
        std::function<void(TQZ&)> ustaw;
        if (w.kolejne)
            ustaw = [&](TQZ& q) { w.kolejne(q, *this); };
        wywolanie = std::make_unique<KolejneWywolanie>(
            m, [&, m, licznik] { return w.kiedy ? w.kiedy(*this, m) : licznik->Ile() >= w.poIlu; }, ustaw);
        w.uruchom(win, *this);
        memo = m->toPlainText().split('\n');
    };
    std::deque<ModalDriver::Action> akcje;
    if (w.wybor > 0)
        akcje.push_back(Press(w.wybor));
    akcje.push_back(okno);
    ModalDriver driver(akcje);
    QString blad;
    try {
        PokazOkno("x");
    } catch (const QzError& e) {
        blad = e.Message();
    }
    // A run that began as its window was shown ends after its start was
    // made: the lines it wrote since count too.
    if (memoOkna && memoOkna->toPlainText().startsWith(memo.join('\n')))
        memo = memoOkna->toPlainText().split('\n');
    ASSERT_EQ(klasa, w.klasa);
    ASSERT_TRUE(wywolanie && wywolanie->Wywolane()) << memo.join('\n').toStdString();
    const QString all = memo.join('\n');
    if (qEnvironmentVariableIsSet("QZ_LATER_CALL_DUMP"))
        fprintf(stderr, "== %s\n%s\n", w.nazwa, qPrintable(all.right(1500)));
    // The earlier call's caller hears that its window was closed by the later one.
    EXPECT_TRUE(blad.contains(kPowod)) << blad.toStdString();
    // The run stopped after the record it was on.
    const int przed = Linie(wywolanie->LiniePrzedWywolaniem(), rekord);
    const int zrobione = Linie(memo, rekord);
    EXPECT_LE(zrobione, przed + 1) << all.toStdString();
    if (w.wszystkie > 0) {
        EXPECT_LT(zrobione, w.wszystkie) << all.toStdString();
    }
    if (w.zapisane) {
        const int wBazie = w.zapisane(*this);
        EXPECT_LE(wBazie, przed + 1) << all.toStdString();
    }
    // Its last lines say why and how far it got, never the whole selection.
    const QStringList koniec = memo.mid(qMax(0, memo.size() - 6));
    EXPECT_FALSE(koniec.filter(kPowod).isEmpty()) << all.toStdString();
    EXPECT_TRUE(memo.filter(QString::fromUtf8("żądanie użytkownika")).isEmpty()) << all.toStdString();
    const QRegularExpression postep(w.postep);
    int ile = -1;
    for (const QString& l : koniec)
        if (const auto m = postep.match(l); m.hasMatch())
            ile = m.captured(1).toInt();
    EXPECT_GE(ile, 0) << "no line says how far the run got:\n" << all.toStdString();
    if (ile >= 0 && !w.kiedy && w.rowne) {
        EXPECT_EQ(ile, zrobione) << all.toStdString();
        if (w.zapisane) {
            EXPECT_EQ(w.zapisane(*this), ile) << "the end line counts what the company holds";
        }
    }
    if (w.sprawdz)
        w.sprawdz(*this, memo);
    EXPECT_TRUE(ClosingReason().isEmpty());
}

// A row's test name: its Polish name in ASCII letters, digits and "_".
std::string NazwaWiersza(const ::testing::TestParamInfo<Wiersz>& info)
{
    QString n = QString::fromUtf8(info.param.nazwa);
    n.replace(QChar(0x0142), 'l').replace(QChar(0x0141), 'L');  // no decomposition of its own
    n = n.normalized(QString::NormalizationForm_D);
    n.remove(QRegularExpression("[^A-Za-z0-9 ]"));
    return n.simplified().replace(' ', '_').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Okna, LaterCallStopsRow, ::testing::ValuesIn(Tabela()), NazwaWiersza);

// The rows of the VAT register imports (every window of the importers'
// shared window) run to their end, with no later call: "Przerwij" can be
// pressed only while the run goes, and the bar stands at its end when the
// run has ended.
QList<Wiersz> OknaImportowVat()
{
    const QStringList okna = {"TFrmRVAT_import2", "TFrmRVAT_import", "TFrmDBF2VAT",    "TFrmPetXml2vat",
                              "TFrmSgt2VAT",      "TFrmWfmXml2vat",  "TFrmXLS2VK",     "TFrmFalcon2Vat",
                              "TFrmLotos2VAT",    "TFrmVatR2VAT"};
    QList<Wiersz> t;
    for (const Wiersz& w : Tabela())
        if (okna.contains(w.klasa))
            t << w;
    return t;
}

class VatImportEnd : public LaterCallStops, public ::testing::WithParamInterface<Wiersz> {};

TEST_P(VatImportEnd, PrzerwijIsOnOnlyWhileTheRunGoesAndTheBarEndsFull)
{
    const Wiersz& w = GetParam();
    if (w.postgres && !falcontest::Z_Srodowiska().ok) {
        if (qEnvironmentVariable("CI") == "true")
            FAIL() << "QZ_TEST_PGHOST is not set: scripts/test.sh starts the cluster";
        GTEST_SKIP() << "no PostgreSQL test cluster (QZ_TEST_PGHOST)";
    }
    FreeModuleWindows();
    ui_->shown.clear();
    NowaFirma("firma");
    TOptimaObj* ctx = CompanyContext(w.procId, connStr, company.operatorCode);
    ctx->SetFiltr(w.przygotuj(*this));
    const QRegularExpression rekord(w.rekord);
    bool przed = true, wTrakcie = false, po = true;
    int rekordy = 0, pasek = -1, koniecPaska = -2;
    ModalDriver::Action okno = [&](QWidget* win) {
        auto* f = dynamic_cast<TVatImportForm*>(win);
        ASSERT_NE(f, nullptr) << win->metaObject()->className();
        przed = f->Button1->isEnabled();
        QObject::connect(f->Memo2, &QPlainTextEdit::textChanged, f, [&, f] {
            if (rekord.match(f->Memo2->document()->lastBlock().text()).hasMatch()) {
                ++rekordy;
                wTrakcie = wTrakcie || f->Button1->isEnabled();
            }
        });
        w.uruchom(win, *this);
        po = f->Button1->isEnabled();
        pasek = f->pg->value();
        koniecPaska = f->pg->maximum();
        f->close();
    };
    ModalDriver driver({Press(w.wybor), okno});
    try {
        PokazOkno("x");
    } catch (const QzError& e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
    EXPECT_GT(rekordy, 0);
    EXPECT_FALSE(przed) << "Przerwij before any run";
    EXPECT_TRUE(wTrakcie) << "Przerwij while the run goes";
    EXPECT_FALSE(po) << "Przerwij after the run ended";
    EXPECT_EQ(pasek, koniecPaska) << "the bar after the run ended";
    for (const auto& m : ui_->shown)
        EXPECT_FALSE(m.text.contains(kPowod)) << m.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Okna, VatImportEnd, ::testing::ValuesIn(OknaImportowVat()), NazwaWiersza);

}  // namespace
