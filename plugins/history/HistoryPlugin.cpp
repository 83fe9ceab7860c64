// The plug-in "History": the change history of the section the program shows,
// on the history grid the program hands to a plug-in of this name, with the
// restore of a copy. It uses nothing of the program but its plug-in
// interface, and stays loaded while its window is open.
#include "HistoryWindow.h"
#include "VxPlugin.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

TPluginInfo description = {"History", "exec", "1.0.0.0", "exec", "", "", "", {}};

history::HostLink g_link;
QPointer<history::HistoryWindow> g_window;

// Texts of the database may hold characters as numeric references ("&#1040;").
QString decoded(QString text)
{
    static const QRegularExpression reference(QString::fromUtf8("&#(\\d{1,7});"));
    QRegularExpressionMatch m;
    qsizetype from = 0;
    while ((m = reference.match(text, from)).hasMatch()) {
        const char32_t code = char32_t(m.captured(1).toUInt());
        const QString ch = code > 0 && code <= 0x10FFFF ? QString::fromUcs4(&code, 1) : QString();
        text.replace(m.capturedStart(), m.capturedLength(), ch);
        from = m.capturedStart() + ch.size();
    }
    return text;
}

// The name of the section whose s_debris row is id; empty when unknown.
QString sectionName(sqlite3* db, int32_t id)
{
    if (!db || id <= 0)
        return {};
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select desc_ from s_debris where id = ?", -1, &st, nullptr) != SQLITE_OK)
        return {};
    sqlite3_bind_int(st, 1, id);
    QString name;
    if (sqlite3_step(st) == SQLITE_ROW)
        if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
            name = decoded(QString::fromUtf8(text)).simplified();
    sqlite3_finalize(st);
    return name;
}

bool hasWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

} // namespace

extern "C" {

VX_PLUGIN_EXPORT TPluginInfo* GetInfo(void) { return &description; }

VX_PLUGIN_EXPORT int32_t Initalize(void*** block)
{
    if (!block || !*block || !hasWidgets())
        return 0;
    void** table = *block;
    const auto* info = static_cast<const RNecInfo*>(table[VX_SLOT_INFO]);
    auto** connection = static_cast<sqlite3**>(table[VX_SLOT_CONNECTION]);
    auto** grid = static_cast<VxHistoryGrid**>(table[VX_SLOT_GRID]);
    const auto* host = static_cast<const VxHostApi*>(table[VX_SLOT_HOST]);
    if (!info || !host || host->size < sizeof(VxHostApi))
        return 0;

    history::HostLink next;
    next.db = connection ? *connection : nullptr;
    next.grid = grid ? *grid : nullptr;
    next.host = host;
    next.application = info->ApplicationHandle;
    next.mainForm = info->MainFormHandle;
    next.library = info->LibraryHandle;
    const auto* debris = static_cast<const int32_t*>(table[VX_SLOT_DEBRIS]);
    next.debris = debris ? *debris : 0;
    next.section = sectionName(next.db, next.debris);
    if (!next.db || !next.grid || next.grid->size < sizeof(VxHistoryGrid) || !next.grid->widget) {
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8("История изменений"),
            QString::fromUtf8("Программа не передала историю изменений раздела: ее нельзя показать."));
        box.addButton(QString::fromUtf8("OK"), QMessageBox::AcceptRole);
        box.exec();
        return 0;
    }
    // The program starts a plug-in again only once it is unloaded, which this
    // one asks for when its window goes; a start that still finds the window
    // brings it to the front and needs no second grid.
    if (g_window) {
        delete static_cast<QWidget*>(next.grid->widget);
        return 1;
    }
    g_link = next;
    return 1;
}

VX_PLUGIN_EXPORT void Run(void)
{
    if (g_window) {
        g_window->showNormal();
        g_window->raise();
        g_window->activateWindow();
        return;
    }
    g_window = new history::HistoryWindow(g_link);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    g_window->load();
}

} // extern "C"
