#pragma once
// The tuning dialog (section 7, table basetuning): one window that adds ads
// one after another or edits the ad selected in the grid, as the mode word
// written by the openers says. It runs on the ad dialog engine; the class
// only adds the look-up of the stored tuning type.
#include "adforms/common/AdDialog.h"

namespace vx {

// The tuning dialog as data, for either mode.
DialogDesc TuningDialogDesc(AdMode mode);

class TFrmTuning : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmTuning(QWidget* parent = nullptr);

    // Selects the type with that id and its category; false, with the
    // category reading "не указана" and an empty disabled type list, when
    // the type or its category is gone.
    bool SelectTuningType(int typeId);

protected:
    bool loadColumn(const ColumnDesc& c, const QString& value) override;

private:
    WindowVariable<TFrmTuning> m_variable;
};

extern LazyWindow<TFrmTuning> FrmTuning;
// "add" or "edit": which of its two jobs the window does at its next show.
extern QString TuningMode;

// "Добавить объявление" and "Редактировать" in the tuning section.
void NewNoticeTuning();
void EditNoticeTuning();

} // namespace vx
