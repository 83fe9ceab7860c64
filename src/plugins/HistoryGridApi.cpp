/*
 * Bridges a plain C function table to a Qt history grid, so that a plug-in can drive the grid
 * through an opaque pointer. A call finds its table by address, then the live grid's model, and
 * does its work there with C++ exceptions caught and kept as text for a later query. Events go the
 * other way: closures set on the model look up the plug-in's handler at the moment they fire.
 * Tables outlive their widgets, so a late call finds a table without a grid and gets 0. Nothing
 * here takes a lock, so calls belong on the grid's own GUI thread.
 */
#include "plugins/HistoryGridApi.h"

#include "plugins/GridComplex.h"

#include <QByteArray>
#include <QPointer>

#include <cstring>
#include <deque>
#include <exception>
#include <memory>

namespace vx {

namespace {

struct Table {
    // The plug-in holds the address of this member, and tableOf matches on that address, so a
    // Table must not be copied or moved once it is handed out.
    VxHistoryGrid api {};
    // Becomes null by itself when the widget is destroyed, which is what turns later calls into
    // no-ops.
    QPointer<TGridComplex> grid;
    QByteArray lastError;
    VxGridNotify onActivate = nullptr;
    void* activateContext = nullptr;
    VxGridNotify onDeactivate = nullptr;
    void* deactivateContext = nullptr;
    VxGridProgress onProgress = nullptr;
    void* progressContext = nullptr;
    VxGridCursorPosChange onCursor = nullptr;
    void* cursorContext = nullptr;
};

// Every table ever handed out; none is freed before the program ends.
std::deque<std::unique_ptr<Table>>& tables()
{
    // The unique_ptr keeps each Table at a fixed heap address, whatever the deque does as it
    // grows.
    static std::deque<std::unique_ptr<Table>> all;
    return all;
}

Table* tableOf(VxHistoryGrid* g)
{
    if (!g)
        return nullptr;
    // Compares addresses without reading through g, so a pointer that is not one of these tables
    // yields nullptr and is not dereferenced.
    for (const std::unique_ptr<Table>& t : tables())
        if (&t->api == g)
            return t.get();
    return nullptr;
}

// The grid of a table while its widget lives.
TGridExt* modelOf(Table* t) { return t && t->grid ? &t->grid->Grid() : nullptr; }

// Copies UTF-8 text into buf, cut at a whole character, always terminated;
// returns the full length.
int32_t copyText(const QByteArray& text, char* buf, int32_t size)
{
    if (buf && size > 0) {
        // One byte is kept for the terminator. With two Cyrillic letters (4 bytes) and size 4, n
        // starts at 3, where text[3] is a continuation byte; n drops to 2, a lead byte, so one
        // whole letter is copied and 4 is returned.
        qsizetype n = std::min<qsizetype>(text.size(), size - 1);
        // Do not end inside a multi-byte character.
        if (n < text.size())
            while (n > 0 && (uchar(text[n]) & 0xC0) == 0x80)
                --n;
        std::memcpy(buf, text.constData(), size_t(n));
        buf[n] = '\0';
    }
    // The length leaves out the terminator: a result of size or more means the text was cut, and a
    // full copy needs the result plus one. A null buf can be used to ask for the length first.
    return int32_t(std::min<qsizetype>(text.size(), INT32_MAX));
}

// Runs a model operation; a failure becomes the table's last error and 0.
// Reads leave the last error as it is.
template <typename F>
int32_t guarded(VxHistoryGrid* g, F&& work, bool operation = true)
{
    // Without a table or a living grid this returns 0 before touching the last error.
    Table* t = tableOf(g);
    TGridExt* m = modelOf(t);
    if (!m)
        return 0;
    try {
        // Cleared before the work, so after an operation returns 0 on a living grid, an empty
        // error means it was refused and a text means it threw.
        if (operation)
            t->lastError.clear();
        return work(*m) ? 1 : 0;
    } catch (const std::exception& e) {
        // Exceptions must stop here, since the caller is on the far side of a C interface. A read
        // that throws also replaces the text: the operation flag governs only the clearing.
        t->lastError = QByteArray(e.what());
    } catch (...) {
        t->lastError = QByteArrayLiteral("unknown error");
    }
    return 0;
}

bool isRow(const TGridExt& m, int32_t row, TRowType type)
{
    const TVRow* r = m.Row(row);
    return r && r->RowType == type;
}

int32_t setConnection(VxHistoryGrid* g, void* db)
{
    return guarded(g, [db](TGridExt& m) {
        // The void pointer must really be a sqlite3 handle; the cast cannot check it.
        m.SetConnection(static_cast<sqlite3*>(db));
        return true;
    });
}

int32_t setActive(VxHistoryGrid* g, int32_t active)
{
    return guarded(g, [active](TGridExt& m) {
        m.SetActive(active != 0);
        return true;
    });
}

int32_t isActive(VxHistoryGrid* g)
{
    return guarded(g, [](TGridExt& m) { return m.Active(); }, false);
}

int32_t expand(VxHistoryGrid* g, int32_t row)
{
    return guarded(g, [row](TGridExt& m) {
        if (!isRow(m, row, rtCasual) || m.Row(row)->NodeState == nsExpanded)
            return false;
        m.Expand(row);
        // The row is looked up again after the call instead of reusing an earlier pointer, and 1
        // is returned only if the row at this index now reads as expanded.
        return m.Row(row) && m.Row(row)->NodeState == nsExpanded;
    });
}

int32_t collapse(VxHistoryGrid* g, int32_t row)
{
    return guarded(g, [row](TGridExt& m) {
        if (!isRow(m, row, rtCasual) || m.Row(row)->NodeState != nsExpanded)
            return false;
        m.Collapse(row);
        return m.Row(row) && m.Row(row)->NodeState == nsCollapsed;
    });
}

int32_t updateNode(VxHistoryGrid* g, int32_t row)
{
    return guarded(g, [row](TGridExt& m) {
        if (!isRow(m, row, rtNode))
            return false;
        // Success is measured by growth: going from 120 rows to 170 returns 1, while an unchanged
        // count returns 0.
        const int before = m.RowCount();
        m.UpdateNode(row);
        return m.RowCount() > before;
    });
}

int32_t mountSort(VxHistoryGrid* g)
{
    return guarded(g, [](TGridExt& m) {
        m.MountSort();
        return true;
    });
}

int32_t setMainWhere(VxHistoryGrid* g, const char* condition)
{
    return guarded(g, [condition](TGridExt& m) {
        m.SetMainWhere(condition ? QString::fromUtf8(condition) : QString());
        return true;
    });
}

int32_t saveInfo(VxHistoryGrid* g, char* buf, int32_t size)
{
    // Done before the grid is looked up, because guarded may return without running the lambda and
    // the caller must still find a terminated string.
    if (buf && size > 0)
        buf[0] = '\0';
    int32_t length = 0;
    // The result of guarded is dropped; the length comes back through the capture and stays 0 if
    // the lambda is not run or throws before the assignment.
    guarded(g, [&](TGridExt& m) {
        length = copyText(m.SaveInfo().toUtf8(), buf, size);
        return true;
    }, false);
    return length;
}

int32_t setSaveInfo(VxHistoryGrid* g, const char* layout)
{
    return guarded(g, [layout](TGridExt& m) {
        const QString text = layout ? QString::fromUtf8(layout) : QString();
        // A null or empty layout is refused before it reaches the model, so the current layout is
        // not touched.
        if (text.isEmpty())
            return false;
        m.SetSaveInfo(text);
        return true;
    });
}

int32_t saveInfoToTable(VxHistoryGrid* g)
{
    return guarded(g, [](TGridExt& m) { return m.SaveInfoToTable(); });
}

int32_t loadInfoFromTable(VxHistoryGrid* g)
{
    return guarded(g, [](TGridExt& m) { return m.LoadInfoFromTable(); });
}

int32_t rowCount(VxHistoryGrid* g)
{
    int32_t n = 0;
    guarded(g, [&](TGridExt& m) {
        n = m.RowCount();
        return true;
    }, false);
    return n;
}

int32_t columnCount(VxHistoryGrid* g)
{
    int32_t n = 0;
    guarded(g, [&](TGridExt& m) {
        // Counts visible fields, the same list that bounds the column index in cellText.
        n = int32_t(m.VisibleFields().size());
        return true;
    }, false);
    return n;
}

int32_t getRow(VxHistoryGrid* g, int32_t row, VxGridRow* out)
{
    return guarded(g, [row, out](TGridExt& m) {
        const TVRow* r = m.Row(row);
        // On a return of 0 from this check, out is left unwritten.
        if (!r || !out)
            return false;
        // A row that is neither a node nor silent is reported as casual.
        out->RowType = r->RowType == rtNode ? VX_ROW_NODE : r->RowType == rtSilent ? VX_ROW_SILENT : VX_ROW_CASUAL;
        out->NodeState = r->NodeState == nsExpanded ? VX_NODE_EXPANDED : VX_NODE_COLLAPSED;
        out->NodeCount = r->NodeCount;
        out->NodeIdent = r->NodeIdent;
        out->SelfIdent = r->SelfIdent;
        out->Rowkind = r->Rowkind;
        return true;
    }, false);
}

int32_t cellText(VxHistoryGrid* g, int32_t column, int32_t row, int32_t additional, char* buf, int32_t size)
{
    if (buf && size > 0)
        buf[0] = '\0';
    int32_t length = 0;
    guarded(g, [&](TGridExt& m) {
        // Indexes are zero-based and checked here before the model is asked; a cell out of range
        // gives length 0, as an empty cell does.
        if (column < 0 || column >= m.VisibleFields().size() || row < 0 || row >= m.RowCount())
            return false;
        length = copyText((additional ? m.SubCells(column, row) : m.Cells(column, row)).toUtf8(), buf, size);
        return true;
    }, false);
    return length;
}

int32_t selectedRow(VxHistoryGrid* g)
{
    // Also the answer when the grid is gone, so 0 alone does not prove that row 0 is selected.
    int32_t row = 0;
    guarded(g, [&](TGridExt& m) {
        row = m.CurrentRow();
        return true;
    }, false);
    return row;
}

// An event handler and its context, kept while the grid lives.
template <class Fn>
void setEvent(VxHistoryGrid* g, Fn Table::*handler, void* Table::*context, Fn fn, void* ctx)
{
    Table* t = tableOf(g);
    if (!modelOf(t))
        return;
    // Handler and context are replaced as a pair. A null fn switches the event off, since the
    // closures test it before calling.
    t->*handler = fn;
    t->*context = ctx;
}

void setOnActivate(VxHistoryGrid* g, VxGridNotify fn, void* context) { setEvent(g, &Table::onActivate, &Table::activateContext, fn, context); }

void setOnDeactivate(VxHistoryGrid* g, VxGridNotify fn, void* context) { setEvent(g, &Table::onDeactivate, &Table::deactivateContext, fn, context); }

void setOnProgress(VxHistoryGrid* g, VxGridProgress fn, void* context) { setEvent(g, &Table::onProgress, &Table::progressContext, fn, context); }

void setOnCursorPosChange(VxHistoryGrid* g, VxGridCursorPosChange fn, void* context) { setEvent(g, &Table::onCursor, &Table::cursorContext, fn, context); }

int32_t lastError(VxHistoryGrid* g, char* buf, int32_t size)
{
    if (buf && size > 0)
        buf[0] = '\0';
    Table* t = tableOf(g);
    // Bypasses guarded so that asking for the error cannot clear or replace it. Once the widget is
    // gone the kept text is no longer given out.
    if (!modelOf(t))
        return 0;
    return copyText(t->lastError, buf, size);
}

int32_t historyTable(VxHistoryGrid* g, char* buf, int32_t size)
{
    if (buf && size > 0)
        buf[0] = '\0';
    int32_t length = 0;
    guarded(g, [&](TGridExt& m) {
        length = copyText(m.ResTable.toUtf8(), buf, size);
        return true;
    }, false);
    return length;
}

} // namespace

VxHistoryGrid* NewHistoryGridTable(TGridComplex* grid)
{
    auto owned = std::make_unique<Table>();
    // The raw pointer stays valid after the move below, which hands over ownership without
    // relocating the Table. The closures rely on that.
    Table* t = owned.get();
    tables().push_back(std::move(owned));
    t->grid = grid;
    VxHistoryGrid& api = t->api;
    api.size = sizeof(VxHistoryGrid);
    api.version = VX_PLUGIN_API_VERSION;
    api.widget = static_cast<QWidget*>(grid);
    api.set_connection = setConnection;
    api.set_active = setActive;
    api.active = isActive;
    api.expand = expand;
    api.collapse = collapse;
    api.update_node = updateNode;
    api.mount_sort = mountSort;
    api.set_main_where = setMainWhere;
    api.save_info = saveInfo;
    api.set_save_info = setSaveInfo;
    api.save_info_to_table = saveInfoToTable;
    api.load_info_from_table = loadInfoFromTable;
    api.row_count = rowCount;
    api.column_count = columnCount;
    api.get_row = getRow;
    api.cell_text = cellText;
    api.selected_row = selectedRow;
    api.set_on_activate = setOnActivate;
    api.set_on_deactivate = setOnDeactivate;
    api.set_on_progress = setOnProgress;
    api.set_on_cursor_pos_change = setOnCursorPosChange;
    api.last_error = lastError;
    api.history_table = historyTable;
    if (grid) {
        // The events reach the plug-in only while the grid lives.
        TGridExt& m = grid->Grid();
        // Assigning replaces whatever handler the model had, so a second table for the same grid
        // would take the events away from the first. Capturing t, not the handler, lets the
        // plug-in set or change its handler later.
        m.OnActivate = [t] {
            if (t->grid && t->onActivate)
                t->onActivate(&t->api, t->activateContext);
        };
        m.OnDeActivate = [t] {
            if (t->grid && t->onDeactivate)
                t->onDeactivate(&t->api, t->deactivateContext);
        };
        m.OnProgress = [t](int maxValue, int curValue) {
            if (t->grid && t->onProgress)
                t->onProgress(&t->api, t->progressContext, maxValue, curValue);
        };
        m.OnCursorPosChange = [t](int newRow, int oldRow) {
            if (t->grid && t->onCursor)
                t->onCursor(&t->api, t->cursorContext, newRow, oldRow);
        };
        // The raw widget pointer does not clear itself as the QPointer does, so it is reset here.
        // The connection has no context object; the captured t is still valid because tables are
        // not freed while the program runs.
        QObject::connect(grid, &QObject::destroyed, [t] {
            t->api.widget = nullptr;
            t->grid.clear();
        });
    }
    return &api;
}

TGridComplex* HistoryGridOf(VxHistoryGrid* table)
{
    Table* t = tableOf(table);
    return t ? t->grid.data() : nullptr;
}

} // namespace vx
