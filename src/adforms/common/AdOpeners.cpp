/*
 * Wraps the modal run of an ad dialog with the filling before it and the refresh of the main
 * window after it.
 */
#include "adforms/common/AdOpeners.h"

#include "adforms/common/AdDialog.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Windows.h"
#include "sections/Records.h"
#include "sections/Rights.h"

namespace vx {

void OpenNewNotice(TAdDialog* dialog)
{
    if (!CheckRight(QStringLiteral("adv_add"), true))
        return;
    if (!dialog)
        return;
    // Filling has to come first, as RunModal returns only when the dialog is closed.
    dialog->FillContactsFromSettings();
    RunModal(dialog);
    if (FrmMain)
        FrmMain->UpdateFace();
    RefreshSectionView(dialog->section());
}

void OpenEditNotice(TAdDialog* dialog)
{
    if (!dialog || SelectedAdId(dialog->section()).isEmpty())
        return;
    dialog->setReady(false);
    dialog->LoadFromRow();
    RunModal(dialog);
    dialog->EditClosed();
    if (FrmMain)
        FrmMain->UpdateFace();
}

} // namespace vx
