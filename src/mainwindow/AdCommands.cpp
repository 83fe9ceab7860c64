/*
 * Carries out the toolbar's ad commands by passing them to the section's own functions. Adding,
 * editing and sending call through replaceable openers, which a static object fills with the
 * defaults before the program's main code runs. Selling and deleting work on the records directly
 * and then bring the grid and its controls up to date. A section number outside the range makes a
 * command do nothing.
 */
#include "mainwindow/AdCommands.h"

#include "adforms/parts/FormPartsMoto.h"
#include "adforms/parts/FormPartsSpec.h"
#include "adforms/parts/FormSound.h"
#include "adforms/parts/FormTuning.h"
#include "adforms/parts/FormTyre.h"
#include "adforms/parts/FormTyreWheel.h"
#include "adforms/parts/FormWheel.h"
#include "adforms/vehicles/FormEditAuto.h"
#include "adforms/vehicles/FormEditConstr.h"
#include "adforms/vehicles/FormEditHalf.h"
#include "adforms/vehicles/FormEditHlam.h"
#include "adforms/vehicles/FormEditMoto.h"
#include "adforms/vehicles/FormEditSpec.h"
#include "adforms/vehicles/FormEditWater.h"
#include "adforms/vehicles/FormNewAuto.h"
#include "adforms/vehicles/FormNewConstr.h"
#include "adforms/vehicles/FormNewHalf.h"
#include "adforms/vehicles/FormNewHlam.h"
#include "adforms/vehicles/FormNewMoto.h"
#include "adforms/vehicles/FormNewSpec.h"
#include "adforms/vehicles/FormNewWater.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionGridPaint.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Windows.h"
#include "sections/Records.h"
#include "sections/Rights.h"

namespace vx {

std::array<NoticeOpener, SectionCount> NewNoticeOpeners;
std::array<NoticeOpener, SectionCount> EditNoticeOpeners;
NoticeOpener SendNoticesOpener;

namespace {

bool validSection(int section) { return section >= 0 && section < SectionCount; }

// The grid and its controls after a command changed the section's rows.
void showRows(int section)
{
    FillSectionGrid(section, -1);
    RefreshSectionView(section);
}

struct DefaultOpeners {
    DefaultOpeners() { ResetNoticeOpeners(); }
};
// Must stay below the opener tables: objects of one source file are initialised in the order of
// their definition, and filling the tables before their own construction would not be valid.
const DefaultOpeners defaultOpeners;

} // namespace

void ResetNoticeOpeners()
{
    // The sections' own openers: the vehicle ones test the right
    // themselves; those of the parts and accessories sections test none.
    using Opener = void (*)();
    // The position in both lists is the section number, so the two must keep the same order:
    // half-cuts are 4 and constructor sets 6, as TransferDataCommand also assumes. A missing entry
    // at the end would be a null pointer, which makes an empty opener that the commands pass over.
    static const Opener sectionNew[SectionCount] = {NewNoticeAuto, NewNoticeSpec, NewNoticeMoto, NewNoticeWater,
        NewNoticeHalf, NewNoticeHlam, NewNoticeConstr, NewNoticeTuning, NewNoticeTyre, NewNoticeWheel,
        NewNoticeTyreWheel, NewNoticeSound, NewNoticePowerParts, NewNoticeMotoParts};
    static const Opener sectionEdit[SectionCount] = {EditNoticeAuto, EditNoticeSpec, EditNoticeMoto, EditNoticeWater,
        EditNoticeHalf, EditNoticeHlam, EditNoticeConstr, EditNoticeTuning, EditNoticeTyre, EditNoticeWheel,
        EditNoticeTyreWheel, EditNoticeSound, EditNoticePowerParts, EditNoticeMotoParts};
    for (int k = 0; k < SectionCount; ++k) {
        NewNoticeOpeners[k] = sectionNew[k];
        EditNoticeOpeners[k] = sectionEdit[k];
    }
    SendNoticesOpener = [] { ShowModalWindow(QStringLiteral("frmBillingDisplay")); };
}

QString DeleteTableOfSection(int section) { return validSection(section) ? SectionTables[section] : QString(); }

void AddNoticeCommand(int section)
{
    if (!CheckRight(QStringLiteral("adv_add"), true))
        return;
    // The second test is needed because the tables can be changed from outside, and calling an
    // empty std::function throws.
    if (validSection(section) && NewNoticeOpeners[section])
        NewNoticeOpeners[section]();
}

void EditNoticeCommand(int section)
{
    if (validSection(section) && EditNoticeOpeners[section])
        EditNoticeOpeners[section]();
}

void SeldNoticeCommand(int section)
{
    if (!validSection(section))
        return;
    SeldNotice(section);
    RefreshSectionView(section);
    // The grid counts rows from 0 and PaintRowSelection is given the number plus one, so row 0
    // goes in as 1. Without a main window or a grid for the section the painting is left out.
    if (const TSectionGrid* grid = FrmMain ? FrmMain->SectionGrids.value(section) : nullptr)
        PaintRowSelection(section, grid->currentRow() + 1);
}

void DeleteNoticeCommand(int section)
{
    if (!CheckRight(QStringLiteral("adv_del"), true))
        return;
    if (!validSection(section))
        return;
    // The rows are read again only when the delete reports success; otherwise the grid stays as it
    // is.
    if (NoticeDelete(section))
        showRows(section);
}

void SendNoticesCommand()
{
    if (!CheckRight(QStringLiteral("adv_send_to_tornavel"), true))
        return;
    if (SendNoticesOpener)
        SendNoticesOpener();
}

void TransferDataCommand(int section)
{
    // These numbers are positions in the opener lists above; reordering the sections means
    // changing them here too.
    if (section == 6)
        TransferConstrToAuto();
    else if (section == 4)
        TransferHalfToHlam();
}

} // namespace vx
