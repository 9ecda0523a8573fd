/*
 * Sends ERP documents by SMTP as PDF attachments. There are two kinds, Batch and notifier, which
 * differ in settings file, default port, password storage, subject and body suffixes, HELO name
 * and TLS choice. LoadCfg and SaveCfg move the settings in S to and from an XML file in DataDir.
 * Wybor reads the list's filter into the shared marks query. Wyslij copies the marked document ids
 * and calls DrukujDok for each one. DrukujDok reads the contractor, picks the print assigned to
 * the document's class, prints a PDF, sends it in up to three attempts through SndEml, and marks
 * the document. Logging and event pumping go to OnLog and OnPump when set; StopFlag and
 * KoniecTeraz end a run early.
 */
#include "mail_crm/dokmailsender.h"
#include "core/textutils.h"

#include "common/zatrzymanie.h"

#include "core/globals.h"
#include "core/log.h"
#include "core/qzerror.h"
#include "core/scramble.h"
#include "core/sysutils.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "common/writers.h"
#include "mail_crm/drukpdf.h"
#include "mail_crm/simplebf.h"
#include "mail_crm/xmlcfg.h"
#include "platform/erp/erpobject.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

// Settings file names, one for each kind, resolved under DataDir by SettingsFile.
const char* const kBatchSettingsFile = "qz_bfs.xml";
const char* const kNotifierSettingsFile = "qz_notifier.xml";

namespace {

// Both arrays are indexed by the Klasa values, so their order must follow those values. kKeys
// names the settings entry holding a class's print assignment; kLabels names the class in the log.
const char* const kKeys[5] = {"w_pln", "w_pln_bez_vat", "w_wue", "w_pue", "w_wuevpln"};
const char* const kLabels[5] = {"PLN", "PLN bez VAT", "wewnątrz UE", "poza UE", "Waluta, VAT PLN"};

// Subject parts lose CR and LF so that a field value cannot break the subject onto a new line.
QString NoBreaks(QString s)
{
    s.remove('\r');
    s.remove('\n');
    return s;
}

// A deciphered password that holds control characters was stored under
// another key (the data folder moved): it is shown as no password.
QString Printable(const QString& s)
{
    // Any character below 0x20 or DEL (0x7f) rejects the whole string.
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    return s;
}

}  // namespace

TDokMailSender::TDokMailSender(TSenderKind kind) : kind_(kind) {}
TDokMailSender::~TDokMailSender() = default;

const char* TDokMailSender::SettingsKey(TKlasa k)
{
    // k is used as an index without a check, so it must be one of the five classes.
    return kKeys[k];
}

void TDokMailSender::Log(const QString& text)
{
    if (OnLog)
        OnLog(text);
    else
        LogToFile(text);
}

void TDokMailSender::Pump()
{
    if (OnPump)
        OnPump();
    else
        QCoreApplication::processEvents();
}

QString TDokMailSender::SettingsFile() const
{
    return DataDir + "/" + (kind_ == TSenderKind::Batch ? kBatchSettingsFile : kNotifierSettingsFile);
}

void TDokMailSender::LoadCfg()
{
    TXmlKeyValueFile cfg;
    cfg.Reload(SettingsFile());
    for (int i = 0; i < 5; ++i)
        S.przypisania[i] = cfg.ReadString(kKeys[i]);
    S.mailfrom = cfg.ReadString("mailfrom");
    S.serveraddress = cfg.ReadString("serveraddress");
    // A missing port reads as "465" for Batch and "25" for the notifier.
    S.serverport = cfg.ReadString("serverport", kind_ == TSenderKind::Batch ? "465" : "25");
    S.replyto = cfg.ReadString("replyto");
    S.smtpuser = cfg.ReadString("smtpuser");
    S.sciezka = cfg.ReadString("sciezka");
    S.subject = cfg.ReadString("subject");
    S.body = cfg.ReadString("body");
    S.cafile = cfg.ReadString("cafile");
    // Only the exact text "implicit" gives TLS from the start. A missing or any other value leaves
    // the choice to the port.
    S.trybTls = cfg.ReadString("tls_mode") == "implicit" ? TlsOdPoczatku : TlsWedlugPortu;
    const QString stored = cfg.ReadString("smtppassword");
    if (kind_ == TSenderKind::Batch) {
        // Only Batch reads the force_tls and subject-suffix switches; the notifier keeps whatever
        // S already held for them.
        S.smtppassword = Printable(UnscrambleStr(stored));
        S.forceTls = cfg.ReadBoolean("force_tls", false);
        S.addFaNr = cfg.ReadBoolean("add_fanum_sub", false);
        S.addKntKod = cfg.ReadBoolean("add_knt_sub", false);
        S.addOdbKod = cfg.ReadBoolean("add_odb_sub", false);
    } else {
        // The notifier's password is deciphered with the settings file's name as the key, so the
        // same file under another path yields unprintable text, which Printable turns into no
        // password.
        S.smtppassword = Printable(BlowfishDecryptString(stored, cfg.FileName()));
    }
}

