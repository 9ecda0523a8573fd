/*
 * Keeps every cell in one flat vector, row after row, and a separate vector order_ of row numbers
 * that gives the visible order. The cursor pos_ indexes order_, so sorting or deleting rearranges
 * only row numbers, not cells. Definitions gathered in defs_ take effect when CreateDataSet copies
 * them to fields_, and Open needs a CreateDataSet before it. Append fills newRow_, and Post moves
 * that row into cells_ and inserts its number into order_ by the sort keys. Errors are thrown as
 * QzError of class EDatabaseError.
 */
#include "common/memtable.h"

#include "core/qzerror.h"

#include <algorithm>

void TMemTable::ClearFieldDefs()
{
    defs_.clear();
}

void TMemTable::AddFieldDef(const QString& name, int size, bool required)
{
    if (name.isEmpty())
        throw QzError("Pole bez nazwy", "EDatabaseError");
    for (const FieldDef& d : defs_)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            throw QzError("Zduplikowana nazwa pola '" + name + "'", "EDatabaseError");
    // A size below 1 is stored as 1, so a field always keeps at least one character: with size 0,
    // "abc" is kept as "a".
    defs_.append(FieldDef{name, size < 1 ? 1 : size, required});
}

void TMemTable::CreateDataSet()
{
    if (defs_.isEmpty())
        throw QzError("Brak definicji pól", "EDatabaseError");
    fields_ = defs_;
    // The remembered indexes belong to the old fields, so they are dropped with them.
    recentFields_.Clear();
    cells_.clear();
    order_.clear();
    appending_ = false;
    newRow_.clear();
    created_ = true;
    active_ = true;
    Reorder();
    First();
}

void TMemTable::Open()
{
    if (!created_)
        throw QzError("Tabela nie została utworzona", "EDatabaseError");
    active_ = true;
    First();
}

void TMemTable::Close()
{
    active_ = false;
    appending_ = false;
    newRow_.clear();
}

void TMemTable::SetIndexFieldNames(const QString& fields)
{
    indexFields_ = fields;
    // Before creation the text is only stored; after it, Reorder resolves each name with
    // FieldIndex, so an unknown field name throws.
    if (created_) {
        Reorder();
        if (active_)
            First();
    }
}

void TMemTable::Reorder()
{
    // Starts from the order of appending, 0 to Rows()-1; the stable sort then keeps that order
    // among rows with equal keys.
    order_.resize(Rows());
    for (int i = 0; i < order_.size(); ++i)
        order_[i] = i;
    keys_.clear();
    for (const QString& f : indexFields_.split(';', Qt::SkipEmptyParts)) {
        const QString name = f.trimmed();
        if (!name.isEmpty())
            keys_.append(FieldIndex(name));
    }
    if (!keys_.isEmpty())
        std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) { return RowLess(a, b); });
}

bool TMemTable::RowLess(int a, int b) const
{
    for (int k : keys_) {
        // Text comparison by QString::compare, case-sensitive: "10" sorts before "9", and a null
        // cell (empty text) sorts first. Keys are compared in their listed order, a later one only
        // on a tie.
        const int c = QString::compare(Cell(a, k).toString(), Cell(b, k).toString());
        if (c != 0)
            return c < 0;
    }
    // A full tie is not less, the strict ordering that stable_sort and upper_bound in Post need.
    return false;
}

void TMemTable::CheckActive() const
{
    if (!active_)
        throw QzError("Operacja niedozwolona na zamkniętej tabeli", "EDatabaseError");
}

void TMemTable::First()
{
    pos_ = 0;
    bof_ = true;
    eof_ = order_.isEmpty();
}

void TMemTable::Next()
{
    bof_ = false;
    // On the last row the cursor stays put and only eof_ is set, so a while (!Eof()) loop handles
    // the last row and then stops.
    if (pos_ + 1 < order_.size())
        ++pos_;
    else
        eof_ = true;
}

