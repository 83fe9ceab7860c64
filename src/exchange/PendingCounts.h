#pragma once
// The ads of one identity that wait to be sent, counted as the sending finds
// them: per section the new, changed and deleted ads and the photos that go
// with them, and per ad table its new ads, whichever section they belong to.
// Each ad table is read once, and only its waiting rows.
#include "sections/Catalogue.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <array>

namespace vx {

class Database;

struct RPendingCounts {
    int Add = 0, Edit = 0, Delete = 0;
    int AddPhotos = 0;  // photos of the new ads
    int EditPhotos = 0; // photos of the "update_p" / "update_photo" ads
    RPendingCounts& operator+=(const RPendingCounts& o);
};

struct RPendingTally {
    std::array<RPendingCounts, SectionCount> Sections{};
    // The new ads of every ad table that could be read, its rows of no
    // section included; a table that could not be read is absent.
    QHash<QString, int> NewAdsOfTable;
    RPendingCounts Total() const;
};

// Errors count nothing: a table that cannot be read is left out.
RPendingTally CountPendingAds(Database& db, const QString& identity);
// On the data module's connection; nothing when it is not open.
RPendingTally CountPendingAds(const QString& identity);

// The number of photo names of a stored photo list, as the sending reads
// them (PhotoNames of the list read by UnicodeToStr), from its UTF-8 bytes.
int PhotoCount(QByteArrayView utf8);

} // namespace vx
