#include "platform/erp/session.h"

#include "platform/erp/printengine.h"

#include "common/core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/connstr.h"
#include "platform/db/namecache.h"
#include "platform/erp/banknumber.h"
#include "platform/erp/condition.h"
#include "platform/erp/oledecimal.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace erp {

namespace {

[[noreturn]] void UnknownName(const QString& name)
{
    throw QzError("Nieznana nazwa: " + name, "EOleError", "DISP_E_UNKNOWNNAME");
}

[[noreturn]] void TypeMismatch(const QString& what)
{
    throw QzError("Niezgodność typów: " + what, "EOleError", "DISP_E_TYPEMISMATCH");
}

bool Is(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

QVariant Arg(const QVariantList& args, int i)
{
    return i < args.size() ? args[i] : QVariant();
}

bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Whether a value reads as an empty text, without formatting numbers into
// text to find out (a number never reads as empty).
bool TextEmpty(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return static_cast<const QString*>(v.constData())->isEmpty();
    if (IsNumber(v) || v.typeId() == QMetaType::Bool)
        return false;
    return v.toString().isEmpty();
}

double ToAmount(const QVariant& v, const QString& prop)
{
    if (v.typeId() == qMetaTypeId<OleDecimal>())
        return OleDecimalToDouble(v.value<OleDecimal>());
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    double d = IsNumber(v) || v.typeId() == QMetaType::Bool ? v.toDouble(&ok)
                                                            : v.toString().trimmed().replace(',', '.').toDouble(&ok);
    if (!ok)
        TypeMismatch(prop);
    return std::round(d * 10000.0) / 10000.0;
}

QString DateToDb(const QVariant& v, const QString& prop)
{
    if (!v.isValid() || v.isNull())
        return QString();
    QDateTime dt;
    switch (v.typeId()) {
    case QMetaType::QDate:
        // A date alone is midnight of that day, written without a trip
        // through the local time zone.
        if (!v.toDate().isValid())
            TypeMismatch(prop);
        return DbDateText(v.toDate());
    case QMetaType::QDateTime:
        dt = v.toDateTime();
        break;
    default:
        if (IsNumber(v)) {
            // An OLE date: days since 1899-12-30, the time as the fraction.
            const double d = v.toDouble();
            const qint64 days = qint64(std::floor(d));
            const qint64 ms = qint64(std::llround((d - double(days)) * 86400000.0));
            dt = QDateTime(QDate(1899, 12, 30).addDays(days), QTime(0, 0)).addMSecs(ms);
        } else {
            const QString s = v.toString().trimmed();
            for (const char* f : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd"}) {
                dt = QDateTime::fromString(s, QString::fromLatin1(f));
                if (dt.isValid())
                    break;
            }
        }
    }
    if (!dt.isValid())
        TypeMismatch(prop);
    return DbDateText(dt);
}

QDateTime DateFromDb(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString();
    // The stand-in's own forms ("yyyy-MM-dd", with " hh:mm:ss" and ".zzz")
    // are read digit by digit: QDateTime::fromString parses its format text
    // on every call, and dates are read for every line saved. Whatever this
    // does not take whole goes the long way.
    auto digits = [&s](int from, int n, int& out) {
        out = 0;
        for (int i = from; i < from + n; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    const qsizetype len = s.size();
    if (len == 10 || len == 19 || len == 23) {
        int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
        bool ok = digits(0, 4, y) && s[4] == u'-' && digits(5, 2, mo) && s[7] == u'-' && digits(8, 2, d);
        if (ok && len >= 19)
            ok = s[10] == u' ' && digits(11, 2, h) && s[13] == u':' && digits(14, 2, mi) && s[16] == u':' && digits(17, 2, sec);
        if (ok && len == 23)
            ok = s[19] == u'.' && digits(20, 3, ms);
        if (ok) {
            const QDate date(y, mo, d);
            const QTime time(h, mi, sec, ms);
            if (date.isValid() && time.isValid()) {
                QDateTime dt(date, time);
                // A local time that does not exist (a clock change) is left to fromString.
                if (dt.isValid() && dt.date() == date && dt.time() == time)
                    return dt;
            }
        }
    }
    for (const char* f : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

QVariant ToDb(const PropDef& p, const QVariant& v)
{
    switch (p.kind) {
    case PropKind::Text:
        return v.isNull() ? QString() : v.toString();
    case PropKind::Int: {
        if (!v.isValid() || v.isNull())
            return qlonglong(0);
        if (v.typeId() == QMetaType::Bool)
            return qlonglong(v.toBool() ? 1 : 0);
        bool ok = false;
        const qlonglong n = IsNumber(v) ? qlonglong(std::llround(v.toDouble(&ok))) : v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            TypeMismatch(p.name);
        return n;
    }
    case PropKind::Float: {
        if (!v.isValid() || v.isNull())
            return 0.0;
        bool ok = false;
        const double d = IsNumber(v) ? v.toDouble(&ok) : v.toString().trimmed().replace(',', '.').toDouble(&ok);
        if (!ok)
            TypeMismatch(p.name);
        return d;
    }
    case PropKind::Money:
        return ToAmount(v, p.name);
    case PropKind::Date: {
        const QString s = DateToDb(v, p.name);
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    default:
        return v;
    }
}

QVariant FromDb(const PropDef& p, const QVariant& v)
{
    switch (p.kind) {
    case PropKind::Text:
        return v.isNull() ? QString() : v.toString();
    case PropKind::Int:
        return v.isNull() ? 0 : v.toInt();
    case PropKind::Float:
    case PropKind::Money:
        return v.isNull() ? 0.0 : v.toDouble();
    case PropKind::Date:
        return DateFromDb(v);
    default:
        return v;
    }
}

// Columns of a table, lower-case, read once per table and connection string.
QSet<QString> TableColumns(DbLink& db, const QString& table)
{
    static QHash<QString, QSet<QString>> cache;
    const QString key = db.ConnectionString() + "|" + table.toLower();
    auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    QSet<QString> cols;
    const QSqlRecord r = db.Db().record(table);
    for (int i = 0; i < r.count(); ++i)
        cols.insert(r.fieldName(i).toLower());
    if (!cols.isEmpty())
        cache.insert(key, cols);
    return cols;
}

// " where a = ? and b = ?" of a condition, its columns checked against the table.
QString WhereOf(DbLink& db, const ClassDef* def, const QList<CondTerm>& terms, QVariantList& params)
{
    if (terms.isEmpty())
        return QString();
    const QSet<QString> cols = TableColumns(db, def->table);
    QStringList parts;
    for (const CondTerm& t : terms) {
        if (!cols.isEmpty() && !cols.contains(t.column.toLower()))
            throw QzError("Nieznana kolumna w warunku: " + t.column, "EOleException", "DISP_E_EXCEPTION");
        parts << t.column + " " + t.op + " ?";
        params << t.value;
    }
    return " where " + parts.join(" and ");
}


QString DigitsOnly(const QString& s)
{
    QString r;
    for (QChar c : s)
        if (c != u'-' && !c.isSpace())
            r += c;
    return r;
}

bool ValueMatches(const QVariant& have, const CondTerm& t)
{
    int cmp;
    if (t.value.typeId() == QMetaType::QString) {
        cmp = QString::compare(have.toString().trimmed(), t.value.toString().trimmed(), Qt::CaseInsensitive);
    } else {
        const double a = have.toDouble();
        const double b = t.value.toDouble();
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    }
    if (t.op == "=") return cmp == 0;
    if (t.op == "<>") return cmp != 0;
    if (t.op == "<") return cmp < 0;
    if (t.op == "<=") return cmp <= 0;
    if (t.op == ">") return cmp > 0;
    return cmp >= 0;
}

// A sub-object (an address, a tax number) that views columns of its owner's row.
class SubObject : public ErpObject {
public:
    SubObject(std::shared_ptr<BusinessObject> owner, const ClassDef* def) : owner_(std::move(owner)), def_(def) {}
    QString ClassName() const override { return def_->className; }
    QVariant Get(const QString& name) override { return owner_->GetVia(def_, name); }
    void Set(const QString& name, const QVariant& value) override { owner_->SetVia(def_, name, value); }
    QVariant Call(const QString& name, const QVariantList& args) override { return owner_->CallVia(def_, name, args); }

private:
    std::shared_ptr<BusinessObject> owner_;
    const ClassDef* def_;
};

// The object a Ref property with a view points at: the view's names are
// columns of the owner's row, every other name is the referenced object's.
class RefView : public ErpObject {
public:
    RefView(std::shared_ptr<BusinessObject> owner, const ClassDef* view, ObjectPtr target)
        : owner_(std::move(owner)), view_(view), target_(std::move(target))
    {
    }
    QString ClassName() const override { return target_ ? target_->ClassName() : view_->className; }
    QVariant Get(const QString& name) override
    {
        if (view_->Prop(name) || !target_)
            return owner_->GetVia(view_, name);
        return target_->Get(name);
    }
    void Set(const QString& name, const QVariant& value) override
    {
        // Only the document's own copy changes; the referenced record stays as it is.
        if (!view_->Prop(name))
            throw QzError("Właściwości nie można zmienić: " + name, "EOleError", "DISP_E_MEMBERNOTFOUND");
        owner_->SetVia(view_, name, value);
    }
    const ObjectPtr& Target() const { return target_; }

private:
    std::shared_ptr<BusinessObject> owner_;
    const ClassDef* view_;
    ObjectPtr target_;
};

// The business object a Ref property's value stands for (through a view too).
std::shared_ptr<BusinessObject> RefTarget(const QVariant& v)
{
    ObjectPtr o = FromVariant(v);
    if (auto view = std::dynamic_pointer_cast<RefView>(o))
        o = view->Target();
    return std::dynamic_pointer_cast<BusinessObject>(o);
}

QString DatabaseNameOf(const QString& connStr, QString* server)
{
    QList<TConnStrEntry> e;
    try {
        e = ParseConnectionString(connStr);
    } catch (const QzError&) {
    }
    QString db = ConnStrValue(e, "Initial Catalog");
    if (db.isEmpty())
        db = ConnStrValue(e, "Database");
    const QString provider = ConnStrValue(e, "Provider");
    const bool sqlite = provider.contains("sqlite", Qt::CaseInsensitive);
    if (db.isEmpty() && sqlite)
        db = QFileInfo(ConnStrValue(e, "Data Source")).completeBaseName();
    *server = sqlite ? QStringLiteral("localhost") : ConnStrValue(e, "Data Source");
    if (server->isEmpty())
        *server = ConnStrValue(e, "Server");
    return db;
}


// A payer (Podmiot) is a contractor or an employee, told apart by the type
// column beside the id column ("BZp_PodmiotTyp" beside "BZp_PodmiotID");
// empty for any other reference.
constexpr int kPodmiotPracownik = 3;
QString PayerTypeColumn(const PropDef& p)
{
    if (!p.column.endsWith(QLatin1String("_PodmiotID"), Qt::CaseInsensitive))
        return QString();
    return p.column.left(p.column.size() - 2) + "Typ";
}

}  // namespace

// ---------------------------------------------------------------- Connection, Firm, Login

QVariant Connection::Get(const QString& name)
{
    if (Is(name, "ConnectionString"))
        return connStr_;
    return ErpObject::Get(name);
}

Firm::Firm(QString server, QString database, QString connStr)
    : server_(std::move(server)), database_(std::move(database)), conn_(std::make_shared<Connection>(std::move(connStr)))
{
}

QVariant Firm::Get(const QString& name)
{
    if (Is(name, "Server") || Is(name, "Serwer"))
        return server_;
    if (Is(name, "Database") || Is(name, "Baza"))
        return database_;
    if (Is(name, "Nazwa"))
        return database_;
    if (Is(name, "Connection"))
        return ToVariant(conn_);
    return ErpObject::Get(name);
}

std::shared_ptr<Login> Login::Create(const QString& companyConnStr, const QString& operatorKod)
{
    auto l = std::make_shared<Login>();
    l->connStr_ = companyConnStr;
    l->operator_ = operatorKod;
    QString server;
    const QString database = DatabaseNameOf(companyConnStr, &server);
    l->firm_ = std::make_shared<Firm>(server, database, companyConnStr);
    return l;
}

QVariant Login::Get(const QString& name)
{
    if (Is(name, "Firm") || Is(name, "Firma"))
        return ToVariant(firm_);
    if (Is(name, "Operator") || Is(name, "OperatorKod"))
        return operator_;
    if (Is(name, "OperatorID"))
        return OperatorID();
    return ErpObject::Get(name);
}

QVariant Login::Call(const QString& name, const QVariantList& args)
{
    if (Is(name, "CreateSession"))
        return ToVariant(CreateSession());
    if (Is(name, "Moduly"))
        return Moduly(Arg(args, 0).toInt());
    if (Is(name, "PushBackConnection")) {
        PushBackConnection(Arg(args, 0), Arg(args, 1).toInt());
        return QVariant();
    }
    return ErpObject::Call(name, args);
}

int Login::OperatorID() const
{
    // The operators live in the configuration database, which the company's
    // setting 1002 names; only a plain name is used as a database name.
    static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]{0,62}$");
    TAdoConnection c;
    c.SetConnectionString(connStr_);
    TAdoQuery q(&c);
    q.SetSQL("select SYS_Wartosc from CDN.SystemCDN where SYS_ID = 1002");
    q.Open();
    const QString name = q.IsEmpty() ? QString() : q.AsString("SYS_Wartosc").trimmed();
    q.Close();
    if (!plain.match(name).hasMatch())
        return 0;
    q.SetSQL("select Ope_OpeID from [" + name + "].[CDN].[Operatorzy] where Ope_Kod = :kod");
    q.SetParam("kod", operator_);
    q.Open();
    return q.IsEmpty() ? 0 : q.AsInteger("Ope_OpeID");
}

std::shared_ptr<Session> Login::CreateSession()
{
    return std::make_shared<Session>(std::static_pointer_cast<Login>(shared_from_this()), connStr_);
}

int Login::Moduly(int n) const
{
    return n >= 1 && !disabled_.contains(n) ? 1 : 0;
}

void Login::SetModulDostepny(int n, bool on)
{
    if (on)
        disabled_.remove(n);
    else
        disabled_.insert(n);
}

void Login::PushBackConnection(const QVariant& connection, int)
{
    if (!std::dynamic_pointer_cast<Connection>(FromVariant(connection)))
        TypeMismatch("PushBackConnection");
}

// ---------------------------------------------------------------- Session

struct Session::State {
    QList<std::shared_ptr<BusinessObject>> objects;
    QHash<const BusinessObject*, std::shared_ptr<BusinessObject::Snap>> snaps;
};

Session::Session(std::shared_ptr<Login> login, const QString& connStr)
    : login_(std::move(login)), conn_(std::make_shared<Connection>(connStr)), db_(connStr)
{
}

Session::~Session()
{
    if (batch_) {
        try {
            db_.CommitBatch();
        } catch (const QzError& e) {
            qWarning("%s", qUtf8Printable(e.Message()));
        }
    }
}

void Session::BeginBatch()
{
    batch_ = true;
}

void Session::CommitBatch()
{
    if (batch_)
        db_.CommitBatch();
}

QVariant Session::Get(const QString& name)
{
    if (Is(name, "Login"))
        return ToVariant(login_);
    if (Is(name, "Connection"))
        return ToVariant(conn_);
    return ErpObject::Get(name);
}

QVariant Session::Call(const QString& name, const QVariantList& args)
{
    if (Is(name, "CreateObject")) {
        if (ObjectPtr p = CreatePrintObject(std::static_pointer_cast<Session>(shared_from_this()), Arg(args, 0).toString()))
            return ToVariant(p);
        return ToVariant(CreateAny(Arg(args, 0).toString(), Arg(args, 1)));
    }
    if (Is(name, "Save")) {
        Save();
        return QVariant();
    }
    if (Is(name, "SaveState")) {
        SaveState();
        return QVariant();
    }
    if (Is(name, "RestoreState")) {
        RestoreState(Arg(args, 0).toInt());
        return QVariant();
    }
    if (Is(name, "RemoveObject")) {
        RemoveObject(FromVariant(Arg(args, 0)));
        return QVariant();
    }
    if (Is(name, "Resync")) {
        Resync();
        return QVariant();
    }
    return ErpObject::Call(name, args);
}

std::shared_ptr<Collection> Session::CreateObject(const QString& name, const QVariant& filter)
{
    const ClassDef* def = FindCollection(name);
    if (!def || def->table.isEmpty())
        throw QzError("Nie można utworzyć obiektu: " + name, "EOleSysError", "CO_E_CLASSSTRING");
    const QString f = filter.isNull() ? QString() : filter.toString();
    ParseCondition(f);  // a bad filter fails here, as the ERP fails at creation
    return std::make_shared<Collection>(std::static_pointer_cast<Session>(shared_from_this()), def, f);
}

ObjectPtr Session::CreateAny(const QString& name, const QVariant& filter)
{
    const ClassDef* def = FindCollection(name);
    if (def && def->table.isEmpty()) {
        // Free-standing: not tracked, so no Save ever writes it.
        auto o = std::make_shared<BusinessObject>(std::static_pointer_cast<Session>(shared_from_this()), def);
        o->HoldSession(true);
        return o;
    }
    return CreateObject(name, filter);
}

void Session::Track(const std::shared_ptr<BusinessObject>& o)
{
    for (const auto& x : objects_)
        if (x == o)
            return;
    objects_ << o;
    o->HoldSession(false);
    for (int i = loaded_.size() - 1; i >= 0; --i) {
        auto l = loaded_[i].lock();
        if (!l || l == o)
            loaded_.removeAt(i);
    }
    UnindexLoaded(o.get());
}

void Session::UnindexLoaded(const BusinessObject* o)
{
    if (!loadedIndexOk_)
        return;
    auto it = loadedIndex_.find(LoadedKey(o->Def(), o->ID()));
    if (it == loadedIndex_.end()) {
        LoadedChanged();  // indexed under another id: rebuild
        return;
    }
    for (qsizetype i = it->size() - 1; i >= 0; --i) {
        auto l = (*it)[i].lock();
        if (!l || l.get() == o)
            it->removeAt(i);
    }
}

void Session::TrackLoaded(const std::shared_ptr<BusinessObject>& o)
{
    // Expired entries are swept once loaded_ has doubled since the last sweep,
    // not on every call.
    if (loaded_.size() >= 2 * loadedCleanAt_ + 64) {
        for (int i = loaded_.size() - 1; i >= 0; --i)
            if (loaded_[i].expired())
                loaded_.removeAt(i);
        loadedCleanAt_ = loaded_.size();
        LoadedChanged();
    }
    loaded_ << o;
    o->HoldSession(true);
    if (loadedIndexOk_)
        loadedIndex_[LoadedKey(o->Def(), o->ID())] << o;
}

bool Session::Holds(const BusinessObject* o) const
{
    for (const auto& x : Objects())
        if (x.get() == o)
            return true;
    return false;
}

QList<std::shared_ptr<BusinessObject>> Session::Objects() const
{
    QList<std::shared_ptr<BusinessObject>> all = objects_;
    for (const auto& w : loaded_)
        if (auto o = w.lock())
            all << o;
    return all;
}

std::shared_ptr<BusinessObject> Session::Find(const ClassDef* def, qint64 id) const
{
    for (const auto& o : objects_)
        if (o->Def() == def && o->ID() == id && !o->Detached())
            return o;
    if (!loadedIndexOk_) {
        loadedIndex_.clear();
        for (const auto& w : loaded_)
            if (auto o = w.lock())
                loadedIndex_[LoadedKey(o->Def(), o->ID())] << w;
        loadedIndexOk_ = true;
    }
    const auto it = loadedIndex_.constFind(LoadedKey(def, id));
    if (it == loadedIndex_.cend())
        return nullptr;
    for (const auto& w : *it)
        if (auto o = w.lock())
            if (o->Def() == def && o->ID() == id && !o->Detached())
                return o;
    return nullptr;
}

std::shared_ptr<BusinessObject> Session::ObjectById(const ClassDef* def, qint64 id)
{
    if (id <= 0 || !def)
        return nullptr;
    if (auto o = Find(def, id))
        return o;
    auto o = std::make_shared<BusinessObject>(std::static_pointer_cast<Session>(shared_from_this()), def);
    try {
        o->LoadRow(id);
    } catch (const QzError&) {
        return nullptr;
    }
    TrackLoaded(o);
    return o;
}

std::shared_ptr<BusinessObject> Session::ObjectFromRow(const ClassDef* def, qint64 id, const DbRows& row)
{
    if (id <= 0 || !def)
        return nullptr;
    if (auto o = Find(def, id))
        return o;
    auto o = std::make_shared<BusinessObject>(std::static_pointer_cast<Session>(shared_from_this()), def);
    o->LoadFrom(row, id);
    TrackLoaded(o);
    return o;
}

void Session::Save()
{
    QList<std::shared_ptr<BusinessObject>> pending;
    for (const auto& o : objects_)
        if (o->IsPending())
            pending << o;
    if (pending.isEmpty())
        return;
    // What the objects to be written were, to put back when the transaction
    // fails (writing changes nothing else in the session).
    QList<std::shared_ptr<BusinessObject::Snap>> before;
    before.reserve(pending.size());
    for (const auto& o : pending)
        before << o->TakeSnap();
    db_.Db();
    if (batch_)
        db_.BeginBatch();
    else if (db_.BatchOpen())
        db_.CommitBatch();  // a batch of another session: this Save commits at once
    db_.Begin();
    try {
        QSet<const BusinessObject*> done;
        QString stamp;
        for (const auto& o : pending)
            o->WriteTo(db_, done, &stamp);
        db_.Commit();
    } catch (...) {
        db_.Rollback();
        for (int i = 0; i < pending.size(); ++i)
            pending[i]->RestoreSnap(*before[i]);
        throw;
    }
    const auto saved = objects_;
    objects_.clear();
    for (const auto& o : saved) {
        o->AfterCommit();
        if (!o->Detached())
            TrackLoaded(o);
    }
    states_.clear();
}

int Session::SaveState()
{
    const int level = int(states_.size());
    auto st = std::make_shared<State>();
    st->objects = Objects();
    for (const auto& o : st->objects)
        st->snaps.insert(o.get(), o->TakeSnap());
    states_ << st;
    return level;
}

void Session::RestoreState(int level)
{
    if (states_.isEmpty())
        return;
    if (level < 0 || level >= states_.size())
        throw QzError("Nieprawidłowy poziom stanu sesji: " + QString::number(level), "EOleException");
    const auto st = states_[level];
    const auto now = Objects();
    QList<std::shared_ptr<BusinessObject>> pending;
    QList<std::weak_ptr<BusinessObject>> loaded;
    for (const auto& o : now) {
        if (st->snaps.contains(o.get()))
            continue;
        if (o->IsNew()) {
            o->Detach();  // added since the state was saved
            continue;
        }
        // Read since the state was saved: back to what the database holds.
        try {
            o->LoadRow(o->ID());
            loaded << o;
            o->HoldSession(true);
        } catch (const QzError&) {
            o->Detach();
        }
    }
    for (const auto& o : st->objects) {
        if (o->Detached() || !now.contains(o))
            continue;  // removed since: stays removed
        o->RestoreSnap(*st->snaps.value(o.get()));
        const bool p = o->IsPending();
        if (p)
            pending << o;
        else
            loaded << o;
        o->HoldSession(!p);
    }
    objects_ = pending;
    loaded_ = loaded;
    LoadedChanged();
    states_.resize(level);
}

void Session::RemoveObject(const ObjectPtr& obj)
{
    auto o = std::dynamic_pointer_cast<BusinessObject>(obj);
    if (!o)
        TypeMismatch("RemoveObject");
    objects_.removeAll(o);
    for (int i = loaded_.size() - 1; i >= 0; --i) {
        auto l = loaded_[i].lock();
        if (!l || l == o)
            loaded_.removeAt(i);
    }
    LoadedChanged();
    o->Detach();
}

void Session::Resync()
{
    const auto all = Objects();
    objects_.clear();
    loaded_.clear();
    LoadedChanged();
    for (const auto& o : all) {
        if (o->IsNew()) {
            objects_ << o;
            o->HoldSession(false);
            continue;
        }
        try {
            o->LoadRow(o->ID());
            loaded_ << o;
            o->HoldSession(true);
        } catch (const QzError&) {
            o->Detach();  // its row is gone
        }
    }
}

std::shared_ptr<Session> SessionOf(const QVariant& v)
{
    ObjectPtr o = FromVariant(v);
    if (auto s = std::dynamic_pointer_cast<Session>(o))
        return s;
    if (auto b = std::dynamic_pointer_cast<BusinessObject>(o))
        return b->GetSession();
    return nullptr;
}

// ---------------------------------------------------------------- Collection

Collection::Collection(std::shared_ptr<Session> s, const ClassDef* def, QString filter)
    : session_(std::move(s)), def_(def), filter_(std::move(filter))
{
}

QVariant Collection::Get(const QString& name)
{
    if (Is(name, "Count"))
        return Count();
    if (Is(name, "Session"))
        return ToVariant(session_);
    return ErpObject::Get(name);
}

QVariant Collection::Call(const QString& name, const QVariantList& args)
{
    if (Is(name, "AddNew"))
        return ToVariant(AddNew(Arg(args, 0)));
    if (Is(name, "Item"))
        return ToVariant(Item(Arg(args, 0)));
    if (Is(name, "Delete")) {
        Delete(Arg(args, 0));
        return QVariant();
    }
    return ErpObject::Call(name, args);
}

std::shared_ptr<BusinessObject> Collection::AddNew(const QVariant&)
{
    auto o = std::make_shared<BusinessObject>(session_, def_);
    session_->Track(o);
    return o;
}

std::shared_ptr<BusinessObject> Collection::Item(const QVariant& key)
{
    DbLink& db = session_->Db();
    QVariantList params;
    QList<CondTerm> terms = filter_.isEmpty() ? QList<CondTerm>() : ParseCondition(filter_);
    QString sql;
    // The whole row at once: an object not yet in the session is made from it.
    if (IsNumber(key)) {
        const QString where = WhereOf(db, def_, terms, params);
        sql = "select * from " + def_->table + where + " order by " + def_->idColumn +
              " limit 1 offset " + QString::number(qMax<qlonglong>(0, key.toLongLong()));
    } else {
        // The statement of a condition is made once: the same conditions
        // (a tax id, a payment form's name) come back document after document.
        struct Query {
            QString sql;
            QVariantList params;
        };
        // Per database: the condition's columns are checked against its table.
        static thread_local QHash<QString, QHash<const ClassDef*, QHash<QString, Query>>> made;
        const QString text = key.toString();
        const QString k = filter_.isEmpty() ? text : filter_ + QChar(0x1f) + text;
        auto perDb = made.find(db.ConnectionString());
        if (perDb == made.end()) {
            if (made.size() >= 64)
                made.clear();
            perDb = made.insert(db.ConnectionString(), {});
        }
        QHash<QString, Query>& mine = (*perDb)[def_];
        auto it = mine.constFind(k);
        if (it == mine.cend()) {
            terms += ParseCondition(text);
            if (terms.isEmpty())
                throw QzError("Pusty warunek wyszukiwania", "EOleException", "DISP_E_EXCEPTION");
            Query q;
            const QString where = WhereOf(db, def_, terms, q.params);
            q.sql = "select * from " + def_->table + where + " order by " + def_->idColumn + " limit 1";
            if (mine.size() >= 1024)
                mine.clear();
            it = mine.insert(k, q);
        }
        sql = it->sql;
        params = it->params;
    }
    DbRows q = db.Exec(sql, params);
    if (!q.next())
        throw QzError("Nie znaleziono obiektu (" + def_->className + "): " + key.toString(), "EOleException",
                      "DISP_E_EXCEPTION");
    auto o = session_->ObjectFromRow(def_, BusinessObject::RowId(def_, db.ConnectionString(), q), q);
    if (!o)
        throw QzError("Nie znaleziono obiektu (" + def_->className + "): " + key.toString(), "EOleException",
                      "DISP_E_EXCEPTION");
    return o;
}

std::shared_ptr<BusinessObject> Collection::ItemWhere(const QList<QPair<QString, QVariant>>& equal)
{
    if (equal.isEmpty())
        throw QzError("Pusty warunek wyszukiwania", "EOleException", "DISP_E_EXCEPTION");
    DbLink& db = session_->Db();
    QList<CondTerm> terms = filter_.isEmpty() ? QList<CondTerm>() : ParseCondition(filter_);
    QString shown;
    for (const auto& [column, value] : equal) {
        terms.append(CondTerm{column, "=", value});
        if (!shown.isEmpty())
            shown += " and ";
        shown += column + "=" + value.toString();
    }
    QVariantList params;
    const QString where = WhereOf(db, def_, terms, params);
    DbRows q = db.Exec("select * from " + def_->table + where + " order by " + def_->idColumn + " limit 1", params);
    std::shared_ptr<BusinessObject> o;
    if (q.next())
        o = session_->ObjectFromRow(def_, BusinessObject::RowId(def_, db.ConnectionString(), q), q);
    if (!o)
        throw QzError("Nie znaleziono obiektu (" + def_->className + "): " + shown, "EOleException",
                      "DISP_E_EXCEPTION");
    return o;
}

int Collection::Count()
{
    QVariantList params;
    const QString where = WhereOf(session_->Db(), def_, ParseCondition(filter_), params);
    DbRows q = session_->Db().Exec("select count(*) from " + def_->table + where, params);
    int n = q.next() ? q.value(0).toInt() : 0;
    for (const auto& o : session_->Objects())
        if (o->Def() == def_ && o->IsNew())
            ++n;
    return n;
}

void Collection::Delete(const QVariant& objectOrIndex)
{
    std::shared_ptr<BusinessObject> o = std::dynamic_pointer_cast<BusinessObject>(FromVariant(objectOrIndex));
    if (!o)
        o = Item(objectOrIndex.toLongLong());
    if (o->IsNew())
        session_->RemoveObject(o);
    else
        o->MarkDeleted();
}

// ---------------------------------------------------------------- BusinessObject

namespace {
// A statement's text of the form "insert into T (a,b) values (?,?)".
QString InsertSql(const QString& table, const QStringList& cols)
{
    QString sql;
    sql.reserve(40 + table.size() + cols.size() * 24);
    sql += QLatin1String("insert into ") + table + QLatin1String(" (");
    for (int i = 0; i < cols.size(); ++i) {
        if (i)
            sql += u',';
        sql += cols[i];
    }
    sql += QLatin1String(") values (");
    for (int i = 0; i < cols.size(); ++i)
        sql += i ? QLatin1String(",?") : QLatin1String("?");
    sql += u')';
    return sql;
}
}  // namespace

struct BusinessObject::Layout {
    struct Derived {
        int column = -1;
        int a = -1;               // this row's slot of `a` (Digits, Concat, Add, Diff, NumberIfEmpty)
        int b = -1;               // this row's slot of `b`, or the target's slot (FromRef, SumChildren)
        const PropDef* prop = nullptr;  // FromRef, SumChildren: the property `a`
        QStringList parts;  // GrossPriced: `b` split at ";"; LookupIfEmpty: at "|"
        QList<int> partSlots;  // GrossPriced: this row's slot of each part
    };
    struct RowMap {
        QList<int> columnSlots;  // slot of each column of the row
        int idColumn = -1;  // the row's column holding the id
    };

    const ClassDef* def = nullptr;
    QStringList names;                   // slot -> column name (the first spelling met)
    QHash<QString, int> byName;          // every spelling met -> slot
    TNameCache<64> recent;               // in front of byName
    QHash<QString, int> byLower;         // lower-case name -> slot
    QHash<const PropDef*, int> byProp;   // property (of the class or of a view of its row) -> slot
    QHash<QString, RowMap> rowMaps;      // connection string -> columns of "select *" of the table
    QList<Derived> derived;
    bool derivedReady = false;
    // Every derivation of the class is worked out from the row's own values
    // (and the owner's columns GrossPriced reads), so running them again on
    // unchanged values changes nothing.
    bool derivedPure = false;
    QList<const PropDef*> children;  // the class's line collections
    int idSlot = -1;
    int parentSlot = -1;
    QList<int> defaultSlots;  // slots of the class's insert defaults
    QHash<QList<int>, QString> inserts;  // columns written (see WriteTo) -> insert statement
    // The slots of the price model's columns (ClassDef::priceModel), and
    // the goods look-up of its goods keys, worked out once.
    struct Price {
        int ilosc = -1, cena0 = -1, cena = -1, rabat = -1, netto = -1, brutto = -1, stawka = -1;
        QList<int> keys;      // slot of each goods key's line column
        QStringList keySql;   // the goods row look-up of each key
        QList<int> fill;      // slot of each goods column copied into the line
    };
    std::unique_ptr<Price> price;

    const Price& PriceOf()
    {
        if (price)
            return *price;
        const PriceModelDef& m = def->priceModel;
        auto p = std::make_unique<Price>();
        p->ilosc = Slot(m.ilosc);
        p->cena0 = Slot(m.cena0);
        p->cena = Slot(m.cena);
        p->rabat = Slot(m.rabat);
        p->netto = Slot(m.netto);
        p->brutto = Slot(m.brutto);
        p->stawka = Slot(m.stawka);
        QStringList cols;
        for (const auto& f : m.goodsFill) {
            cols << f.second;
            p->fill << Slot(f.first);
        }
        for (const auto& [lineCol, goodsCol] : m.goodsKeys) {
            p->keys << Slot(lineCol);
            p->keySql << "select " + cols.join(',') + " from " + m.goodsTable + " where " + goodsCol + " = ? order by 1 limit 1";
        }
        price = std::move(p);
        return *price;
    }

    const QString& InsertText(const QList<int>& key)
    {
        auto it = inserts.constFind(key);
        if (it == inserts.cend()) {
            QStringList cols;
            bool defaults = false;
            for (int k : key) {
                if (k == -1)
                    defaults = true;
                else if (k == -2)
                    cols << def->parentColumn;
                else
                    cols << (defaults ? def->insertDefaults[k].first : names[k]);
            }
            if (inserts.size() >= 256)
                inserts.clear();
            it = inserts.insert(key, InsertSql(def->table, cols));
        }
        return *it;
    }

    int Slot(const QString& column)
    {
        if (const int r = recent.Find(column); r >= 0)
            return r;
        auto it = byName.constFind(column);
        if (it != byName.cend()) {
            recent.Remember(column, *it);
            return *it;
        }
        const QString lower = column.toLower();
        auto l = byLower.constFind(lower);
        int i;
        if (l != byLower.cend()) {
            i = *l;
        } else {
            i = int(names.size());
            names << column;
            byLower.insert(lower, i);
        }
        byName.insert(column, i);
        recent.Remember(column, i);
        return i;
    }

    const RowMap& MapOf(const QString& connStr, const DbRows& row)
    {
        auto it = rowMaps.constFind(connStr);
        if (it != rowMaps.cend() && it->columnSlots.size() == row.columnCount())
            return *it;
        RowMap m;
        for (int i = 0; i < row.columnCount(); ++i) {
            const int s = Slot(row.columnName(i));
            m.columnSlots << s;
            if (s == idSlot)
                m.idColumn = i;
        }
        return *rowMaps.insert(connStr, m);
    }

    const QList<Derived>& DerivedOf()
    {
        if (derivedReady)
            return derived;
        derivedReady = true;
        derivedPure = true;
        for (const DeriveDef& d : def->derived) {
            switch (d.kind) {
            case DeriveKind::Digits:
            case DeriveKind::Concat:
            case DeriveKind::Add:
            case DeriveKind::AddUnlessSet:
            case DeriveKind::Diff:
            case DeriveKind::IfSet:
            case DeriveKind::Sign:
            case DeriveKind::Abs:
            case DeriveKind::SignedUnlessSet:
            case DeriveKind::GrossPriced:
            case DeriveKind::ProductOnInsert:
            case DeriveKind::GrossOnInsert:
            case DeriveKind::NetOfGrossOnInsert:
            case DeriveKind::CopyIfEmpty:
            case DeriveKind::LookupIfEmpty:  // fills an empty column once; a filled one stays
                break;
            default:
                derivedPure = false;
            }
            Derived x;
            x.column = Slot(d.column);
            switch (d.kind) {
            case DeriveKind::FromRef:
            case DeriveKind::FromRefIfEmpty:
            case DeriveKind::SumChildren: {
                x.prop = def->Prop(d.a);
                const ClassDef* t = !x.prop ? nullptr
                                    : d.kind != DeriveKind::SumChildren ? FindCollection(x.prop->target)
                                                                    : FindClass(x.prop->target);
                if (t)
                    x.b = LayoutOf(t)->Slot(d.b);
                else
                    x.prop = nullptr;
                break;
            }
            case DeriveKind::NextInGroup:
            case DeriveKind::BankNumber:
            case DeriveKind::ReportNumber:
                break;  // worked out by name at save
            case DeriveKind::NumberIfEmpty:
                if (!d.a.startsWith('\''))
                    x.a = Slot(d.a.section('|', 0, 0));
                x.b = Slot(d.b);
                break;
            case DeriveKind::LookupIfEmpty:
                x.a = Slot(d.a);
                x.parts = d.b.split('|');
                break;
            case DeriveKind::GrossPriced:
                // `a` names the owner's column, `b` several columns of the row.
                x.parts = d.b.split(u';');
                for (const QString& c : std::as_const(x.parts))
                    x.partSlots << Slot(c);
                break;
            case DeriveKind::MustExist:
                break;  // `a` and `b` name another table
            default:
                if (!d.a.isEmpty())
                    x.a = Slot(d.a);
                if (!d.b.isEmpty())
                    x.b = Slot(d.b);
            }
            derived << x;
        }
        return derived;
    }
};

std::shared_ptr<BusinessObject::Layout> BusinessObject::LayoutOf(const ClassDef* def)
{
    // The object model lives on one thread; the layouts of that thread's
    // classes are kept for its whole life.
    static thread_local QHash<const ClassDef*, std::shared_ptr<Layout>> all;
    auto it = all.constFind(def);
    if (it != all.cend())
        return *it;
    auto l = std::make_shared<Layout>();
    l->def = def;
    all.insert(def, l);
    if (!def->idColumn.isEmpty())
        l->idSlot = l->Slot(def->idColumn);
    if (!def->parentColumn.isEmpty())
        l->parentSlot = l->Slot(def->parentColumn);
    for (const auto& d : def->insertDefaults)
        l->defaultSlots << l->Slot(d.first);
    for (const PropDef& p : def->props)
        if (p.kind == PropKind::Children)
            l->children << &p;
    return l;
}

qint64 BusinessObject::RowId(const ClassDef* def, const QString& connStr, const DbRows& row)
{
    const Layout::RowMap& m = LayoutOf(def)->MapOf(connStr, row);
    return m.idColumn < 0 ? 0 : row.value(m.idColumn).toLongLong();
}

struct BusinessObject::Snap {
    qint64 id;
    int state;
    bool detached;
    bool dirtyAny;
    QList<QVariant> vals;
    QList<bool> dirty;
    QHash<const PropDef*, QVariant> transient;
    QHash<int, std::shared_ptr<BusinessObject>> refObjs;
    QHash<const PropDef*, std::shared_ptr<Lines>> lines;
    QHash<const PropDef*, std::shared_ptr<Lines::Snap>> lineSnaps;
};

BusinessObject::BusinessObject(std::shared_ptr<Session> s, const ClassDef* def)
    : session_(s), def_(def), lay_(LayoutOf(def))
{
}

bool BusinessObject::IsPending() const
{
    if (detached_)
        return false;
    if (state_ != Clean || dirtyAny_)
        return true;
    for (const auto& l : lines_)
        if (l->Pending())
            return true;
    return false;
}

void BusinessObject::MarkChanged()
{
    if (auto o = owner_.lock()) {
        o->MarkChanged();
        return;
    }
    if (auto s = session_.lock())
        s->Track(std::static_pointer_cast<BusinessObject>(shared_from_this()));
}

int BusinessObject::PropSlot(const PropDef& p) const
{
    auto it = lay_->byProp.constFind(&p);
    if (it != lay_->byProp.cend())
        return *it;
    const int i = lay_->Slot(p.column);
    lay_->byProp.insert(&p, i);
    return i;
}

QVariant BusinessObject::Column(const QString& column) const
{
    return Slot(lay_->Slot(column));
}

double BusinessObject::ColumnNow(const QString& column) const
{
    const int k = lay_->Slot(column);
    for (const DeriveDef& d : def_->derived) {
        if (d.column.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (d.kind == DeriveKind::Add || (d.kind == DeriveKind::AddUnlessSet && !written_.contains(k)))
            return std::round((Column(d.a).toDouble() + Column(d.b).toDouble()) * 10000.0) / 10000.0;
    }
    return Slot(k).toDouble();
}

void BusinessObject::SetColumn(const QString& column, const QVariant& value)
{
    SetSlot(lay_->Slot(column), value);
}

bool BusinessObject::ColumnChanged(const QString& column) const
{
    const int k = lay_->Slot(column);
    return k < dirty_.size() && dirty_[k];
}

void BusinessObject::MarkDirty(int i)
{
    if (dirty_.size() <= i)
        dirty_.resize(lay_->names.size());
    dirty_[i] = true;
    dirtyAny_ = true;
}

void BusinessObject::SetSlot(int i, const QVariant& value)
{
    if (!refObjs_.isEmpty())
        refObjs_.remove(i);
    // An empty text is written as an empty text, not as NULL.
    const bool nullText = value.typeId() == QMetaType::QString && static_cast<const QString*>(value.constData())->isNull();
    // No value at all is kept as a null marker (read back as no value), so
    // that a column set to nothing differs from one never set: setting it to
    // nothing again changes nothing.
    const QVariant v = nullText ? QVariant(QStringLiteral("")) : value.isValid() ? value : QVariant::fromValue(nullptr);
    if (i < vals_.size()) {
        // No copy of the values a snapshot shares when nothing changes.
        const QVariant& cur = std::as_const(vals_)[i];
        if (cur.isValid() && cur == v && cur.isNull() == v.isNull())
            return;
    } else {
        vals_.resize(lay_->names.size());
    }
    vals_[i] = v;
    ++changes_;
    MarkDirty(i);
}

QVariant BusinessObject::Get(const QString& name)
{
    if (Is(name, "ID"))
        return id_;
    if (Is(name, "Session"))
        return ToVariant(session_.lock());
    const PropDef* p = def_->Prop(name);
    if (!p)
        UnknownName(name);
    return ReadProp(*p);
}

void BusinessObject::Set(const QString& name, const QVariant& value)
{
    const PropDef* p = def_->Prop(name);
    if (!p)
        UnknownName(name);
    WriteProp(*p, value);
}

QVariant BusinessObject::Call(const QString& name, const QVariantList& args)
{
    if (!def_->recomputeMethod.isEmpty() && name.compare(def_->recomputeMethod, Qt::CaseInsensitive) == 0) {
        if (auto s = session_.lock())
            RunDerived(s->Db(), state_ == Fresh);
        return QVariant();
    }
    if (def_->Method(name))
        return CallVia(def_, name, args);
    return ErpObject::Call(name, args);
}

QVariant BusinessObject::ReadProp(const PropDef& p)
{
    switch (p.kind) {
    case PropKind::Transient:
        return transient_.value(&p);
    case PropKind::Sub: {
        const ClassDef* sub = FindClass(p.target);
        return ToVariant(std::make_shared<SubObject>(std::static_pointer_cast<BusinessObject>(shared_from_this()), sub));
    }
    case PropKind::Children:
        return ToVariant(Children(p));
    case PropKind::Ref: {
        const int k = PropSlot(p);
        std::shared_ptr<BusinessObject> t;
        if (!refObjs_.isEmpty())
            t = refObjs_.value(k);
        if (!t) {
            const qint64 id = Slot(k).toLongLong();
            auto s = session_.lock();
            const QString payerType = PayerTypeColumn(p);
            const ClassDef* target = !payerType.isEmpty() && Column(payerType).toInt() == kPodmiotPracownik
                                         ? FindCollection("CDN.Pracownicy")
                                         : FindCollection(p.target);
            t = s && target ? s->ObjectById(target, id) : nullptr;
        }
        if (!p.view.isEmpty() && t)
            return ToVariant(std::make_shared<RefView>(std::static_pointer_cast<BusinessObject>(shared_from_this()),
                                                       FindClass(p.view), t));
        return t ? ToVariant(t) : QVariant();
    }
    case PropKind::ReadOnly: {
        // A total over the lines reads what the lines hold now, saved or not.
        for (const DeriveDef& d : def_->derived) {
            if (d.kind != DeriveKind::SumChildren || d.column.compare(p.column, Qt::CaseInsensitive) != 0)
                continue;
            const PropDef* lines = def_->Prop(d.a);
            if (!lines)
                break;
            const auto items = Children(*lines)->All();
            if (items.isEmpty())
                break;
            double sum = 0;
            for (const auto& l : items)
                sum += l->ColumnNow(d.b);
            return std::round(sum * 10000.0) / 10000.0;
        }
        return Slot(PropSlot(p));
    }
    case PropKind::OwnerValue: {
        auto o = owner_.lock();
        return o ? o->Column(p.column) : QVariant();
    }
    case PropKind::Via: {
        const PropDef* ref = def_->Prop(p.target);
        if (!ref || ref->kind != PropKind::Ref)
            return QVariant();
        auto t = RefTarget(ReadProp(*ref));
        return t ? t->Column(p.column) : QVariant();
    }
    default:
        return FromDb(p, Slot(PropSlot(p)));
    }
}

void BusinessObject::CheckNotLocked() const
{
    if (auto o = owner_.lock()) {
        o->CheckNotLocked();
        return;
    }
    if (def_->lockedWhenZero.isEmpty() || state_ != Clean)
        return;
    const int k = lay_->Slot(def_->lockedWhenZero);
    const QVariant v = Slot(k);
    const bool changed = k < dirty_.size() && dirty_[k];
    if (v.isValid() && !v.isNull() && v.toInt() == 0 && !changed)
        throw QzError("Obiekt " + def_->className + " o ID " + QString::number(id_) +
                          " jest zatwierdzony (poza buforem) i nie może być zmieniony",
                      "EOleException", "DISP_E_EXCEPTION");
}

void BusinessObject::WriteProp(const PropDef& p, const QVariant& value)
{
    ++changes_;
    if (p.kind != PropKind::Transient)
        CheckNotLocked();
    switch (p.kind) {
    case PropKind::Transient:
        transient_.insert(&p, value);
        return;
    case PropKind::Sub:
    case PropKind::Children:
    case PropKind::ReadOnly:
    case PropKind::OwnerValue:
    case PropKind::Via:
        throw QzError("Właściwości nie można zmienić: " + p.name, "EOleError", "DISP_E_MEMBERNOTFOUND");
    case PropKind::Ref: {
        const int k = PropSlot(p);
        if (value.isNull() || !value.isValid()) {
            SetSlot(k, QVariant());
        } else {
            auto t = std::dynamic_pointer_cast<BusinessObject>(FromVariant(value));
            const QString payerType = PayerTypeColumn(p);
            const bool employee = t && !payerType.isEmpty() && t->Def() == FindCollection("CDN.Pracownicy");
            if (!t || (t->Def() != FindCollection(p.target) && !employee))
                TypeMismatch(p.name);
            if (!payerType.isEmpty())
                SetColumn(payerType, employee ? kPodmiotPracownik : 1);
            if (t->IsNew()) {
                SetSlot(k, QVariant());
                refObjs_.insert(k, t);
            } else {
                SetSlot(k, t->ID());
            }
        }
        MarkChanged();
        return;
    }
    default: {
        const int k = PropSlot(p);
        SetSlot(k, ToDb(p, value));
        written_.insert(k);
        if (def_->priceModel.On())
            PriceModel(k);
        MarkChanged();
    }
    }
}

namespace {
double Round2(double v) { return std::round(v * 100.0) / 100.0; }
double Round4(double v) { return std::round(v * 10000.0) / 10000.0; }
}  // namespace

void BusinessObject::PriceModel(int column)
{
    const PriceModelDef& m = def_->priceModel;
    const Layout::Price& ps = lay_->PriceOf();
    // Slots are one per column name in any case: the same slot is the same column.
    auto is = [column](int slot) { return column == slot; };
    auto has = [this](int slot) {
        const QVariant v = Slot(slot);
        return v.isValid() && !v.isNull() && !TextEmpty(v);
    };
    auto num = [this](int slot) { return Slot(slot).toDouble(); };

    // A goods key fills the goods' data in at once (the rate prices the gross value).
    for (int g = 0; g < ps.keys.size(); ++g) {
        if (!is(ps.keys[g]))
            continue;
        auto s = session_.lock();
        const QVariant key = Slot(ps.keys[g]);
        if (!s || !key.isValid() || key.isNull())
            break;
        DbRows q = s->Db().Exec(ps.keySql[g], {key});
        if (q.next())
            for (int i = 0; i < ps.fill.size(); ++i)
                SetSlot(ps.fill[i], q.value(i));
        break;
    }

    auto owner = owner_.lock();
    const QVariant nb = owner ? owner->Column(m.ownerTypNB) : QVariant();
    const bool odNetto = !nb.isValid() || nb.isNull() || nb.toInt() == 1;
    const bool stawkaZnana = has(ps.stawka);
    const double st = num(ps.stawka);
    const double q = num(ps.ilosc);
    auto cena0 = [&]() { return has(ps.cena0) && num(ps.cena0) != 0 ? num(ps.cena0) : num(ps.cena); };
    // The other value from one value through the rate (only once the rate is known).
    auto drugaWartosc = [&](bool zNetto) {
        if (!stawkaZnana)
            return;
        if (zNetto)
            SetSlot(ps.brutto, Round2(num(ps.netto) * (1.0 + st / 100.0)));
        else
            SetSlot(ps.netto, Round2(num(ps.brutto) / (1.0 + st / 100.0)));
    };
    auto wartosciZCeny = [&]() {
        if (!has(ps.ilosc) || !has(ps.cena))
            return;
        const double w = Round2(q * num(ps.cena));
        SetSlot(odNetto ? ps.netto : ps.brutto, w);
        drugaWartosc(odNetto);
    };
    auto rabatZCeny = [&]() {
        const double c0 = cena0();
        if (c0 != 0)
            SetSlot(ps.rabat, Round2((1.0 - num(ps.cena) / c0) * 100.0));
    };

    if (is(ps.ilosc) || is(ps.stawka)) {
        wartosciZCeny();
    } else if (is(ps.cena)) {
        if (has(ps.cena0))
            rabatZCeny();
        wartosciZCeny();
    } else if (is(ps.cena0)) {
        SetSlot(ps.cena, Round2(num(ps.cena0) * (1.0 - num(ps.rabat) / 100.0)));
        wartosciZCeny();
    } else if (is(ps.rabat)) {
        // Kept to hundredths of a percent, as the ERP stores it.
        SetSlot(ps.rabat, Round2(num(ps.rabat)));
        const double c0 = cena0();
        if (!has(ps.cena0))
            SetSlot(ps.cena0, c0);
        SetSlot(ps.cena, Round2(c0 * (1.0 - num(ps.rabat) / 100.0)));
        wartosciZCeny();
    } else if (is(ps.netto) || is(ps.brutto)) {
        const bool zNetto = is(ps.netto);
        drugaWartosc(zNetto);
        if (q != 0) {
            if (!has(ps.cena0) && has(ps.cena))
                SetSlot(ps.cena0, num(ps.cena));
            SetSlot(ps.cena, Round4(num(odNetto ? ps.netto : ps.brutto) / q));
            rabatZCeny();
        }
    }
}

QVariant BusinessObject::GetVia(const ClassDef* view, const QString& name)
{
    const PropDef* p = view->Prop(name);
    if (!p)
        UnknownName(name);
    return ReadProp(*p);
}

void BusinessObject::SetVia(const ClassDef* view, const QString& name, const QVariant& value)
{
    const PropDef* p = view->Prop(name);
    if (!p)
        UnknownName(name);
    WriteProp(*p, value);
}

QVariant BusinessObject::CallVia(const ClassDef* view, const QString& name, const QVariantList& args)
{
    const MethodDef* m = view->Method(name);
    if (!m) {
        if (args.isEmpty())
            return GetVia(view, name);
        UnknownName(name);
    }
    CheckNotLocked();
    for (int i = 0; i < m->columns.size() && i < args.size(); ++i)
        SetColumn(m->columns[i], args[i].isNull() ? QString() : args[i].toString());
    MarkChanged();
    return QVariant();
}

std::shared_ptr<BusinessObject::Lines> BusinessObject::Children(const PropDef& p)
{
    auto it = lines_.constFind(&p);
    if (it != lines_.cend())
        return *it;
    auto l = std::make_shared<Lines>(std::static_pointer_cast<BusinessObject>(shared_from_this()), FindClass(p.target),
                                     p.name);
    lines_.insert(&p, l);
    return l;
}

std::shared_ptr<BusinessObject::Snap> BusinessObject::TakeSnap() const
{
    auto s = std::make_shared<Snap>();
    s->id = id_;
    s->state = state_;
    s->detached = detached_;
    s->dirtyAny = dirtyAny_;
    s->vals = vals_;
    s->dirty = dirty_;
    s->transient = transient_;
    s->refObjs = refObjs_;
    s->lines = lines_;
    for (auto it = lines_.cbegin(); it != lines_.cend(); ++it)
        s->lineSnaps.insert(it.key(), it.value()->TakeSnap());
    return s;
}

void BusinessObject::RestoreSnap(const Snap& s)
{
    id_ = s.id;
    state_ = StateKind(s.state);
    detached_ = s.detached;
    dirtyAny_ = s.dirtyAny;
    vals_ = s.vals;
    ++changes_;
    dirty_ = s.dirty;
    transient_ = s.transient;
    refObjs_ = s.refObjs;
    lines_ = s.lines;
    for (auto it = s.lineSnaps.cbegin(); it != s.lineSnaps.cend(); ++it)
        lines_.value(it.key())->RestoreSnap(*it.value());
}

void BusinessObject::LoadRow(qint64 id)
{
    auto s = session_.lock();
    if (!s)
        throw QzError("Obiekt nie należy do sesji", "EOleException");
    DbRows q = s->Db().Exec("select * from " + def_->table + " where " + def_->idColumn + " = ?", {id});
    if (!q.next())
        throw QzError("Nie znaleziono obiektu (" + def_->className + ") o ID " + QString::number(id), "EOleException");
    LoadFrom(q, id);
}

void BusinessObject::LoadFrom(const DbRows& q, qint64 id)
{
    auto s = session_.lock();
    if (!s)
        throw QzError("Obiekt nie należy do sesji", "EOleException");
    const Layout::RowMap& m = lay_->MapOf(s->Db().ConnectionString(), q);
    // Of two columns of one name (in any case) the later wins.
    QList<QVariant> vals(lay_->names.size());
    for (int i = 0; i < m.columnSlots.size(); ++i)
        vals[m.columnSlots[i]] = q.value(i);
    vals_ = std::move(vals);
    ++changes_;
    dirty_.clear();
    dirtyAny_ = false;
    refObjs_.clear();
    lines_.clear();
    id_ = id;
    state_ = Clean;
}

void BusinessObject::MarkDeleted()
{
    state_ = Deleted;
    MarkChanged();
}

void BusinessObject::RunDerived(DbLink& db, bool insert, QString* stamp)
{
    // Lines first: the owner's sums read them.
    // Only line collections already in use can hold changes; one never
    // touched is not read for this (a contractor's representatives,
    // attributes and receivers stay unread when the contractor is saved).
    for (const auto& lines : std::as_const(lines_))
        for (const auto& l : lines->All())
            l->RunDerived(db, l->IsNew(), stamp);
    // A line is worked out several times before it is written (Verify, the
    // owner's recount, the save): on values unchanged since the last time
    // the result is the same.
    const QList<Layout::Derived>& columnSlots = lay_->DerivedOf();
    QVariantList seen;  // the owner's columns the derivations read
    if (lay_->derivedPure) {
        const auto owner = Owner();
        for (const DeriveDef& d : def_->derived)
            if (d.kind == DeriveKind::GrossPriced)
                seen << (owner ? owner->Column(d.a) : QVariant());
        if (derivedAt_ == changes_ && derivedInsert_ == insert && derivedOwner_ == seen)
            return;
    }
    // The time stamp is read once, and only by the classes that write one.
    QString now;
    QString& when = stamp ? *stamp : now;
    auto timeText = [&when]() -> const QString& {
        if (when.isEmpty())
            when = DbNowText();
        return when;
    };
    // Each object pointed at is read once for all the columns taken from it.
    QHash<const PropDef*, std::shared_ptr<BusinessObject>> targets;
    QHash<QString, QHash<QString, QVariant>> lookupRows;
    for (int di = 0; di < def_->derived.size(); ++di) {
        const DeriveDef& d = def_->derived[di];
        const Layout::Derived& x = columnSlots[di];
        switch (d.kind) {
        case DeriveKind::Digits:
            SetSlot(x.column, DigitsOnly(Slot(x.a).toString()));
            break;
        case DeriveKind::Concat:
            SetSlot(x.column, Slot(x.a).toString() + Slot(x.b).toString());
            break;
        case DeriveKind::AddUnlessSet:
            if (written_.contains(x.column))
                break;
            [[fallthrough]];
        case DeriveKind::Add:
            SetSlot(x.column, std::round((Slot(x.a).toDouble() + Slot(x.b).toDouble()) * 10000.0) / 10000.0);
            break;
        case DeriveKind::Diff:
            SetSlot(x.column, std::round((Slot(x.a).toDouble() - Slot(x.b).toDouble()) * 10000.0) / 10000.0);
            break;
        case DeriveKind::FromRef:
        case DeriveKind::FromRefIfEmpty: {
            if (!x.prop)
                break;
            if (d.kind == DeriveKind::FromRefIfEmpty && !TextEmpty(Slot(x.column)))
                break;
            auto it = targets.find(x.prop);
            if (it == targets.end())
                it = targets.insert(x.prop, RefTarget(ReadProp(*x.prop)));
            // A payer of another kind (an employee) has none of the contractor's columns.
            if (*it && (*it)->Def() == FindCollection(x.prop->target))
                SetSlot(x.column, (*it)->Slot(x.b));
            break;
        }
        case DeriveKind::SumChildren: {
            if (!x.prop)
                break;
            const auto items = Children(*x.prop)->All();
            if (items.isEmpty())
                break;
            double sum = 0;
            for (const auto& l : items)
                sum += l->Slot(x.b).toDouble();
            SetSlot(x.column, std::round(sum * 10000.0) / 10000.0);
            break;
        }
        case DeriveKind::IfSet:
            SetSlot(x.column, Slot(x.a).isValid() ? Slot(x.b) : QVariant(0));
            break;
        case DeriveKind::Sign:
            // A direction set through its own property stays (a record of 0 is still a KW).
            if (!written_.contains(x.column))
                SetSlot(x.column, Slot(x.a).toDouble() >= 0 ? 1 : -1);
            break;
        case DeriveKind::Abs:
            if (!written_.contains(x.column))
                SetSlot(x.column, std::round(std::fabs(Slot(x.a).toDouble()) * 10000.0) / 10000.0);
            break;
        case DeriveKind::SignedUnlessSet:
            if (!written_.contains(x.column) && written_.contains(x.b)) {
                const double v = std::fabs(Slot(x.b).toDouble());
                SetSlot(x.column, std::round((Slot(x.a).toDouble() < 0 ? -v : v) * 10000.0) / 10000.0);
            }
            break;
        case DeriveKind::GrossPriced: {
            const auto owner = Owner();
            if (!owner || owner->Column(d.a).toInt() != 2)
                break;
            const QList<int>& c = x.partSlots;
            if (c.size() != 4)
                break;
            const int net = c[3];
            double gross = Slot(x.column).toDouble();
            if (!written_.contains(x.column)) {
                gross = std::round(Slot(c[0]).toDouble() * Slot(c[1]).toDouble() * 100.0) / 100.0;
                SetSlot(x.column, gross);
            }
            if (!written_.contains(net))
                SetSlot(net, std::round(gross / (1.0 + Slot(c[2]).toDouble() / 100.0) * 100.0) / 100.0);
            break;
        }
        case DeriveKind::CoveringReport: {
            const QVariant cur = Slot(x.column);
            if (cur.isValid() && !cur.isNull() && cur.toLongLong() != 0)
                break;
            const QVariant acc = Slot(x.a);
            const QString day = DbDateText(DateFromDb(Slot(x.b))).left(10);
            DbRows q = db.Exec("select BRp_BRpID from CDN.BnkRaporty where BRp_BRaID = ? and substr(BRp_DataDok, 1, 10) <= ?"
                               " and substr(BRp_DataZam, 1, 10) >= ? order by BRp_DataDok desc, BRp_BRpID desc limit 1",
                               {acc.isValid() && !acc.isNull() ? acc : QVariant(qlonglong(0)), day, day});
            if (!q.next())
                throw QzError("Brak raportu kasowo-bankowego obejmującego datę " + day + " dla rachunku zapisu",
                              "EOleException", "DISP_E_EXCEPTION");
            SetSlot(x.column, q.value(0));
            break;
        }
        case DeriveKind::NextInGroup: {
            const QVariant cur = Slot(x.column);
            if (cur.isValid() && !cur.isNull() && cur.toLongLong() != 0)
                break;
            QString sql = "select max(" + d.column + ") from " + def_->table + " where ";
            QVariantList params;
            const QStringList group = d.a.split(u';', Qt::SkipEmptyParts);
            for (int g = 0; g < group.size(); ++g) {
                sql += (g ? " and " : "") + group[g] + " = ?";
                params << Column(group[g]);
            }
            DbRows r = db.Exec(sql, params);
            const qint64 last = r.next() ? r.value(0).toLongLong() : 0;
            SetSlot(x.column, last + 1);
            break;
        }
        case DeriveKind::BankNumber: {
            if (!TextEmpty(Slot(x.column)))
                break;
            auto target = [this](const QString& prop) -> std::shared_ptr<BusinessObject> {
                const PropDef* p = def_->Prop(prop);
                return p ? RefTarget(ReadProp(*p)) : nullptr;
            };
            const QStringList refs = d.b.split(u';');
            const auto ddf = target(d.a);
            if (!ddf)
                break;
            const auto rap = target(refs.value(0));
            const auto acc = target(refs.value(1));
            const QDateTime opened = rap ? DateFromDb(rap->Column("BRp_DataDok")) : QDateTime();
            // The number of the record itself (derived before this column).
            const qint64 numer = refs.size() > 2 ? Column(refs[2]).toLongLong() : 0;
            SetSlot(x.column, ExpandBankNumberTemplate(ddf->Column("DDf_Numeracja").toString(),
                                                       ddf->Column("DDf_Symbol").toString(), numer,
                                                       opened.isValid() ? opened.date() : QDate::currentDate(),
                                                       acc ? acc->Column("BRa_Symbol").toString() : QString()));
            break;
        }
        case DeriveKind::ReportNumber: {
            if (!TextEmpty(Slot(x.column)))
                break;
            const PropDef* p = def_->Prop(d.a);
            const auto acc = p ? RefTarget(ReadProp(*p)) : nullptr;
            if (!acc)
                break;
            const QDateTime opened = DateFromDb(Column(d.b));
            const int year = (opened.isValid() ? opened.date() : QDate::currentDate()).year();
            const QString symbol = acc->Column("BRa_Symbol").toString();
            DbRows c = db.Exec("select count(*) from CDN.BnkRaporty where BRp_BRaID = ? and substr(BRp_DataDok, 1, 4) = ?",
                               {acc->Column("BRa_BRaID"), QString::number(year)});
            qint64 n = c.next() ? c.value(0).toLongLong() + 1 : 1;
            auto tekst = [&](qint64 k) { return "RKB/" + QString::number(k) + "/" + symbol + "/" + QString::number(year); };
            for (;; ++n) {
                DbRows f = db.Exec("select count(*) from CDN.BnkRaporty where BRp_NumerPelny = ?", {tekst(n)});
                if (!f.next() || f.value(0).toLongLong() == 0)
                    break;
            }
            SetSlot(x.column, tekst(n));
            break;
        }
        case DeriveKind::Stamp:
            SetSlot(x.column, timeText());
            break;
        case DeriveKind::LookupIfEmpty: {
            const QVariant cur = Slot(x.column);
            const QVariant key = Slot(x.a);
            if ((cur.isValid() && !cur.isNull() && !TextEmpty(cur)) || !key.isValid() || key.isNull() || TextEmpty(key))
                break;
            const QStringList& t = x.parts;
            if (t.size() != 3)
                break;
            // Several columns of a line are taken from the same row (the goods
            // of a document line): the row is read once per run, and used when
            // it is the only row of that key (else each column by its own query).
            const QString rk = t[0] + "|" + t[1] + "|" + key.toString();
            auto row = lookupRows.find(rk);
            if (row == lookupRows.end()) {
                QHash<QString, QVariant> m;
                DbRows all = db.Exec("select * from " + t[0] + " where " + t[1] + " = ? limit 2", {key});
                int n = 0;
                while (all.next() && ++n == 1)
                    for (int c = 0; c < all.columnCount(); ++c)
                        m.insert(all.columnName(c).toLower(), all.value(c));
                if (n != 1)
                    m.clear();
                m.insert(QStringLiteral("\x01rows"), n);
                row = lookupRows.insert(rk, m);
            }
            const int rows = row->value(QStringLiteral("\x01rows")).toInt();
            if (rows == 1 && row->contains(t[2].toLower())) {
                SetSlot(x.column, row->value(t[2].toLower()));
            } else if (rows > 1) {
                DbRows q = db.Exec("select " + t[2] + " from " + t[0] + " where " + t[1] + " = ? order by 1 limit 1", {key});
                if (q.next())
                    SetSlot(x.column, q.value(0));
            }
            break;
        }
        case DeriveKind::ProductOnInsert:
        case DeriveKind::GrossOnInsert: {
            const QVariant cur = Slot(x.column);
            const QVariant a = Slot(x.a);
            const QVariant b = Slot(x.b);
            if (!insert || (cur.isValid() && !cur.isNull()) || !a.isValid() || a.isNull() || !b.isValid() || b.isNull())
                break;
            const double v = d.kind == DeriveKind::ProductOnInsert ? a.toDouble() * b.toDouble()
                                                                   : a.toDouble() * (1.0 + b.toDouble() / 100.0);
            SetSlot(x.column, std::round(v * 100.0) / 100.0);
            break;
        }
        case DeriveKind::NetOfGrossOnInsert: {
            const QVariant cur = Slot(x.column);
            const QVariant a = Slot(x.a);
            const QVariant b = Slot(x.b);
            if (!insert || (cur.isValid() && !cur.isNull()) || !a.isValid() || a.isNull())
                break;
            const double rate = b.isValid() && !b.isNull() ? b.toDouble() : 0.0;
            SetSlot(x.column, std::round(a.toDouble() / (1.0 + rate / 100.0) * 100.0) / 100.0);
            break;
        }
        case DeriveKind::CopyIfEmpty: {
            const QVariant cur = Slot(x.column);
            const QVariant src = Slot(x.a);
            if ((!cur.isValid() || cur.isNull() || TextEmpty(cur)) && src.isValid() && !src.isNull())
                SetSlot(x.column, src);
            break;
        }
        case DeriveKind::MustExist: {
            const QVariant v = Slot(x.column);
            DbRows q = db.Exec("select count(*) from " + d.a + " where " + d.b + " = ?",
                               {v.isValid() && !v.isNull() ? v : QVariant(qlonglong(0))});
            if (!q.next() || q.value(0).toLongLong() == 0)
                throw QzError("Brak rekordu " + d.a + " o " + d.b + "=" + v.toString() + " (" + d.column + ")",
                              "EOleException", "DISP_E_EXCEPTION");
            break;
        }
        case DeriveKind::StampInsert:
            if (insert)
                SetSlot(x.column, timeText());
            break;
        case DeriveKind::NumberIfEmpty: {
            if (!TextEmpty(Slot(x.column)))
                break;
            QString prefix = x.a < 0 ? d.a.mid(1) : Slot(x.a).toString();
            if (prefix.isEmpty() && x.a >= 0)
                prefix = d.a.section('|', 1);
            // The year of the date column: its first four digits as the stand-in writes dates.
            const QVariant dv = Slot(x.b);
            const QString dtext = dv.typeId() == QMetaType::QString ? dv.toString() : QString();
            QString year;
            if (dtext.size() >= 10 && dtext[4] == u'-' && dtext.left(4).toInt() > 0)
                year = QString::number(dtext.left(4).toInt());
            if (year.isEmpty()) {
                QDateTime dt = DateFromDb(dv);
                if (!dt.isValid())
                    dt = QDateTime::currentDateTime();
                year = QString::number(dt.date().year());
            }
            // The next number after the highest one of this prefix and year.
            // Inside a unit the highest number is remembered for the rest of
            // the transaction (no other connection writes meanwhile); it is
            // used when the next number is indeed still free, else the
            // numbers are read again.
            const QString head = prefix + "/";
            QHash<QString, QVariant>* cache = db.UnitCache();
            const QString key = "number|" + def_->table + "|" + d.column + "|" + head.toLower() + year;
            int n = -1;
            if (cache && cache->contains(key)) {
                const int last = cache->value(key).toInt();
                DbRows f = db.Exec("select count(*) from " + def_->table + " where " + d.column + " = ?",
                                      {head + QString::number(last + 1) + "/" + year});
                if (f.next() && f.value(0).toInt() == 0)
                    n = last;
            }
            if (n < 0) {
                n = 0;
                // The range bounds every text that begins with the prefix in
                // the column's collation, so an index on the column serves it.
                DbRows q = db.Exec("select " + d.column + " from " + def_->table + " where " + d.column +
                                          " >= ? and " + d.column + " < ? and " + d.column + " like ?",
                                      {head, head + QChar(0xFFFF), head + "%/" + year});
                while (q.next()) {
                    const QString v = q.value(0).toString();
                    if (v.size() > prefix.size() + year.size() + 2 && v.startsWith(head, Qt::CaseInsensitive) &&
                        v.endsWith("/" + year))
                        n = qMax(n, v.mid(prefix.size() + 1, v.size() - prefix.size() - year.size() - 2).toInt());
                }
            }
            if (cache)
                cache->insert(key, n + 1);
            SetSlot(x.column, prefix + "/" + QString::number(n + 1) + "/" + year);
            break;
        }
        }
    }
    if (lay_->derivedPure) {
        derivedAt_ = changes_;
        derivedInsert_ = insert;
        derivedOwner_ = seen;
    }
}


void BusinessObject::WriteTo(DbLink& db, QSet<const BusinessObject*>& done, QString* stamp)
{
    if (done.contains(this) || detached_)
        return;
    done.insert(this);
    if (state_ == Deleted) {
        for (const PropDef& p : def_->props)
            if (p.kind == PropKind::Children) {
                const ClassDef* ld = FindClass(p.target);
                db.Exec("delete from " + ld->table + " where " + ld->parentColumn + " = ?", {id_});
            }
        db.Exec("delete from " + def_->table + " where " + def_->idColumn + " = ?", {id_});
        return;
    }
    // Objects this one points at are written first, so their ids exist.
    for (auto it = refObjs_.cbegin(); it != refObjs_.cend(); ++it) {
        auto t = it.value();
        if (t->Detached())
            throw QzError("Powiązany obiekt (" + t->ClassName() + ") został usunięty z sesji", "EOleException");
        t->WriteTo(db, done, stamp);
    }
    if (!refObjs_.isEmpty()) {
        const auto refs = refObjs_;
        refObjs_.clear();
        for (auto it = refs.cbegin(); it != refs.cend(); ++it) {
            if (vals_.size() <= it.key())
                vals_.resize(lay_->names.size());
            vals_[it.key()] = it.value()->ID();
            ++changes_;
            MarkDirty(it.key());
        }
    }
    const bool insert = state_ == Fresh;
    try {
        RunDerived(db, insert, stamp);
        if (insert) {
            // The columns written: the slots that hold a value, the insert
            // defaults not given, the owner's id for a line that has none.
            // The statement for each such set of columns is made once.
            QList<int> key;
            QVariantList params;
            key.reserve(vals_.size() + def_->insertDefaults.size() + 2);
            params.reserve(key.capacity());
            auto has = [this](int i) { return i >= 0 && i < vals_.size() && vals_[i].isValid() && !vals_[i].isNull(); };
            for (int i = 0; i < vals_.size(); ++i) {
                if (i == lay_->idSlot || !has(i))
                    continue;
                key << i;
                params << vals_[i];
            }
            key << -1;
            QList<int> added;
            for (int k = 0; k < def_->insertDefaults.size(); ++k) {
                const int i = lay_->defaultSlots[k];
                if (!has(i) && !added.contains(i)) {
                    key << k;
                    params << def_->insertDefaults[k].second;
                    added << i;
                }
            }
            if (auto o = owner_.lock()) {
                if (!has(lay_->parentSlot) && !added.contains(lay_->parentSlot)) {
                    key << -2;
                    params << o->ID();
                }
            }
            DbRows q = params.isEmpty() ? db.Exec("insert into " + def_->table + " default values")
                                        : db.Exec(lay_->InsertText(key), params);
            id_ = q.lastInsertId().toLongLong();
            if (id_ <= 0) {
                DbRows r = db.Exec("select max(" + def_->idColumn + ") from " + def_->table);
                id_ = r.next() ? r.value(0).toLongLong() : 0;
            }
            if (vals_.size() <= lay_->idSlot)
                vals_.resize(lay_->names.size());
            vals_[lay_->idSlot] = id_;
            ++changes_;
        } else if (dirtyAny_) {
            QString sets;
            QVariantList params;
            for (int i = 0; i < dirty_.size(); ++i) {
                if (!dirty_[i] || i == lay_->idSlot)
                    continue;
                if (!sets.isEmpty())
                    sets += QLatin1String(", ");
                sets += lay_->names[i] + QLatin1String(" = ?");
                params << Slot(i);
            }
            params << id_;
            if (!sets.isEmpty())
                db.Exec("update " + def_->table + " set " + sets + " where " + def_->idColumn + " = ?", params);
        }
        for (const QString& st : def_->afterWrite)
            db.Exec(st, QVariantList(st.count(u'?'), id_));
    } catch (const QzError& e) {
        throw QzError("Nie można zapisać obiektu " + def_->className + ": " + e.Message(), "EOleException",
                      "DISP_E_EXCEPTION");
    }
    for (auto it = lines_.cbegin(); it != lines_.cend(); ++it)
        it.value()->Write(db, id_, done, stamp);
}

void BusinessObject::AfterCommit()
{
    if (state_ == Deleted) {
        detached_ = true;
        return;
    }
    state_ = Clean;
    dirty_.clear();
    dirtyAny_ = false;
    for (const auto& l : lines_)
        l->AfterCommit();
}

// ---------------------------------------------------------------- Lines

struct BusinessObject::Lines::Snap {
    bool loaded;
    QList<std::shared_ptr<BusinessObject>> items;
    QList<std::shared_ptr<BusinessObject>> deleted;
    QHash<const BusinessObject*, std::shared_ptr<BusinessObject::Snap>> snaps;
};

BusinessObject::Lines::Lines(std::shared_ptr<BusinessObject> owner, const ClassDef* def, QString parentProp)
    : owner_(owner), def_(def), parentProp_(std::move(parentProp))
{
}

QVariant BusinessObject::Lines::Get(const QString& name)
{
    if (Is(name, "Count"))
        return Count();
    return ErpObject::Get(name);
}

QVariant BusinessObject::Lines::Call(const QString& name, const QVariantList& args)
{
    if (Is(name, "AddNew"))
        return ToVariant(AddNew());
    if (Is(name, "Item"))
        return ToVariant(Item(Arg(args, 0)));
    if (Is(name, "Delete")) {
        Delete(Arg(args, 0));
        return QVariant();
    }
    return ErpObject::Call(name, args);
}

void BusinessObject::Lines::EnsureLoaded()
{
    if (loaded_)
        return;
    loaded_ = true;
    auto owner = owner_.lock();
    if (!owner || owner->IsNew())
        return;
    auto s = owner->GetSession();
    if (!s)
        return;
    QString order = def_->lpColumn.isEmpty() ? def_->idColumn : def_->lpColumn + ", " + def_->idColumn;
    // All lines in one read: a document reopened after each of many saves
    // would otherwise cost one query per line it already has.
    DbRows q = s->Db().Exec("select * from " + def_->table + " where " + def_->parentColumn + " = ? order by " + order,
                            {owner->ID()});
    int idCol = -1;
    for (int i = 0; i < q.columnCount() && idCol < 0; ++i)
        if (q.columnName(i).compare(def_->idColumn, Qt::CaseInsensitive) == 0)
            idCol = i;
    while (q.next()) {
        auto l = std::make_shared<BusinessObject>(s, def_);
        l->SetOwner(owner);
        l->LoadFrom(q, q.value(idCol).toLongLong());
        items_ << l;
    }
}

QList<std::shared_ptr<BusinessObject>> BusinessObject::Lines::All()
{
    EnsureLoaded();
    return items_;
}

std::shared_ptr<BusinessObject> BusinessObject::Lines::AddNew()
{
    EnsureLoaded();
    auto owner = owner_.lock();
    if (owner)
        owner->CheckNotLocked();
    auto l = std::make_shared<BusinessObject>(owner ? owner->GetSession() : nullptr, def_);
    l->SetOwner(owner);
    items_ << l;
    if (owner)
        owner->MarkChanged();
    return l;
}

std::shared_ptr<BusinessObject> BusinessObject::Lines::Item(const QVariant& key)
{
    EnsureLoaded();
    if (IsNumber(key)) {
        const qlonglong i = key.toLongLong();
        if (i < 0 || i >= items_.size())
            throw QzError("Indeks poza zakresem: " + QString::number(i), "EOleException", "DISP_E_BADINDEX");
        return items_[int(i)];
    }
    const QList<CondTerm> terms = ParseCondition(key.toString());
    for (const auto& l : items_) {
        bool ok = true;
        for (const CondTerm& t : terms)
            ok = ok && ValueMatches(l->Column(t.column), t);
        if (ok)
            return l;
    }
    throw QzError("Nie znaleziono elementu: " + key.toString(), "EOleException", "DISP_E_EXCEPTION");
}

int BusinessObject::Lines::Count()
{
    EnsureLoaded();
    return int(items_.size());
}

void BusinessObject::Lines::Delete(const QVariant& objectOrIndex)
{
    EnsureLoaded();
    if (auto owner = owner_.lock())
        owner->CheckNotLocked();
    auto o = std::dynamic_pointer_cast<BusinessObject>(FromVariant(objectOrIndex));
    if (!o)
        o = Item(objectOrIndex.toLongLong());
    items_.removeAll(o);
    if (!o->IsNew())
        deleted_ << o;
    if (auto owner = owner_.lock())
        owner->MarkChanged();
}

bool BusinessObject::Lines::Pending() const
{
    if (!deleted_.isEmpty())
        return true;
    for (const auto& l : items_)
        if (l->IsPending())
            return true;
    return false;
}

void BusinessObject::Lines::Write(DbLink& db, qint64 ownerId, QSet<const BusinessObject*>& done, QString* stamp)
{
    for (const auto& l : deleted_)
        db.Exec("delete from " + def_->table + " where " + def_->idColumn + " = ?", {l->ID()});
    int lp = 0;
    for (const auto& l : items_) {
        ++lp;
        // A position number the caller set is kept; the others follow the order of the lines.
        const bool given = !def_->lpColumn.isEmpty() && l->ColumnChanged(def_->lpColumn) &&
                           l->Column(def_->lpColumn).toInt() > 0;
        if (!def_->lpColumn.isEmpty() && !given && l->Column(def_->lpColumn).toInt() != lp)
            l->SetColumn(def_->lpColumn, lp);
        if (l->IsNew())
            l->SetColumn(def_->parentColumn, ownerId);
        if (l->IsPending())
            l->WriteTo(db, done, stamp);
    }
}

void BusinessObject::Lines::AfterCommit()
{
    deleted_.clear();
    for (const auto& l : items_)
        l->AfterCommit();
}

std::shared_ptr<BusinessObject::Lines::Snap> BusinessObject::Lines::TakeSnap() const
{
    auto s = std::make_shared<Snap>();
    s->loaded = loaded_;
    s->items = items_;
    s->deleted = deleted_;
    for (const auto& l : items_)
        s->snaps.insert(l.get(), l->TakeSnap());
    for (const auto& l : deleted_)
        s->snaps.insert(l.get(), l->TakeSnap());
    return s;
}

void BusinessObject::Lines::RestoreSnap(const Snap& s)
{
    loaded_ = s.loaded;
    items_ = s.items;
    deleted_ = s.deleted;
    for (const auto& l : items_)
        l->RestoreSnap(*s.snaps.value(l.get()));
    for (const auto& l : deleted_)
        l->RestoreSnap(*s.snaps.value(l.get()));
}

}  // namespace erp
