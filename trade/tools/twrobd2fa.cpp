/*
 * Serves two windows on one engine. TFrmTwrObd2Fa1 resolves the context's goods through the list's
 * filter and the OBDID attribute definition, then lists OBD documents (optionally by a title
 * fragment) with the files of the selected one. Its Kopiuj adds the selected document's full
 * number to those goods as an OBDID attribute, then stops older OBDID attributes from being
 * carried over. TFrmTwrObd2Fa2 starts by itself once shown and links, through a relation, every
 * OBD document named in a position's OBDID attributes to the context's trade document.
 * WczytajDokumentyOBD sets twrKod_ and deaId_, which Kopiuj reads, so the list must be loaded
 * first; each write runs in a TJednostkaPracy and is counted in Rozliczenie.
 */
#include "trade/tools/twrobd2fa.h"

#include "core/log.h"
#include "core/qzerror.h"
#include "core/sysutils.h"
#include "core/textutils.h"
#include "common/dm.h"
#include "common/lookups.h"
#include "common/optimaobj.h"
#include "common/orvform.h"
#include "common/writers.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/dberror.h"
#include "platform/db/jednostkapracy.h"
#include "platform/erp/condition.h"
#include "platform/erp/erpobject.h"
#include "platform/shell/ui_service.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>

namespace {

void Polacz(const QString& connStr)
{
    // Closed first so that a changed connection string takes effect on Open.
    DM->AC.Close();
    DM->AC.SetConnectionString(connStr);
    DM->AC.Open();
}

}  // namespace

void TTwrObdEngine::WriteLog(const QString& t)
{
    // With no Log callback set, the line goes to the file log only.
    if (Log)
        Log(t);
    else
        LogToFile(t);
}

void TTwrObdEngine::Pokaz(const QString& t)
{
    // Pokaz also passes the line to Show, which in the second window is Memo1.
    WriteLog(t);
    if (Show)
        Show(t);
}

// For two terms, the SQL ends with "where <col0><op0>:p0 and <col1><op1>:p1", and each value is
// bound to its pN parameter.
void TTwrObdEngine::OtworzTowaryWgFiltra(TAdoQuery& q, const QString& filtr)
{
    // The list's condition is never put into SQL as it stands: its terms are
    // read and each value is bound; only goods columns may be compared.
    static const QRegularExpression kolumna("^Twr_[A-Za-z0-9_]+$", QRegularExpression::CaseInsensitiveOption);
    const QList<erp::CondTerm> terms = erp::ParseCondition(filtr);
    // A condition with no terms would leave the where clause empty, so it is refused.
    if (terms.isEmpty())
        throw QzError("Niepoprawny filtr towarów: " + filtr, "EOleException");
    QString where;
    q.Close();
    q.ClearParams();
    for (int i = 0; i < terms.size(); ++i) {
        // The column check ignores case; any term that fails it throws before SQL is set, with q
        // already closed.
        if (!kolumna.match(terms[i].column).hasMatch())
            throw QzError("Niepoprawny filtr towarów: " + filtr, "EOleException");
        if (i > 0)
            where += " and ";
        where += terms[i].column + terms[i].op + ":p" + QString::number(i);
    }
    q.SetSQL("   select * from CDN.Towary where " + where);
    for (int i = 0; i < terms.size(); ++i)
        q.SetParam("p" + QString::number(i), terms[i].value);
    q.Open();
}

