#pragma once
// The extended search: one filter field per filterable column of the section
// shown, all at once; "Найти" stores them as the section's column filters.
#include "platform/LazyWindow.h"
#include "sections/Filters.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class TFrmExSearch : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExSearch(QWidget* parent = nullptr);
    ~TFrmExSearch() override;

    // The section whose "Расширенный поиск" was clicked; the window works on
    // CurrentSection, which is that section.
    int Tag = -1;

    // Height for the section's column captions: 25 pixels a caption and 110.
    void StFormSize();
    // Size, fields of the current filter values, and the window shown modally.
    void ShowForm();

    void Src_btnClick();       // "Найти"
    void spSkinButton1Click(); // "Очистить": the fields only
    void spSkinButton2Click(); // "Закрыть"

    QWidget* spSkinPanel1 = nullptr;
    QFrame* Divider = nullptr;
    QPushButton* spSkinButton1 = nullptr;
    QPushButton* Src_btn = nullptr;
    QPushButton* spSkinButton2 = nullptr;

    // Every result closes through here and frees the field controls.
    void done(int result) override;

protected:
    // Enter acts as "Найти" and Escape as "Закрыть" when the key reaches the
    // window itself; a key typed in a field stays with the field.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One filterable column's field.
    struct Field {
        int column = 0;
        QLabel* label = nullptr;
        QLineEdit* edit = nullptr;  // text filter
        QComboBox* combo = nullptr; // list filter
        ColumnFilterList items;
        bool offered = false; // the combo offers the column's list
    };
    void buildFields();
    void freeFields();
    void placeButtons();

    std::vector<Field> m_fields;
};

extern LazyWindow<TFrmExSearch> FrmExSearch;

} // namespace vx
