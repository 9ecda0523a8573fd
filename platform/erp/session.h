#pragma once
// The ERP stand-in's object model: login, company, sessions, collections and
// business objects, used late-bound (Get/Set/Call by name, as OLE variants
// are) or through the typed members below.
//
// A session keeps every object it created, loaded or changed. Nothing reaches
// the database before Save, which writes all pending objects (new, changed,
// deleted, with their lines) in one transaction: all of them or none. An object
// whose save failed stays in the session, unchanged, until it is removed
// (RemoveObject), the session returns to a saved state (RestoreState) or the
// session is dropped. Resync reads the objects loaded from the database again
// (their unsaved changes are dropped); objects added with AddNew and not yet
// saved stay pending.
//
// The pieces: this header (login, company, sessions and their transactions),
// collection.h (collections and look-ups), businessobject.h (business
// objects, their lines and derived values) and savepath.h (how a Save writes
// them). Including this one gives the whole model.
#include "platform/erp/businessobject.h"
#include "platform/erp/classdefs.h"
#include "platform/erp/collection.h"
#include "platform/erp/dblink.h"
#include "platform/erp/erpobject.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <memory>

namespace erp {

class Session;
class Login;
class BusinessObject;

// An ADO connection as the ERP's scripts see it.
class Connection : public ErpObject {
public:
    explicit Connection(QString connStr) : connStr_(std::move(connStr)) {}
    QString ClassName() const override { return "Connection"; }
    using ErpObject::Get;
    QVariant Get(const QString& name) override;
    const QString& ConnectionString() const { return connStr_; }

private:
    QString connStr_;
};

// The company of a login.
class Firm : public ErpObject {
public:
    Firm(QString server, QString database, QString connStr);
    QString ClassName() const override { return "Firma"; }
    using ErpObject::Get;
    QVariant Get(const QString& name) override;
    const QString& Server() const { return server_; }
    const QString& Database() const { return database_; }
    std::shared_ptr<Connection> GetConnection() const { return conn_; }

private:
    QString server_;
    QString database_;
    std::shared_ptr<Connection> conn_;
};

class Login : public ErpObject {
public:
    // A login to the company database of the connection string, as the operator.
    static std::shared_ptr<Login> Create(const QString& companyConnStr, const QString& operatorKod);

    QString ClassName() const override { return "Login"; }
    using ErpObject::Get;
    QVariant Get(const QString& name) override;
    using ErpObject::Call;
    QVariant Call(const QString& name, const QVariantList& args = {}) override;

    std::shared_ptr<Session> CreateSession();
    std::shared_ptr<Firm> GetFirm() const { return firm_; }
    const QString& OperatorKod() const { return operator_; }
    const QString& ConnectionString() const { return connStr_; }
    // 1 when the ERP module of that number is available, else 0.
    int Moduly(int n) const;
    void SetModulDostepny(int n, bool on);
    // Ope_OpeID of the login's operator in the configuration database (0 when
    // it is not found there); the audit columns of payroll rows take it.
    int OperatorID() const;
    // Takes back the connection of a session the caller created (the ERP
    // reuses it); the stand-in keeps one connection per session, so it only
    // checks that a connection was handed over.
    void PushBackConnection(const QVariant& connection, int flags);

private:
    QString connStr_;
    QString operator_;
    std::shared_ptr<Firm> firm_;
    QSet<int> disabled_;
};

class Session : public ErpObject {
public:
    Session(std::shared_ptr<Login> login, const QString& connStr);
    ~Session() override;
    QString ClassName() const override { return "IAdoSession"; }
    using ErpObject::Get;
    QVariant Get(const QString& name) override;
    using ErpObject::Call;
    QVariant Call(const QString& name, const QVariantList& args = {}) override;

