/*
 * Implements the login, company, connection and session objects that scripts reach through Get and
 * Call by name. A session holds two sets of objects: pending ones in objects_, kept alive until
 * Save, and ones read from the database in loaded_, held only weakly so their users own them.
 * ObjectById and ObjectFromRow ask Find first, so one row yields one object. Find looks up loaded
 * objects through loadedIndex_, which it rebuilds whenever LoadedChanged has marked it stale.
 * SaveState keeps snapshots that RestoreState puts back, and Resync reads every non-new object
 * again.
 */
#include "platform/erp/session.h"

#include "platform/erp/objectmodel_p.h"
#include "platform/erp/printengine.h"

#include "core/qzerror.h"
#include "platform/db/adoconnection.h"
#include "platform/db/adodataset.h"
#include "platform/db/connstr.h"
#include "platform/erp/condition.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace erp {

namespace {

// Takes the database from "Initial Catalog", else "Database", else, for an SQLite provider, the
// base name of "Data Source" ("/d/firma.db" gives "firma"). The server is "localhost" for SQLite,
// else "Data Source", else "Server".
QString DatabaseNameOf(const QString& connStr, QString* server)
{
    QList<TConnStrEntry> e;
    try {
        // A connection string that does not parse is not an error here: e stays empty and the
        // lookups below run on no entries.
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
    // "Nazwa" answers the database name as well, just as "Database" and "Baza" do.
    if (Is(name, "Nazwa"))
        return database_;
    if (Is(name, "Connection"))
        return ToVariant(conn_);
    return ErpObject::Get(name);
}

// The company's server and database come from the connection string alone; nothing is read from
// the database here.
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

// Opens a fresh connection on every call and runs two queries, so callers that need the id often
// should keep the result.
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
    // The name is spliced into the statement text, so anything but a letter or underscore followed
    // by up to 62 word characters gives 0 without a second query.
    if (!plain.match(name).hasMatch())
        return 0;
    // A three-part name reaches the configuration database over the company connection.
    q.SetSQL("select Ope_OpeID from [" + name + "].[CDN].[Operatorzy] where Ope_Kod = :kod");
    q.SetParam("kod", operator_);
    q.Open();
    return q.IsEmpty() ? 0 : q.AsInteger("Ope_OpeID");
}

std::shared_ptr<Session> Login::CreateSession()
{
    return std::make_shared<Session>(std::static_pointer_cast<Login>(shared_from_this()), connStr_);
}

// Any module number from 1 up counts as available unless SetModulDostepny switched it off; 0 and
// negative numbers always give 0.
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

// The flags are ignored; only the variant's type is checked.
void Login::PushBackConnection(const QVariant& connection, int)
{
    if (!std::dynamic_pointer_cast<Connection>(FromVariant(connection)))
        TypeMismatch("PushBackConnection");
}

// ---------------------------------------------------------------- Session

struct Session::State {
    // Snapshots are keyed by raw pointer, which stays valid because objects holds each snapshotted
    // object alive.
    QList<std::shared_ptr<BusinessObject>> objects;
    QHash<const BusinessObject*, std::shared_ptr<BusinessObject::Snap>> snaps;
};

Session::Session(std::shared_ptr<Login> login, const QString& connStr)
    : login_(std::move(login)), conn_(std::make_shared<Connection>(connStr)), db_(connStr)
{
}

// A batch still open is committed on release; a failure is only logged, so that the destructor
// never throws.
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
    // Set before db_.BeginBatch, so the flag reads true even if that call throws.
    batch_ = true;
    // Begun now, not at the first Save: what the importer looks up before
    // that Save (is the document there already?) is then read under the
    // batch's write lock as well.
    db_.BeginBatch();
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
        // A print object's name takes precedence; any other name goes to CreateAny.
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
    // The parsed result is discarded; only the exception from a bad filter matters.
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

// Moves an object into the pending set. Taking it a second time changes nothing, and it is also
// dropped from loaded_, along with every expired entry met on the way.
void Session::Track(const std::shared_ptr<BusinessObject>& o)
{
    for (const auto& x : objects_)
        if (x == o)
            return;
    objects_ << o;
    o->HoldSession(false);
    bool wasLoaded = false;
    qsizetype expired = 0;
    // Walks backwards so that removeAt does not shift entries not yet visited.
    for (int i = loaded_.size() - 1; i >= 0; --i) {
        auto l = loaded_[i].lock();
        if (!l || l == o) {
            wasLoaded = wasLoaded || l == o;
            expired += !l;
            loaded_.removeAt(i);
        }
    }
    // The objects gone from loaded_ are still named by the index, which
    // keeps their storage: every record a long statement saved and let go
    // of. The index is let go of once the dead entries outnumber the live.
    expiredIndexed_ += expired;
    // For example, with 100 live entries in loaded_, the index is dropped once more than 164 dead
    // entries have piled up.
    if (loadedIndexOk_ && expiredIndexed_ > loaded_.size() + 64)
        LoadedChanged();
    // A new object (every document an import adds) was never indexed: the
    // index stays as it is.
    if (wasLoaded)
        UnindexLoaded(o.get());
}

// Removes only o's own entries and expired ones from its bucket; the rest of the index stays
// valid.
void Session::UnindexLoaded(const BusinessObject* o)
{
    if (!loadedIndexOk_)
        return;
    auto it = loadedIndex_.find(LoadedKey(o->Def(), o->ID()));
    if (it == loadedIndex_.end()) {
        // The object's id no longer matches the key it was indexed under, so the whole index is
        // marked stale.
        LoadedChanged();  // indexed under another id: rebuild
        return;
    }
    for (qsizetype i = it->size() - 1; i >= 0; --i) {
        auto l = (*it)[i].lock();
        if (!l || l.get() == o)
            it->removeAt(i);
    }
}

// Starting from loadedCleanAt_ 0, the first sweep runs at 64 entries; if 40 survive it, the next
// runs at 144.
void Session::TrackLoaded(const std::shared_ptr<BusinessObject>& o)
{
    // Expired entries are swept once loaded_ has doubled since the last sweep,
    // not on every call.
    if (loaded_.size() >= 2 * loadedCleanAt_ + 64) {
        for (int i = loaded_.size() - 1; i >= 0; --i)
            if (loaded_[i].expired())
                loaded_.removeAt(i);
        loadedCleanAt_ = loaded_.size();
        // The sweep may have removed indexed objects, so the index is marked stale for Find to
        // rebuild.
        LoadedChanged();
    }
    loaded_ << o;
    o->HoldSession(true);
    // Added only to a valid index; a stale one is rebuilt in full from loaded_ by Find.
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

// Pending objects come first, then the loaded objects still alive; expired weak entries are
// skipped.
QList<std::shared_ptr<BusinessObject>> Session::Objects() const
{
    QList<std::shared_ptr<BusinessObject>> all = objects_;
    for (const auto& w : loaded_)
        if (auto o = w.lock())
            all << o;
    return all;
}

// Pending objects are searched first, so a changed copy wins over a loaded one. Detached objects
// are never answered.
std::shared_ptr<BusinessObject> Session::Find(const ClassDef* def, qint64 id) const
{
    for (const auto& o : objects_)
        if (o->Def() == def && o->ID() == id && !o->Detached())
            return o;
    // The index is mutable, so this const look-up can rebuild it; the rebuild also resets the
    // dead-entry count.
    if (!loadedIndexOk_) {
        loadedIndex_.clear();
        for (const auto& w : loaded_)
            if (auto o = w.lock())
                loadedIndex_[LoadedKey(o->Def(), o->ID())] << w;
        loadedIndexOk_ = true;
        expiredIndexed_ = 0;
    }
    const auto it = loadedIndex_.constFind(LoadedKey(def, id));
    if (it == loadedIndex_.cend())
        return nullptr;
    // Each hit is checked again, because an object's id may have changed since it was indexed.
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
        // Any QzError from the load is taken to mean the row is not there, and the caller gets
        // null.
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

int Session::SaveState()
{
    // The level is the count before appending, so the first call returns 0.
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
    // With no saved levels this returns quietly, whatever level is given.
    if (states_.isEmpty())
        return;
    if (level < 0 || level >= states_.size())
        throw QzError("Nieprawidłowy poziom stanu sesji: " + QString::number(level), "EOleException");
    const auto st = states_[level];
    const auto now = Objects();
    QList<std::shared_ptr<BusinessObject>> pending;
    QList<std::weak_ptr<BusinessObject>> loaded;
    // Objects the snapshot does not know are handled here: new ones are detached, and read ones
    // are loaded again or detached when their row is gone.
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
    // Objects that are detached or no longer in the session are skipped. The rest take back their
    // values and land in objects_ or loaded_ according to IsPending.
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
    savedLines_.clear();
    // This drops level n itself along with those above: restoring 1 out of levels 0, 1 and 2
    // leaves only level 0.
    states_.resize(level);
}

void Session::RemoveObject(const ObjectPtr& obj)
{
    auto o = std::dynamic_pointer_cast<BusinessObject>(obj);
    if (!o)
        TypeMismatch("RemoveObject");
    // The object leaves both lists and the index; the saved lines are cleared too, so
    // TakeSavedLines cannot hand out stale data.
    objects_.removeAll(o);
    savedLines_.clear();
    for (int i = loaded_.size() - 1; i >= 0; --i) {
        auto l = loaded_[i].lock();
        if (!l || l == o)
            loaded_.removeAt(i);
    }
    LoadedChanged();
    o->Detach();
}

// Pending objects that were never saved stay pending. Every other object, changed or not, is read
// again and ends up in loaded_, losing its unsaved changes.
void Session::Resync()
{
    const auto all = Objects();
    objects_.clear();
    loaded_.clear();
    savedLines_.clear();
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

// Answers a session directly, or the session of a business object; any other variant gives null.
std::shared_ptr<Session> SessionOf(const QVariant& v)
{
    ObjectPtr o = FromVariant(v);
    if (auto s = std::dynamic_pointer_cast<Session>(o))
        return s;
    if (auto b = std::dynamic_pointer_cast<BusinessObject>(o))
        return b->GetSession();
    return nullptr;
}
}  // namespace erp
