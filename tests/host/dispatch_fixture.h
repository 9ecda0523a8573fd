#pragma once
// Shared pieces of the dispatcher's tests: a stand-in ERP login, module
// windows that record what the dispatcher did with them, and a driver that
// answers the host's modal windows in order.
#include "core/globals.h"
#include "core/log.h"
#include "common/dm.h"
#include "common/optimaobj.h"
#include "host/dispatch.h"
#include "host/dummy.h"
#include "platform/shell/window_registry.h"
#include "platform/shell/uiscript.h"
#include "host/all_module_windows.h"
#include "platform/erp/erpobject.h"
#include "platform/erp/session.h"
#include "platform/shell/ui_service.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QSet>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

namespace dispatchtest {

// A late-bound object with fixed properties.
class FakeObject : public erp::ErpObject {
public:
    explicit FakeObject(QVariantMap props) : props_(std::move(props)) {}
    QString ClassName() const override { return "FakeObject"; }
    QVariant Get(const QString& name) override
    {
        if (!props_.contains(name))
            return erp::ErpObject::Get(name);  // throws like the ERP
        return props_.value(name);
    }

private:
    QVariantMap props_;
};

// The ERP login: Firm with Server, Database and Connection.ConnectionString.
inline erp::ObjectPtr MakeLogin(const QString& connStr, const QString& server = "SRV\\OPTIMA",
                                const QString& database = "CDN_Firma")
{
    auto conn = std::make_shared<FakeObject>(QVariantMap{{"ConnectionString", connStr}});
    auto firm = std::make_shared<FakeObject>(
        QVariantMap{{"Server", server}, {"Database", database}, {"Connection", erp::ToVariant(conn)}});
    return std::make_shared<FakeObject>(QVariantMap{{"Firm", erp::ToVariant(firm)}});
}

// What the fake module windows saw when they were shown.
struct Seen {
    QString windowClass;
    QString rdok;
    QString appTitle;
};
inline QList<Seen>& SeenWindows()
{
    static QList<Seen> s;
    return s;
}

// A module window: a caption, a hidden RDOK field, and a log line when shown.
class FakeModuleWindow : public QDialog {
public:
    explicit FakeModuleWindow(const QString& cls) : cls_(cls)
    {
        setWindowTitle("QZ:" + cls + " - okno testowe");
        rdok = new QLineEdit(this);
        rdok->setObjectName("RDOK");
        rdok->hide();
    }
    QLineEdit* rdok;
    std::function<void(FakeModuleWindow*)> onShow;

protected:
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        SeenWindows().append({cls_, rdok->text(), ApplicationTitle()});
        LogToFile(cls_ + ": okno otwarte");
        if (onShow)
            onShow(this);
    }

private:
    QString cls_;
};

// Registers fake windows for the classes for the life of the object and
// restores the registry afterwards.
class FakeWindows {
public:
    explicit FakeWindows(const QStringList& classes, std::function<void(FakeModuleWindow*)> onShow = {})
    {
        // The modules' own registrations first, so the fakes replace them
        // rather than being replaced at the dispatcher's first look-up.
        RegisterAllModuleWindows();
        for (const QString& c : classes)
            prev_[c] = RegisterModuleWindow(c, [c, onShow] {
                auto* w = new FakeModuleWindow(c);
                w->onShow = onShow;
                return w;
            });
    }
    ~FakeWindows()
    {
        for (auto it = prev_.begin(); it != prev_.end(); ++it) {
            delete ModuleWindow(it.key());
            RegisterModuleWindow(it.key(), it.value());
        }
    }

private:
    QMap<QString, ModuleWindowFactory> prev_;
};

// Answers the host's modal windows: each action runs on the next modal window
// that is shown (innermost), once its own show handling has ended - a window
// that connects and logs as it opens processes events while it is shown,
// and a person acts on it only after. Windows shown after the actions are
// used up are closed, so a test never waits for a person.
class ModalDriver {
public:
    using Action = std::function<void(QWidget*)>;
    explicit ModalDriver(std::deque<Action> actions) : actions_(std::move(actions))
    {
        qApp->installEventFilter(&pokazywane_);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    static Action Close()
    {
        return [](QWidget* w) { w->close(); };
    }
    int Handled() const { return handled_; }
    QStringList Titles() const { return titles_; }

private:
    void Poll()
    {
        const auto open = OpenModalWindows();
        if (open.isEmpty())
            return;
        QWidget* top = open.last();
        if (!top || !top->isVisible() || top == last_ || pokazywane_.okna.contains(top))
            return;
        last_ = top;
        ++handled_;
        titles_ << top->windowTitle();
        Action a = Close();
        if (!actions_.empty()) {
            a = std::move(actions_.front());
            actions_.pop_front();
        }
        // Run outside this timer's slot: a timer is not fired again while its
        // slot runs, and the action may open nested modal windows.
        QPointer<QWidget> target = top;
        QTimer::singleShot(0, [a, target] {
            if (target)
                a(target);
        });
    }


    // The windows whose show handling runs: from the show event the window
    // itself gets to the one its parent is told of, sent when it has ended.
    class Pokazywane : public QObject {
    public:
        QSet<QObject*> okna;

    protected:
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && !e->spontaneous() && o->isWidgetType() &&
                static_cast<QWidget*>(o)->isWindow())
                okna.insert(o);
            else if (e->type() == QEvent::ShowToParent || e->type() == QEvent::Hide)
                okna.remove(o);
            return false;
        }
    };

    std::deque<Action> actions_;
    Pokazywane pokazywane_;
    QTimer timer_;
    QPointer<QWidget> last_;
    int handled_ = 0;
    QStringList titles_;
};

