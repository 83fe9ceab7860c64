#pragma once
// The options of a car-audio ad: each sound type has its own set of options
// (s_sound_options) that the user ticks in a small dialog. The chosen ones
// are kept by the car-audio dialog and stored, one row per option, in
// basesound_options under the ad's hash.
#include "adforms/common/AdDialog.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vx {

// One option of a sound type: the s_sound_options row, and whether it is ticked.
struct TSoundOption {
    qint32 fId = 0;
    QString fName;
    bool fChecked = false;
    qint32 fOptionType = 0;
};
using TSoundOptionList = QList<TSoundOption>;

// The names of the ticked options of that type, in list order, joined by
// " / "; empty when none (or no list).
QString OptionsToTxt(const TSoundOptionList* list, int type);
// Drops every option of another type.
void NormalizeSoundOptions(TSoundOptionList& list, int type);

// "Автозвук - Опции": the options of one sound type as a check list with the
// ticked names below it; "Добавить" makes the ticked ones the chosen list,
// "Отмена" leaves that list as it was.
class TSoundOptionsFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSoundOptionsFrm(QWidget* parent = nullptr);

    // The sound type whose options the dialog lists (the type last picked in
    // the car-audio dialog).
    int SoundType = 0;

    // The list of chosen options the dialog starts from at its show and
    // replaces on "Добавить" (none: nothing is ticked, nothing replaced).
    void setChosen(TSoundOptionList* chosen) { m_chosen = chosen; }

    // Fills the check list with the options of SoundType, ticking those the
    // chosen list holds (same type, same name without regard to case); the
    // number of options.
    int FillCheckList(const TSoundOptionList* chosen);
    // fromClick: copies the first tick that differs from its option into it,
    // false when none differs. Then the ticked names joined by " / ".
    bool ApplyChecks(QString& text, bool fromClick);
    // "Добавить": the chosen list becomes the ticked options.
    void StoreChosenOptions();

    // The options the check list shows, in its order.
    const TSoundOptionList& items() const { return m_items; }

    QListWidget* lbSoundOptions = nullptr;
    QLabel* ChapterName1 = nullptr;
    QPlainTextEdit* fSoundOptions = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lbSoundOptionsListBoxClick();
    void fitColumns();

    TSoundOptionList m_items;
    TSoundOptionList* m_chosen = nullptr;
    WindowVariable<TSoundOptionsFrm> m_variable;
};

extern LazyWindow<TSoundOptionsFrm> SoundOptionsFrm;

} // namespace vx
