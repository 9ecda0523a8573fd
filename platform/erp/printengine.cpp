/*
 * Serves three scriptable classes that together print a document to a PDF. A caller creates a
 * WydrFormat and sets its members by name. It then calls WczytajDane to load the print definition
 * and gather the document's values. Finally it calls Wydruk, optionally with a Dictionary of
 * ZmiennaDyn entries, which fills the definition's marks and writes the file; Wydruk refuses to
 * run before a successful WczytajDane. kMembers is both the list of names a WydrFormat accepts and
 * the map from function-table positions to names.
 */
#include "platform/erp/printengine.h"

#include "core/qzerror.h"
#include "platform/erp/session.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

namespace erp {
namespace {

// Member and class names are matched through this case-insensitive comparison.
bool NazwaTo(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

struct Member {
    int position;
    const char* name;
};
// The positions the add-on calls, and what each one is.
constexpr Member kMembers[] = {
    {12, "ZrodloWydruku"},    // 1 user-defined definition, 0 standard
    {16, "WydrukId"},         // the definition's id
    {19, "FiltrSQL"},         // read: the filter as the engine runs it
    {20, "Filtr"},            // the document condition
    {22, "FiltrTopSQL"},      // the condition of the printout's main source
    {24, "Kopie"},            // copies beyond the first
    {26, "Urzadzenie"},       // 4: a file
    {30, "BezDialogow"},      // 1: no dialogs
    {39, "PokazPodglad"},     // 0: no preview
    {41, "PokazDrukarki"},    // 0: no printer choice
    {50, "TrybWydruku"},      // 2: one object
    {51, "NumerIO"},          // read: the engine's id of the run
    {52, "RodzajDokumentu"},  // the kind name of the document
    {56, "FormatPliku"},      // 2: PDF
    {58, "PlikDocelowy"},     // the target file
    {82, "Obiekt"},           // the document object
    {85, "WczytajDane"},      // loads the definition and the document
    {87, "Wydruk"},           // prints with the dictionary of variables
};

QString Html(const QString& s)
{
    return s.toHtmlEscaped();
}

// Formats with two fixed decimals; a value that does not convert to a number gives 0.00.
QString Money(const QVariant& v)
{
    return QString::number(v.toDouble(), 'f', 2);
}

// One dynamic variable. Wydruk uses nazwa as the mark name and the escaped wartosc as its text,
// and both are stored as strings whatever the variant held.
class ZmiennaDyn : public ErpObject {
public:
    QString ClassName() const override { return "ZmiennaDyn"; }
    QVariant Get(const QString& name) override
    {
        if (NazwaTo(name, "Nazwa"))
            return nazwa;
        if (NazwaTo(name, "Wartosc"))
            return wartosc;
        return ErpObject::Get(name);
    }
    void Set(const QString& name, const QVariant& v) override
    {
        if (NazwaTo(name, "Nazwa"))
            nazwa = v.toString();
        else if (NazwaTo(name, "Wartosc"))
            wartosc = v.toString();
        else
            ErpObject::Set(name, v);
    }
    QString nazwa;
    QString wartosc;
};

// An ordered list of key and object pairs. Add appends even when the key already exists, so Item
// returns the first match, while Wydruk walks the whole list and lets a later variable with the
// same nazwa win.
class Dictionary : public ErpObject {
public:
    QString ClassName() const override { return "Dictionary"; }
    QVariant Get(const QString& name) override
    {
        if (NazwaTo(name, "Count"))
            return int(items.size());
        return ErpObject::Get(name);
    }
    QVariant Call(const QString& name, const QVariantList& args) override
    {
        if (NazwaTo(name, "Add")) {
            if (args.size() < 2)
                throw QzError("Add: brak argumentów", "EOleError", "DISP_E_BADPARAMCOUNT");
            items.append({args[0].toString(), FromVariant(args[1])});
            return QVariant();
        }
        // Item without an argument is not handled here and falls through to the base class.
        if (NazwaTo(name, "Item") && !args.isEmpty()) {
            for (const auto& [k, v] : items)
                if (k.compare(args[0].toString(), Qt::CaseInsensitive) == 0)
                    return ToVariant(v);
            throw QzError("Brak elementu: " + args[0].toString(), "EOleError");
        }
        if (NazwaTo(name, "Keys")) {  // the keys in the order added, as a variant array
            QVariantList keys;
            for (const auto& item : items)
                keys << item.first;
            return keys;
        }
        return ErpObject::Call(name, args);
    }
    QList<QPair<QString, ObjectPtr>> items;
};

// The print object. FiltrSQL and NumerIO are computed on every read, ahead of any value stored
// under those names.
class WydrFormat : public ErpObject {
public:
    explicit WydrFormat(std::shared_ptr<Session> s) : session_(std::move(s)) {}
    QString ClassName() const override { return "WydrFormat"; }

    QVariant Get(const QString& name) override
    {
        if (NazwaTo(name, "FiltrSQL"))
            return "(" + props_.value("filtr").toString() + ")";
        if (NazwaTo(name, "NumerIO"))
            return QString::number(++serial_) + ":" + props_.value("rodzajdokumentu").toString();
        const QString k = name.toLower();
        if (props_.contains(k))
            return props_.value(k);
        // A known member that was never set reads as an empty variant instead of reaching the base
        // class.
        for (const Member& m : kMembers)
            if (NazwaTo(name, m.name))
                return QVariant();
        return ErpObject::Get(name);
    }

    // Values are stored under the lower-cased name, which is the key Get and the loaders read. A
    // name outside kMembers goes to the base class.
    void Set(const QString& name, const QVariant& v) override
    {
        for (const Member& m : kMembers)
            if (NazwaTo(name, m.name)) {
                props_.insert(name.toLower(), v);
                return;
            }
        ErpObject::Set(name, v);
    }

    QVariant Call(const QString& name, const QVariantList& args) override
    {
        if (NazwaTo(name, "WczytajDane")) {
            WczytajDane();
            return QVariant();
        }
        if (NazwaTo(name, "Wydruk")) {
            Wydruk(args.isEmpty() ? QVariant() : args[0]);
            return QVariant();
        }
        return ErpObject::Call(name, args);
    }

private:
    // The name is spliced into the SQL text, where it cannot be a bound parameter. So only a plain
    // identifier is accepted; a missing row or an empty value throws as well.
    QString ConfigDatabase()
    {
        DbRows r = session_->Db().Exec("select SYS_Wartosc from CDN.SystemCDN where SYS_ID = 1002");
        const QString name = r.next() ? r.value(0).toString().trimmed() : QString();
        static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]*$");
        if (!plain.match(name).hasMatch())
            throw QzError("Brak bazy konfiguracyjnej firmy", "EOleException");
        return name;
    }

    // Requires Obiekt to be a business object. ZrodloWydruku 1 selects a user definition
    // (Wdr_Standardowy 0), and any other value selects a standard one (1). loaded_ is set only
    // after every query has succeeded.
    void WczytajDane()
    {
        auto dok = std::dynamic_pointer_cast<BusinessObject>(FromVariant(props_.value("obiekt")));
        if (!dok)
            throw QzError("Nie ustawiono obiektu wydruku", "EOleException");
        const int zrodlo = props_.value("zrodlowydruku").toInt();
        const qint64 id = props_.value("wydrukid").toLongLong();
        DbRows w = session_->Db().Exec("select Wdr_Definicja, Wdr_Nazwa from " + ConfigDatabase() +
                                           ".Wydruki where Wdr_ID = ? and Wdr_Standardowy = ?",
                                       {id, zrodlo == 1 ? 0 : 1});
        if (!w.next())
            throw QzError(QString("Nie znaleziono definicji wydruku o identyfikatorze %1 (%2)")
                              .arg(id)
                              .arg(zrodlo == 1 ? "wydruk użytkownika" : "wydruk standardowy"),
                          "EOleException");
        definicja_ = w.value(0).toString();

        fields_.clear();
        const int typ = dok->Column("TrN_TypDokumentu").toInt();
        fields_["TytulDokumentu"] = typ == 301 ? "Faktura zakupu" : typ == 302 ? "Faktura VAT" : "Dokument";
        fields_["NumerPelny"] = Html(dok->Column("TrN_NumerPelny").toString());
        fields_["DataWys"] = Html(dok->Column("TrN_DataWys").toDateTime().date().toString("yyyy-MM-dd"));
        QString waluta = dok->Column("TrN_Waluta").toString().trimmed();
        fields_["Waluta"] = Html(waluta.isEmpty() ? "PLN" : waluta);
        fields_["RazemNetto"] = Money(dok->Column("TrN_RazemNetto"));
        fields_["RazemVat"] = Money(dok->Column("TrN_RazemVat"));
        fields_["RazemBrutto"] = Money(dok->Column("TrN_RazemBrutto"));
        // Each column of the document's contractor becomes a field under its column name, escaped.
        // If no contractor row is found, none of these fields are added.
        DbRows k = session_->Db().Exec("select * from CDN.Kontrahenci where Knt_KntId = ?", {dok->Column("TrN_PodID")});
        if (k.next())
            for (int c = 0; c < k.columnCount(); ++c)
                fields_[k.columnName(c)] = Html(k.value(c).toString());
        // The lines table is finished HTML: names and units escaped, quantity as a plain number,
        // prices and values with two decimals, in TrE_Lp order.
        QString rows = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
                       "<tr><th>Lp</th><th>Nazwa</th><th>Ilość</th><th>J.m.</th><th>Cena</th><th>Netto</th>"
                       "<th>Brutto</th></tr>";
        DbRows e = session_->Db().Exec("select TrE_Lp, TrE_TwrNazwa, TrE_Ilosc, TrE_Jm, TrE_CenaT, TrE_WartoscNetto,"
                                       " TrE_WartoscBrutto from CDN.TraElem where TrE_TrNId = ? order by TrE_Lp",
                                       {dok->ID()});
        while (e.next())
            rows += "<tr><td>" + e.value(0).toString() + "</td><td>" + Html(e.value(1).toString()) + "</td><td>" +
                    QString::number(e.value(2).toDouble()) + "</td><td>" + Html(e.value(3).toString()) + "</td><td>" +
                    Money(e.value(4)) + "</td><td>" + Money(e.value(5)) + "</td><td>" + Money(e.value(6)) +
                    "</td></tr>";
        fields_["Pozycje"] = rows + "</table>";
        loaded_ = true;
    }

    void Wydruk(const QVariant& dictionary)
    {
        // Checked in order: loaded data, a target file, then a GUI application, which the layout
        // and PDF writing need.
        if (!loaded_)
            throw QzError("Nie wczytano danych wydruku", "EOleException");
        const QString target = props_.value("plikdocelowy").toString();
        if (target.isEmpty())
            throw QzError("Nie podano pliku wydruku", "EOleException");
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw QzError("Wydruk wymaga aplikacji graficznej", "EOleException");
        // A copy, so dynamic variables apply to this printout only and the loaded fields stay
        // unchanged for the next call.
        QHash<QString, QString> values = fields_;
        if (auto dict = std::dynamic_pointer_cast<Dictionary>(FromVariant(dictionary)))
            for (const auto& [key, obj] : dict->items)
                if (auto z = std::dynamic_pointer_cast<ZmiennaDyn>(obj))
                    values[z->nazwa] = Html(z->wartosc);
        // Each {{name}} mark gets the value whose key matches the name in any case, or empty text
        // if none matches. The text between marks is copied as the definition's own HTML: "Nr
        // {{numerpelny}}" with NumerPelny FA/1 gives "Nr FA/1".
        static const QRegularExpression mark(R"(\{\{([A-Za-z0-9_]+)\}\})");
        QString html;
        qsizetype at = 0;
        for (auto it = mark.globalMatch(definicja_); it.hasNext();) {
            const auto m = it.next();
            html += definicja_.mid(at, m.capturedStart() - at);
            QString v;
            for (auto f = values.cbegin(); f != values.cend(); ++f)
                if (f.key().compare(m.captured(1), Qt::CaseInsensitive) == 0) {
                    v = f.value();
                    break;
                }
            html += v;
            at = m.capturedEnd();
        }
        html += definicja_.mid(at);

        QPdfWriter pdf(target);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setResolution(300);
        pdf.setTitle(values.value("NumerPelny"));
        pdf.setCreator("optima-sim");
        QTextDocument doc;
        doc.setHtml("<html><body>" + html + "</body></html>");
        // The document's page size is set to the writer's page size in its own device units, so
        // the text is laid out and broken into pages at the PDF's size.
        doc.setPageSize(QSizeF(pdf.width(), pdf.height()));
        QFont f = doc.defaultFont();
        f.setPointSizeF(10);
        doc.setDefaultFont(f);
        doc.print(&pdf);
        // print returns nothing, so a missing file afterwards is the only sign that the write
        // failed.
        if (!QFileInfo::exists(target))
            throw QzError("Nie można zapisać pliku wydruku: " + target, "EOleException");
    }

    std::shared_ptr<Session> session_;
    QHash<QString, QVariant> props_;
    // Mark values by name, already escaped or formatted by WczytajDane.
    QHash<QString, QString> fields_;
    QString definicja_;
    bool loaded_ = false;
    int serial_ = 0;
};

}  // namespace

// Does a linear search of kMembers; returns empty for any position not listed, such as 13.
QString WydrFormatMember(int position)
{
    for (const Member& m : kMembers)
        if (m.position == position)
            return QString::fromLatin1(m.name);
    return QString();
}

// Creates a new object on every call; only WydrFormat keeps the session.
ObjectPtr CreatePrintObject(const std::shared_ptr<Session>& session, const QString& name)
{
    if (NazwaTo(name, "CDN.WydrFormat"))
        return std::make_shared<WydrFormat>(session);
    if (NazwaTo(name, "CDNLib.Dictionary"))
        return std::make_shared<Dictionary>();
    if (NazwaTo(name, "CDN.ZmiennaDyn"))
        return std::make_shared<ZmiennaDyn>();
    return nullptr;
}

}  // namespace erp
