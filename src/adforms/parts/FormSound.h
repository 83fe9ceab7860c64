#pragma once
// The car-audio dialog (section 11, table basesound): one window that adds
// ads one after another or edits the ad selected in the grid, as the mode
// word written by the openers says. It runs on the ad dialog engine; the
// class adds what the sound type decides: the classes and sizes follow the
// type (as dependent lists), and the options of the type are picked in
// "Автозвук - Опции" and stored as rows of basesound_options in the ad's
// own transaction.
#include "adforms/common/AdDialog.h"
#include "adforms/parts/SoundOptionsForm.h"

class QPushButton;

namespace vx {

// The car-audio dialog as data, for either mode.
DialogDesc SoundDialogDesc(AdMode mode);

class TFrmSound : public TAdDialog {
    Q_OBJECT
public:
    explicit TFrmSound(QWidget* parent = nullptr);

    // The options chosen for the ad being entered, of any type picked so
    // far; only those of the current type are shown and stored.
    TSoundOptionList SoundOptions;

    // The options of the picked type: the options dialog's list, the
    // "Добавить" button (enabled when the type has options) and the shown names.
    void RefreshOptions();
    // "Добавить" beside the options: the options dialog, then the shown names.
    void btOptionChangeClick();
    QPushButton* optionButton() const { return m_optionButton; }

public slots:
    void done(int result) override;

protected:
    void afterReset() override;
    void beforeChecks() override;
    AdRows storedRows() const override;

private:
    int soundType() const;
    void showOptions();
    void fOptionsChange();

    QPushButton* m_optionButton = nullptr;
    // The class last picked and the type it belongs to: a reset that keeps
    // the type keeps the class.
    int m_classType = -1, m_classId = 0;
    WindowVariable<TFrmSound> m_variable;
};

extern LazyWindow<TFrmSound> FrmSound;
// "add" or "edit": which of its two jobs the window does at its next show.
extern QString SoundMode;

// "Добавить объявление" and "Редактировать" in the car-audio section.
void NewNoticeSound();
void EditNoticeSound();

} // namespace vx
