#pragma once
// Type-ahead for the editable combo boxes on the tab pages of a dialog: the
// typed beginning selects the first item that starts with it (without regard
// to case) and the rest of the item is shown selected; Backspace first drops
// that proposal; Enter takes the selected item. It watches only the edit
// parts of those combo boxes; every other event of the program goes its usual
// way.
#include <QList>
#include <QObject>
#include <QPointer>

class QComboBox;
class QCompleter;
class QLineEdit;
class QWidget;

namespace vx {

class TComboBoxSel : public QObject {
    Q_OBJECT
public:
    // Starts watching the editable combo boxes that lie on a tab page of form.
    explicit TComboBoxSel(QWidget* form);
    ~TComboBoxSel() override;

    // Stops watching and frees the object.
    void KillMF();

    QList<QComboBox*> Targets() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Target {
        QPointer<QComboBox> combo;
        QPointer<QLineEdit> edit;
        QPointer<QCompleter> completer; // the box's own completion, put back at the end
    };
    QComboBox* comboOf(QObject* edit) const;
    void release();

    QPointer<QWidget> fForm;
    QList<Target> m_targets;
    int sCnt = 0; // selected length of the edit at the last key press
    int wCnt = 0; // whole length of the edit at the last key press
};

// The type-ahead objects of the tyre, wheel and tyres-on-wheels dialogs.
class TTyreCBSel : public TComboBoxSel {
    Q_OBJECT
public:
    using TComboBoxSel::TComboBoxSel;
};
class TTyreWheelCBSel : public TComboBoxSel {
    Q_OBJECT
public:
    using TComboBoxSel::TComboBoxSel;
};
class TWheelCBSel : public TComboBoxSel {
    Q_OBJECT
public:
    using TComboBoxSel::TComboBoxSel;
};

} // namespace vx
