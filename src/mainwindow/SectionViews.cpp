#include "mainwindow/SectionViews.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/GridHelpers.h"
#include "mainwindow/GridScroll.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "mainwindow/Volumes.h"
#include "platform/Format.h"
#include "sections/ColumnDescriptors.h"
#include "sections/DM.h"
#include "sections/Filters.h"
#include "sections/SData2.h"
#include "sections/SectionModel.h"
#include "sections/SectionSql.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

namespace vx {

namespace {

bool validSection(int k) { return k >= 0 && k < SectionCount; }

// The replace map of a display column: field=value=shown text[=command].
struct ReplaceMap {
    QString field;
    QString value;
    QString shown;
    bool replaceMode = false;
};

ReplaceMap parseReplace(const QString& text)
{
    ReplaceMap m;
    const QStringList items = ReadDelimitedList(text, u'=');
    if (items.size() < 3)
        return m;
    m.field = items[0];
    m.value = items[1];
    m.shown = QString(items[2]).remove(u'#');
    m.replaceMode = items.size() > 3 && items[3].toLower() == QLatin1String("replace");
    return m;
}

// The decoded text of a column; empty when the query has no such column.
bool hasColumn(const Query& q, const QString& name)
{
    for (int i = 0; i < q.FieldCount(); ++i)
        if (q.FieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString decoded(const Query& q, const QString& column)
{
    return UnicodeToStr(q.FieldByName(column).asString());
}

double readNumber(const QString& text)
{
    double v = 0;
    return StrToFloat(text.trimmed(), &v) ? v : 0.0;
}

// A number with a blank between thousands and "," before the decimals.
QString numberText(double value, int decimals)
{
    const QString plain = QString::number(std::fabs(value), 'f', decimals);
    const int dot = plain.indexOf(u'.');
    QString whole = dot < 0 ? plain : plain.left(dot);
    const QString fraction = dot < 0 ? QString() : plain.mid(dot + 1);
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u' ');
    QString r = (value < 0 && std::fabs(value) >= 0.5 * std::pow(10.0, -decimals) ? QStringLiteral("-") : QString()) + whole;
    if (!fraction.isEmpty())
        r += u',' + fraction;
    return r;
}

// The suffix of a stored tyre size ("185/65/14 LT ").
QString tyreSizeSuffix(const QString& size)
{
    QString width, profile, diameter, suffix;
    SplitTyreSize(size, width, profile, diameter, suffix);
    return suffix;
}

QString sortField(int k) { return Sorts[k].field; }

TFrmMain::SectionControls* controls(int k)
{
    if (!FrmMain || !validSection(k) || FrmMain->Sections.size() <= k)
        return nullptr;
    return &FrmMain->Sections[k];
}

class WaitCursor {
public:
    WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

// ---- texts ----

QString SectionSelectSql(int k)
{
    if (!validSection(k) || SelectLists[k].isEmpty())
        return QString();
    const QString where0 = WhereLists[k].isEmpty() ? QString() : WhereLists[k].value(SectionWhere);
    return SelectLists[k].value(GridSelect) + QStringLiteral(" WHERE ") + where0
        + QStringLiteral(" (bs.local_param <> \"del\") and ( bs.id_user=\"") + GetProgramId() + QStringLiteral("\")")
        + QLatin1Char(' ') + SearchWhere[k] + QLatin1Char(' ') + StateWhere[k] + QLatin1Char(' ') + FilterWhere[k]
        + QLatin1Char(' ') + QStringLiteral("order by ") + sortField(k);
}

QString FormatSubField(const QString& item, const Query& q)
{
    if (item.isEmpty())
        return QString(); // an empty item never names a column
    if (item.startsWith(u'#') && item.endsWith(u'#'))
        return QString(item).remove(u'#');
    if (item.startsWith(u'!')) {
        const QString rest = QString(item).remove(u'!');
        if (rest.isEmpty())
            return QString();
        const QChar form = rest.at(0);
        const QString text = decoded(q, rest.mid(1));
        if (form == u'c') {
            const bool fractional = text.contains(u',') || text.contains(u'.');
            return numberText(readNumber(text), fractional ? 2 : 0);
        }
        if (form == u'd')
            return DayNumberToDateTime(readNumber(text)).toString(QStringLiteral("dd.MM.yyyy"));
        return QString();
    }
    return decoded(q, item);
}

QString ColumnDisplayValue(const RConvert& d, const Query& q)
{
    const ReplaceMap map = parseReplace(d.Replace);
    if (!d.DestField.contains(u'+')) {
        const QString value = decoded(q, d.DestField);
        if (map.replaceMode && d.DestField.compare(map.field, Qt::CaseInsensitive) == 0
            && value.compare(map.value, Qt::CaseInsensitive) == 0)
            return map.shown;
        return value;
    }
    const QStringList items = ReadDelimitedList(d.DestField, u'+');
    if (map.replaceMode) {
        bool listed = false;
        for (const QString& item : items) {
            const QString name = item.startsWith(u'!') ? item.mid(2) : item;
            if (name.compare(map.field, Qt::CaseInsensitive) == 0)
                listed = true;
        }
        if (listed && hasColumn(q, map.field) && decoded(q, map.field).compare(map.value, Qt::CaseInsensitive) == 0)
            return map.shown;
    }
    QString result;
    for (const QString& item : items) {
        const QString lower = !item.isEmpty() && hasColumn(q, item) ? decoded(q, item).toLower() : QString();
        if (item == map.field && lower == map.value.toLower())
            result += map.shown;
        else
            result += FormatSubField(item, q);
    }
    return result;
}

QString CellDisplayText(int k, int c, const QString& v)
{
    if (!validSection(k))
        return v;
    if (c == PhotoCols[k])
        return v.isEmpty() ? QStringLiteral("Нет") : QString();
    if (c == SaledCols[k])
        return v == QLatin1String("1") ? QStringLiteral("Продано") : QString();
    if (c == PriceCols[k])
        return v == QLatin1String("0") ? QStringLiteral("Торг") : v;
    if (c == ComplCols[k])
        return NTCBRealToList(v, 2);
    if (c == UseCols[k])
        return NTCBRealToList(v, 1);
    if (c == CategCols[k]) {
        const QVector<RLikeValues> like = LikeValueLists.value(0);
        const int entry = tyreSizeSuffix(v).toUpper().trimmed() == QLatin1String("LT") ? 0 : 1;
        return entry < like.size() ? like[entry].ListValues : QString();
    }
    return v;
}

QString CountLabelText(qint64 count)
{
    return QStringLiteral("(") + QString::number(count) + QStringLiteral(" объявлени") + WordEnding(count)
        + QStringLiteral(")");
}

QString ServerStatusText(const QString& localValue, const QString& serverId)
{
    const bool hasId = !serverId.isEmpty();
    if ((localValue == QLatin1String("1") || localValue == QLatin1String("2")) && hasId)
        return QStringLiteral("Объявление размещено на сервере");
    if (localValue == QLatin1String("1"))
        return QStringLiteral("Объявление размещено на сервере, но не получено подтверждение");
    if (localValue == QLatin1String("0"))
        return QStringLiteral("Объявление не размещено на сервере");
    return QString();
}

QVector<QStringList> ReadGridRows(int k, const QString& condition, const QVariantList& binds, const QString& order)
{
    QVector<QStringList> rows;
    if (!validSection(k) || SelectLists[k].isEmpty() || !DtModMain())
        return rows;
    const QString where0 = WhereLists[k].isEmpty() ? QString() : WhereLists[k].value(SectionWhere);
    const QString sql = SelectLists[k].value(GridSelect) + QStringLiteral(" WHERE ") + where0 + QLatin1Char(' ')
        + condition + QStringLiteral(" ORDER BY ") + order;
    Query q(DtModMain()->DB1.select(sql, binds));
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList row;
        for (const RConvert& d : ColumnConverts[k])
            row << ColumnDisplayValue(d, q);
        rows.push_back(row);
    }
    return rows;
}

bool ReadSectionRows(int k)
{
    if (!validSection(k))
        return false;
    QVector<QStringList>& rows = SectionRows[k];
    rows.clear();
    const QString sql = SectionSelectSql(k);
    QuerySlot& pump = DtModMain()->SDataPump;
    pump.release();
    pump.open(sql);
    if (!pump.lastError().isEmpty() || !pump.clientSet().Active()) {
        WriteToLogSQ(pump.lastError() + QStringLiteral(" ") + sql);
        return false;
    }
    try {
        const int count = pump.clientSet().RecordCount();
        rows.reserve(count);
        Query& q = pump.query();
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList row;
            for (const RConvert& d : ColumnConverts[k])
                row << ColumnDisplayValue(d, q);
            rows.push_back(row);
        }
    } catch (const std::exception& e) {
        rows.clear();
        WriteToLogSQ(QString::fromUtf8(e.what()) + QStringLiteral(" ") + sql);
        return false;
    }
    return true;
}

QVector<QVector<int>> ColumnWidthsFromSettings(const QVector<int>& dataColumns, const QVector<QVector<int>>& captionWidths)
{
    QVector<QVector<int>> widths;
    for (int cols : dataColumns)
        widths.push_back(QVector<int>(std::max(cols, 0), 50));
    int n = 0;
    for (int g = 0; g < dataColumns.size(); ++g)
        for (int c = 0; c < dataColumns[g]; ++c) {
            ++n;
            const QString key = QString::number(n);
            const QString v = InfoGet(QStringLiteral("Grid"), key, QStringLiteral("-1"));
            if (v != key) {
                int wg = 0, wc = 0, w = 0;
                if (v.size() == 10 && UnpackHexTriple(v, wg, wc, w) && wg < widths.size() && wc < widths[wg].size())
                    widths[wg][wc] = w;
            } else {
                widths[g][c] = captionWidths.value(g).value(c) + 32;
            }
        }
    return widths;
}

void WriteColumnWidths(const QVector<QVector<int>>& widths)
{
    int n = 0;
    for (int g = 0; g < widths.size(); ++g)
        for (int c = 0; c < widths[g].size(); ++c)
            InfoSave(QStringLiteral("Grid"), QString::number(++n), PackHexTriple(g, c, widths[g][c]));
}

// ---- the main window's grids ----

void SetupSectionGrids()
{
    if (!FrmMain || FrmMain->Sections.size() < SectionCount)
        return;
    QVector<int> dataColumns;
    QVector<QVector<int>> captionWidths;
    for (int k = 0; k < SectionCount; ++k) {
        TSectionGrid* grid = FrmMain->Sections[k].grid;
        const int cols = ColumnConverts[k].size();
        QStringList captions = ColumnCaptions[k].mid(0, cols);
        while (captions.size() < cols)
            captions << QString();
        grid->sectionModel()->setColumns(captions);
        dataColumns << std::max(cols - 1, 0);
        QVector<int> widths;
        for (int c = 0; c < cols - 1; ++c)
            widths << grid->fontMetrics().horizontalAdvance(captions[c]);
        captionWidths << widths;
    }
    const QVector<QVector<int>> widths = ColumnWidthsFromSettings(dataColumns, captionWidths);
    for (int k = 0; k < SectionCount; ++k) {
        TSectionGrid* grid = FrmMain->Sections[k].grid;
        for (int c = 0; c < widths[k].size(); ++c)
            grid->setColumnWidth(c, widths[k][c]);
        if (grid->columnCount() > 0)
            grid->setColumnWidth(grid->columnCount() - 1, 1);
    }
}

void SaveColumnWidths()
{
    if (!FrmMain || FrmMain->Sections.size() < SectionCount || ColumnConverts[0].isEmpty())
        return;
    QVector<QVector<int>> widths;
    for (int k = 0; k < SectionCount; ++k) {
        TSectionGrid* grid = FrmMain->Sections[k].grid;
        QVector<int> w;
        for (int c = 0; c < grid->columnCount() - 1; ++c)
            w << grid->columnWidth(c);
        widths << w;
    }
    try {
        WriteColumnWidths(widths);
    } catch (const std::exception&) {
        // A settings file that cannot be written keeps the old widths.
    }
}

void LoadSection(int k)
{
    if (!validSection(k))
        return;
    WaitCursor wait;
    ReadSectionRows(k);
    FillSectionGrid(k, -1);
    RefreshSectionView(k);
    if (SectionRows[k].isEmpty())
        if (TFrmMain::SectionControls* c = controls(k))
            c->grid->viewport()->update();
}

void LoadAllSections(const QString&)
{
    WaitCursor wait;
    const QStringList order = SectionLoadList.isEmpty() ? QStringList() : SectionLoadList;
    for (const QString& entry : order) {
        bool ok = false;
        const int k = entry.toInt(&ok);
        if (!ok || !validSection(k))
            continue;
        ReadSectionRows(k);
        FillSectionGrid(k, -1);
        RefreshSectionView(k);
    }
    SectionsLoaded = true;
}

void FillSectionGrid(int k, int mode)
{
    TFrmMain::SectionControls* c = controls(k);
    if (!c)
        return;
    TSectionGrid* grid = c->grid;
    const bool empty = SectionRows[k].isEmpty();
    for (QPushButton* b : {FrmMain->DeleteNoticeBtn, FrmMain->EditNoticeBtn, FrmMain->SeldNoticeBtn})
        if (k == CurrentSection)
            b->setEnabled(!empty);
    if (empty && k == CurrentSection)
        FrmMain->spSkinPanel2->hide();
    // The grid shows the rows as they are; a fill only tells it they changed.
    if (mode != 1)
        grid->reloadRows();
    else
        grid->sectionModel()->rowsChanged(int(SectionRows[k].size()), -1);
    RowSel[k].currRow = std::max(grid->currentRow(), 0) + 1;
}

void RefreshGridRows(int k, int gridRow, const QString& mode)
{
    TFrmMain::SectionControls* c = controls(k);
    if (!c)
        return;
    TSectionGrid* grid = c->grid;
    const int count = int(SectionRows[k].size());
    int from = count, to = -1;
    if (mode == QLatin1String("insert last") && gridRow == count)
        from = to = gridRow - 1;
    else if (mode == QLatin1String("update part"))
        from = std::max(gridRow, 0), to = count - 1;
    else if (mode == QLatin1String("update row"))
        from = to = gridRow - 1;
    if (count == 0)
        from = 0, to = 0; // the blank row of an empty section
    grid->sectionModel()->rowsChanged(from, to);
    RowSel[k].currRow = std::max(grid->currentRow(), 0) + 1;
    RefreshSectionView(k);
    grid->viewport()->update();
}

void RefreshSectionView(int k)
{
    TFrmMain::SectionControls* c = controls(k);
    if (!c || ColumnConverts[k].isEmpty())
        return;
    TFrmMain* w = FrmMain;
    const QVector<QStringList>& rows = SectionRows[k];
    const bool current = k == CurrentSection;
    if (rows.isEmpty()) {
        if (current)
            w->spSkinStatusPanel1->clear();
    } else {
        const int s = std::clamp(c->grid->currentRow() + 1, 1, int(rows.size()));
        const QStringList& row = rows[s - 1];
        if (current) {
            const bool sold = row.value(SaledCols[k]) == QLatin1String("1");
            w->SeldNoticeBtn->setText(sold ? QStringLiteral("Возврат") : QStringLiteral("Продать"));
            w->SeldNoticeBtn->setToolTip(sold ? QStringLiteral("Отметить объявление как \"Не проданное\"")
                                              : QStringLiteral("Отметить объявление как \"Проданное\""));
            w->spSkinPanel2->setVisible(!sold && !w->SeldNoticeBtn->isHidden());
            w->SeldNoticeBtn->setMinimumWidth(w->SeldNoticeBtn->fontMetrics().horizontalAdvance(w->SeldNoticeBtn->text()) + 25);
            w->spSkinStatusPanel1->setText(ServerStatusText(row.value(LocalValueCols[k]), row.value(ServerIdCols[k])));
        }
    }
    c->countLabel->setText(CountLabelText(rows.size()));
    UpdateVerticalBarRange(k);

    // A switched-off chapter leaves its section's rows visible but unusable.
    const RVolum* chapter = nullptr;
    int v = -1, ch = -1;
    if (VolumeOfSection(k, &v, &ch))
        chapter = &Volumes[v][ch];
    const bool hidden = chapter && chapter->ex == ChapterHidden;
    if (chapter) {
        if (current)
            for (QPushButton* b : {w->AddNoticeBtn, w->EditNoticeBtn, w->SeldNoticeBtn, w->DeleteNoticeBtn, w->towwwBtn})
                b->setEnabled(!hidden);
        for (QWidget* x : std::initializer_list<QWidget*>{c->modeLabel, c->countLabel, c->filter, c->clearLbl,
                 c->findEx, c->find, c->editFind})
            x->setEnabled(!hidden);
        if (hidden && current)
            w->spSkinPanel2->hide();
    }
    if (!hidden)
        FillSectionGrid(k, 1);
}

void SetStateFilter(int section, int state)
{
    if (SetStateWhere(section, state))
        LoadSection(section);
}

} // namespace vx