// Returns false when no goods match the filter or OBDID is not defined; the window then closes
// itself.
bool TTwrObdEngine::WczytajDokumentyOBD(TOptimaObj& ctx, TAdoQuery& sel, TAdoQuery& obd, TAdoQuery& pliki,
                                        const QString& tytFiltr)
{
    Polacz(ctx.AdoConnectionString());
    WriteLog("AC.connected!");

    // The log shows the filter as written in the list, not the bound SQL that actually runs.
    WriteLog("   select * from CDN.Towary where " + ctx.Filtr());
    bool jest = false;
    try {
        OtworzTowaryWgFiltra(sel, ctx.Filtr());
        jest = !sel.IsEmpty();
    } catch (const QzError& e) {
        WriteLog(e.Message());
    }
    if (!jest) {
        if (Message)
            Message("Brak wymaganego ID towaru.", true);
        return false;
    }
    // Only the first goods row the filter returns is taken.
    sel.First();
    ctx.SetSrcTwr_TwrId(uint32_t(sel.AsInteger("Twr_TwrId")));
    ctx.SetSrcTwr_Kod(sel.AsString("Twr_Kod"));
    twrKod_ = sel.AsString("Twr_Kod");

    sel.Close();
    sel.ClearParams();
    sel.SetSQL("   select * from CDN.DefAtrybuty where dea_kod='OBDID'  ");
    WriteLog(sel.SQL());
    sel.Open();
    if (sel.IsEmpty()) {
        if (Message)
            Message("Brak zdefiniowanego wymaganego atrybutu OBDID.", true);
        return false;
    }
    // The one definition id used both to find an existing attribute and to add a new one in
    // Kopiuj.
    deaId_ = sel.AsInteger("dea_deaid");

    obd.Close();
    obd.ClearParams();
    QString sql = " SELECT [DoN_DoNID] ,[DoN_NumerPelny] ,[DoN_Tytul] ,[DoN_NumerObcy] ,[DoN_Dotyczy] "
                  "     ,[DoN_DataDok] ,[DoN_Typ]  FROM [CDN].[DokNag] ";
    // A fragment "abc" is bound as "%abc%", so it matches titles containing it; a "%" or "_" typed
    // in acts as a LIKE wildcard.
    if (!tytFiltr.isEmpty())
        sql += "     where [DoN_Tytul] like :tytfiltr ";
    obd.SetSQL(sql);
    if (!tytFiltr.isEmpty())
        obd.SetParam("tytfiltr", "%" + tytFiltr + "%");
    WriteLog(obd.SQL() + (tytFiltr.isEmpty() ? QString() : " tytfiltr=" + Quoted("%" + tytFiltr + "%")));
    obd.Open();
    // Loads the files of the first OBD row; whether any exist is not checked here.
    WczytajPlikiOBD(obd, pliki);
    return true;
}

// Loads the files of the OBD row under obd's cursor, ordered by date. With no active, empty or
// exhausted list, the files query is closed and the answer is false. Otherwise it answers whether
// the document has at least one file.
bool TTwrObdEngine::WczytajPlikiOBD(TAdoQuery& obd, TAdoQuery& pliki)
{
    if (!obd.Active() || obd.IsEmpty() || obd.Eof()) {
        pliki.Close();
        return false;
    }
    pliki.Close();
    pliki.ClearParams();
    pliki.SetSQL(" SELECT [DnP_DnPID] ,[DnP_DataDok] ,[DnP_Typ] ,[DnP_NazwaPliku] ,[DnP_Sciezka] "
                 "    FROM [CDN].[DokNagPliki] where  "
                 "    [DnP_DoNID]=:donid order by DnP_DataDok ");
    pliki.SetParam("donid", obd.AsInteger("DoN_DoNID"));
    WriteLog(pliki.SQL() + " donid=" + obd.AsString("DoN_DoNID"));
    pliki.Open();
    return !pliki.IsEmpty();
}

