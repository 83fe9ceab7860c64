#pragma once
// The wheel dialog (section 9, cast wheels: the rows of basetyre whose
// id_s_typetyre is "2"): one window that adds ads one after another or edits
// the ad selected in the grid, as the mode word written by the openers says.
// It runs on the ad dialog engine; the class only finds a stored radius again
// when its list writes the decimal separator the other way.
#include "adforms/common/AdDialog.h"

namespace vx {

// The wheel dialog as data, for either mode.
DialogDesc WheelDialogDesc(AdMode mode);

class TFrmWheel : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmWheel(QWidget* parent = nullptr);

protected:
    bool loadColumn(const ColumnDesc& c, const QString& value) override;

private:
    WindowVariable<TFrmWheel> m_variable;
};

extern LazyWindow<TFrmWheel> FrmWheel;
// "add" or "edit": which of its two jobs the window does at its next show.
extern QString WheelMode;

// "Добавить объявление" and "Редактировать" in the wheel section.
void NewNoticeWheel();
void EditNoticeWheel();

} // namespace vx
