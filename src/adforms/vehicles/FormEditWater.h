#pragma once
// The edit dialog of a water-craft ad (section 3): opened on the ad selected
// in the section's grid, saved with SaveNotice and closed. The ad's maker is
// found by its name; a maker the list no longer holds is shown as an extra
// item while the dialog is open.
#include "adforms/common/AdDialog.h"

namespace vx {

class TFrmEditWater : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmEditWater(QWidget* parent = nullptr);

    // index < 0: selects the maker named name; false (selection left) when
    // the list has none. index >= 0: selects that item when there is one.
    bool SetFirm(const QString& name, int index);
    // Appends the maker when the list has no item of that name; the item
    // carries id, so that an untouched maker is saved as it was.
    void AddFirm(const QString& name, const QString& id = {});
    // Removes the item of that name, if any.
    bool DeleteFirm(const QString& name);

protected:
    bool loadColumn(const ColumnDesc& column, const QString& stored) override;
    void editClosed() override;

private:
    QString m_addedFirm; // the maker put in for the ad being edited
    WindowVariable<TFrmEditWater> m_variable;
};

extern LazyWindow<TFrmEditWater> FrmEditWater;

// "Редактировать" in the water-craft section.
void EditNoticeWater();

} // namespace vx