void TDokMailSender::SaveCfg()
{
    TXmlKeyValueFile cfg;
    // The file is read before writing, so keys this method does not write survive the save.
    cfg.Reload(SettingsFile());
    for (int i = 0; i < 5; ++i)
        cfg.WriteString(kKeys[i], S.przypisania[i]);
    cfg.WriteString("mailfrom", S.mailfrom);
    cfg.WriteString("serveraddress", S.serveraddress);
    cfg.WriteString("serverport", S.serverport);
    cfg.WriteString("replyto", S.replyto);
    cfg.WriteString("smtpuser", S.smtpuser);
    cfg.WriteString("sciezka", S.sciezka);
    cfg.WriteString("subject", S.subject);
    cfg.WriteString("body", S.body);
    cfg.WriteString("tls_mode", S.trybTls == TlsOdPoczatku ? "implicit" : "port");
    // cafile is written when it has a value or the key already exists. An empty path therefore
    // clears a stored one without adding an empty key.
    if (!S.cafile.isEmpty() || cfg.Has("cafile"))
        cfg.WriteString("cafile", S.cafile);
    if (kind_ == TSenderKind::Batch) {
        cfg.WriteString("smtppassword", ScrambleStr(S.smtppassword));
        cfg.WriteBoolean("force_tls", S.forceTls);
        cfg.WriteBoolean("add_fanum_sub", S.addFaNr);
        cfg.WriteBoolean("add_knt_sub", S.addKntKod);
        cfg.WriteBoolean("add_odb_sub", S.addOdbKod);
    } else {
        cfg.WriteString("smtppassword", BlowfishEncryptString(S.smtppassword, cfg.FileName()));
    }
    cfg.Flush();
    Log("Zapisano konfigurację");
}

