// The values a business object derives from others when it is saved (totals,
// prices of a line from its owner's price model, numbers in a group, dates
// and texts the company fills in), worked out before its row is written.

#include "platform/erp/businessobject.h"

#include "platform/erp/businessobject_p.h"
#include "platform/erp/objectmodel_p.h"
#include "platform/erp/schema.h"
#include "platform/erp/session.h"

#include "core/qzerror.h"
#include "core/datyczas.h"
#include "core/ostatnie.h"
#include "platform/erp/banknumber.h"
#include "platform/erp/condition.h"
#include "platform/erp/oledecimal.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringBuilder>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace erp {


namespace {
// To the grosz as the ERP rounds amounts: halves away from zero, a half
// taken as the decimal amount it is (23.5 x 9.61 = 225.835 gives 225.84,
// though its double lies a hair below the half).
double Round2(double v)
{
    const double g = std::round(std::fabs(v) * 100.0 + 1e-7) / 100.0;
    return v < 0 ? -g : g;
}
double Round4(double v) { return std::round(v * 10000.0) / 10000.0; }
}  // namespace

void BusinessObject::PriceModel(int column)
{
    const PriceModelDef& m = def_->priceModel;
    const Layout::Price& ps = lay_->PriceOf();
    // Slots are one per column name in any case: the same slot is the same column.
    auto is = [column](int slot) { return column == slot; };
    auto has = [this](int slot) {
        const SlotValue& v = Slot(slot);
        return v.isValid() && !v.isNull() && !TextEmpty(v);
    };
    auto num = [this](int slot) { return NumberOf(Slot(slot)); };

    // A goods key fills the goods' data in at once (the rate prices the gross value).
    for (int g = 0; g < ps.keys.size(); ++g) {
        if (!is(ps.keys[g]))
            continue;
        auto s = session_.lock();
        const SlotValue& key = Slot(ps.keys[g]);
        if (!s || !key.isValid() || key.isNull())
            break;
        // An import names the same few goods line after line: what a key
        // found (or that it found nothing) is remembered, as slot values, for
        // as long as the goods table is unchanged. The key's kind is part of
        // the entry's key, as the statement's parameter would bind it.
        QHash<QString, QVariant>* seen = s->Db().TableCache(m.goodsTable);
        QString k;
        if (seen) {
            const QString text = key.toString();
            k.reserve(ps.keyHead[g].size() + 4 + text.size());
            k += ps.keyHead[g];
            k += QString::number(key.typeId());
            k += u':';
            k += text;
            if (auto it = seen->constFind(k); it != seen->cend() && it->metaType() == QMetaType::fromType<QList<SlotValue>>()) {
                const QList<SlotValue>* row = static_cast<const QList<SlotValue>*>(it->constData());
                for (int i = 0; i < ps.fill.size() && i < row->size(); ++i)
                    SetSlot(ps.fill[i], row->at(i));
                break;
            }
        }
        QList<SlotValue> row;
        DbRows q = s->Db().Exec(ps.keySql[g], {key.ToVariant()});
        if (q.next()) {
            row.reserve(ps.fill.size());
            for (int i = 0; i < ps.fill.size(); ++i) {
                row << SlotOf(q.value(i));
                SetSlot(ps.fill[i], row.back());
            }
        }
        if (seen)
            seen->insert(k, QVariant::fromValue(row));
        break;
    }

    // Only the price columns below move one another: a line's other columns
    // (its name, unit, goods key...) are done here.
    if (!is(ps.ilosc) && !is(ps.stawka) && !is(ps.cena) && !is(ps.cena0) && !is(ps.rabat) && !is(ps.netto) &&
        !is(ps.brutto))
        return;
    auto owner = Owner();
    const SlotValue& nb = owner ? owner->ColumnAt(lay_->PriceOwnerSlot(owner->Def())) : kNoValue;
    const bool odNetto = !nb.isValid() || nb.isNull() || IntOf(nb) == 1;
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


QString BusinessObject::NextInGroupKey(int derived)
{
    const Layout::Derived& x = lay_->DerivedOf()[derived];
    QString key;
    key.reserve(x.numberKey.size() + 24 * x.partSlots.size());  // one allocation for the key
    key += x.numberKey;
    for (const int g : x.partSlots) {
        const SlotValue& v = Slot(g);
        key += u'|';
        if (!v.isValid() || v.isNull()) {
            key += u'\x03';
            continue;
        }
        // The kinds a group column holds, written as toString() writes them
        // without the trip through the meta-type system.
        const int t = v.typeId();
        if (t == QMetaType::LongLong || t == QMetaType::Int) {
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, v.toLongLong());
            key += QLatin1StringView(digits, r.ptr - digits);
            continue;
        }
        switch (t) {
        case QMetaType::QString:
            key += *static_cast<const QString*>(v.constData());
            break;
        default:
            key += v.toString();
        }
    }
    return key;
}

