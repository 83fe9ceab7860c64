#pragma once
// The catalogue of the 14 ad sections: fixed per-section tables indexed by the
// section index (0 cars ... 13 motorbike parts).
#include <QChar>
#include <QString>
#include <array>

namespace vx {

constexpr int SectionCount = 14;
using SectionTexts = std::array<QString, SectionCount>;

extern const SectionTexts SectionTables;    // ad table
extern const SectionTexts ReserveTables;    // history table (ad table + "_res")
extern const SectionTexts SectionCodes;     // the site's section code
extern const SectionTexts GateTypeData;     // value of "TYPE_DATA="
extern const SectionTexts SectionKeys;      // "CONTACTS_" + key names the contacts section
extern const SectionTexts PhotoFolders;     // relative to the program folder, "\"-separated, ending in "\"
extern const SectionTexts PhotoFolderNames; // file-name prefix of a copied photo
extern const std::array<QChar, SectionCount> SectionLetters;
extern const SectionTexts SectionPrefixes;  // control-name prefix: "Auto" -> AutoGrid, AutoLabel ...
extern const SectionTexts TabPageNames;     // objectName of the section's tab page
extern const std::array<QString, 3> WordEndings; // after "объявлени": 1, 2-4, the rest

// The address of an ad's page on the site: "%s" takes the ad's number,
// otherwise the number is appended. Hosts come from the settings file.
QString ViewPageAddress(int section, const QString& number);

// The wording of a count of ads: "объявление", "объявления", "объявлений".
QString WordEnding(qint64 count);

} // namespace vx