// Part 2 runs even when part 1 found the attribute already there or failed without rethrowing.
void TTwrObdEngine::Kopiuj(TOptimaObj& ctx, const QString& numerOBD)
{
    // Goods id 57, for instance, gives "Twr_TwrId=57".
    const QString filtr = "Twr_TwrId=" + QString::number(ctx.SrcTwr_TwrId());
    Rozliczenie.Wyczysc();
    Rozliczenie.Przeczytano();
    const QString co = "atrybut OBDID=" + Quoted(numerOBD) + " towaru " + twrKod_;
    // 1. The new attribute. The unit holds the company's write lock from the
    // question whether the goods hold this number to the save: two copies at
    // once add it once.
    TAdoConnection& baza = DM->AC;
    try {
        TJednostkaPracy jednostka(baza);
        TAdoQuery jest(&baza);
        jest.SetSQL("select TwA_CzyPrzenosic from CDN.TwrAtrybuty where TwA_TwrId = :t and TwA_DeAId = :d"
                    " and TwA_WartoscTxt = :w");
        jest.SetParam("t", int(ctx.SrcTwr_TwrId()));
        jest.SetParam("d", deaId_);
        jest.SetParam("w", numerOBD);
        jest.Open();
        // The same goods, definition and value count as already there; the account notes whether
        // that attribute is carried over.
        if (!jest.IsEmpty()) {
            const bool przenoszony = jest.AsInteger("TwA_CzyPrzenosic") == 1;
            jest.Close();
            jednostka.Wycofaj();
            WriteLog("Twr[" + twrKod_ + "] ma już atrybut OBDID=" + Quoted(numerOBD) + " - pomijam");
            Rozliczenie.JuzByl(co, przenoszony ? "dodany wcześniej, przenoszony na transakcje"
                                               : "dodany wcześniej, nieprzenoszony na transakcje");
        } else {
            jest.Close();
            const QVariant towary = erp::CallMethod(ctx.Sesja(), "CreateObject", {"CDN.Towary", QVariant()});
            const QVariant towar = erp::CallMethod(towary, "Item", {filtr});
            const QVariant atrybuty = erp::GetProperty(towar, "Atrybuty");
            const QVariant atr = erp::CallMethod(atrybuty, "AddNew");
            erp::SetProperty(atr, "DeAID", deaId_);
            erp::SetProperty(atr, "Wartosc", numerOBD);
            erp::SetProperty(atr, "CzyPrzenosic", 1);
            WriteLog("Twr[" + erp::GetProperty(towar, "Kod").toString() + "].Atr[" +
                     erp::GetProperty(atr, "Kod").toString() + "]=" + Quoted(numerOBD));
            // The session's Save comes before the unit commits, inside the write lock.
            erp::CallMethod(ctx.Sesja(), "Save");
            jednostka.Zatwierdz();
            Rozliczenie.Zaksiegowano();
        }
    } catch (...) {
        const QString m = ExceptionMessage(std::current_exception());
        WriteLog("Błąd dodawania atrybutu: " + Quoted(m));
        if (BiezacyBladZatrzymujePrace())
            throw;
        // Only part 1 enters the account, as refused; part 2's errors are logged and shown only.
        Rozliczenie.Odrzucono(co, m);
        if (Message)
            Message("Wystąpił błąd: " + Quoted(m), false);
    }
    // 2. Older "OBDID" attributes stop being carried over; the last five of
    // the list stay as they are.
    try {
        const QVariant towary = erp::CallMethod(ctx.Sesja(), "CreateObject", {"CDN.Towary", QVariant()});
        const QVariant towar = erp::CallMethod(towary, "Item", {filtr});
        const QString kod = erp::GetProperty(towar, "Kod").toString();
        const QVariant atrybuty = erp::GetProperty(towar, "Atrybuty");
        const int m = erp::GetProperty(atrybuty, "Count").toInt();
        // j+5<m counts every attribute of the goods, not only OBDID ones. With m=8, only j=0,1,2
        // qualify, and only those of the OBDID definition that are still carried over are changed.
        for (int j = 0; j < m; ++j) {
            const QVariant atr = erp::CallMethod(atrybuty, "Item", {j});
            if (erp::GetProperty(atr, "DeAID").toInt() == deaId_ && j + 5 < m &&
                erp::GetProperty(atr, "CzyPrzenosic").toInt() == 1) {
                erp::SetProperty(atr, "CzyPrzenosic", 0);
                WriteLog("Twr[" + kod + "] Atrybut[" + erp::GetProperty(atr, "Kod").toString() + "]=" +
                         Quoted(erp::GetProperty(atr, "Wartosc").toString()) + " o ID=" +
                         erp::GetProperty(atr, "ID").toString() + " ustawiono jako " +
                         Quoted("nie przenosić na transakcje"));
            }
        }
        // Saved once after the loop, also when nothing changed.
        erp::CallMethod(ctx.Sesja(), "Save");
    } catch (...) {
        const QString m = ExceptionMessage(std::current_exception());
        WriteLog("Błąd zmiany ustawienia " + Quoted("przenoś na transakcje") + " atrybutu: " + Quoted(m));
        if (BiezacyBladZatrzymujePrace())
            throw;
        if (Message)
            Message("Wystąpił błąd: " + Quoted(m), false);
    }
}

