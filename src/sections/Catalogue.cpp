/*
 * Holds the fixed facts about the ad sections as parallel arrays, turns an ad's number into the
 * address of its page, and picks the word ending for a count of ads. One section index reads the
 * same section from each per-section array, so a section that is added, removed or moved must
 * change at the same place in all of them, kViewPages included. The arrays are constant; only the
 * host of an address comes from the settings, asked for on each call.
 */
#include "sections/Catalogue.h"

#include "exchange/UnitTransmit.h"
#include "mainwindow/Settings.h"

namespace vx {

// Sections 8, 9 and 10 share one table here, and likewise one reserve table, photo folder and
// letter; SectionCodes and SectionKeys are what still tell them apart.
const SectionTexts SectionTables = {"autobase", "specbase", "motobase", "waterbase", "halfbase", "hlambase",
    "constrbase", "basetuning", "basetyre", "basetyre", "basetyre", "basesound", "basepowerparts", "basemotoparts"};
const SectionTexts ReserveTables = {"autobase_res", "specbase_res", "motobase_res", "waterbase_res", "halfbase_res",
    "hlambase_res", "constrbase_res", "basetuning_res", "basetyre_res", "basetyre_res", "basetyre_res",
    "basesound_res", "basepowerparts_res", "basemotoparts_res"};
const SectionTexts SectionCodes = {"auto", "power", "moto", "water", "auto2half", "auto2parts", "auto2constr",
    "tuning", "tyre", "tyre2wheel", "tyre2tyrewheel", "tuning2sound", "power2powerparts", "moto2motoparts"};
const SectionTexts GateTypeData = {"auto", "spec", "moto", "water", "half", "hlam", "constr", "tuning", "tyre",
    "tyre", "tyre", "sound", "powerparts", "motoparts"};
const SectionTexts SectionKeys = {"auto", "spec", "moto", "water", "half", "hlam", "constr", "tuning", "tyre",
    "wheel", "tyrewheel", "sound", "powerparts", "motoparts"};
const SectionTexts PhotoFolders = {"photo\\auto\\", "photo\\spec\\", "photo\\moto\\", "photo\\water\\",
    "photo\\half\\", "photo\\hlam\\", "photo\\constr\\", "photo\\tuning\\", "photo\\tyre\\", "photo\\tyre\\",
    "photo\\tyre\\", "photo\\sound\\", "photo\\powerparts\\", "photo\\motoparts\\"};
const SectionTexts PhotoFolderNames = {"auto", "spec", "moto", "water", "half", "hlam", "constr", "tuning", "tyre",
    "tyre", "tyre", "sound", "powerparts", "motoparts"};
const std::array<QChar, SectionCount> SectionLetters = {u'A', u'P', u'M', u'W', u'H', u'R', u'C', u'U', u'T',
    u'T', u'T', u'S', u'J', u'F'};
const SectionTexts SectionPrefixes = {"Auto", "Spec", "Moto", "Water", "Half", "Hlam", "Constr", "Tuning", "Tyre",
    "Wheel", "TyreWheel", "Sound", "PowerParts", "MotoParts"};
const SectionTexts TabPageNames = {"Auto", "Spec", "Moto", "Water", "Half", "Hlam", "constr", "tuning", "tyre",
    "wheel", "tyrewheel", "sound", "powerparts", "motoparts"};
const std::array<QString, 3> WordEndings = {QStringLiteral("е"), QStringLiteral("я"), QStringLiteral("й")};

namespace {
struct ViewPage {
    const char* hostKey; // [COMMON] key of the site host
    const char* path;
};
// The mode in a path is not always the section's entry in SectionCodes (section 6 has
// auto2constructor against auto2constr), so the paths are spelt out instead of being built from
// it.
const ViewPage kViewPages[SectionCount] = {
    {"HOST_AUTO", "/?code=viewnotice&mode=auto&val=A"},
    {"HOST_SPEC", "/?code=viewnotice&mode=power&val=P"},
    {"HOST_MOTO", "/?code=viewnotice&mode=moto&val=M"},
    {"HOST_WATER", "/?code=viewnotice&mode=water&val=W"},
    {"HOST_PARTS", "/?code=viewnotice&mode=auto2half&val=H"},
    {"HOST_PARTS", "/?code=viewnotice&mode=auto2parts&val=R"},
    {"HOST_AUTO", "/?code=viewnotice&mode=auto2constructor&val=C"},
    {"HOST_TUNING", "/?code=viewnotice&mode=tuning&val=U"},
    {"HOST_TYRE", "/?code=viewnotice&mode=tyre&val=T"},
    {"HOST_TYRE", "/?code=viewnotice&mode=tyre&val=T"},
    {"HOST_TYRE", "/?code=viewnotice&mode=tyre&val=T"},
    {"HOST_TUNING", "/?code=viewnotice&mode=sound&val=S"},
    {"HOST_SPEC", "/vx/view/powerparts/J%s.html"},
    {"HOST_MOTO", "/vx/view/motoparts/F%s.html"},
};
} // namespace

QString ViewPageAddress(int section, const QString& number)
{
    if (section < 0 || section >= SectionCount)
        return QString();
    const ViewPage& p = kViewPages[section];
    const QString domain = SiteDomain();
    const QString host = InfoGet(QStringLiteral("COMMON"), QString::fromLatin1(p.hostKey), domain);
    QString address = QStringLiteral("http://") + host + QString::fromLatin1(p.path);
    // With number 123, section 12 gives a path ending in J123.html, while section 0 has no "%s"
    // and ends in val=A123.
    if (address.contains(QLatin1String("%s")))
        return address.replace(QLatin1String("%s"), number);
    return address + number;
}

QString WordEnding(qint64 count)
{
    const qint64 n = count < 0 ? -count : count;
    // The numbers 11 to 14 break the last-digit rule, so they are tested first: 112 leaves 12 and
    // takes the third ending, while 21 passes the test and takes the first by its last digit 1. A
    // count of 0 reaches the default and takes the third.
    const qint64 tens = n % 100;
    if (tens >= 11 && tens <= 14)
        return WordEndings[2];
    switch (n % 10) {
    case 1: return WordEndings[0];
    case 2: case 3: case 4: return WordEndings[1];
    default: return WordEndings[2];
    }
}

} // namespace vx
