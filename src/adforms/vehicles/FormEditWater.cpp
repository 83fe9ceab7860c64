/*
 * Fills the maker and length-unit lists of a stored water-craft ad by the names behind their
 * stored ids; for other columns loadColumn returns false and leaves them alone. A maker missing
 * from the list is put in for the showing, and m_addedFirm carries its name from loadColumn to
 * editClosed, which takes it out again. loadColumn also calls editClosed before it looks for a
 * maker, so loading a second ad does not leave two such makers behind.
 */
#include "adforms/vehicles/FormEditWater.h"

#include "adforms/common/AdOpeners.h"
#include "adforms/vehicles/FormNewWater.h"
#include "sections/SData2.h"

#include <QComboBox>

namespace vx {

LazyWindow<TFrmEditWater> FrmEditWater;

TFrmEditWater::TFrmEditWater(QWidget* parent)
    : TAdDialog(WaterDialogDesc(AdMode::Edit), parent)
    , m_variable(FrmEditWater, this)
{
}

bool TFrmEditWater::SetFirm(const QString& name, int index)
{
    QComboBox* firms = combo(QStringLiteral("CBFirms"));
    if (index >= 0) {
        if (index < firms->count())
            firms->setCurrentIndex(index);
        return true;
    }
    const int i = firms->findText(name, Qt::MatchExactly);
    if (i < 0)
        return false;
    firms->setCurrentIndex(i);
    return true;
}

void TFrmEditWater::AddFirm(const QString& name, const QString& id)
{
    QComboBox* firms = combo(QStringLiteral("CBFirms"));
    if (firms->findText(name, Qt::MatchExactly) < 0)
        AddListItem(firms, name, id);
}

bool TFrmEditWater::DeleteFirm(const QString& name)
{
    QComboBox* firms = combo(QStringLiteral("CBFirms"));
    const int i = firms->findText(name, Qt::MatchExactly);
    if (i >= 0)
        firms->removeItem(i);
    return false;
}

bool TFrmEditWater::loadColumn(const ColumnDesc& column, const QString& stored)
{
    if (column.column == QLatin1String("l_s_firms")) {
        // The maker by its name; one no longer listed is added for this
        // showing (an addition left from a showing not closed by the opener
        // goes first).
        editClosed();
        QString name;
        GetFieldById(stored, QStringLiteral("s_firms"), QStringLiteral("name"), QString(), name);
        // Index -1 asks for the search by name, not by position.
        if (SetFirm(name, -1))
            return true;
        // With no name to show, the first item is selected; adding would put a blank maker in the
        // list.
        if (name.isEmpty()) {
            SetFirm(name, 0);
            return true;
        }
        // AddFirm appends without selecting, so a second search selects the new item. Its name is
        // kept because editClosed removes it by name.
        AddFirm(name, stored);
        SetFirm(name, -1);
        m_addedFirm = name;
        return true;
    }
    if (column.column == QLatin1String("l_s_length")) {
        // The unit by its name; a unit not listed disables the list and
        // leaves its selection.
        QString name;
        GetFieldById(stored, QStringLiteral("s_length"), QStringLiteral("name"), QString(), name);
        QComboBox* units = combo(QStringLiteral("fTypeLen"));
        const int i = units->findText(name, Qt::MatchExactly);
        if (i >= 0)
            units->setCurrentIndex(i);
        // Also enables the list again when the ad loaded before had an unlisted unit.
        units->setEnabled(i >= 0);
        return true;
    }
    return false;
}

void TFrmEditWater::editClosed()
{
    // A repeated call does nothing, so loadColumn can call this whether or not a maker was added.
    if (m_addedFirm.isEmpty())
        return;
    DeleteFirm(m_addedFirm);
    m_addedFirm.clear();
}

void EditNoticeWater() { OpenEditNotice(FrmEditWater); }

} // namespace vx