int TDokMailSender::Wybor()
{
    if (!OptimaObj || !DM)
        throw QzError("Brak kontekstu Optimy", "EOleError");
    if (kind_ == TSenderKind::Batch) {
        // Batch opens its own session and points the shared connection at the company's database.
        // A failure here is only logged, and reading the filter still goes ahead.
        try {
            const erp::ObjectPtr login = OptimaObj->Login();
            if (!login)
                throw QzError("Brak obiektu logowania Optimy", "EOleError");
            sendingSession_ = login->Call("CreateSession");
            const QVariant conn = erp::GetProperty(sendingSession_, "Connection");
            login->Call("PushBackConnection", {conn, 0});
            DM->AC.Close();
            DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
            DM->AC.SetDefaultDatabase(erp::GetProperty(login->Get("Firm"), "Database").toString());
            DM->AC.Open();
        } catch (...) {
            Log("Błąd połączenia z bazą: " + DescribeException(std::current_exception()).message);
        }
    }
    try {
        // The shared selection may still hold an earlier call's marks: only
        // this filter's marks may be sent.
        DM->AQzaznaczenia.Close();
        // -1 is the answer whenever the filter is no marks filter or reading it fails.
        selected_ = -1;
        const QString filtr = OptimaObj->Filtr();
        Log("filtr:" + filtr);
        const int eq = filtr.indexOf('=');
        // A filter such as "Trn_TrnID = (123)" loses its brackets and gives record id 123. A value
        // that is not a number gives uint32_t(-1). The test eq < size - 1 requires at least one
        // character after '='.
        if (!filtr.startsWith("RpZ2_GUID") && eq >= 0 && eq < filtr.size() - 1) {
            QString v = filtr.mid(eq + 1).trimmed();
            v.remove('(');
            v.remove(')');
            bool ok = false;
            const int id = v.toInt(&ok);
            OptimaObj->SetrecID(ok ? uint32_t(id) : uint32_t(-1));
        }
        if (filtr.startsWith("RpZ2_GUID = ")) {
            Log("znaleziono zaznaczenia");
            // The list's marks are read by their GUID, bound as a value.
            static const QRegularExpression guidRe(R"(^RpZ2_GUID = '([^']*)'\s*$)");
            const auto m = guidRe.match(filtr);
            if (!m.hasMatch())
                throw QzError("Nieobsługiwany filtr zaznaczeń", "EOleException");
            TAdoQuery& q = DM->AQzaznaczenia;
            q.Close();
            q.SetSQL(QStringList{"select TraNag.* FROM [CDN].[TraNag] inner join [CDN].[RptZaznaczenia2] ",
                                 " on Trn_TrnID=RpZ2_GIDNumer where RpZ2_GUID = :guid order by Trn_TrnID"});
            q.SetParam("guid", m.captured(1));
            q.Open();
            // A single marked document also becomes the context's record id.
            if (q.RecordCount() == 1)
                OptimaObj->SetrecID(uint32_t(q.AsInteger("Trn_TrnID")));
            selected_ = q.RecordCount();
        }
    } catch (...) {
        // Any failure while reading the filter is logged, and the answer stays -1.
        Log("Błąd interpretacji filtra");
    }
    return selected_;
}

int TDokMailSender::PrintListId() const
{
    const int proc = OptimaObj ? int(OptimaObj->ProcID()) : 0;
    // Two process ids are answered with other print-list ids; every other id passes through
    // unchanged.
    return proc == 25001 ? 25004 : proc == 29046 ? 29047 : proc;
}

QList<TPrintSet> TDokMailSender::DrzewoWydrukow()
{
    QList<TPrintSet> out;
    const QString cfgDb = BazaKonfigZFirmy(DM->AC);
    static const QRegularExpression plain("^[A-Za-z0-9_]+$");
    // The configuration database's name is pasted into the SQL text, so only letters, digits and
    // underscores are accepted; any other name yields an empty tree.
    if (!plain.match(cfgDb).hasMatch()) {
        Log("Błąd: brak nazwy bazy konfiguracyjnej");
        return out;
    }
    const QString b = "[" + cfgDb + "].[CDN].";
    TAdoQuery& q = DM->AQ;
    q.Close();
    q.SetSQL(QStringList{
        "select distinct WdZ_Nazwa, WdZ_ID, Wdr_Nazwa, WdPW_WdrID, Wdr_Standardowy, wdpz_lp, WdPZ_WdZID, WdPW_Lp",
        " from " + b + "[WdrPodlaczeniaZestawow]",
        " join " + b + "[WdrZestawy] on wdz_id=WdPZ_WdZID and WdZ_Rodzaj=1 and WdZ_Standardowy=WdPZ_Standardowy",
        " join " + b + "[WdrPodlaczeniaWydrukow] on WdPZ_WdZID=WdPW_WdZID and WdPW_Standardowy=WdPZ_Standardowy",
        " join " + b + "[Wydruki] on wdr_id=WdPW_WdrID and WdR_Rodzaj=1 and Wdr_Standardowy=WdPW_Standardowy",
        " where WdPZ_ProcID=" + QString::number(PrintListId()) + " and Wdr_Seryjny=0",
        " order by wdpz_lp,WdPZ_WdZID,WdPW_Lp"});
    q.Open();
    QString last;
    for (q.First(); !q.Eof(); q.Next()) {
        const QString zestaw = q.AsString("WdZ_Nazwa");
        // Rows come ordered by set, so a new set starts each time the set name changes from the
        // previous row.
        if (out.isEmpty() || zestaw != last) {
            out.append({zestaw, q.AsInteger("WdZ_ID"), {}});
            last = zestaw;
        }
        int data = q.AsInteger("WdPW_WdrID");
        // A non-standard print is moved up by 32768: print 12 gives 12, or 32780 when
        // non-standard.
        if (q.AsInteger("Wdr_Standardowy") == 0)
            data += 32768;
        out.last().prints.append({q.AsString("Wdr_Nazwa"), data});
    }
    q.Close();
    return out;
}