void TMemTable::Prior()
{
    eof_ = false;
    if (pos_ > 0)
        --pos_;
    else
        bof_ = true;
}

void TMemTable::Last()
{
    pos_ = order_.isEmpty() ? 0 : order_.size() - 1;
    eof_ = true;
    bof_ = order_.isEmpty();
}

bool TMemTable::Eof() const
{
    // A closed table reads as both at its start and at its end, so loops over it do not run.
    return !active_ || eof_;
}

bool TMemTable::Bof() const
{
    return !active_ || bof_;
}

int TMemTable::RecordCount() const
{
    return active_ ? int(order_.size()) : 0;
}

int TMemTable::RecNo() const
{
    return (active_ && !order_.isEmpty()) ? pos_ + 1 : 0;
}

int TMemTable::RowId() const
{
    // Maps the visible position back to the row number in cells_.
    return (active_ && !order_.isEmpty() && pos_ < order_.size()) ? order_[pos_] : -1;
}

QStringList TMemTable::FieldNames() const
{
    QStringList names;
    for (const FieldDef& d : fields_)
        names.append(d.name);
    return names;
}

bool TMemTable::HasField(const QString& name) const
{
    return FieldIndexOf(name) >= 0;
}

int TMemTable::FieldIndexOf(const QString& name) const
{
    // A name the table lacks is remembered too (as one past the last
    // field): a reader asks for its optional columns at every row.
    if (const int known = recentFields_.Find(name); known >= 0)
        return known < fields_.size() ? known : -1;
    // Callers mostly write a field's name as it was defined: an exact match
    // first, which compares far faster than without regard to case.
    int found = -1;
    for (int i = 0; i < fields_.size() && found < 0; ++i)
        if (fields_[i].name == name)
            found = i;
    for (int i = 0; i < fields_.size() && found < 0; ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    // A missing name is remembered as fields_.size(), which the lookup above turns back into -1.
    recentFields_.Remember(name, found >= 0 ? found : int(fields_.size()));
    return found;
}

int TMemTable::FieldIndex(const QString& name) const
{
    const int i = FieldIndexOf(name);
    if (i < 0)
        throw QzError("Pole '" + name + "' nie istnieje", "EDatabaseError");
    return i;
}

const QVariant* TMemTable::CurrentRow() const
{
    CheckActive();
    // While appending, reads see the new row, so a value just set can be read back before Post.
    if (appending_)
        return newRow_.constData();
    if (order_.isEmpty())
        throw QzError("Tabela jest pusta", "EDatabaseError");
    // A row's cells are consecutive, so the pointer to its first cell is indexed by field number.
    return &Cell(order_[pos_], 0);
}

QVariant TMemTable::Value(const QString& field) const
{
    const int i = FieldIndex(field);
    return CurrentRow()[i];
}

QString TMemTable::AsString(const QString& field) const
{
    const QVariant v = Value(field);
    return v.isNull() ? QString() : v.toString();
}

bool TMemTable::IsNull(const QString& field) const
{
    return Value(field).isNull();
}

QString TMemTable::AsStringAt(int index) const
{
    if (index < 0 || index >= fields_.size())
        throw QzError("Pole nr " + QString::number(index + 1) + " nie istnieje", "EDatabaseError");
    const QVariant& v = CurrentRow()[index];
    // A text cell is copied out without conversion; other values go through toString.
    if (v.metaType().id() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    return v.isNull() ? QString() : v.toString();
}

void TMemTable::Append()
{
    CheckActive();
    // The row being appended is kept for the next one: its cells emptied, not made anew.
    if (newRow_.size() == fields_.size())
        std::fill(newRow_.begin(), newRow_.end(), QVariant());
    else
        newRow_ = QVector<QVariant>(fields_.size());
    appending_ = true;
}

void TMemTable::SetValue(const QString& field, const QVariant& value)
{
    const int i = FieldIndex(field);
    if (!appending_)
        throw QzError("Tabela nie jest w trybie dopisywania", "EDatabaseError");
    QVariant v = value;
    // A null value stays null; anything else is stored as text: 12345 in a field of size 3 becomes
    // "123".
    if (!v.isNull()) {
        // A text field keeps no more than its size, as a fixed-size field would.
        QString s = v.toString();
        if (s.size() > fields_[i].size)
            s.truncate(fields_[i].size);
        v = s;
    }
    newRow_[i] = v;
}

void TMemTable::SetValueAt(int index, const QString& value)
{
    if (!appending_)
        throw QzError("Tabela nie jest w trybie dopisywania", "EDatabaseError");
    if (index < 0 || index >= newRow_.size())
        throw QzError("Pole nr " + QString::number(index + 1) + " nie istnieje", "EDatabaseError");
    // As SetValue: a text longer than its field is cut.
    if (value.size() > fields_[index].size)
        newRow_[index] = QVariant(value.left(fields_[index].size));
    else
        newRow_[index] = QVariant(value);
}

void TMemTable::Post()
{
    if (!appending_)
        return;
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].required && (newRow_[i].isNull() || newRow_[i].toString().isEmpty()))
            throw QzError("Pole '" + fields_[i].name + "' musi mieć wartość", "EDatabaseError");
    // The cells are moved into the table; the row keeps its room for the next Append.
    for (QVariant& v : newRow_)
        cells_.append(std::move(v));
    appending_ = false;
    // The new row is the last one in appending order.
    const int added = Rows() - 1;
    // The new row goes after every row that does not sort after it.
    const auto at = keys_.isEmpty()
        ? order_.end()
        : std::upper_bound(order_.begin(), order_.end(), added, [this](int a, int b) { return RowLess(a, b); });
    // pos_ is taken before the insert, which invalidates the iterator at.
    pos_ = int(at - order_.begin());
    order_.insert(at, added);
    bof_ = false;
    eof_ = false;
}

