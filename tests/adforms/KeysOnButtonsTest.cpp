// Enter and Space on the buttons of the ad dialogs, of the car-audio options
// and of the default contacts dialog: a focused button takes its own keys;
// the dialog's own Enter (the save) acts where the focus is on no button.
#include "DialogFixture.h"

#include "adforms/parts/FormContactsReset.h"
#include "adforms/parts/SoundOptionsForm.h"
#include "support/ButtonKeys.h"
#include "support/RecordingOpener.h"

#include <QListWidget>
#include <QPointer>

using namespace vx;
using namespace vxtest;

namespace {

// A file chooser that counts the times it was asked and chooses nothing.
struct CountingChooser : FileChooser {
    int asked = 0;
    QStringList choosePictures(QWidget*, const QString&, const Acceptor&) override
    {
        ++asked;
        return {};
    }
};

const QString kPhoto = QStringLiteral("/nowhere/photo.jpg");
const QString kLink = QStringLiteral("www.example.ru/clip");

// One ad dialog, opened by the main window's command, its first photo row
// holding a picture's path and its video link a link, so that the photo
// buttons show what they do. What the dialog did, in the table's words:
// "closed" (and nothing else), "checked" (the checks marked fields), "stored", "message" (a box
// came up), "chooser" (the picture chooser was asked), "link opened",
// "rows N" (the photo rows now), "photo emptied", "link emptied", "options"
// (the car-audio options came up).
class AdDialogUnderKeys {
public:
    AdDialogUnderKeys(DialogFixture& f, int section, AdMode mode)
        : m_f(f)
        , m_section(section)
        , m_mode(mode)
    {
        setFileChooser(&m_chooser);
        if (mode == AdMode::Edit)
            f.select(section, f.addAd(section));
    }
    ~AdDialogUnderKeys() { setFileChooser(nullptr); }

    KeyWindow window(const QStringList& untabled = {})
    {
        return KeyWindow {[this] { return open(); }, [this] { return done(); }, [this] { close(); }, untabled};
    }

private:
    QWidget* open()
    {
        m_dialog = nullptr;
        setModalRunner([this](QWidget* w) {
            if (!m_dialog) {
                w->show();
                m_dialog = qobject_cast<TAdDialog*>(w);
            } else {
                m_children << w; // a window the dialog brings up
            }
            return 0;
        });
        if (m_mode == AdMode::New)
            AddNoticeCommand(m_section);
        else
            EditNoticeCommand(m_section);
        if (!m_dialog)
            return nullptr;
        m_dialog->photoBlock()->setRowTexts({kPhoto});
        m_dialog->photoBlock()->setVideoLink(kLink);
        m_ads = m_f.adCount(m_section);
        m_boxes = int(m_f.boxes.shown.size());
        m_asked = m_chooser.asked;
        m_links = int(m_opener.opened.size());
        m_children.clear();
        return m_dialog;
    }

    QStringList done() const
    {
        QStringList words;
        if (!m_dialog)
            return {"no dialog"};
        if (!m_dialog->isVisible())
            return {"closed"}; // and its photo block put back for the next showing
        if (!failures(m_dialog).isEmpty())
            words << "checked";
        if (m_f.adCount(m_section) != m_ads)
            words << "stored";
        if (m_f.boxes.shown.size() != m_boxes)
            words << "message";
        if (m_chooser.asked != m_asked)
            words << "chooser";
        if (m_opener.opened.size() != m_links)
            words << "link opened";
        if (TPhotoList* photos = m_dialog->photoBlock()) {
            if (photos->FCount() != 1)
                words << QString("rows %1").arg(photos->FCount());
            if (photos->rowTexts().value(0) != kPhoto)
                words << "photo emptied";
            if (photos->videoLink() != kLink)
                words << "link emptied";
        }
        for (const QPointer<QWidget>& w : m_children)
            if (w)
                words << (w->objectName() == "SoundOptionsFrm" ? QString("options") : w->objectName());
        return words;
    }

    void close()
    {
        for (const QPointer<QWidget>& w : m_children)
            if (w && w->isVisible())
                w->close();
        if (m_dialog && m_dialog->isVisible())
            m_dialog->reject();
        m_f.boxes.shown.clear();
    }