QString TDokMailSender::Przypisanie(int data, const QString& name)
{
    // Decodes the offset again: 32780 named "X" gives "1:12:X", while 12 gives "0:12:X".
    const int src = data > 32767 ? 1 : 0;
    const int id = data > 32767 ? data - 32768 : data;
    return QString::number(src) + ":" + QString::number(id) + ":" + name;
}

int TDokMailSender::PobierzIdWydruku(int n, const QString& text)
{
    // For "1:12:X", n = 1 reads the text before the first colon (1), and any other n reads the
    // text between the first two colons (12). A missing colon or a part that is not a number gives
    // 0.
    const int c1 = text.indexOf(':');
    if (c1 < 0)
        return 0;
    QString part;
    if (n == 1) {
        part = text.left(c1);
    } else {
        const int c2 = text.indexOf(':', c1 + 1);
        if (c2 < 0)
            return 0;
        part = text.mid(c1 + 1, c2 - c1 - 1);
    }
    bool ok = false;
    const int v = part.trimmed().toInt(&ok);
    return ok ? v : 0;
}

TDokMailSender::Klasa TDokMailSender::KlasaDokumentu(int exp, const QString& waluta, const QString& razemVat)
{
    // Example: export 1 with currency "EUR" is poza UE, and export 3 with "EUR" is wewnątrz UE.
    // Export 0 with an empty currency or "PLN" is PLN, or PLN bez VAT when the VAT total reads as
    // 0, 0.00 or 0,00. Export 0 with a foreign currency is Waluta, VAT PLN. Anything else, such as
    // export 1 in PLN, falls back to PLN with an "unrecognised" label.
    const bool pln = waluta == "PLN";
    if (exp == 1 && !pln && !waluta.isEmpty())
        return {KlasaPue, kLabels[KlasaPue]};
    if (exp == 3 && !pln && !waluta.isEmpty())
        return {KlasaWue, kLabels[KlasaWue]};
    if (exp == 0 && (waluta.isEmpty() || pln)) {
        if (razemVat == "0.00" || razemVat == "0,00" || razemVat == "0")
            return {KlasaPlnBezVat, kLabels[KlasaPlnBezVat]};
        return {KlasaPln, kLabels[KlasaPln]};
    }
    if (exp == 0)
        return {KlasaWueVPln, kLabels[KlasaWueVPln]};
    return {KlasaPln, QString::fromUtf8("nierozpoznano: przyjmuję PLN")};
}

QString TDokMailSender::MessageIdBase(const QDateTime& at, int docId, int printSource, int printId)
{
    // Document 7 with source 1 and print 12 gives "<yyyyMMdd_hhmmss>_7_1_12".
    return at.toString("yyyyMMdd_hhmmss") + "_" + QString::number(docId) + "_" + QString::number(printSource) + "_" +
           QString::number(printId);
}

QString TDokMailSender::SubjectSuffix(const QString& numer, const QString& kntKod, const QString& odbKod) const
{
    // Only Batch adds the document number, contractor code or receiver code, each after " - " and
    // each by its own switch.
    if (kind_ != TSenderKind::Batch)
        return QString();
    QString s;
    if (S.addFaNr)
        s += " - " + NoBreaks(numer);
    if (S.addKntKod)
        s += " - " + NoBreaks(kntKod);
    if (S.addOdbKod)
        s += " - " + NoBreaks(odbKod);
    return s;
}

