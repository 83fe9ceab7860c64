/*
 * Fills combo boxes with reference rows from the database, one numbered step at a time. Two static
 * collections say what is wanted: lists that exist already, and lists only declared by dialogs not
 * yet built. LoadHandbooks reads each wanted step once, fills the existing lists, checks the
 * guarded picks of the declared ones and keeps the rows. FillBuiltLateLists later fills new lists
 * from those rows, so it does nothing before a load, and its lists must have been registered
 * first.
 */
#include "adforms/common/HandBooks.h"

#include "adforms/common/AdDialog.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Volumes.h"
#include "sections/Catalogue.h"
#include "sections/Filters.h"
#include "sections/DM.h"
#include "sections/SData2.h"

#include <QDate>
#include <QHash>
#include <QList>

namespace vx {

namespace {

// Created on first use, so registering does not depend on the order in which static objects are
// built. The entries hold guarded pointers and do not keep a list alive.
QList<HandbookTarget>& registry()
{
    static QList<HandbookTarget> targets;
    return targets;
}

const QString kInitFailed = QStringLiteral(
    "В процессе инициализации программы произошла ошибка.\r\nРекомендуется обновить справочники.");

struct Row {
    QString id, name;
};

// A step without SQL, a missing data module, a query that did not open and an empty table all give
// no rows. Callers cannot tell them apart; a guarded pick without a lead item fails on each of
// them if the step has SQL.
QList<Row> readRows(int step)
{
    QList<Row> rows;
    const QString sql = HandbookSql(step);
    if (sql.isEmpty() || !DtModMain())
        return rows;
    QuerySlot& slot = DtModMain()->SQ1;
    slot.open(sql);
    if (!slot.clientSet().Active())
        return rows;
    const Rows& r = slot.clientSet().rows();
    const int id = r.columnIndex(QStringLiteral("id"));
    const int name = r.columnIndex(QStringLiteral("name"));
    for (const auto& values : r.data) {
        Row row {Field(values.value(id)).asString(), UnicodeToStr(Field(values.value(name)).asString())};
        if (step == HbLengths && row.id == QLatin1String("1"))
            continue;
        rows << row;
    }
    return rows;
}

// The steps without SQL: the years, the value lists of the sets and of the
// condition, the sections of the contacts dialog; the size lists stay empty.
void fixedFill(int step, QComboBox* list)
{
    const auto addValueList = [list](int n) {
        // A number beyond the loaded value lists adds nothing.
        if (n < NTCBValueLists.size())
            for (const RNTCBValues& v : NTCBValueLists[n])
                list->addItem(v.ListValues);
    };
    switch (step) {
    case HbPartsYears:
        // Newest year first, so the default pick of the first item is the current year.
        for (int year = QDate::currentDate().year(); year >= 1970; --year)
            list->addItem(QString::number(year));
        break;
    case HbTyreCounts:
        addValueList(2);
        break;
    case HbSoundConditions:
        addValueList(1);
        break;
    case HbContactChapters: {
        list->addItem(QStringLiteral("Все разделы"));
        // SectionCount is one past the last section number, so the id of "all sections" cannot
        // clash with a real one.
        list->setItemData(0, QString::number(SectionCount), IdRole);
        list->setItemData(0, QVariant::fromValue(TDataEnum {SectionCount, QStringLiteral("Все разделы"), QStringLiteral("all")}));
        for (int k = 0; k < SectionCount; ++k) {
            int volume = -1, chapter = -1;
            // Half-cuts and constructor sets keep the contacts of cars; a
            // section that no volume shows is not offered either.
            if (k == 4 || k == 6 || !VolumeOfSection(k, &volume, &chapter))
                continue;
            const RVolum& v = Volumes[volume][chapter];
            const QString name = v.desc.trimmed().isEmpty() ? v.volume : v.volume + QStringLiteral("/") + v.desc;
            // The row is not the section number: the first item and the skipped sections shift it.
            // If all other sections are shown, section 7 lands in row 6, so readers must go by the
            // stored id.
            const int i = list->count();
            list->addItem(name);
            list->setItemData(i, QString::number(k), IdRole);
            list->setItemData(i, QVariant::fromValue(TDataEnum {k, name, SectionCodes[k]}));
        }
        list->setEnabled(list->count() > 0);
        break;
    }
    default:
        break;
    }
}

} // namespace

QString HandbookSql(int step)
{
    // Indexed by the step number itself, with index 0 as filler. The entries must stay in the
    // order of HandbookStep, and a new step needs its entry at its own index, a nullptr if it has
    // no SQL.
    static const char* const sql[HbStepCount + 1] = {
        nullptr,
        nullptr,
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_auto_%\" ORDER BY NAME",
        "SELECT * FROM S_NAME_ENGINE ORDER BY NAME",
        "SELECT * FROM S_NAME_TRANS ORDER BY NAME",
        "SELECT * FROM S_NAME_HELM ORDER BY NAME",
        "SELECT * FROM S_TYPEAUTO ORDER BY NAME",
        "SELECT * FROM S_DRIVING_GEAR ORDER BY NAME",
        "SELECT * FROM S_COLOR ORDER BY NAME",
        "SELECT * FROM S_TOWN ORDER BY NAME",
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_power_%\" ORDER BY NAME",
        "SELECT * FROM s_typepower ORDER BY NAME",
        "SELECT id, name FROM s_compl",
        "SELECT id, name FROM s_pos_FR",
        "SELECT id, name FROM s_pos_RL",
        "SELECT id, name FROM s_pos_UL",
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_moto_%\" ORDER BY NAME",
        "SELECT * FROM S_TYPEMOTO ORDER BY NAME",
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_water_%\" ORDER BY NAME",
        "SELECT * FROM S_FIRMS WHERE type_of_firm like \"%_sound_%\" ORDER BY NAME",
        "SELECT * FROM S_TYPEWATER ORDER BY NAME",
        "SELECT * FROM S_LENGTH",
        "SELECT * FROM s_typetuning_category ORDER BY name",
        "SELECT * FROM s_typecurrency ORDER BY id",
        nullptr,
        "SELECT * FROM s_typetyre_pcd ORDER BY name",
        "SELECT * FROM s_typetyre_size03 WHERE id_s_typetyre_category = \"1\" ORDER BY name",
        nullptr,
        "SELECT * FROM s_typetyre_weather ORDER BY id",
        nullptr,
        "SELECT * FROM s_typetyre_category ORDER BY id",
        "SELECT * FROM s_sound_type ORDER BY name",
        "SELECT id, name FROM s_typemotoparts_category ORDER BY name",
        nullptr,
    };
    if (step < 1 || step > HbStepCount || !sql[step])
        return QString();
    return QString::fromUtf8(sql[step]);
}

void RegisterHandbookList(const HandbookTarget& target)
{
    // A target without a list or with a step out of range is dropped silently.
    if (target.list && target.step >= 1 && target.step <= HbStepCount)
        registry().append(target);
}

// Removes the entries of destroyed lists first, then returns a copy, so a callback that registers
// another list while the result is walked does not disturb the loop.
QList<HandbookTarget> HandbookLists(int step)
{
    registry().removeIf([](const HandbookTarget& t) { return t.list.isNull(); });
    QList<HandbookTarget> r;
    for (const HandbookTarget& t : registry())
        if (t.step == step)
            r << t;
    return r;
}

namespace {

struct Declared {
    // Serves only as a key to compare; it is never dereferenced.
    const void* owner;
    HandbookTarget target;
};

QList<Declared>& declared()
{
    static QList<Declared> targets;
    return targets;
}

// The rows each step read at the last load, for the lists built after it.
struct LoadedRows {
    // Kept apart from the rows because a load that found no wanted step leaves them empty and
    // still counts as done.
    bool loaded = false;
    QHash<int, QList<Row>> rows;
};

LoadedRows& loadedRows()
{
    static LoadedRows r;
    return r;
}

// Fills one list from its step's rows and picks its item. A guarded pick is
// followed up (its models filled) only when checkGuarded; false when it
// failed (nothing picked, or its models not filled).
bool fillList(const HandbookTarget& t, const QList<Row>& rows, bool checkGuarded)
{
    QComboBox* list = t.list;
    // Held until the function returns, so the list sends no change signals while it is cleared,
    // filled and picked. What should follow a pick has to be done by afterPick.
    QSignalBlocker block(list);
    list->clear();
    // A list with its own fill skips everything below, including the lead item, the pick and
    // afterPick, and counts as successful.
    if (t.fill) {
        t.fill(list);
        return true;
    }
    if (HandbookSql(t.step).isEmpty())
        fixedFill(t.step, list);
    if (!t.leadText.isEmpty()) {
        list->addItem(t.leadText);
        list->setItemData(0, t.leadId, IdRole);
    }
    for (const Row& row : rows) {
        const int i = list->count();
        list->addItem(row.name);
        // The id is stored here as text for each step, the radius list included; there only the
        // number inside TDataEnum becomes 0.
        list->setItemData(i, row.id, IdRole);
        // The radius list keeps the names only.
        const int id = t.step == HbRadius ? 0 : row.id.toInt();
        list->setItemData(i, QVariant::fromValue(TDataEnum {id, row.name, QString()}));
    }
    // An empty pick means row 0 and "-" means none. For a text the search runs to the end, so the
    // last of several equal items wins, and row 0 stays when nothing matches.
    int pick = -1;
    if (t.pick.isEmpty()) {
        pick = 0;
    } else if (t.pick != QLatin1String("-")) {
        pick = 0;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i) == t.pick)
                pick = i;
    }
    // In an empty list row 0 does not exist, so the index becomes -1, which is what the guarded
    // check below treats as a failure.
    list->setCurrentIndex(pick < list->count() ? pick : -1);
    list->setEditText(list->currentText());
    // With checkGuarded off the list keeps its items and pick, but afterPick is not run and no
    // failure is reported.
    if (t.guarded)
        return !checkGuarded || (list->currentIndex() >= 0 && (!t.afterPick || t.afterPick()));
    // For an unguarded list the result of afterPick is ignored.
    if (t.afterPick)
        t.afterPick();
    return true;
}