// Answers true when the run finished, found no positions or was stopped, and false when a
// non-stopping error was caught.
bool TTwrObdEngine::DodajPozycjeDokumentu(TOptimaObj& ctx)
{
    Rozliczenie.Wyczysc();
    QString numer;
    // Lets the catch tell an error in one attribute from an error in reading the document.
    QString biezacy;  // the attribute read and not yet settled
    TAdoConnection& baza = DM->AC;
    try {
        const erp::ObjectPtr login = ctx.Login();
        const erp::ObjectPtr sesja = CreateSessionFromLogin(login);
        login->Call("PushBackConnection", {sesja->Get("Connection"), 0});
        const QVariant dokumenty = sesja->Call("CreateObject", {"CDN.DokumentyHaMag", QVariant()});
        // The document is the one whose Trn_TrnId is the context's recID.
        const QVariant dok = erp::CallMethod(dokumenty, "Item", {"Trn_TrnId=" + QString::number(ctx.recID())});
        const QVariant elementy = erp::GetProperty(dok, "Elementy");
        const int n = erp::GetProperty(elementy, "Count").toInt();
        numer = erp::GetProperty(dok, "NumerPelny").toString();
        const int dokId = erp::GetProperty(dok, "ID").toInt();
        Pokaz("Dodaję OBD do dok. " + numer);
        if (n == 0) {
            Pokaz("Brak pozycji");
            // A document with no positions ends with an empty account.
            return true;
        }
        TAdoQuery& q = DM->AQ;
        TAdoQuery rel(&baza);
        // Cleared at the start, so a stop from an earlier run does not end this one.
        STOPFLAGA = 0;
        int dodane = 0;
        for (int i = 1; i <= n; ++i) {
            // Between positions (each relation is a unit of its own, none
            // open here) the window's events are served, a later call from
            // the ERP among them.
            if (i > 1) {
                if (ProcessEvents)
                    ProcessEvents();
                if (STOPFLAGA) {
                    KoniecPrzerwanego(TekstPrzerwania(), i - 1, n, "pozycji",
                                      "Dodano " + LiczbaPoPolsku(dodane, "relację", "relacje", "relacji") +
                                          " dokumentów OBD.",
                                      [this](const QString& l) { Pokaz(l); });
                    Rozliczenie.Przerwano();
                    return true;
                }
            }
            // Positions are numbered from 1 in the log; Item takes a 0-based index.
            const QVariant poz = erp::CallMethod(elementy, "Item", {i - 1});
            const QVariant atrybuty = erp::GetProperty(poz, "Atrybuty");
            const int m = erp::GetProperty(atrybuty, "Count").toInt();
            WriteLog("ilosc atrybutow pozycji:" + QString::number(m));
            for (int j = 0; j < m; ++j) {
                const QVariant atr = erp::CallMethod(atrybuty, "Item", {j});
                if (erp::GetProperty(atr, "Kod").toString() != "OBDID")
                    continue;
                const QString wartosc = erp::GetProperty(atr, "Wartosc").toString();
                biezacy = "OBDID=" + Quoted(wartosc) + " pozycji " + QString::number(i);
                Rozliczenie.Przeczytano();
                Pokaz("POZ[" + QString::number(i) + "]=" + Quoted(wartosc));
                // SzukajDokNag leaves q on the found document; an unknown number is refused with
                // no unit opened.
                if (!SzukajDokNag(q, wartosc)) {
                    Rozliczenie.Odrzucono(biezacy, "brak dokumentu OBD o numerze " + Quoted(wartosc));
                    biezacy.clear();
                    continue;
                }
                const int donId = q.AsInteger("DoN_DoNID");
                const QString id = QString::number(donId);
                // The question whether the relation is there and its insert are
                // one unit under the company's write lock: a second run, also
                // one at the same moment, links nothing twice.
                TJednostkaPracy jednostka(baza);
                rel.Close();
                // Counts relations with the same document type, 302, that DodajRelacjeDok writes
                // below.
                rel.SetSQL(" select count(*) as ile from CDN.DokRelacje where DoR_ParentTyp=750 and DoR_ParentId=:p"
                           " and DoR_DokumentTyp=302 and DoR_DokumentId=:d");
                rel.SetParam("p", donId);
                rel.SetParam("d", dokId);
                rel.Open();
                const bool jest = rel.AsInteger("ile") > 0;
                rel.Close();
                // An existing relation rolls back the unit and is counted as already there.
                if (jest) {
                    jednostka.Wycofaj();
                    Pokaz(" NIE dodano OBDID[" + id + "] - relacja już istnieje");
                    Rozliczenie.JuzByl(biezacy, "relacja z dokumentem " + numer + " dodana wcześniej");
                } else if (DodajRelacjeDok(q, donId, 302, dokId)) {
                    jednostka.Zatwierdz();
                    Pokaz("Dodano OBDID[" + id + "]");
                    Rozliczenie.Zaksiegowano();
                    ++dodane;
                } else {
                    jednostka.Wycofaj();
                    Pokaz(" NIE dodano OBDID[" + id + "]");
                    Rozliczenie.Odrzucono(biezacy, "relacja nie została zapisana");
                }
                biezacy.clear();
            }
        }
        Pokaz("Operację zakończono");
        return true;
    } catch (...) {
        const QString powod = ExceptionMessage(std::current_exception());
        Pokaz("Nie udało się dodać OBD do dokumentu " + numer + ". Błąd: " + Quoted(powod));
        // A stopping error is rethrown. Otherwise the error is charged to the current attribute
        // when one is open, or else to the whole document.
        if (BiezacyBladZatrzymujePrace())
            throw;
        if (!biezacy.isEmpty())
            Rozliczenie.Odrzucono(biezacy, powod);
        else
            Rozliczenie.NieOdczytano(numer.isEmpty() ? "dokument" : "dokument " + numer, powod);
        return false;
    }
}

