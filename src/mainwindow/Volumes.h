#pragma once
// The sections as the user meets them: volumes (cars, special vehicles,
// motorbikes, water craft, tuning, tyres) with their sub-chapters, registered
// as "db_type" rows of s_debris. Nothing here touches a widget; the main
// window applies the results to its buttons, combo box and grids.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace vx {

// One sub-chapter of a volume.
struct RVolum {
    QString volume; // the volume's name: desc_ up to the first "/"
    QString name;   // sub-chapter code: value_ after the first "2"
    QString desc;   // sub-chapter name: desc_ after the first "/"
    QString value;  // volume code: value_ up to the first "2"
    int ActiveChap = 0;
    bool active = false; // the sub-chapter shown when the volume is chosen
    int ex = 254;        // ChapterShown or ChapterHidden
    QString r;           // text shown instead of a hidden section's grid
    int MainIndex = 0;
    bool Changed = false;
};

constexpr int ChapterShown = 239;
constexpr int ChapterHidden = 254;

extern QVector<QVector<RVolum>> Volumes;
extern int CurrentVolume;
extern int PreviousVolume;

// Volume codes in the order of the section buttons 0 to 5; the volumes are
// always kept in this order, whatever the row order of s_debris.
extern const std::array<QString, 6> VolumeOrder;

// The ten section buttons, by index (the button's Tag).
constexpr int SectionButtonCount = 10;
extern const std::array<const char*, SectionButtonCount> SectionButtonNames;

// One s_debris row of the registration.
struct RCategoryRow {
    QString value;
    QString table;
    QString desc;
    QString adv;
};
// The 14 rows in the order in which they are registered (tuning first).
const QVector<RCategoryRow>& CategoryRows();

// Makes sure one s_debris row (key, value) exists and carries the
// description (and, in the Russian interface, the advert).
void RegisterCategory(const QString& key, const QString& value, const QString& table,
    const QString& description, const QString& advert);
// The def row "lang" holds the code (upper case compared).
bool IsLang(const QString& code);
// Stores "RU" as the def row "lang".
void SetLang();
// True when the def row "hb_update" is missing or blank; it is then written
// again as 0.
bool CheckBaseVersion();

// Registers the 14 rows and sets the language.
void RegisterSections();
// Builds Volumes from the "db_type" rows; false when there is none. Throws
// DatasetClosedError when s_debris cannot be read.
bool BuildVolumes();
// The section button of the first volume (in the order auto, moto, power,
// water, tuning, tyre) that has a shown sub-chapter; -1 when none.
int FirstShownButton();
// Clears every active flag and sets it on each volume's first shown chapter.
void MarkFirstShownChapters();
// The section stored in def "active_vol" (0 when it is no number); the row is
// created as "0" when missing.
int ReadActiveSection();
// Where a restored section is shown: its volume (at most 9) and chapter. A
// section that no volume holds falls back to section 0, then to the first
// chapter of the first volume; false when there is no volume at all.
bool RestorePlace(int section, int* volume, int* chapter);
// The sections whose grid is switched off (a hidden chapter), in volume order.
// The parts sections of special vehicles and motorbikes stay visible.
QList<int> HiddenSections();

// Index of the last active chapter of volume v; 0 when none.
int ActiveChapter(int v);
// The section of chapter c of volume v (last match); 0 when none.
int SectionOfVolume(int v, int c);
// The last (volume, chapter) of the section; false and (-1, -1) when none.
bool VolumeOfSection(int section, int* volume, int* chapter);
// The volume a section button stands for: buttons 0-5 their own, 6-9 the
// volumes 0, 2, 1, 4, found by code so that a button always opens its volume.
int VolumeOfButton(int button);
// The section a button opens directly (cars, special vehicles, ... , the
// parts and car-audio sections); -1 for the tyre button, which keeps the
// volume's active chapter.
int SectionOfButton(int button);

// What the volume switch shows for the pressed button (-1: none pressed).
struct RVolumeSwitch {
    int volume = 0;
    bool hasChapters = false; // more than one sub-chapter: MainBox is used
    QStringList items;        // MainBox items (the chapters' desc)
    int chapter = 0;          // selected chapter
    int section = 0;          // the section to show
};
RVolumeSwitch ComputeVolumeSwitch(int buttonDown);
// Marks chapter c as the active one of volume v (the first itemCount chapters
// are cleared first).
void ChooseChapter(int v, int itemCount, int c);

// The caption of MainLabel for a volume: empty for a volume of one chapter,
// "Автомобили" for volume 0, the volume name + "/" for volume 5.
QString VolumeCaption(int v);

} // namespace vx