// A declared list's guarded pick: it fails exactly when the list would stay
// empty (a picked maker always fills its models).
bool declaredPickHolds(const HandbookTarget& t, const QList<Row>& rows)
{
    if (!t.leadText.isEmpty() || !rows.isEmpty() || t.fill)
        return true;
    if (!HandbookSql(t.step).isEmpty())
        return false;
    // There is no list to look at yet, so a temporary one is filled to see whether the fixed step
    // yields items. HbTyreSizes adds none and therefore fails.
    QComboBox scratch;
    fixedFill(t.step, &scratch);
    return scratch.count() > 0;
}

} // namespace

// The list pointer may be null here, as only the step and the pick settings are used. Declaring
// the same targets again adds them twice, so an owner should forget its old ones first.
void DeclareHandbookLists(const void* owner, const QList<HandbookTarget>& targets)
{
    for (const HandbookTarget& t : targets)
        if (t.step >= 1 && t.step <= HbStepCount)
            declared().append(Declared {owner, t});
}

void ForgetDeclaredLists(const void* owner)
{
    declared().removeIf([owner](const Declared& d) { return owner == nullptr || d.owner == owner; });
}

// Clears the loaded flag with the rows, so FillBuiltLateLists does nothing until the next load.
void ForgetLoadedHandbooks() { loadedRows() = LoadedRows(); }

