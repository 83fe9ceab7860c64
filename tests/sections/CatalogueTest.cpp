// The site address of an ad's page: the section's host from the settings file
// and its path, with the ad's number put in or appended.
#include "sections/Catalogue.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(Catalogue, ViewPageAddress)
{
    vxtest::TestFolder folder(false);
    folder.writeFile("VxOffline.ini",
        "[COMMON]\nHOST_AUTO=cars.test\nHOST_SPEC=spec.test\nHOST_MOTO=moto.test\nHOST_WATER=water.test\n"
        "HOST_PARTS=parts.test\nHOST_TUNING=tuning.test\nHOST_TYRE=tyres.test\n");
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
    EXPECT_EQ(ViewPageAddress(2, "5"), QString("http://site.test/?code=viewnotice&mode=moto&val=M5"));
}