void TMemTable::Cancel()
{
    appending_ = false;
    newRow_.clear();
}

void TMemTable::Delete()
{
    CheckActive();
    if (order_.isEmpty())
        return;
    const int row = order_[pos_];
    order_.removeAt(pos_);
    // Later rows' cells shift down one row, so every row number above the deleted one drops by
    // one.
    cells_.remove(qsizetype(row) * fields_.size(), fields_.size());
    for (int& o : order_)
        if (o > row)
            --o;
    if (order_.isEmpty()) {
        pos_ = 0;
        bof_ = eof_ = true;
        return;
    }
    // Deleting the last visible row makes the new last row current.
    if (pos_ >= order_.size())
        pos_ = int(order_.size()) - 1;
    bof_ = eof_ = false;
}

void TMemTable::EmptyDataSet()
{
    CheckActive();
    cells_.clear();
    order_.clear();
    newRow_.clear();
    appending_ = false;
    pos_ = 0;
    // Fields, definitions and the ordering stay; only the rows go.
    bof_ = eof_ = true;
}

void TMemTable::MoveTo(int recNo)
{
    CheckActive();
    if (order_.isEmpty())
        return;
    // Out-of-range numbers are clamped: with 3 rows, MoveTo(0) goes to row 1 and MoveTo(7) to row
    // 3.
    pos_ = qBound(0, recNo - 1, int(order_.size()) - 1);
    bof_ = eof_ = false;
}

QVariant TMemTable::ValueAt(int row, int column) const
{
    // Out of range answers an empty QVariant instead of throwing, and the table need not be open.
    if (row < 0 || row >= order_.size() || column < 0 || column >= fields_.size())
        return QVariant();
    return Cell(order_[row], column);
}

void TMemTable::ReserveRows(int rows)
{
    if (rows > 0 && !fields_.isEmpty())
        cells_.reserve(qsizetype(rows) * fields_.size());
}
