/*
 * Turns one stored tyre size into three list selections plus a hidden suffix, and back again. For
 * an edited ad RestoreTyreSize splits the stored text, selects the items and notes on each list
 * any spelling that differs from its item. On saving, the column's composer reads the lists
 * through sizeText, which prefers that noted spelling, and joins the parts with ComposeTyreSize.
 * The category list governs all of this: changing it clears the suffix, so the size has to be
 * restored after the category. The set and year lists are described here as well, independently of
 * the size.
 */
#include "adforms/parts/TyreLists.h"

#include "adforms/common/HandBooks.h"
#include "mainwindow/GridHelpers.h"

#include <QComboBox>
#include <QLineEdit>

namespace vx {

// "6,5" is looked up as "6.5" and "6.5" as "6,5". The caller tries the unswapped text first, as
// this function does not.
bool SelectBySeparatorSwap(const QString& text, QComboBox* list)
{
    if (!list)
        return false;
    QString swapped;
    if (text.contains(QLatin1Char(',')))
        swapped = QString(text).replace(QLatin1Char(','), QLatin1Char('.'));
    else if (text.contains(QLatin1Char('.')))
        swapped = QString(text).replace(QLatin1Char('.'), QLatin1Char(','));
    else
        return false;
    // A failed search gives -1, which also drops the selection the list had before.
    const int at = list->findText(swapped, Qt::MatchExactly);
    list->setCurrentIndex(at);
    return at >= 0;
}

namespace {

const QString kSuffix = QStringLiteral("fSizeAP");
const QString kSizeLists[3] = {QStringLiteral("CBSize1"), QStringLiteral("CBSize2"), QStringLiteral("CBSize3")};

int findItem(const QComboBox* list, const QString& text)
{
    // An empty part counts as not found, even if the list has an item with empty text.
    return text.isEmpty() ? -1 : list->findText(text, Qt::MatchExactly);
}

// Finds the item without changing the list: the text itself, else with the
// other decimal separator.
int findSizeItem(const QComboBox* list, const QString& text)
{
    int at = findItem(list, text);
    if (at < 0 && text.contains(QLatin1Char(',')))
        at = findItem(list, QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
    else if (at < 0 && text.contains(QLatin1Char('.')))
        at = findItem(list, QString(text).replace(QLatin1Char('.'), QLatin1Char(',')));
    return at;
}

// An edited ad's size part found through the other decimal separator keeps
// the spelling it was stored with while its item stays chosen, so that an
// unchanged save stores the size as it was: the item's text and the stored
// text, on the list.
const char* const kStoredSpelling = "vxStoredSpelling";

void keepSpelling(QComboBox* list, const QString& stored)
{
    // With "6,5" stored and the item "6.5" chosen, the pair {"6.5", "6,5"} is kept. An exact match
    // writes nothing, so a pair left from an earlier ad must be cleared beforehand.
    if (list->currentIndex() >= 0 && list->currentText() != stored)
        list->setProperty(kStoredSpelling, QStringList {list->currentText(), stored});
}

// The text a size list gives the size: the stored spelling of an edited ad
// while its item is chosen, else the shown text.
QString sizeText(const TAdDialog& d, const QString& name)
{
    const QComboBox* list = d.combo(name);
    if (!list)
        return QString();
    const QStringList spelling = list->property(kStoredSpelling).toStringList();
    // An unset property gives an empty list, hence the size test. Once another item is picked its
    // text no longer equals the first entry and the shown text is used; picking the first item
    // again brings the stored spelling back.
    if (d.mode() == AdMode::Edit && spelling.size() == 2 && list->currentIndex() >= 0
        && list->currentText() == spelling[0])
        return spelling[1];
    return list->currentText();
}

void showPlaceholder(QComboBox* list, const QString& placeholder)
{
    // The order matters: dropping the selection empties the edit field, so the placeholder has to
    // be written afterwards.
    list->setCurrentIndex(-1);
    list->setEditText(placeholder);
}

} // namespace

bool SelectSizeItem(QComboBox* list, const QString& text, const QString& placeholder)
{
    if (!list)
        return false;
    const int at = findItem(list, text);
    if (at >= 0)
        list->setCurrentIndex(at);
    else if (!SelectBySeparatorSwap(text, list))
        showPlaceholder(list, placeholder);
    return list->currentIndex() >= 0;
}

// "205", "55", "R16" and "LT" give "205/55/R16 LT ". With the radius "R16 LT" the tail is dropped
// and the result ends in two blanks, as it does with no suffix at all.
QString ComposeTyreSize(const QString& width, const QString& profile, const QString& radius, const QString& suffix)
{
    QString tail = suffix.trimmed();
    if (!tail.isEmpty() && radius.trimmed().endsWith(tail, Qt::CaseInsensitive))
        tail.clear();
    return width + QLatin1Char('/') + profile + QLatin1Char('/') + radius + QLatin1Char(' ') + tail + QLatin1Char(' ');
}

QList<ControlDesc> TyreSizeControls(const QString& page, int column, const QString& caption, const QString& category)
{
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE id_s_typetyre_category = \"%2\" ORDER BY name");
    const auto size = [&](int n, const QString& table, const QString& placeholder) {
        Ctl c(kSizeLists[n], CtlKind::PickList, page, column, n == 0 ? caption : QString());
        if (n > 0)
            c.beside(80);
        else
            c.wide(80);
        // The two-argument arg() replaces both markers in one pass, so the "%1" put in for the
        // category survives as a marker in the query passed to follows().
        return c.follows(category, sql.arg(table, QStringLiteral("%1")))
            .dropsOnEntry()
            .placeholderText(placeholder)
            .loadedBy(HbTyreSizes, QStringLiteral("-"));
    };
    return {
        size(0, QStringLiteral("s_typetyre_size01"), TyreWidthPlaceholder),
        size(1, QStringLiteral("s_typetyre_size02"), TyreProfilePlaceholder),
        size(2, QStringLiteral("s_typetyre_size03"), TyreRadiusPlaceholder),
        Ctl(kSuffix, CtlKind::Edit, page, column).max(255).keys(KeyFilter::NoPipe).invisible(),
    };
}

void RestoreTyreSize(TAdDialog& d, const QString& stored)
{
    QString width, profile, radius, suffix;
    SplitTyreSize(stored, width, profile, radius, suffix);
    radius = radius.trimmed();
    // The lists outlive a single restore, and a spelling noted for the previous size must not be
    // applied to this one.
    for (const QString& name : kSizeLists)
        if (QComboBox* list = d.combo(name))
            list->setProperty(kStoredSpelling, QVariant());
    // A missing list makes SelectSizeItem return false, so keepSpelling is not reached with null.
    if (QComboBox* list = d.combo(kSizeLists[0]); SelectSizeItem(list, width.trimmed(), TyreWidthPlaceholder))
        keepSpelling(list, width.trimmed());
    if (QComboBox* list = d.combo(kSizeLists[1]); SelectSizeItem(list, profile.trimmed(), TyreProfilePlaceholder))
        keepSpelling(list, profile.trimmed());
    QComboBox* radiusList = d.combo(kSizeLists[2]);
    QLineEdit* suffixEdit = d.edit(kSuffix);
    if (!radiusList)
        return;
    // A radius item may carry the suffix itself ("R16 LT"); then the suffix
    // is not kept apart, so that it is not written twice.
    int at = -1;
    // For "R16" with suffix "LT" the item "R16 LT" is tried first, then "R16". The search leaves
    // the list alone, so the first failed attempt does not disturb the selection.
    if (!suffix.isEmpty())
        at = findSizeItem(radiusList, radius + QLatin1Char(' ') + suffix);
    const bool suffixInItem = at >= 0;
    if (at < 0)
        at = findSizeItem(radiusList, radius);
    if (at >= 0) {
        radiusList->setCurrentIndex(at);
        keepSpelling(radiusList, suffixInItem ? radius + QLatin1Char(' ') + suffix : radius);
    } else {
        showPlaceholder(radiusList, TyreRadiusPlaceholder);
    }
    // If the item is "R16 LT" the edit is emptied; if it is plain "R16", or nothing matched, the
    // edit receives "LT" and the suffix is not lost.
    if (suffixEdit)
        suffixEdit->setText(suffixInItem ? QString() : suffix);
}

ColumnDesc TyreSizeColumn()
{
    // readLast() is needed because restoring the category fires the handler of FollowTyreCategory,
    // which would wipe a suffix restored earlier.
    return Col("tr_size", {kSizeLists[0], kSizeLists[1], kSizeLists[2], kSuffix})
        .composedBy(
            [](const TAdDialog& d) {
                return ComposeTyreSize(sizeText(d, kSizeLists[0]), sizeText(d, kSizeLists[1]), sizeText(d, kSizeLists[2]),
                    d.edit(kSuffix) ? d.edit(kSuffix)->text() : QString());
            },
            RestoreTyreSize)
        .readLast();
}

ColumnDesc TyreSuffixReset() { return Col({}, {kSuffix}).reset(ResetKind::Clear); }

void FollowTyreCategory(TAdDialog& d, const QString& category)
{
    QComboBox* list = d.combo(category);
    if (!list)
        return;
    const auto follow = [&d, list] {
        const bool enabled = list->currentIndex() >= 0;
        for (const QString& name : kSizeLists)
            if (QWidget* w = d.control(name))
                w->setEnabled(enabled);
        // The suffix goes on every change, also from one category to another, since it belonged to
        // a size of the old one.
        if (QLineEdit* suffix = d.edit(kSuffix)) {
            suffix->setEnabled(enabled);
            suffix->clear();
        }
    };
    // The dialog is the context object, so the connection ends with it and the captured reference
    // is not used afterwards.
    QObject::connect(list, &QComboBox::currentIndexChanged, &d, follow);
    // Runs once directly, because no signal reports the selection the list already has.
    follow();
}

ColumnDesc SizeTextColumn(const QString& column, const QString& list, const QString& placeholder)
{
    // The lambdas hold copies of the names because they run long after this call returns. No
    // stored spelling is kept here: "6,5" matched to the item "6.5" reads back as "6.5".
    return Col(column, {list})
        .composedBy([list](const TAdDialog& d) { return d.combo(list) ? d.combo(list)->currentText() : QString(); },
            [list, placeholder](TAdDialog& d, const QString& stored) { SelectSizeItem(d.combo(list), stored, placeholder); })
        .reset(ResetKind::Clear);
}

ControlDesc TyreSetControl(const QString& page, int column)
{
    return Ctl("CBCount", CtlKind::FixedList, page, column, QStringLiteral("Комплектность:"))
        .loadedBy(HbTyreCounts, QStringLiteral("-"));
}

ColumnDesc TyreSetColumn(const QString& key)
{
    // Resetting goes back to the remembered position instead of clearing the list; "0" is the
    // default for that setting.
    return Col("compl", {"CBCount"})
        .ofValueList(2)
        .remember(QStringLiteral("DEFAULT_DATA"), key, Remember::Index, QStringLiteral("0"))
        .reset(ResetKind::Setting);
}

ControlDesc TyreYearControl(const QString& page, int column)
{
    return Ctl("CBYear", CtlKind::FixedList, page, column, QStringLiteral("Год выпуска:")).years().leading(QStringLiteral("-"), {});
}

ColumnDesc TyreYearColumn()
{
    // orFirst() relies on TyreYearControl placing "-" at the head of the list, and the reset names
    // the same text. A change to that leading item has to be made in both functions.
    return Col("tr_year", {"CBYear"}, Codec::ShownText).orFirst().reset(ResetKind::Text, QStringLiteral("-"));
}

} // namespace vx