    // A collection by name ("CDN.Kontrahenci", any case); the filter, when not
    // empty, limits Item and Count like a condition.
    std::shared_ptr<Collection> CreateObject(const QString& name, const QVariant& filter = QVariant());
    // What the ERP's CreateObject makes of a name: a collection, or a
    // free-standing object ("CDN.Adres", an address to fill and hand on)
    // that belongs to no collection and is never stored.
    ObjectPtr CreateAny(const QString& name, const QVariant& filter = QVariant());
    void Save();
    // Batch mode: each Save still writes its objects as one unit (all or
    // none; a failed one is undone alone), but inside one database
    // transaction that stays open until CommitBatch, a Save of a session
    // that is not in batch mode, or the release of this session. Until then
    // the saved rows are seen through this thread's connections to the same
    // database (the data module's queries), not by other connections.
    // The transaction begins with BeginBatch and holds the company file's
    // write lock from then on (TAdoConnection::BeginBatch), so that what is
    // looked up before the first Save cannot be overtaken either.
    void BeginBatch();
    void CommitBatch();
    bool InBatch() const { return batch_; }
    // SaveState remembers the objects of the session and their values (one
    // more level each call); RestoreState(n) puts back level n (0 is the
    // first kept since the last Save): objects added since are dropped,
    // changed values return, objects removed since stay removed; the levels
    // above n are forgotten. A successful Save forgets every level.
    // SaveState answers the level it kept.
    int SaveState();
    void RestoreState(int level);
    void RemoveObject(const ObjectPtr& obj);
    void Resync();
    std::shared_ptr<Login> GetLogin() const { return login_; }
    std::shared_ptr<Connection> GetConnection() const { return conn_; }

    // Used by the object model.
    DbLink& Db() { return db_; }
    std::shared_ptr<BusinessObject> ObjectById(const ClassDef* def, qint64 id);  // null when no such row
    // The same for a row already read ("select *" of the class's table, on its row).
    std::shared_ptr<BusinessObject> ObjectFromRow(const ClassDef* def, qint64 id, const DbRows& row);
    // The object of that class and id the session already holds, or null.
    std::shared_ptr<BusinessObject> Find(const ClassDef* def, qint64 id) const;
    void Track(const std::shared_ptr<BusinessObject>& o);       // pending: held until Save
    // Whether o is the object Track took last (so tracking it again changes nothing).
    bool TracksLast(const BusinessObject* o) const { return !objects_.isEmpty() && objects_.constLast().get() == o; }
    void TrackLoaded(const std::shared_ptr<BusinessObject>& o); // read from the database
    bool Holds(const BusinessObject* o) const;
    // The lines of that property of that row as the last Save wrote them,
    // when no object holds them any more, none of them changed since and
    // nothing was written to the database since; else null. Handed out once.
    std::shared_ptr<BusinessObject::Lines> TakeSavedLines(const ClassDef* def, qint64 id, const PropDef* prop);
    QList<std::shared_ptr<BusinessObject>> Objects() const;

private:
    struct State;
    std::shared_ptr<Login> login_;
    std::shared_ptr<Connection> conn_;
    DbLink db_;
    // Objects created, changed or deleted and not yet saved (held here until
    // Save), and objects read from the database without changes (held by
    // their users; kept here so one row is one object).
    QList<std::shared_ptr<BusinessObject>> objects_;
    QList<std::weak_ptr<BusinessObject>> loaded_;
    // loaded_ by class and id, so that looking one row's object up does not
    // walk every object read so far (an import reading thousands of accounts
    // one by one). Rebuilt by Find when marked stale; entries whose object
    // expired or left loaded_ are dropped or skipped.
    using LoadedKey = QPair<const ClassDef*, qint64>;
    mutable QHash<LoadedKey, QList<std::weak_ptr<BusinessObject>>> loadedIndex_;
    mutable bool loadedIndexOk_ = false;
    qsizetype loadedCleanAt_ = 0;  // size of loaded_ after its last sweep of expired entries
    // A stale index is let go of at once, not when Find next rebuilds it: its
    // entries keep the storage of every object they name (a weak reference
    // holds an object's block made with make_shared), and an import that
    // looks nothing up by id between its saves (the records of a long
    // statement) would keep every record it booked.
    mutable qsizetype expiredIndexed_ = 0;  // entries of loaded_ dropped since the index was made
    void LoadedChanged()
    {
        loadedIndexOk_ = false;
        loadedIndex_.clear();
        expiredIndexed_ = 0;
    }
    void UnindexLoaded(const BusinessObject* o);
    QList<std::shared_ptr<State>> states_;
    bool batch_ = false;
    // The line collections of the objects the last Save wrote, and the
    // database's change stamp right after it (see TakeSavedLines).
    // A plain list: a save writes a few objects, and the list keeps its
    // storage from save to save.
    struct SavedLines {
        const ClassDef* def;
        qint64 id;
        const PropDef* prop;
        std::shared_ptr<BusinessObject::Lines> lines;
    };
    QList<SavedLines> savedLines_;
    QPair<qint64, qint64> savedStamp_;
};

// The session behind an object variant (a session itself, or the session of
// a business object); null when there is none.
std::shared_ptr<Session> SessionOf(const QVariant& v);

}  // namespace erp
