#pragma once
// A recipe for copying a row between an ad table and its history table.
#include <QString>
#include <QStringList>

namespace vx {

class TRestoreStruct {
public:
    TRestoreStruct() = default;

    // Lines "source|target": the source column is written under the target name.
    QStringList RedirectFields;
    // Lines "column|value": the column gets that fixed value (may be empty).
    QStringList ReplaceFields;
    // Columns that are not written at all.
    QStringList IllegalFields;
    QString ReserveTable;
    QString MainTable;

    // Look-ups; names are compared without regard to case.
    bool IsIllegal(const QString& column) const;
    bool Redirect(const QString& column, QString* target) const;
    bool Replacement(const QString& column, QString* value) const;
};

} // namespace vx