void LoadHandbooks()
{
    // Gathered locally and handed over at the end, so code run during the load, such as an
    // afterPick, still sees the rows of the previous load.
    LoadedRows loaded;
    loaded.loaded = true;
    for (int step = 1; step <= HbStepCount; ++step) {
        const QList<HandbookTarget> targets = HandbookLists(step);
        QList<HandbookTarget> pending;
        for (const Declared& d : declared())
            if (d.target.step == step)
                pending << d.target;
        // A step nobody wants costs no query and gets no entry in the kept rows.
        if (targets.isEmpty() && pending.isEmpty())
            continue;
        const QList<Row> rows = readRows(step);
        loaded.rows.insert(step, rows);
        // Reset for each step, so the message appears at most once per step, and two failing steps
        // show it twice.
        bool blockFailed = false;
        const auto guard = [&blockFailed](bool ok) {
            // One failure ends the block of the step's guarded picks.
            if (!ok) {
                blockFailed = true;
                SkinMessageDlg(kInitFailed, ftInformation, {bOK});
            }
        };
        // Suppose three guarded lists without lead items share a step whose table is empty: the
        // first shows the message, the other two are filled with checkGuarded off, and the
        // declared ones below are skipped.
        for (const HandbookTarget& t : targets)
            guard(fillList(t, rows, !blockFailed));
        for (const HandbookTarget& t : pending)
            if (t.guarded && !blockFailed)
                guard(declaredPickHolds(t, rows));
    }
    loadedRows() = std::move(loaded);
}

void FillBuiltLateLists(const QList<QComboBox*>& lists)
{
    if (!loadedRows().loaded)
        return;
    // Goes by step number, not by the order of the argument, so late lists are filled in the same
    // sequence as in LoadHandbooks.
    for (int step = 1; step <= HbStepCount; ++step)
        for (const HandbookTarget& t : HandbookLists(step)) {
            if (!lists.contains(t.list.data()))
                continue;
            auto it = loadedRows().rows.find(step);
            // A step that was not wanted during the load is read now, and its rows are kept, so
            // the next late dialog needs no query.
            if (it == loadedRows().rows.end())
                it = loadedRows().rows.insert(step, readRows(step));
            // Guarded picks are followed up here too, but the result is dropped, which is why a
            // failure shows no message.
            fillList(t, it.value(), true);
        }
}

} // namespace vx
