/*
 * Answers how a column is to be treated when a row is copied, by scanning the recipe's string
 * lists in order and ignoring case, so the first matching line wins.
 */
#include "sections/ST.h"

namespace vx {

namespace {

// The value part of the first "name|value" line whose name matches.
bool findPair(const QStringList& lines, const QString& name, QString* value)
{
    for (const QString& line : lines) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        const QString key = bar < 0 ? line : line.left(bar);
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            // Without a bar the whole line is the name and the value is empty; without a match the
            // caller's string keeps its old content.
            if (value)
                *value = bar < 0 ? QString() : line.mid(bar + 1);
            return true;
        }
    }
    return false;
}

} // namespace

bool TRestoreStruct::IsIllegal(const QString& column) const
{
    return IllegalFields.contains(column, Qt::CaseInsensitive);
}

bool TRestoreStruct::Redirect(const QString& column, QString* target) const
{
    return findPair(RedirectFields, column, target);
}

bool TRestoreStruct::Replacement(const QString& column, QString* value) const
{
    return findPair(ReplaceFields, column, value);
}

} // namespace vx
