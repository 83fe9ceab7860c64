#pragma once
// The reference lists of the ad dialogs, filled once per start from the
// reference tables (s_firms, s_typeauto, s_town ...).
//
// The loader runs numbered steps in a fixed order; each step is one SELECT
// (or a fixed fill) whose rows go into every list registered for that step.
// A dialog registers its lists when it is created (TAdDialog does it for the
// controls whose ControlDesc names a step), so a new dialog only names the
// steps of its lists.
#include <QComboBox>
#include <QPointer>
#include <QString>
#include <functional>

namespace vx {

// Loader steps (the order the lists are filled in).
enum HandbookStep {
    HbPartsYears = 1,      // no SQL: the years
    HbAutoFirms = 2,
    HbEngineNames = 3,
    HbTransNames = 4,
    HbHelmNames = 5,
    HbAutoTypes = 6,
    HbDrivingGear = 7,
    HbColors = 8,
    HbTowns = 9,
    HbPowerFirms = 10,
    HbPowerTypes = 11,
    HbCompl = 12,
    HbPosFR = 13,
    HbPosRL = 14,
    HbPosUL = 15,
    HbMotoFirms = 16,
    HbMotoTypes = 17,
    HbWaterFirms = 18,
    HbSoundFirms = 19,
    HbWaterTypes = 20,
    HbLengths = 21,        // the row with id "1" is left out
    HbTuningCategories = 22,
    HbCurrencies = 23,
    HbTyreSizes = 24,      // no SQL: emptied only
    HbPcd = 25,
    HbRadius = 26,
    HbTyreCounts = 27,     // no SQL
    HbSeasons = 28,
    HbSoundConditions = 29,// no SQL
    HbTyreCategories = 30,
    HbSoundTypes = 31,
    HbMotoPartCategories = 32,
    HbContactChapters = 33,// no SQL
    HbStepCount = 33
};

// The SELECT of a step; empty for the steps without one.
QString HandbookSql(int step);

// One list the loader fills. Every item carries its reference id (IdRole of
// AdDialog.h) and a TDataEnum with the id and the name (item data).
struct HandbookTarget {
    int step = 0;
    QPointer<QComboBox> list;
    // An item put before the rows, with its id ("-1"); no object.
    QString leadText, leadId;
    // After loading: "" the first item, "-" none, else the last item of that
    // text (the first item when there is none).
    QString pick;
    // Run once the item is picked (the models of the picked maker); false
    // reports a failure, as does picking in an empty list when guarded.
    std::function<bool()> afterPick;
    bool guarded = false;
    // Steps without SQL: fills the list itself.
    std::function<void(QComboBox*)> fill;
};

// Registers a list; lists whose window is gone are dropped by themselves.
void RegisterHandbookList(const HandbookTarget& target);
// The registered lists of a step (the living ones).
QList<HandbookTarget> HandbookLists(int step);

// Fills every registered list from the database (query slot 1). A guarded
// pick that fails shows "В процессе инициализации программы произошла
// ошибка.\r\nРекомендуется обновить справочники." once and loading goes on.
void LoadHandbooks();

// A dialog that is built only when first needed declares the lists its
// description names (no list yet): the loader reads their steps as well and
// reports a failed guarded pick among them as it would for built lists.
void DeclareHandbookLists(const void* owner, const QList<HandbookTarget>& targets);
// nullptr forgets every declaration.
void ForgetDeclaredLists(const void* owner);
// Fills lists built after the loader ran (of a dialog built late) from the
// rows the loader read then, as the loader would have filled them; no
// message. Nothing when the loader has not run since the last forget.
void FillBuiltLateLists(const QList<QComboBox*>& lists);
void ForgetLoadedHandbooks();

} // namespace vx
