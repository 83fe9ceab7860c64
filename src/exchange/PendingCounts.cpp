/*
 * Counts the ads of one identity that are still to be sent, by section and by ad table.
 * CountPendingAds runs one query for each distinct table in SectionTables, sorts the rows by
 * action text and section number, and adds a table's figures to the tally after its last row is
 * read. Photos go through PhotoCount, which scans simple lists byte by byte and leaves the others
 * to PhotoNames.
 */
#include "exchange/PendingCounts.h"

#include "exchange/UnitSendNotice.h"
#include "sections/DM.h"
#include "sections/SData2.h"

#include <QSet>

namespace vx {

RPendingCounts& RPendingCounts::operator+=(const RPendingCounts& o)
{
    Add += o.Add;
    Edit += o.Edit;
    Delete += o.Delete;
    AddPhotos += o.AddPhotos;
    EditPhotos += o.EditPhotos;
    return *this;
}

RPendingCounts RPendingTally::Total() const
{
    RPendingCounts total;
    for (const RPendingCounts& c : Sections)
        total += c;
    return total;
}

int PhotoCount(QByteArrayView utf8)
{
    // The common list, plain names between ";", is counted on its bytes: the
    // names are the stretches without ";". Blanks, quotes and character
    // references take the reading the sending uses.
    bool plain = !(utf8.size() >= 2 && utf8[0] == '&' && utf8[1] == '#');
    int names = 0;
    bool inName = false;
    for (qsizetype i = 0; plain && i < utf8.size(); ++i) {
        // Unsigned, so that a UTF-8 byte above 127 is not negative and taken for a blank.
        // "a.jpg;;b.jpg;" gives 2: empty stretches start no name.
        const uchar c = uchar(utf8[i]);
        if (c <= 32 || c == '"')
            plain = false;
        else if (c == ';')
            inName = false;
        else if (!inName) {
            inName = true;
            ++names;
        }
    }
    if (plain)
        return names;
    return int(PhotoNames(UnicodeToStr(RowReader::textOf(utf8))).size());
}

namespace {

enum class Action { Other, Add, Edit, EditWithPhotos, Delete };

Action actionOf(QByteArrayView param)
{
    if (param == "add")
        return Action::Add;
    if (param == "del")
        return Action::Delete;
    if (param == "update")
        return Action::Edit;
    if (param == "update_p" || param == "update_photo")
        return Action::EditWithPhotos;
    return Action::Other;
}

int sectionOf(QByteArrayView digits)
{
    bool ok = false;
    const int k = QLatin1StringView(digits.data(), digits.size()).toInt(&ok);
    // Text that is no whole number, or a number outside the sections, gives -1, which the caller
    // takes as no section.
    return ok && k >= 0 && k < SectionCount ? k : -1;
}

} // namespace

RPendingTally CountPendingAds(Database& db, const QString& identity)
{
    RPendingTally tally;
    QSet<QString> read;
    for (const QString& table : SectionTables) {
        // Several sections may share a table; a second reading would count its rows twice.
        if (read.contains(table))
            continue;
        read.insert(table);
        // Filled apart from the tally, so that an error halfway through the rows leaves no partial
        // figures in it.
        std::array<RPendingCounts, SectionCount> found{};
        int newAds = 0;
        try {
            RowReader rows(db, PendingTallySql(table), {identity});
            QByteArrayView section, param, photo;
            while (rows.next()) {
                if (!rows.bytes(1, &param))
                    continue;
                const Action action = actionOf(param);
                // Counted before the section is checked: an "add" row with section -1 raises
                // newAds but no section's Add.
                if (action == Action::Add)
                    ++newAds;
                const int k = rows.bytes(0, &section) ? sectionOf(section) : -1;
                if (k < 0 || action == Action::Other)
                    continue;
                RPendingCounts& c = found[k];
                int* photos = nullptr;
                switch (action) {
                case Action::Add:
                    ++c.Add;
                    photos = &c.AddPhotos;
                    break;
                case Action::Edit: ++c.Edit; break;
                case Action::EditWithPhotos:
                    ++c.Edit;
                    photos = &c.EditPhotos;
                    break;
                case Action::Delete: ++c.Delete; break;
                case Action::Other: break;
                }
                if (photos)
                    *photos += rows.bytes(2, &photo) ? PhotoCount(photo)
                                                     : int(PhotoNames(UnicodeToStr(rows.text(2))).size());
            }
        } catch (const std::exception&) {
            continue; // a table that cannot be read counts nothing
        }
        for (int k = 0; k < SectionCount; ++k)
            tally.Sections[k] += found[k];
        tally.NewAdsOfTable.insert(table, newAds);
    }
    return tally;
}

RPendingTally CountPendingAds(const QString& identity)
{
    TDtModMain* dm = DtModMain();
    // The empty tally has no entry in NewAdsOfTable, just as for tables that could not be read.
    if (!dm || !dm->DB1.isOpen())
        return RPendingTally();
    return CountPendingAds(dm->DB1, identity);
}

} // namespace vx