QString TDokMailSender::BodySuffix() const
{
    if (kind_ != TSenderKind::Batch)
        return QString();
    // Fifteen CR LF pairs push the signature line well below the body.
    return QString("\r\n").repeated(15) + QString::fromUtf8("...wysłano za pomocą modułu QZ:ReVoVozidu v") +
           GetExeVersionField(3);
}

int TDokMailSender::Port() const
{
    bool ok = false;
    // A port that is not a number, or is outside 1..65535, falls back to 465 for Batch and 25 for
    // the notifier.
    const int p = S.serverport.trimmed().toInt(&ok);
    if (!ok || p <= 0 || p > 65535)
        return kind_ == TSenderKind::Batch ? 465 : 25;
    return p;
}

int TDokMailSender::TlsMode() const
{
    // Batch with force_tls gives 2, and every other case gives 3. DrukujDok logs 2 as the
    // require-TLS mode.
    return kind_ == TSenderKind::Batch && S.forceTls ? 2 : 3;
}

bool TDokMailSender::ImplicitTls() const
{
    // 465 is the SMTPS port: TLS from the first byte (STARTTLS there would wait for nothing).
    return S.trybTls == TlsOdPoczatku || Port() == 465;
}

int TDokMailSender::Wyslij()
{
    // Both flags are reset, so a stop left over from an earlier run does not end this one.
    StopFlag = false;
    OknoZamkniete = false;
    TAdoQuery& q = DM->AQzaznaczenia;
    // The marks query must have been opened by Wybor; a closed one is reported instead of sending
    // nothing silently.
    if (!q.Active())
        throw QzError("Brak zaznaczonych dokumentów: zbiór zaznaczeń jest zamknięty", "EDatabaseError");
    // Without a server nothing can be sent: no document is printed or marked.
    if (S.serveraddress.trimmed().isEmpty())
        throw QzError("Nie ustawiono adresu serwera SMTP - nic nie wysłano. Wpisz adres serwera poczty w "
                      "ustawieniach okna i zapisz je.",
                      "EDatabaseError");
    q.First();
    const int total = q.RecordCount();
    ids_.clear();
    // The ids are copied before sending, so the loop does not depend on the shared query's cursor.
    for (; !q.Eof(); q.Next())
        ids_ << q.AsInteger("Trn_TrnID");
    int sent = 0;
    int processed = 0;
    if (OnProgress)
        OnProgress(0, total);
    for (int i = 0; i < ids_.size() && !StopFlag; ++i) {
        // Events are pumped first and the flag is tested again, so a stop clicked during the pump
        // ends the run before the next document.
        Pump();
        if (StopFlag)
            break;
        ++processed;
        if (DrukujDok(ids_[i]))
            ++sent;
        if (OnProgress)
            OnProgress(sent, total);
    }
    // The end line names the entries tried, never the whole selection: a
    // stopped run (its "Przerwij", or its window closed by the program)
    // first says so and how far it got.
    QString done = "Zakończono przetwarzanie " + LiczbaPoPolsku(processed, "wpisu", "wpisów", "wpisów") +
                   ". Wysłano " + LiczbaPoPolsku(sent, "dokument", "dokumenty", "dokumentów");
    // Only a stop that leaves entries untried gives the interrupted text. A stop after the last
    // entry ends as a normal run.
    if (processed < total && StopFlag) {
        done = KoniecPrzerwanego(TekstPrzerwania(), processed, total, "wpisów", done,
                                 [this](const QString& l) { Log(l); }, "wpisu");
    } else {
        if (OnProgress)
            OnProgress(total, total);
        Log(done);
    }
    if (OnMessage)
        OnMessage(done);
    return sent;
}