// With the variable `envVar` naming a folder (e.g. under xvfb-run with
// -platform xcb), the window is saved there as <name>.png.
inline void Shot(QWidget* w, const QString& name, const char* envVar = "QZ_SCREENSHOT_DIR")
{
    const QString d = qEnvironmentVariable(envVar);
    if (!d.isEmpty())
        w->grab().save(d + "/" + name + ".png", "PNG");
}
inline void Shot(QWidget* w, int windowId)
{
    Shot(w, QString::number(windowId));
}

inline ModalDriver::Action Close()
{
    return ModalDriver::Close();
}

// Presses the function button `n` (1-based) of a selection window.
inline ModalDriver::Action Press(int n)
{
    return [n](QWidget* w) {
        auto* b = w->findChild<QAbstractButton*>("BTN" + QString::number(n - 1));
        ASSERT_NE(b, nullptr) << "no function button " << n;
        b->click();
    };
}

// One invocation's surroundings: a private data folder and log, the scripted
// dialog service, the data module, a fresh context, and recorded process ends.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui_ = std::make_shared<ScriptedUi>();
        prevUi_ = SetUiService(ui_);
        if (!DM) {
            DM = new TDM();
            ownDm_ = true;
        }
        DebugLevel = 0;
        CompanyConnStr.clear();
        SeenWindows().clear();
        prevDummy_ = Dummy;
        prevHooks_ = SetDispatchProcessHooks({[this](bool v) { interactive.append(v); }, [this] { ++terminations; }});
    }
    void TearDown() override
    {
        FreeModuleWindows();
        DropDispatcherDummy();
        delete OptimaObj;
        OptimaObj = nullptr;
        SetDispatchProcessHooks(prevHooks_);
        SetUiService(prevUi_);
        if (ownDm_) {
            delete DM;
            DM = nullptr;
        }
        DebugLevel = 0;
        CompanyConnStr.clear();
    }

    // The hidden-window instance the dispatcher made for an unknown id: the
    // process would end after it; a test process frees it, so that its
    // installer timer never runs.
    void DropDispatcherDummy()
    {
        if (Dummy != prevDummy_) {
            delete Dummy;
            Dummy = prevDummy_;
        }
    }

    // A context as the ERP's script leaves it before PokazOkno.
    TOptimaObj* NewContext(int32_t procId, const QString& loginConnStr = "Provider=QZSQLite;Data Source=/tmp/x.db;Password=tajne;")
    {
        delete OptimaObj;
        OptimaObj = new TOptimaObj();
        OptimaObj->SetProcID(static_cast<uint32_t>(procId));
        OptimaObj->SetAdoConnectionString("Provider=QZSQLite;Data Source=/tmp/x.db;");
        OptimaObj->SetLogin(MakeLogin(loginConnStr));
        return OptimaObj;
    }

    // A context on a company database as the ERP's script leaves it for a
    // module window: the connection, the operator's login and a session of
    // it (also answered in `session`); the caller adds the filter or record.
    TOptimaObj* CompanyContext(int32_t procId, const QString& connStr, const QString& operatorCode,
                               std::shared_ptr<erp::Session>* session = nullptr)
    {
        TOptimaObj* o = NewContext(procId, connStr);
        o->SetAdoConnectionString(connStr);
        auto login = erp::Login::Create(connStr, operatorCode);
        o->SetLogin(login);
        auto s = login->CreateSession();
        o->SetSesja(erp::ToVariant(s));
        if (session)
            *session = s;
        return o;
    }

    void WriteFile(const QString& name, const QByteArray& content)
    {
        QFile f(DataDir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The log from the first line that starts with `from`.
    QStringList LogFrom(const QString& from)
    {
        QStringList out;
        bool on = false;
        for (const QString& l : dir.LogLines()) {
            const QString text = l.mid(24);  // after "yyyy-MM-dd hh:mm:ss.zzz "
            on = on || text.startsWith(from);
            if (on)
                out << text;
        }
        return out;
    }

    TempDataDir dir;
    std::shared_ptr<ScriptedUi> ui_;
    std::shared_ptr<UiService> prevUi_;
    bool ownDm_ = false;
    DispatchProcessHooks prevHooks_;
    TDummy* prevDummy_ = nullptr;
    QList<bool> interactive;
    int terminations = 0;
};

}  // namespace dispatchtest
