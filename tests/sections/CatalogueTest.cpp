// The catalogue of the sections, cell by cell, and the site address of an
// ad's page: the section's host from the settings file and its path, with the
// ad's number put in or appended.
#include "sections/Catalogue.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

using namespace vx;

// Every array of the catalogue is parallel to the others: index k means the same section in each.
// Sections 8, 9 and 10 share the basetyre tables, the photo folder and the letter T, so only the
// code, key, page or prefix tells them apart, not the table name.
TEST(Catalogue, EveryCellOfEverySection)
{
    // The array is sized by SectionCount, not by its rows. A smaller count no longer compiles, and
    // an added section leaves a row of null pointers that the comparisons below fail on until it
    // is filled in.
    struct Row {
        const char* table;
        const char* reserve;
        const char* code;
        const char* gateType;
        const char* key;
        const char* photoFolder;
        const char* photoName;
        char letter;
        const char* page;
        const char* prefix; // the grid is the prefix + "Grid"
    } rows[SectionCount] = {
        {"autobase", "autobase_res", "auto", "auto", "auto", "photo\\auto\\", "auto", 'A', "Auto", "Auto"},
        {"specbase", "specbase_res", "power", "spec", "spec", "photo\\spec\\", "spec", 'P', "Spec", "Spec"},
        {"motobase", "motobase_res", "moto", "moto", "moto", "photo\\moto\\", "moto", 'M', "Moto", "Moto"},
        {"waterbase", "waterbase_res", "water", "water", "water", "photo\\water\\", "water", 'W', "Water", "Water"},
        {"halfbase", "halfbase_res", "auto2half", "half", "half", "photo\\half\\", "half", 'H', "Half", "Half"},
        {"hlambase", "hlambase_res", "auto2parts", "hlam", "hlam", "photo\\hlam\\", "hlam", 'R', "Hlam", "Hlam"},
        {"constrbase", "constrbase_res", "auto2constr", "constr", "constr", "photo\\constr\\", "constr", 'C', "constr",
            "Constr"},
        {"basetuning", "basetuning_res", "tuning", "tuning", "tuning", "photo\\tuning\\", "tuning", 'U', "tuning",
            "Tuning"},
        {"basetyre", "basetyre_res", "tyre", "tyre", "tyre", "photo\\tyre\\", "tyre", 'T', "tyre", "Tyre"},
        {"basetyre", "basetyre_res", "tyre2wheel", "tyre", "wheel", "photo\\tyre\\", "tyre", 'T', "wheel", "Wheel"},
        {"basetyre", "basetyre_res", "tyre2tyrewheel", "tyre", "tyrewheel", "photo\\tyre\\", "tyre", 'T', "tyrewheel",
            "TyreWheel"},
        {"basesound", "basesound_res", "tuning2sound", "sound", "sound", "photo\\sound\\", "sound", 'S', "sound",
            "Sound"},
        {"basepowerparts", "basepowerparts_res", "power2powerparts", "powerparts", "powerparts",
            "photo\\powerparts\\", "powerparts", 'J', "powerparts", "PowerParts"},
        {"basemotoparts", "basemotoparts_res", "moto2motoparts", "motoparts", "motoparts", "photo\\motoparts\\",
            "motoparts", 'F', "motoparts", "MotoParts"},
    };
    for (int k = 0; k < SectionCount; ++k) {
        SCOPED_TRACE(k);
        const Row& r = rows[k];
        EXPECT_EQ(SectionTables[k], QString(r.table));
        EXPECT_EQ(ReserveTables[k], QString(r.reserve));
        EXPECT_EQ(SectionCodes[k], QString(r.code));
        EXPECT_EQ(GateTypeData[k], QString(r.gateType));
        EXPECT_EQ(SectionKeys[k], QString(r.key));
        // The folder is a relative path with backslashes and one at its end, while
        // PhotoFolderNames holds the bare name: "photo\hlam\" beside "hlam" for section 5.
        EXPECT_EQ(PhotoFolders[k], QString(r.photoFolder));
        EXPECT_EQ(PhotoFolderNames[k], QString(r.photoName));
        // This is the letter that stands before the ad's number in the page address, as J in J4711
        // for section 12.
        EXPECT_EQ(SectionLetters[k], QChar(r.letter));
        // The comparison is case-sensitive, and the page names are mixed: "Auto" and "Hlam", but
        // "constr" and "wheel".
        EXPECT_EQ(TabPageNames[k], QString(r.page));
        EXPECT_EQ(SectionPrefixes[k], QString(r.prefix));
    }
    // Index 0 is the ending after one, 1 after two to four, 2 after all other counts.
    EXPECT_EQ(WordEndings[0], QString("е"));
    EXPECT_EQ(WordEndings[1], QString("я"));
    EXPECT_EQ(WordEndings[2], QString("й"));
}

