#pragma once
// The dialog of the parts for special vehicles (section 12, table
// basepowerparts): one window that adds ads one after another or edits the
// ad selected in the grid, as its mode word says. It runs on the ad dialog
// engine; the class adds the part-name list (the names the section's ads
// already use) and the row for a new name that opens under it.
#include "adforms/common/AdDialog.h"

namespace vx {

// The dialog as data, for either mode.
DialogDesc PartsSpecDialogDesc(AdMode mode);

class TFrmPartsSpec : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmPartsSpec(QWidget* parent = nullptr);

    // "add" or "edit": which of its two jobs the window does at its next show.
    QString GlobalMode;
    // The ready flag: false while the dialog fills its own controls.
    bool FrmLoaded() const { return Ready(); }

    // Refills the name list: "<Нет в списке>", then the decoded names of the
    // section's ads; item 0 picked, or with selectFirst false the name
    // [DEFAULT_DATA] PwP_PartName remembers (item 0 when the list lacks it).
    void FillPartNames(bool selectFirst);
    // The pixels the controls below the name list are moved down while the
    // new-name row is open (the Tag of fPartName).
    static constexpr int NameRowHeight = 36;

protected:
    void afterReset() override;
    bool loadColumn(const ColumnDesc& c, const QString& value) override;
    bool saveColumn(const ColumnDesc& c, QString& value) const override;
    void stored() override;

private:
    // Opens the new-name row while "<Нет в списке>" is picked, closes it otherwise.
    void cbPartNameChange();
    void moveNameRowControls(int dy);

    WindowVariable<TFrmPartsSpec> m_variable;
};

extern LazyWindow<TFrmPartsSpec> FrmPartsSpec;

// "Добавить объявление" and "Редактировать" in the section of the parts for
// special vehicles.
void NewNoticePowerParts();
void EditNoticePowerParts();

} // namespace vx