// ---------------------------------------------------------------------------
namespace {

QTableWidget* Siatka(QWidget* parent, const char* name, const QStringList& titles)
{
    // A read-only grid with whole-row, single selection.
    auto* t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setColumnCount(int(titles.size()));
    t->setHorizontalHeaderLabels(titles);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

void Wypelnij(QTableWidget* t, TAdoQuery& q, const QStringList& fields)
{
    // An inactive query leaves the grid empty.
    t->setRowCount(0);
    if (!q.Active())
        return;
    // Rows are sized from RecordCount and filled from the first record to the end.
    t->setRowCount(q.RecordCount());
    q.First();
    for (int r = 0; !q.Eof(); ++r, q.Next())
        for (int c = 0; c < fields.size(); ++c) {
            // Document dates are days: shown without the time of day, in
            // the one form every grid shows a day in.
            const QString v = fields[c].endsWith("_DataDok") && !q.IsNull(fields[c])
                                  ? DzienDlaOsoby(q.AsDateTime(fields[c]).date())
                                  : q.AsString(fields[c]);
            t->setItem(r, c, new QTableWidgetItem(v));
        }
    // The cursor goes back to the first record, which is the row selectRow(0) then shows, and from
    // which WybierzWiersz and KopiujClick read.
    q.First();
    t->resizeColumnsToContents();
}

// The same order as the grid titles and the select list.
const QStringList kPolaObd = {"DoN_DoNID", "DoN_NumerPelny", "DoN_Tytul", "DoN_NumerObcy", "DoN_Dotyczy",
                              "DoN_DataDok", "DoN_Typ"};
const QStringList kPolaPlikow = {"DnP_DnPID", "DnP_DataDok", "DnP_Typ", "DnP_NazwaPliku", "DnP_Sciezka"};

}  // namespace

TFrmTwrObd2Fa1::TFrmTwrObd2Fa1(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmTwrObd2Fa1");
    setWindowTitle("Kopiowanie Atrybutów");
    // With CustomizeWindowHint and only the title hint, the window shows no close, minimize or
    // maximize buttons; Anuluj closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(857, 518);
    QFont bold = font();
    bold.setBold(true);

    Label2 = new QLabel("Dokumenty OBD:", this);
    Label2->setObjectName("Label2");
    Label2->setFont(bold);
    Label2->setGeometry(8, 8, 200, 17);
    Label3 = new QLabel("Filtr:", this);
    Label3->setObjectName("Label3");
    Label3->setFont(bold);
    Label3->setGeometry(520, 8, 40, 17);
    tytFiltr = new QLineEdit(this);
    tytFiltr->setObjectName("tytFiltr");
    tytFiltr->setGeometry(562, 5, 287, 22);
    tytFiltr->setToolTip("Wpisz fragment tekstu i naciśnij <Enter>");
    tytFiltr->setPlaceholderText("Wpisz fragment tekstu i naciśnij <Enter>");
    tytFiltr->installEventFilter(this);

    DBGrid1 = Siatka(this, "DBGrid1", {"ID", "Numer Pełny", "Tytuł", "Numer Obcy", "Dotyczy", "Data", "Typ"});
    DBGrid1->setGeometry(8, 32, 841, 250);
    DBGrid1->installEventFilter(this);
    Label1 = new QLabel("Pliki wybranego dokumentu:", this);
    Label1->setObjectName("Label1");
    Label1->setFont(bold);
    Label1->setGeometry(8, 290, 300, 17);
    DBGrid2 = Siatka(this, "DBGrid2", {"ID", "Data", "Typ", "Nazwa Pliku", "Ścieżka"});
    DBGrid2->setGeometry(8, 312, 841, 160);

    Kopiuj = new QPushButton("Kopiuj", this);
    Kopiuj->setObjectName("Kopiuj");
    Kopiuj->setGeometry(656, 482, 91, 28);
    // Stays off until a document with files is shown.
    Kopiuj->setEnabled(false);
    // Not an auto-default, so Enter in the filter field cannot press it.
    Kopiuj->setAutoDefault(false);
    PowodNieaktywnego(Kopiuj, QStringLiteral("Dostępny, gdy lista nie jest pusta."));
    Anuluj = new QPushButton("Anuluj", this);
    Anuluj->setObjectName("Anuluj");
    Anuluj->setGeometry(758, 482, 91, 28);
    Anuluj->setAutoDefault(false);

    engine_.Message = [this](const QString& t, bool error) {
        Ui().Message(this, windowTitle(), t, error ? UiService::Icon::Critical : UiService::Icon::Information,
                     UiService::Ok);
    };
    PrzyciskImportu(
        Kopiuj, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [](const QString& l) { LogToFile(l); }, [this] { KopiujClick(); });
    connect(Anuluj, &QPushButton::clicked, this, [this] { close(); });
    // A click and a change of the current cell both reload the files of that row.
    connect(DBGrid1, &QTableWidget::cellClicked, this, [this](int r, int) { WybierzWiersz(r); });
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int r, int, int, int) { WybierzWiersz(r); });
}

