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
#include "platform/erp/classdefs.h"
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
    QVariant Get(const QString& name) override;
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

class Collection : public ErpObject {
public:
    Collection(std::shared_ptr<Session> s, const ClassDef* def, QString filter);
    QString ClassName() const override { return "ICollection"; }
    QVariant Get(const QString& name) override;
    QVariant Call(const QString& name, const QVariantList& args = {}) override;

    // A new object of the collection, pending in the session.
    std::shared_ptr<BusinessObject> AddNew(const QVariant& clone = QVariant());
    // The first object (lowest id) that meets the condition, or the object at
    // a 0-based index when given a number; throws QzError when none does.
    std::shared_ptr<BusinessObject> Item(const QVariant& conditionOrIndex);
    // The first object whose columns equal the values given (column, value
    // pairs, bound as parameters): the form for values that come from outside
    // (a tax id read from a file), which never become condition syntax.
    // Throws QzError when none does.
    std::shared_ptr<BusinessObject> ItemWhere(const QList<QPair<QString, QVariant>>& equal);
    int Count();
    // Deletes an object (or the one at an index) at the next Save.
    void Delete(const QVariant& objectOrIndex);
    const ClassDef* Def() const { return def_; }

private:
    std::shared_ptr<Session> session_;
    const ClassDef* def_;
    QString filter_;
};

class Session : public ErpObject {
public:
    Session(std::shared_ptr<Login> login, const QString& connStr);
    ~Session() override;
    QString ClassName() const override { return "IAdoSession"; }
    QVariant Get(const QString& name) override;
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
    void TrackLoaded(const std::shared_ptr<BusinessObject>& o); // read from the database
    bool Holds(const BusinessObject* o) const;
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
    void LoadedChanged() { loadedIndexOk_ = false; }
    void UnindexLoaded(const BusinessObject* o);
    QList<std::shared_ptr<State>> states_;
    bool batch_ = false;
};

class BusinessObject : public ErpObject {
public:
    BusinessObject(std::shared_ptr<Session> s, const ClassDef* def);
    QString ClassName() const override { return def_->className; }
    QVariant Get(const QString& name) override;
    void Set(const QString& name, const QVariant& value) override;
    QVariant Call(const QString& name, const QVariantList& args = {}) override;

    const ClassDef* Def() const { return def_; }
    qint64 ID() const { return id_; }
    bool IsNew() const { return state_ == Fresh; }
    // Throws QzError when the object (or the object its line belongs to) is
    // saved and locked against changes (see ClassDef::lockedWhenZero).
    void CheckNotLocked() const;
    bool IsPending() const;
    std::shared_ptr<Session> GetSession() const { return session_.lock(); }
    // An object read from the database (or removed from its session) keeps
    // its session alive, as a COM object does; a pending object is kept by
    // its session instead, so the two never keep each other.
    void HoldSession(bool on) { hold_ = on ? session_.lock() : nullptr; }

    // Column values (any case of the name).
    QVariant Column(const QString& column) const;
    // The column as the next save would write it when it is derived from
    // this row's own columns (a line's gross from its net and VAT).
    double ColumnNow(const QString& column) const;
    void SetColumn(const QString& column, const QVariant& dbValue);
    // Whether the column was changed since the object was read or saved.
    bool ColumnChanged(const QString& column) const;
    // A property of a sub-object class that views this row.
    QVariant GetVia(const ClassDef* view, const QString& name);
    void SetVia(const ClassDef* view, const QString& name, const QVariant& value);
    QVariant CallVia(const ClassDef* view, const QString& name, const QVariantList& args);

    // Used by the object model.
    struct Snap;
    std::shared_ptr<Snap> TakeSnap() const;
    void RestoreSnap(const Snap& s);
    void LoadRow(qint64 id);  // throws when the row does not exist
    void LoadFrom(const DbRows& row, qint64 id);  // a row of "select *" of the table
    void MarkDeleted();
    void Detach()
    {
        detached_ = true;
        HoldSession(true);
    }
    bool Detached() const { return detached_; }
    void WriteTo(DbLink& db, QSet<const BusinessObject*>& done, QString* stamp = nullptr);
    void AfterCommit();
    void SetOwner(const std::shared_ptr<BusinessObject>& owner) { owner_ = owner; }
    std::shared_ptr<BusinessObject> Owner() const { return owner_.lock(); }
    class Lines;
    std::shared_ptr<Lines> Children(const PropDef& p);
    // The derived columns of the class; `stamp`, when given, is the time
    // text of the save that runs them (one for every object of that save).
    void RunDerived(DbLink& db, bool insert, QString* stamp = nullptr);

