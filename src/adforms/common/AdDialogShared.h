#pragma once
// What the files of TAdDialog share inside the engine: small helpers of the
// controls and of the live preview. Not for the dialogs themselves.
#include "adforms/common/AdDialog.h"
#include "adforms/common/FieldHint.h"

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

namespace vx::addialog {

inline const QString kCrLf = QStringLiteral("\r\n");

inline bool isList(CtlKind k)
{
    return k == CtlKind::RefList || k == CtlKind::EnumList || k == CtlKind::FixedList || k == CtlKind::PickList;
}

// The memo's lines as the dialogs store them.
inline QStringList memoLines(const QPlainTextEdit* m)
{
    QStringList lines = m ? m->toPlainText().split(u'\n') : QStringList();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The live preview under a field (one for the program).
inline void previewShow(QWidget* field, const QString& text)
{
    if (!FieldHintWindow || FieldHintWindow->Field() != field)
        FieldHintWindow = ShowFieldHint(field);
    SetFieldHintText(FieldHintWindow, text);
}
inline void previewClose() { CloseFieldHint(FieldHintWindow); }
inline QWidget* previewField() { return FieldHintWindow ? FieldHintWindow->Field() : nullptr; }

} // namespace vx::addialog
