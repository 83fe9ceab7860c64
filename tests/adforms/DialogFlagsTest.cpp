// Behaviours a dialog's description switches on: here Esc while a field
// preview is shown, which hides the preview in most dialogs and closes the
// dialog at once in others.
#include "DialogFixture.h"

#include "adforms/vehicles/FormNewAuto.h"

#include <QTest>

using namespace vx;
using namespace vxtest;

TEST(DialogFlags, EscWithAPreviewShown)
{
    struct Case {
        bool atOnce;
        bool openAfterFirstEsc;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.atOnce ? "cancels at once" : "hides the preview first");
        DialogFixture f;
        DialogDesc desc = CarDialogDesc(AdMode::New);
        desc.window = "FrmFlagsTest";
        desc.escCancelsAtOnce = c.atOnce;
        TAdDialog d(desc, f.main.get());
        LoadHandbooks();
        CurrentSection = 0;
        d.show();
        d.edit("fPRICEIN")->setFocus();
        d.edit("fPRICEIN")->setText("1500");
        ASSERT_FALSE(TAdDialog::PreviewShown().isEmpty());
        QTest::keyClick(d.edit("fPRICEIN"), Qt::Key_Escape);
        EXPECT_EQ(d.isVisible(), c.openAfterFirstEsc);
        EXPECT_EQ(TAdDialog::PreviewShown(), "");
        if (d.isVisible())
            d.reject();
    }
}