TFrmTwrObd2Fa1::~TFrmTwrObd2Fa1() = default;

void TFrmTwrObd2Fa1::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs on every show, reloading the list.
    FormShow();
}

bool TFrmTwrObd2Fa1::eventFilter(QObject* o, QEvent* e)
{
    // Enter is acted on when it is released, which reloads the list with the typed fragment.
    if (o == tytFiltr && e->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            WczytajDokumentyOBD();
    }
    if (o == tytFiltr && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;  // Enter filters; it does not press a button
    }
    // Moves by key or wheel reload the files of the current row.
    if (o == DBGrid1 && (e->type() == QEvent::KeyRelease || e->type() == QEvent::Wheel))
        WybierzWiersz(DBGrid1->currentRow());
    return QDialog::eventFilter(o, e);
}

void TFrmTwrObd2Fa1::FormShow()
{
    DopiszWersjeDoTytulu(this);
    // A failure to bring the window forward is ignored.
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
    WczytajDokumentyOBD();
}

void TFrmTwrObd2Fa1::WczytajDokumentyOBD()
{
    if (!OptimaObj || !DM)
        return;
    bool ok = false;
    try {
        // The goods query, the OBD list and the files are DM's shared queries AQSel, AQ and AQA.
        ok = engine_.WczytajDokumentyOBD(*OptimaObj, DM->AQSel, DM->AQ, DM->AQA, tytFiltr->text());
    } catch (...) {
        const QString m = ExceptionMessage(std::current_exception());
        LogToFile(m);
        Ui().Message(this, windowTitle(), m, UiService::Icon::Critical, UiService::Ok);
    }
    if (!ok) {
        // Closing is deferred to the next turn of the event loop. Any failed load closes the
        // window, also one after typing a filter.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    Wypelnij(DBGrid1, DM->AQ, kPolaObd);
    Wypelnij(DBGrid2, DM->AQA, kPolaPlikow);
    // Enabled only when the first document has files.
    Kopiuj->setEnabled(DM->AQA.Active() && !DM->AQA.IsEmpty());
    if (DBGrid1->rowCount() > 0)
        DBGrid1->selectRow(0);
}

void TFrmTwrObd2Fa1::WybierzWiersz(int row)
{
    // An invalid row or an inactive list changes nothing.
    if (!DM || row < 0 || row >= DBGrid1->rowCount() || !DM->AQ.Active())
        return;
    const QTableWidgetItem* it = DBGrid1->item(row, 0);
    // AQ's cursor is moved to the row's ID; an ID that cannot be found leaves the cursor and the
    // files as they were.
    if (!it || !DM->AQ.Locate("DoN_DoNID", it->text().toInt()))
        return;
    WczytajPlikiOBD();
}

void TFrmTwrObd2Fa1::WczytajPlikiOBD()
{
    bool pliki = false;
    try {
        pliki = engine_.WczytajPlikiOBD(DM->AQ, DM->AQA);
    } catch (...) {
        LogToFile(ExceptionMessage(std::current_exception()));
    }
    Wypelnij(DBGrid2, DM->AQA, kPolaPlikow);
    Kopiuj->setEnabled(pliki);
}

void TFrmTwrObd2Fa1::KopiujClick()
{
    if (!OptimaObj || !DM || !DM->AQ.Active() || DM->AQ.Eof())
        return;
    // The number comes from AQ's current record, where the last WybierzWiersz left it.
    const QString numer = DM->AQ.AsString("DoN_NumerPelny");
    auto log = [](const QString& l) { LogToFile(l); };
    engine_.Rozliczenie.Wyczysc();
    // ZakonczImport runs only when PrzebiegImportu answers true; the window closes whatever the
    // outcome.
    if (PrzebiegImportu(this, engine_.Rozliczenie, [&] { engine_.Kopiuj(*OptimaObj, numer); }, log))
        ZakonczImport(this, engine_.Rozliczenie, log);
    close();
}

// ---------------------------------------------------------------------------
TFrmTwrObd2Fa2::TFrmTwrObd2Fa2(QWidget* parent) : QDialog(parent)
{
    setObjectName("FrmTwrObd2Fa2");
    setWindowTitle("QZ:twrobd2fa - Przypisanie dokumentów OBD z atrybutów pozycji");
    setFixedSize(607, 299);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 8, 591, 283);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DodajPozycje = new QPushButton("Dodaj te pozycje:", this);
    DodajPozycje->setObjectName("DodajPozycje");
    DodajPozycje->hide();
    engine_.Show = [this](const QString& t) { Memo1->appendPlainText(t); };
    engine_.ProcessEvents = [] { YieldMessages(); };
    PrzyciskImportu(
        DodajPozycje, this, [this]() -> TRozliczenieImportu& { return engine_.Rozliczenie; },
        [](const QString& l) { LogToFile(l); }, [this] { DodajPozycjeClick(); });
}

