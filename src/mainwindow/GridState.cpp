/*
 * Defines the state the section grids share and returns it to its start values for a new main
 * window.
 */
#include "mainwindow/GridState.h"

#include <QComboBox>
#include <QLineEdit>

namespace vx {

QPointer<QLineEdit> FilterEdit;
QPointer<QComboBox> FilterCombo;
int FilterColumn = 0;
FilterKind FilterEditorKind = FilterKind::None;
bool FilterEditorOpen = false;
bool FilterMarkPressed = false;
bool OpenFilterOnRelease = false;
int LastFilterColumn = 0;
bool ScrollBarHeld = false;

void ResetGridState()
{
    // Deleting null does nothing, and each QPointer turns null by itself once its editor is gone.
    delete FilterEdit.data();
    delete FilterCombo.data();
    FilterColumn = 0;
    FilterEditorKind = FilterKind::None;
    FilterEditorOpen = false;
    FilterMarkPressed = false;
    OpenFilterOnRelease = false;
    LastFilterColumn = 0;
    ScrollBarHeld = false;
}

} // namespace vx