    // The columns of a table's objects: every column name met (read from
    // the database or written by a property) has a fixed slot, so an object
    // keeps its values in a plain list instead of a map keyed by name.
    struct Layout;
    static std::shared_ptr<Layout> LayoutOf(const ClassDef* def);
    // The id a row of "select *" of the class's table carries (0 when none).
    static qint64 RowId(const ClassDef* def, const QString& connStr, const DbRows& row);

private:
    enum StateKind { Fresh, Clean, Deleted };
    void MarkChanged();
    // The price model of the class (ClassDef::priceModel) after the column
    // of that slot was set.
    void PriceModel(int column);
    QVariant ReadProp(const PropDef& p);
    void WriteProp(const PropDef& p, const QVariant& v);
    QVariant Slot(int i) const
    {
        if (i < 0 || i >= vals_.size() || vals_[i].typeId() == QMetaType::Nullptr)
            return QVariant();  // never set, or set to no value
        return vals_[i];
    }
    void SetSlot(int i, const QVariant& dbValue);
    void MarkDirty(int i);
    int PropSlot(const PropDef& p) const;

    std::weak_ptr<Session> session_;
    std::shared_ptr<Session> hold_;
    std::weak_ptr<BusinessObject> owner_;  // lines: the object they belong to
    const ClassDef* def_;
    std::shared_ptr<Layout> lay_;
    qint64 id_ = 0;
    StateKind state_ = Fresh;
    bool detached_ = false;
    bool dirtyAny_ = false;
    QSet<int> written_;  // slots set through their own property (AddUnlessSet keeps them)
    quint64 changes_ = 0;     // counts every change of the values or of written_
    quint64 derivedAt_ = ~quint64(0);  // changes_ after the derivations last ran (pure classes)
    bool derivedInsert_ = false;
    QVariantList derivedOwner_;  // the owner's columns those derivations read
    QList<QVariant> vals_;  // by slot of lay_; invalid: never set; a null std::nullptr_t: set to no value
    QList<bool> dirty_;     // by slot: changed since loaded or saved
    QHash<const PropDef*, QVariant> transient_;
    QHash<int, std::shared_ptr<BusinessObject>> refObjs_;  // slot -> unsaved target
    QHash<const PropDef*, std::shared_ptr<Lines>> lines_;
};

// The lines of a business object (its "Elementy").
class BusinessObject::Lines : public ErpObject {
public:
    Lines(std::shared_ptr<BusinessObject> owner, const ClassDef* def, QString parentProp);
    QString ClassName() const override { return "ICollection"; }
    QVariant Get(const QString& name) override;
    QVariant Call(const QString& name, const QVariantList& args = {}) override;

    std::shared_ptr<BusinessObject> AddNew();
    std::shared_ptr<BusinessObject> Item(const QVariant& indexOrCondition);
    int Count();
    void Delete(const QVariant& objectOrIndex);
    QList<std::shared_ptr<BusinessObject>> All();

    // Used by the owner.
    bool Pending() const;
    void Write(DbLink& db, qint64 ownerId, QSet<const BusinessObject*>& done, QString* stamp = nullptr);
    void AfterCommit();
    struct Snap;
    std::shared_ptr<Snap> TakeSnap() const;
    void RestoreSnap(const Snap& s);

private:
    void EnsureLoaded();
    std::weak_ptr<BusinessObject> owner_;
    const ClassDef* def_;
    QString parentProp_;
    bool loaded_ = false;
    QList<std::shared_ptr<BusinessObject>> items_;
    QList<std::shared_ptr<BusinessObject>> deleted_;
};

// The session behind an object variant (a session itself, or the session of
// a business object); null when there is none.
std::shared_ptr<Session> SessionOf(const QVariant& v);

}  // namespace erp