    DialogFixture& m_f;
    const int m_section;
    const AdMode m_mode;
    CountingChooser m_chooser;
    RecordingOpener m_opener;
    QPointer<TAdDialog> m_dialog;
    QList<QPointer<QWidget>> m_children;
    int m_ads = 0, m_boxes = 0, m_asked = 0, m_links = 0;
};

// The buttons of an ad dialog and what each does in a dialog just opened:
// the save checks the empty ad and marks its fields, the cancel closes, the
// reset empties the photo rows and the link, and the photo block's buttons
// ask for pictures, tell that the picture is missing, empty the row, add a
// row and open the link.
std::vector<KeyCase> adDialogButtons(const TAdDialog* d, const QStringList& reset)
{
    std::vector<KeyCase> rows {
        {d->saveButton()->objectName(), {"checked"}},
        {d->cancelButton()->objectName(), {"closed"}},
        {"ReView_1", {"chooser"}},
        {"View_1", {"message"}},
        {"DelPhoto_1", {"photo emptied"}},
        {"Add", {"rows 2"}},
        {"fVideo_view", {"link opened"}},
    };
    if (d->mode() == AdMode::New)
        rows.push_back({d->resetButton()->objectName(), reset});
    return rows;
}

struct AdWindowCase {
    int section;
    AdMode mode;
    const char* field; // a field in which Enter saves
    const char* other; // a box or a list of the dialog ...
    QStringList otherEnter; // ... and what Enter does there
    QStringList reset; // what "Очистить форму" does
};

std::string caseName(const AdWindowCase& c)
{
    return std::to_string(c.section) + (c.mode == AdMode::New ? " add" : " edit");
}

void expectAdDialogKeys(const AdWindowCase& c)
{
    SCOPED_TRACE(caseName(c));
    DialogFixture f;
    AdDialogUnderKeys under(f, c.section, c.mode);
    const KeyWindow w = under.window();
    // The dialog names its own save, cancel and reset buttons.
    const auto* d = qobject_cast<TAdDialog*>(w.open());
    ASSERT_TRUE(d);
    std::vector<KeyCase> buttons = adDialogButtons(d, c.reset);
    // The car-audio dialog's button beside its options brings them up.
    if (c.section == 11)
        buttons.push_back({"btOptionChange", {"options"}});
    w.close();
    ExpectKeyTable(w, buttons, {{c.field, {"checked"}}, {c.other, c.otherEnter}});
}

const QStringList kEmptied {"photo emptied", "link emptied"};
const QStringList kChecked {"checked"};

// Every section in both modes. The motorbike-parts and car-audio dialogs
// save on Enter in some fields only; the motorbike-parts reset keeps the
// photo rows and the link, the special-vehicle-parts reset the link.
const AdWindowCase kAdCases[] = {
    {0, AdMode::New, "fORIGCODE", "chk_private", kChecked, kEmptied},
    {0, AdMode::Edit, "fORIGCODE", "chk_private", kChecked, {}},
    {1, AdMode::New, "fVOLUME", "chk_private", kChecked, kEmptied},
    {1, AdMode::Edit, "fVOLUME", "chk_private", kChecked, {}},
    {2, AdMode::New, "fVOLUME", "chk_private", kChecked, kEmptied},
    {2, AdMode::Edit, "fVOLUME", "chk_private", kChecked, {}},
    {3, AdMode::New, "fPRICEIN", "chk_private", kChecked, kEmptied},
    {3, AdMode::Edit, "fPRICEIN", "chk_private", kChecked, {}},
    {4, AdMode::New, "fNOTE", "cb_use_new", kChecked, kEmptied},
    {4, AdMode::Edit, "fNOTE", "cb_use_new", kChecked, {}},
    {5, AdMode::New, "fPRICEIN", "chk_private", kChecked, kEmptied},
    {5, AdMode::Edit, "fPRICEIN", "chk_private", kChecked, {}},
    {6, AdMode::New, "fNOTE", "CBFirms", kChecked, kEmptied},
    {6, AdMode::Edit, "fNOTE", "CBFirms", kChecked, {}},
    {7, AdMode::New, "fName", "chk_private", kChecked, kEmptied},
    {7, AdMode::Edit, "fName", "chk_private", kChecked, {}},
    {8, AdMode::New, "fMarka", "chk_private", kChecked, kEmptied},
    {8, AdMode::Edit, "fMarka", "chk_private", kChecked, {}},
    {9, AdMode::New, "fMarka", "chk_private", kChecked, kEmptied},
    {9, AdMode::Edit, "fMarka", "chk_private", kChecked, {}},
    {10, AdMode::New, "fWheelMarka", "chk_private", kChecked, kEmptied},
    {10, AdMode::Edit, "fWheelMarka", "chk_private", kChecked, {}},
    {11, AdMode::New, "fModel", "chk_private", {}, kEmptied},
    {11, AdMode::Edit, "fModel", "chk_private", {}, {}},
    {12, AdMode::New, "fMarka", "chk_private", kChecked, {"photo emptied"}},
    {12, AdMode::Edit, "fMarka", "chk_private", kChecked, {}},
    {13, AdMode::New, "fPricein", "chk_private", {}, {}},
    {13, AdMode::Edit, "fPricein", "chk_private", {}, {}},
};

class AdDialogKeys : public ::testing::TestWithParam<int> {};

} // namespace

