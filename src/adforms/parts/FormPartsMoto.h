#pragma once
// The motorbike parts dialog (section 13, table basemotoparts): one window
// that adds ads one after another or edits the ad selected in the grid, as
// the mode word written by the openers says. It runs on the ad dialog
// engine; the class only adds the category of the stored part type.
#include "adforms/common/AdDialog.h"

namespace vx {

// The motorbike parts dialog as data, for either mode.
DialogDesc PartsMotoDialogDesc(AdMode mode);

class TFrmPartsMoto : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmPartsMoto(QWidget* parent = nullptr);

protected:
    bool loadColumn(const ColumnDesc& c, const QString& value) override;

private:
    WindowVariable<TFrmPartsMoto> m_variable;
};

extern LazyWindow<TFrmPartsMoto> FrmPartsMoto;
// "add" or "edit": which of its two jobs the window does at its next show.
extern QString GlobalMode;

// "Добавить объявление" and "Редактировать" in the motorbike parts section.
void NewNoticeMotoParts();
void EditNoticeMotoParts();

} // namespace vx