void TFrmTwrObd2Fa2::done(int r)
{
    // Closed during its run (by the person, or by the program when a later
    // call from the ERP ended): the run stops after its current position.
    if (dziala_)
        engine_.STOPFLAGA = 1;
    QDialog::done(r);
}

TFrmTwrObd2Fa2::~TFrmTwrObd2Fa2() = default;

void TFrmTwrObd2Fa2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFrmTwrObd2Fa2::FormShow()
{
    DopiszWersjeDoTytulu(this);
    try {
        UstawNaPierwszymPlanie(this);
    } catch (const QzError&) {
    }
    // A failed open is only logged; the run then fails and reports it.
    if (OptimaObj && DM && !DM->AC.Connected()) {
        try {
            DM->AC.SetConnectionString(OptimaObj->AdoConnectionString());
            DM->AC.Open();
        } catch (...) {
            LogToFile(ExceptionMessage(std::current_exception()));
        }
    }
    // The work starts once the window is on screen.
    QTimer::singleShot(0, this, [this] { DodajPozycjeClick(); });
}

void TFrmTwrObd2Fa2::DodajPozycjeClick()
{
    if (!OptimaObj || !DM)
        return;
    auto log = [this](const QString& l) {
        LogToFile(l);
        Memo1->appendPlainText(l);
    };
    bool gotowe = false;
    // ProcessEvents in the loop can deliver another click or call; a run already going is not
    // started twice.
    if (dziala_)
        return;
    dziala_ = true;
    const bool bezBledu =
        PrzebiegImportu(this, engine_.Rozliczenie, [&] { gotowe = engine_.DodajPozycjeDokumentu(*OptimaObj); }, log);
    dziala_ = false;
    if (bezBledu) {
        ZakonczImport(this, engine_.Rozliczenie, log);
        // A caught error answers false, which keeps the window and Memo1 open.
        if (gotowe)
            close();
    }
}