// Two sections a test: the dialog of each in both modes.
TEST_P(AdDialogKeys, AFocusedButtonTakesItsOwnEnterAndSpace)
{
    for (int i = GetParam() * 4; i < GetParam() * 4 + 4; ++i)
        expectAdDialogKeys(kAdCases[i]);
}

INSTANTIATE_TEST_SUITE_P(Sections, AdDialogKeys, ::testing::Range(0, 7));

// The default contacts dialog: its save checks the empty contacts, "Закрыть"
// closes; Enter in its fields does nothing (it has no key rule of its own).
TEST(AdDialogKeysOther, DefaultContacts)
{
    DialogFixture f;
    QPointer<TAdDialog> dialog;
    const KeyWindow w {
        [&]() -> QWidget* {
            dialog = nullptr;
            setModalRunner([&](QWidget* shown) {
                shown->show();
                dialog = qobject_cast<TAdDialog*>(shown);
                return 0;
            });
            f.main->N9Click();
            return dialog;
        },
        [&] {
            QStringList words;
            if (!dialog->isVisible())
                words << "closed";
            if (!failures(dialog).isEmpty())
                words << "checked";
            if (!f.boxes.shown.isEmpty())
                words << "message";
            return words;
        },
        [&] {
            if (dialog && dialog->isVisible())
                dialog->reject();
            f.boxes.shown.clear();
        },
        {},
    };
    ExpectKeyTable(w, {{"btn_reset_contacts", {"checked"}}, {"btn_close", {"closed"}}},
        {{"edtnew_maincontact", {}}, {"chk_private", {}}, {"lb_ChapterList", {}}});
}

// The car-audio options: "Добавить" keeps the ticked options and closes,
// "Отмена" closes without them; Enter in the list does nothing.
TEST(AdDialogKeysOther, CarAudioOptions)
{
    DialogFixture f;
    f.folder.sql("INSERT INTO s_sound_options (id, id_s_sound_type, name) VALUES (501, 1, 'USB')");
    TSoundOptionsFrm* options = SoundOptionsFrm;
    ASSERT_TRUE(options);
    const KeyWindow w {
        [&]() -> QWidget* {
            options->SoundType = 1;
            options->setResult(-1);
            options->show();
            QListWidgetItem* usb = options->lbSoundOptions->item(0);
            EXPECT_TRUE(usb);
            if (usb)
                usb->setCheckState(Qt::Checked);
            return options;
        },
        [&] {
            QStringList words;
            if (!options->isVisible())
                words << (options->result() == QDialog::Accepted ? "kept" : "dropped");
            return words;
        },
        [&] {
            if (options->isVisible())
                options->reject();
        },
        {},
    };
    ExpectKeyTable(w, {{"SaveBtn", {"kept"}}, {"CancelBtn", {"dropped"}}}, {{"lbSoundOptions", {}}});
}