void BusinessObject::RunDerived(DbLink& db, bool insert, QString* stamp)
{
    // Lines first: the owner's sums read them.
    // Only line collections already in use can hold changes; one never
    // touched is not read for this (a contractor's representatives,
    // attributes and receivers stay unread when the contractor is saved).
    for (const auto& lines : std::as_const(lines_))
        lines->RunDerived(db, stamp);
    // A line is worked out several times before it is written (Verify, the
    // owner's recount, the save): on values unchanged since the last time
    // the result is the same.
    const QList<Layout::Derived>& columnSlots = lay_->DerivedOf();
    if (lay_->derivedPure) {
        const std::shared_ptr<BusinessObject> owner = Owner();
        if (derivedAt_ == changes_ && derivedInsert_ == insert && OwnerColumnsSame(*lay_, owner.get(), derivedOwner_))
            return;
        // The owner's columns the derivations read, kept in place (a list
        // made for every line cost more than the comparison); until the
        // derivations have run through, the values are not taken as worked
        // out on them.
        derivedAt_ = ~quint64(0);
        OwnerColumnsReadInto(*lay_, owner.get(), derivedOwner_);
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
    QVarLengthArray<std::pair<const PropDef*, std::shared_ptr<BusinessObject>>, 4> targets;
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
            SetSlot(x.column, std::round((NumberOf(Slot(x.a)) + NumberOf(Slot(x.b))) * 10000.0) / 10000.0);
            break;
        case DeriveKind::Diff:
            SetSlot(x.column, std::round((NumberOf(Slot(x.a)) - NumberOf(Slot(x.b))) * 10000.0) / 10000.0);
            break;
        case DeriveKind::FromRef:
        case DeriveKind::FromRefIfEmpty:
        case DeriveKind::FromRefUnlessSet: {
            if (!x.prop)
                break;
            if (d.kind == DeriveKind::FromRefIfEmpty && !TextEmpty(Slot(x.column)))
                break;
            if (d.kind == DeriveKind::FromRefUnlessSet && written_.contains(x.column))
                break;
            const std::shared_ptr<BusinessObject>* t = nullptr;
            for (const auto& e : targets)
                if (e.first == x.prop)
                    t = &e.second;
            // A saved row that no object of the session holds gives its
            // column from the row the connection remembers, as the object
            // read for it would (a document saved every few lines takes its
            // contractor's name at each save, and that object would be made
            // and dropped each time).
            if (!t && x.prop->kind == PropKind::Ref) {
                const int k = PropSlot(*x.prop);
                const Layout::Ref& r = lay_->RefOf(*x.prop);
                const ClassDef* target =
                    r.payerSlot >= 0 && IntOf(Slot(r.payerSlot)) == kPodmiotPracownik ? r.employees : r.target;
                const qint64 id = WholeOf(Slot(k));
                auto s = session_.lock();
                if (s && target && !(!refObjs_.isEmpty() && refObjs_.contains(k)) &&
                    (id <= 0 || !s->Find(target, id))) {
                    if (id <= 0 || target != x.refClass)
                        break;  // no object, or one of another kind: nothing taken
                    TTableRow row;
                    const auto answer = s->Db().RowById(target->table, target->idColumn, id, row);
                    if (answer == TAdoConnection::TRowAnswer::Missing)
                        break;
                    if (answer == TAdoConnection::TRowAnswer::Found) {
                        // Of two columns of one name (in any case) the later, as an object's slot.
                        QVariant v;
                        for (qsizetype i = 0; i < row.columns.size(); ++i)
                            if (row.columns[i].compare(d.b, Qt::CaseInsensitive) == 0)
                                v = row.values.value(i);
                        SetSlotFrom(x.column, v);
                        break;
                    }
                }
            }
            if (!t) {
                targets.append({x.prop, TargetOf(*x.prop)});
                t = &targets.back().second;
            }
            // A payer of another kind (an employee) has none of the contractor's columns.
            if (*t && (*t)->Def() == x.refClass)
                SetSlot(x.column, (*t)->Slot(x.b));
            break;
        }
        case DeriveKind::SumChildren: {
            if (!x.prop)
                break;
            double sum = 0;
            if (!Children(*x.prop)->Sum(x.b, sum))
                break;
            SetSlot(x.column, std::round(sum * 10000.0) / 10000.0);
            break;
        }
        case DeriveKind::IfSet:
            SetSlot(x.column, Slot(x.a).isValid() ? Slot(x.b) : SlotValue(0));
            break;
        case DeriveKind::Sign:
            // A direction set through its own property stays (a record of 0 is still a KW).
            if (!written_.contains(x.column))
                SetSlot(x.column, NumberOf(Slot(x.a)) >= 0 ? 1 : -1);
            break;
        case DeriveKind::Abs:
            if (!written_.contains(x.column))
                SetSlot(x.column, std::round(std::fabs(NumberOf(Slot(x.a))) * 10000.0) / 10000.0);
            break;
        case DeriveKind::SignedUnlessSet:
            if (!written_.contains(x.column) && written_.contains(x.b)) {
                const double v = std::fabs(NumberOf(Slot(x.b)));
                SetSlot(x.column, std::round((NumberOf(Slot(x.a)) < 0 ? -v : v) * 10000.0) / 10000.0);
            }
            break;
        case DeriveKind::GrossPriced: {
            const auto owner = Owner();
            if (!owner || IntOf(owner->Column(d.a)) != 2)
                break;
            const QList<int>& c = x.partSlots;
            if (c.size() != 4)
                break;
            const int net = c[3];
            double gross = NumberOf(Slot(x.column));
            if (!written_.contains(x.column)) {
                gross = Round2(NumberOf(Slot(c[0])) * NumberOf(Slot(c[1])));
                SetSlot(x.column, gross);
            }
            if (!written_.contains(net))
                SetSlot(net, std::round(gross / (1.0 + NumberOf(Slot(c[2])) / 100.0) * 100.0) / 100.0);
            break;
        }
        case DeriveKind::AtOwnerRate: {
            if (written_.contains(x.column) || x.parts.size() != 2)
                break;
            const auto owner = Owner();
            double rate = 1.0;
            if (owner) {
                const double l = NumberOf(owner->Column(x.parts[0]));
                const double m = NumberOf(owner->Column(x.parts[1]));
                if (l > 0)
                    rate = l / (m > 0 ? m : 1.0);
            }
            SetSlot(x.column, std::round(NumberOf(Slot(x.a)) * rate * 100.0) / 100.0);
            break;
        }
        case DeriveKind::AtRowRate: {
            const double rate = NumberOf(Slot(x.b));
            if (rate == 0.0 || rate == 1.0)
                break;
            SetSlot(x.column, std::round(NumberOf(Slot(x.a)) * rate * 100.0) / 100.0);
            break;
        }
        case DeriveKind::CoveringReport: {
            const SlotValue& cur = Slot(x.column);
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
            SetSlotFrom(x.column, q.value(0));
            break;
        }
        case DeriveKind::NextInGroup: {
            const SlotValue& cur = Slot(x.column);
            if (cur.isValid() && !cur.isNull() && cur.toLongLong() != 0)
                break;
            // The highest value of the group as this connection wrote it last
            // is remembered with the table's answers (forgotten at any write
            // to the table, a rollback or another connection's commit): the
            // records of a statement follow one another without a query each.
            QHash<QString, QVariant>* table = db.TableCache(def_->table);
            const QString key = NextInGroupKey(di);
            qint64 last = 0;
            if (auto it = table ? table->constFind(key) : QHash<QString, QVariant>::const_iterator();
                table && it != table->cend()) {
                last = it->toLongLong();
            } else {
                QString sql = "select max(" + d.column + ") from " + def_->table + " where ";
                QVariantList params;
                const QStringList group = d.a.split(u';', Qt::SkipEmptyParts);
                for (int g = 0; g < group.size(); ++g) {
                    sql += (g ? " and " : "") + group[g] + " = ?";
                    params << Column(group[g]);
                }
                DbRows r = db.Exec(sql, params);
                last = r.next() ? r.value(0).toLongLong() : 0;
            }
            SetSlot(x.column, last + 1);
            nextGiven_.append({di, last + 1, key});
            break;
        }
        case DeriveKind::BankNumber: {
            if (!TextEmpty(Slot(x.column)))
                break;
            auto target = [this](const PropDef* p) -> std::shared_ptr<BusinessObject> {
                return p ? TargetOf(*p) : nullptr;
            };
            const auto ddf = target(x.prop);
            if (!ddf)
                break;
            const auto rap = target(x.partProps.value(0));
            const auto acc = target(x.partProps.value(1));
            const QDateTime opened = rap ? DateFromDb(rap->Column(QStringLiteral("BRp_DataDok"))) : QDateTime();
            // The number of the record itself (derived before this column).
            const qint64 numer = x.a >= 0 ? WholeOf(Slot(x.a)) : 0;
            SetSlot(x.column, ExpandBankNumberTemplate(ddf->Column(QStringLiteral("DDf_Numeracja")).toString(),
                                                       ddf->Column(QStringLiteral("DDf_Symbol")).toString(), numer,
                                                       opened.isValid() ? opened.date() : QDate::currentDate(),
                                                       acc ? acc->Column(QStringLiteral("BRa_Symbol")).toString()
                                                           : QString()));
            break;
        }
        case DeriveKind::ReportNumber: {
            if (!TextEmpty(Slot(x.column)))
                break;
            const auto acc = x.prop ? TargetOf(*x.prop) : nullptr;
            if (!acc)
                break;
            const QDateTime opened = DateFromDb(Slot(x.b));
            const int year = (opened.isValid() ? opened.date() : QDate::currentDate()).year();
            const QString symbol = acc->Column(QStringLiteral("BRa_Symbol")).toString();
            DbRows c = db.Exec("select count(*) from CDN.BnkRaporty where BRp_BRaID = ? and substr(BRp_DataDok, 1, 4) = ?",
                               {acc->Column(QStringLiteral("BRa_BRaID")), QString::number(year)});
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
            const SlotValue& cur = Slot(x.column);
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
                SetSlotFrom(x.column, row->value(t[2].toLower()));
            } else if (rows > 1) {
                DbRows q = db.Exec("select " + t[2] + " from " + t[0] + " where " + t[1] + " = ? order by 1 limit 1", {key});
                if (q.next())
                    SetSlotFrom(x.column, q.value(0));
            }
            break;
        }
        case DeriveKind::ListPriceIfEmpty: {
            const QList<int>& c = x.partSlots;  // goods, rate, then the other price and value columns
            const QStringList& t = x.parts;  // owner's net/gross, currency and document type, query
            if (!insert || c.size() < 2 || t.size() != 4 || written_.contains(x.column))
                break;
            bool dano = false;
            for (int i = 2; i < c.size(); ++i)
                dano = dano || written_.contains(c[i]);
            const SlotValue& cur = Slot(x.column);
            const SlotValue& twr = Slot(c[0]);
            if (dano || (cur.isValid() && !cur.isNull() && cur.toDouble() != 0) || !twr.isValid() || twr.isNull() ||
                twr.toLongLong() <= 0)
                break;
            const auto owner = Owner();
            DbRows q = db.Exec(t[3], {owner ? owner->Column(t[2]) : QVariant(), twr});
            if (!q.next() || q.value(0).toDouble() == 0)
                break;
            const QString waluta = owner ? owner->Column(t[1]).toString().trimmed() : QString();
            const QString walutaCeny = q.value(2).toString().trimmed();
            if (!waluta.isEmpty() && !walutaCeny.isEmpty() && waluta.compare(walutaCeny, Qt::CaseInsensitive) != 0)
                break;
            const QVariant nb = owner ? owner->Column(t[0]) : QVariant();
            const bool liniaBrutto = nb.isValid() && !nb.isNull() && nb.toInt() == 2;
            const bool cenaBrutto = q.value(1).toInt() == 2;
            const double st = NumberOf(Slot(c[1]));
            double cena = q.value(0).toDouble();
            if (cenaBrutto && !liniaBrutto)
                cena = std::round(cena / (1.0 + st / 100.0) * 100.0) / 100.0;
            else if (!cenaBrutto && liniaBrutto)
                cena = std::round(cena * (1.0 + st / 100.0) * 100.0) / 100.0;
            SetSlot(x.column, cena);
            break;
        }
        case DeriveKind::ProductOnInsert:
        case DeriveKind::GrossOnInsert: {
            const SlotValue& cur = Slot(x.column);
            const SlotValue& a = Slot(x.a);
            const SlotValue& b = Slot(x.b);
            if (!insert || (cur.isValid() && !cur.isNull()) || !a.isValid() || a.isNull() || !b.isValid() || b.isNull())
                break;
            const double v = d.kind == DeriveKind::ProductOnInsert ? a.toDouble() * b.toDouble()
                                                                   : a.toDouble() * (1.0 + b.toDouble() / 100.0);
            SetSlot(x.column, Round2(v));
            break;
        }
        case DeriveKind::NetOfGrossOnInsert: {
            const SlotValue& cur = Slot(x.column);
            const SlotValue& a = Slot(x.a);
            const SlotValue& b = Slot(x.b);
            if (!insert || (cur.isValid() && !cur.isNull()) || !a.isValid() || a.isNull())
                break;
            const double rate = b.isValid() && !b.isNull() ? b.toDouble() : 0.0;
            SetSlot(x.column, std::round(a.toDouble() / (1.0 + rate / 100.0) * 100.0) / 100.0);
            break;
        }
        case DeriveKind::CopyIfEmpty: {
            const SlotValue& cur = Slot(x.column);
            const SlotValue& src = Slot(x.a);
            if ((!cur.isValid() || cur.isNull() || TextEmpty(cur)) && src.isValid() && !src.isNull())
                SetSlot(x.column, src);
            break;
        }
        case DeriveKind::MustExist: {
            const SlotValue& v = Slot(x.column);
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
            if (!TextEmpty(Slot(x.column))) {
                // A number this object gave itself before its save (a
                // document recounted ahead of it) may since have gone to
                // another document saved in between, of this save or of
                // another program: the row is then numbered anew, as a
                // number the caller set is never.
                if (!insert || !db.InUnit() || numbersGiven_.isEmpty())
                    break;
                const SlotValue& v = Slot(x.column);
                if (v.typeId() != QMetaType::QString || !numbersGiven_.contains(*static_cast<const QString*>(v.constData())))
                    break;
                DbRows f = db.Exec(x.numberCountSql, {v});
                if (f.next() && f.value(0).toInt() == 0)
                    break;
            }
            QString prefix = x.a < 0 ? d.a.mid(1) : Slot(x.a).toString();
            if (prefix.isEmpty() && x.a >= 0)
                prefix = d.a.section('|', 1);
            // The year of the date column: its first four digits as the stand-in writes dates.
            const SlotValue& dv = Slot(x.b);
            QString year;
            if (dv.typeId() == QMetaType::QString) {
                const QString& dtext = *static_cast<const QString*>(dv.constData());
                int y = 0;
                bool digits = dtext.size() >= 10 && dtext[4] == u'-';
                for (int i = 0; digits && i < 4; ++i) {
                    const char16_t c = dtext[i].unicode();
                    digits = c >= u'0' && c <= u'9';
                    y = y * 10 + (c - u'0');
                }
                if (digits && y > 0)
                    year = QString::number(y);
                else if (!digits && dtext.size() >= 10 && dtext[4] == u'-' && dtext.left(4).toInt() > 0)
                    year = QString::number(dtext.left(4).toInt());  // not four digits ("+999-")
            }
            if (year.isEmpty()) {
                QDateTime dt = DateFromDb(dv);
                if (!dt.isValid())
                    dt = QDateTime::currentDateTime();
                year = QString::number(dt.date().year());
            }
            // The next number after the highest one of this prefix and year.
            // The last number given is remembered while no other connection
            // commits (reading every number of the series for each document
            // made an import of many documents quadratic); it is used when
            // the next number is indeed still free, else the numbers are read
            // again. Outside a unit (a document recounted before its save) the
            // number remembered must also be in the table: one given to a
            // document never saved would otherwise leave a gap.
            const QString head = prefix % u'/';
            const QString key = x.numberKey % head.toLower() % year;
            // The highest number of the series as this connection wrote it
            // last: while no row of the table is written (and nothing rolled
            // back, no other connection committed) the next one is free.
            // Only while it is also the last number given: one given to a
            // document recounted before its save is not in the table yet.
            QHash<QString, QVariant>* table = db.TableCache(def_->table);
            QHash<QString, QVariant>* cache = db.UnitCache();
            int n = -1;
            bool highest = false;
            if (table) {
                if (auto it = table->constFind(key); it != table->cend()) {
                    const int written = it->toInt();
                    if (!cache || cache->value(key, written).toInt() == written) {
                        n = written;
                        highest = true;
                    }
                }
            }
            if (cache && n < 0) {
                if (auto it = cache->constFind(key); it != cache->cend()) {
                    const int last = it->toInt();
                    auto count = [&](int number) {
                        DbRows f = db.Exec(x.numberCountSql, {head + QString::number(number) + u'/' + year});
                        return f.next() ? f.value(0).toInt() : -1;
                    };
                    if (count(last + 1) == 0 && (db.InUnit() || count(last) > 0))
                        n = last;
                }
            }
            if (n < 0) {
                n = 0;
                highest = true;
                DbRows q = db.Exec(x.numberRangeSql, {head, head + QChar(0xFFFF), head + "%/" + year});
                while (q.next()) {
                    const QString v = q.value(0).toString();
                    if (v.size() > prefix.size() + year.size() + 2 && v.startsWith(head, Qt::CaseInsensitive) &&
                        v.endsWith("/" + year))
                        n = qMax(n, v.mid(prefix.size() + 1, v.size() - prefix.size() - year.size() - 2).toInt());
                }
            }
            if (cache)
                cache->insert(key, n + 1);
            if (highest) {
                numberKey_ = key;
                numberGiven_ = n + 1;
            }
            SetSlot(x.column, QString(prefix % u'/' % QString::number(n + 1) % u'/' % year));
            if (!db.InUnit())
                numbersGiven_ << Slot(x.column).toString();
            break;
        }
        }
    }
    if (lay_->derivedPure) {
        derivedAt_ = changes_;
        derivedInsert_ = insert;
    }
}


}  // namespace erp