// Outside the teens the last digit decides: 1 takes "е", 2 to 4 take "я", the rest "й". So 121
// leaves 21 and takes "е", 1022 leaves 22 and takes "я", and zero counts as "й".
TEST(Catalogue, WordEndingOfACount)
{
    // n mod 100 from 11 to 14 always takes "й", so 111 and 1012 read "объявлений".
    const std::pair<qint64, const char*> cases[] = {{0, "й"}, {1, "е"}, {2, "я"}, {4, "я"}, {5, "й"}, {10, "й"},
        {11, "й"}, {12, "й"}, {14, "й"}, {15, "й"}, {20, "й"}, {21, "е"}, {24, "я"}, {25, "й"}, {101, "е"},
        {111, "й"}, {112, "й"}, {121, "е"}, {1012, "й"}, {1022, "я"}};
    for (const auto& [n, ending] : cases)
        EXPECT_EQ(WordEnding(n), QString(ending)) << n;
}

// The mode in the address is not always the section's code: section 6 has the code auto2constr but
// the mode auto2constructor, and section 11 has tuning2sound but the mode sound.
TEST(Catalogue, ViewPageAddress)
{
    vxtest::TestFolder folder(false);
    // Each host differs, so an address shows which key was read. Sections share hosts: 6 takes
    // HOST_AUTO, 12 takes HOST_SPEC and 13 takes HOST_MOTO.
    folder.writeFile("VxOffline.ini",
        "[COMMON]\nHOST_AUTO=cars.test\nHOST_SPEC=spec.test\nHOST_MOTO=moto.test\nHOST_WATER=water.test\n"
        "HOST_PARTS=parts.test\nHOST_TUNING=tuning.test\nHOST_TYRE=tyres.test\n");
    // The last two rows are one past each end of the section range; both must give an empty
    // address.
    struct Case {
        int section;
        const char* address;
    } cases[] = {
        {0, "http://cars.test/?code=viewnotice&mode=auto&val=A4711"},
        {1, "http://spec.test/?code=viewnotice&mode=power&val=P4711"},
        {3, "http://water.test/?code=viewnotice&mode=water&val=W4711"},
        {5, "http://parts.test/?code=viewnotice&mode=auto2parts&val=R4711"},
        {6, "http://cars.test/?code=viewnotice&mode=auto2constructor&val=C4711"},
        {9, "http://tyres.test/?code=viewnotice&mode=tyre&val=T4711"}, // wheels use the tyres' page
        {10, "http://tyres.test/?code=viewnotice&mode=tyre&val=T4711"},
        {11, "http://tuning.test/?code=viewnotice&mode=sound&val=S4711"},
        {12, "http://spec.test/vx/view/powerparts/J4711.html"}, // the number goes in place of "%s"
        {13, "http://moto.test/vx/view/motoparts/F4711.html"},
        {14, ""},
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewPageAddress(c.section, "4711"), QString(c.address)) << c.section;

    // Without a host of its own a section's page is on the site's domain.
    folder.writeFile("VxOffline.ini", "[COMMON]\nSITE_DOMAIN=site.test\n");
    // The same section would have given moto.test under the first settings, so an address has to
    // follow the file as it is at the time of the call.
    EXPECT_EQ(ViewPageAddress(2, "5"), QString("http://site.test/?code=viewnotice&mode=moto&val=M5"));
}