TSmtpResult TDokMailSender::SndEml(const TSmtpMessage& m, bool& attachError)
{
    Log(" Email Send invoked");
    TSmtpServer srv;
    srv.host = S.serveraddress.trimmed();
    srv.port = Port();
    srv.user = S.smtpuser;
    srv.password = S.smtppassword;
    srv.tlsMode = TlsMode();
    srv.implicitTls = ImplicitTls();
    srv.caFile = S.cafile;
    srv.connectTimeoutSec = ConnectTimeoutSec;
    srv.responseTimeoutSec = ResponseTimeoutSec;
    srv.totalTimeoutSec = TotalTimeoutSec;
    if (kind_ == TSenderKind::Batch)
        srv.heloName = HeloName;
    const TSmtpResult r =
        SendSmtpMail(m, srv, [this](const QString& t) { Log(t); }, [this] { Pump(); }, [this] { return KoniecTeraz(); });
    attachError = r.attachError;
    // Attachment errors and cancellations are not logged as send errors here; attachError carries
    // the first case back to the caller.
    if (!r.ok && !r.attachError && !r.cancelled)
        Log(" Błąd wysyłania emaila:" + r.error);
    Log(" all freed ok");
    return r;
}

bool TDokMailSender::DrukujDok(int docId)
{
    QVariant session;
    // MessageIds collects the id of every attempt made for this document.
    MessageIds.clear();
    try {
        const erp::ObjectPtr login = OptimaObj ? OptimaObj->Login() : nullptr;
        if (!login)
            throw QzError("Brak obiektu logowania Optimy", "EOleError");
        // Each document gets a new session, and its connection is pushed back to the login.
        session = login->Call("CreateSession");
        login->Call("PushBackConnection", {erp::GetProperty(session, "Connection"), 0});

        // An empty folder becomes DataDir + "/pdf/", and a missing trailing slash is added. Either
        // change stays in S and is written by a later SaveCfg.
        if (S.sciezka.trimmed().isEmpty())
            S.sciezka = DataDir + "/pdf/";
        else if (!S.sciezka.endsWith('/'))
            S.sciezka += '/';
        const QString folder = S.sciezka;

        TAdoQuery& q = DM->AQ;
        q.Close();
        // Batch also joins the receiver contractor, so its code can be put into the subject.
        if (kind_ == TSenderKind::Batch)
            q.SetSQL(QStringList{" SELECT k.*,d.*,o.knt_kod as odbkod from cdn.Kontrahenci k inner join cdn.tranag d on "
                                 "k.knt_kntid=d.trn_podid inner join cdn.Kontrahenci o on o.knt_kntid=d.trn_odbid",
                                 "  where trn_trnid=:id"});
        else
            q.SetSQL(QStringList{" SELECT * from cdn.Kontrahenci inner join cdn.tranag on knt_kntid=trn_podid",
                                 "  where trn_trnid=:id"});
        q.SetParam("id", docId);
        q.Open();
        QString email, numer, razemVat, waluta, kntKod, odbKod;
        int exp = 0;
        // With no row, every field stays empty and exp stays 0. The document is then classed PLN,
        // and it is sent only to a test address.
        if (q.IsEmpty()) {
            Log("Błąd pobierania id kontrahenta");
        } else {
            email = q.AsString("Knt_email");
            numer = q.AsString("Trn_NumerPelny");
            razemVat = q.AsString("Trn_RazemVat");
            waluta = q.AsString("Trn_Waluta");
            exp = q.AsInteger("Knt_Export");
            if (kind_ == TSenderKind::Batch) {
                kntKod = q.AsString("Knt_Kod");
                odbKod = q.AsString("odbkod");
            }
        }
        q.Close();

        const Klasa k = KlasaDokumentu(exp, waluta, razemVat);
        // An assignment of "1:12:X" gives source 1 and print 12; an unassigned class gives 0 and
        // 0.
        const QString& przypisanie = S.przypisania[k.klasa];
        const int src = PobierzIdWydruku(1, przypisanie);
        const int printId = PobierzIdWydruku(2, przypisanie);

        Pump();
        QString status;
        DrukujDokumentPdf(session, folder, docId, src, printId, status);
        // Only a status beginning "000" counts as printed; any other status is logged and the
        // document is skipped.
        if (!status.startsWith("000")) {
            Log(status);
            return false;
        }
        // The attachment's path is read from the status text, from character 24 on, at most 199
        // characters.
        const QString attachment = status.mid(24, 199);

        const QString kntEmail = email.trimmed();
        const QString test = S.testAddress.trimmed();
        // A test address lets a document without a contractor email still be sent.
        if (kntEmail.isEmpty() && test.isEmpty()) {
            Log("NIE wysyłam " + numer + " - brak adresu email");
            return false;
        }
        Log("Wysyłam " + numer + " jako \"" + k.label + "\" do \"" + kntEmail + "\"");
        if (!test.isEmpty())
            Log(" Zmiana wysyłki na adres testowy:\"" + test + "\"");
        // The ERP's address field may hold several addresses: each is a
        // recipient of its own.
        QStringList invalid;
        const QStringList sendTo = SplitAddresses(test.isEmpty() ? kntEmail : test, &invalid);
        for (const QString& a : invalid)
            Log(" Pomijam nieprawidłowy adres email: \"" + a + "\"");
        if (sendTo.isEmpty()) {
            Log("NIE wysyłam " + numer + " - brak poprawnego adresu email");
            return false;
        }

        // WaitMs is spent in 14 sleeps of WaitMs / 14 ms each (1400 gives 14 × 100 ms), with
        // events pumped and the closed window checked before each one.
        for (int i = 0; i < 14; ++i) {
            Pump();
            // The window closed while waiting: nothing more is sent.
            if (KoniecTeraz()) {
                Log("NIE wysyłam " + numer + " - " + TekstPrzerwania());
                return false;
            }
            QThread::msleep(ulong(WaitMs / 14));
        }

        QString base = MessageIdBase(QDateTime::currentDateTime(), docId, src, printId);
        if (kind_ == TSenderKind::Batch)
            Log(S.trybTls == TlsOdPoczatku ? "TLS:utUseImplicitTLS"
                : TlsMode() == 2           ? "TLS:utUseRequireTLS"
                                           : "TLS:utUseExplicitTLS");
        bool ok = false;
        // At most three attempts; the loop ends at the first success.
        for (int n = 1; n <= 3 && !ok; ++n) {
            TSmtpMessage m;
            m.fromName = S.mailfrom;
            m.replyTo = S.replyto;
            m.replyToHeader = kind_ == TSenderKind::Batch;
            m.sendTo = sendTo;
            m.subject = S.subject + SubjectSuffix(numer, kntKod, odbKod);
            m.body = S.body + BodySuffix();
            m.attachments = {attachment};
            // The message id is the base followed by "@" and the server's host name.
            m.messageId = base + "@" + S.serveraddress.trimmed();
            MessageIds << m.messageId;
            bool attachError = false;
            const TSmtpResult r = SndEml(m, attachError);
            if (r.ok) {
                Log("   ...wysłano poprawnie");
                ok = true;
            } else if (r.cancelled) {
                // A closed window ends its attempt and makes no other.
                Log("   " + QString::number(n) + " próba wysyłki przerwana: " + r.error + " " + TekstPrzerwania());
                break;
            } else if (StopFlag) {
                // Stopped meanwhile: the failed attempt is not tried again.
                Log("   " + QString::number(n) + " próba wysyłki nieudana - bez ponawiania: " + TekstPrzerwania());
                break;
            } else {
                Log("   " + QString::number(n) + " próba wysyłki nieudana");
                // Each failure appends to base, so the ids run base, base_p2, base_p2_p3.
                if (n < 3)
                    base += "_p" + QString::number(n + 1);
            }
            Pump();
        }

        // A mail that went to the test address leaves the document unmarked:
        // its contractor has received nothing.
        if (ok && !kntEmail.isEmpty() && test.isEmpty()) {
            QString st;
            if (!DodajAtrybutDokumentu(session, docId, 0, "WYSLANO_EML", base, st))
                Log("  UWAGA - nie oznaczono faktury jako wysłanej.  Błąd:" + st);
        }
        return ok;
    } catch (...) {
        const QString msg = "Nie udało się wysłać dokumentu " + QString::number(docId) + " Błąd: \"" +
                            DescribeException(std::current_exception()).message + "\"";
        Log(msg);
        if (OnMessage)
            OnMessage(msg);
        return false;
    }
}
