/*
 * Stores the catalogue's sections as rows of s_debris and turns them into Volumes, a list of
 * volumes that each hold chapters. RegisterSections writes the rows, BuildVolumes reads them, and
 * the remaining functions translate between button numbers, volume and chapter indexes, and
 * section numbers, which are positions in SectionCodes. The text code links them: "auto2parts" is
 * volume "auto", chapter "parts". All queries share slot SQ3, so a result must be read before
 * another function here reopens it.
 */
#include "mainwindow/Volumes.h"

#include "sections/Catalogue.h"
#include "sections/DM.h"
#include "sections/SData2.h"

#include <algorithm>

namespace vx {

// The outer index is the volume, the inner one the chapter. BuildVolumes rebuilds it, so indexes
// kept from before may then point elsewhere.
QVector<QVector<RVolum>> Volumes;
int CurrentVolume = 0;
int PreviousVolume = -1;

// orderRank sorts volumes by these positions and VolumeOfButton indexes them through fixedVolume,
// so a change of order must be made there too.
const std::array<QString, 6> VolumeOrder = {QStringLiteral("auto"), QStringLiteral("power"), QStringLiteral("moto"),
    QStringLiteral("water"), QStringLiteral("tuning"), QStringLiteral("tyre")};

// A name's position is the button number that VolumeOfButton and SectionOfButton take.
const std::array<const char*, SectionButtonCount> SectionButtonNames = {"AutoButton", "SpecButton", "MotoButton",
    "WaterButton", "TuningButton", "TyreButton", "Auto2PartsButton", "MotoPartsButton", "SpecPartsButton",
    "SoundButton"};

const QVector<RCategoryRow>& CategoryRows()
{
    // The description is split at "/" later: the left part names the volume, the right part the
    // chapter. A text without "/" gives a chapter with an empty description.
    static const QVector<RCategoryRow> rows = {
        {QStringLiteral("tuning"), QStringLiteral("basetuning"), QStringLiteral("Тюнинг / тюнинг"), QString()},
        {QStringLiteral("auto"), QStringLiteral("baseauto"), QStringLiteral("Авто / автомобили"), QString()},
        {QStringLiteral("power"), QStringLiteral("specbase"), QStringLiteral("Спецтехника / спецтехника"), QString()},
        {QStringLiteral("moto"), QStringLiteral("motobase"), QStringLiteral("Мотоциклы / мотоциклы"), QString()},
        {QStringLiteral("water"), QStringLiteral("waterbase"), QStringLiteral("Водная техника"), QString()},
        {QStringLiteral("auto2constr"), QStringLiteral("constrbase"), QStringLiteral("Авто / конструкторы"), QString()},
        {QStringLiteral("auto2half"), QStringLiteral("halfbase"), QStringLiteral("Авто / половинки"), QString()},
        {QStringLiteral("auto2parts"), QStringLiteral("hlambase"), QStringLiteral("Авто / на запчасти"), QString()},
        {QStringLiteral("tyre"), QStringLiteral("basetyre"), QStringLiteral("Резина / резина"), QString()},
        {QStringLiteral("tyre2wheel"), QStringLiteral("basetyre"), QStringLiteral("Резина / литье"), QString()},
        {QStringLiteral("tyre2tyrewheel"), QStringLiteral("basetyre"), QStringLiteral("Резина / резина с литьем"), QString()},
        {QStringLiteral("tuning2sound"), QStringLiteral("basesound"), QStringLiteral("Тюнинг / автозвук"), QString()},
        {QStringLiteral("moto2motoparts"), QStringLiteral("basemotoparts"), QStringLiteral("Мотоциклы / запчасти"), QString()},
        {QStringLiteral("power2powerparts"), QStringLiteral("basepowerparts"), QStringLiteral("Спецтехника / запчасти"), QString()},
    };
    return rows;
}

namespace {

QuerySlot& slot3() { return DtModMain()->SQ3; }

// A text literal: single-quoted, so that no value can ever be read as a column name.
QString lit(const QString& text) { return SqlLiteral(text); }

QString field(QuerySlot& s, const char* name)
{
    return s.query().FieldByName(QString::fromLatin1(name)).asString();
}

// The part before the first occurrence of sep, or all of it.
QString before(const QString& text, QChar sep)
{
    // "auto2parts" cut at "2" gives "auto", and "auto" alone stays whole.
    const int i = text.indexOf(sep);
    return i < 0 ? text : text.left(i);
}
// The part after the first occurrence of sep; empty when there is none.
QString after(const QString& text, QChar sep)
{
    // Only the first separator counts: "tyre2tyrewheel" gives "tyrewheel".
    const int i = text.indexOf(sep);
    return i < 0 ? QString() : text.mid(i + 1);
}

// Joins again what BuildVolumes split: "auto" and "parts" give "auto2parts", while an empty name
// gives just "auto".
QString chapterCode(const RVolum& v)
{
    return v.name.isEmpty() ? v.value : v.value + QLatin1Char('2') + v.name;
}

int orderRank(const QString& code)
{
    for (int i = 0; i < int(VolumeOrder.size()); ++i)
        if (VolumeOrder[i] == code)
            return i;
    // An unknown code ranks behind every listed one, and equal ranks leave the stable sort to keep
    // their order.
    return int(VolumeOrder.size());
}

} // namespace

// Adds the row when it is missing, shown by default. An existing row keeps its bshow, so a hidden
// section stays hidden when the categories are registered again.
void RegisterCategory(const QString& key, const QString& value, const QString& table, const QString& description,
    const QString& advert)
{
    QuerySlot& s = slot3();
    const QString where = QStringLiteral(" WHERE key_ = ") + lit(key) + QStringLiteral(" and value_ = ") + lit(value);
    s.open(QStringLiteral("SELECT * FROM s_debris") + where);
    if (s.clientSet().RecordCount() == 0) {
        s.exec(QStringLiteral("INSERT INTO s_debris (key_, value_, value_02, desc_, bshow, adv) VALUES(") + lit(key)
            + QLatin1Char(',') + lit(value) + QLatin1Char(',') + lit(table) + QLatin1Char(',') + lit(description)
            + QStringLiteral(",'1',") + lit(advert) + QLatin1Char(')'));
        return;
    }
    // Must be read before IsLang below, which opens its own query in the same slot.
    const QString stored = UnicodeToStr(field(s, "desc_"));
    // A difference in letter case alone causes no write here.
    if (stored.toUpper() != description.toUpper())
        s.exec(QStringLiteral("UPDATE s_debris SET desc_ = ") + lit(description) + where);
    // Under "RU" the description and advert are written each time, without comparing.
    if (IsLang(QStringLiteral("RU")))
        s.exec(QStringLiteral("UPDATE s_debris SET desc_ = ") + lit(description) + QStringLiteral(", adv = ")
            + lit(advert) + where);
}

// Replaces whatever result SQ3 held, so callers must have finished with theirs. A missing row
// reads as an empty language and matches no real code.
bool IsLang(const QString& code)
{
    QuerySlot& s = slot3();
    s.open(QStringLiteral("SELECT value_ FROM def WHERE name = \"lang\""));
    QString stored;
    if (s.clientSet().RecordCount() > 0)
        stored = field(s, "value_");
    return stored.toUpper() == code.toUpper();
}

void SetLang()
{
    QuerySlot& s = slot3();
    s.open(QStringLiteral("SELECT value_ FROM def WHERE name = \"lang\""));
    // Updating an existing row instead of inserting keeps a single "lang" row.
    if (s.clientSet().RecordCount() > 0)
        s.exec(QStringLiteral("UPDATE def SET value_ = 'RU' WHERE name = 'lang'"));
    else
        s.exec(QStringLiteral("INSERT INTO def (name, value_) VALUES('lang','RU')"));
}

// True means the "hb_update" mark was absent or blank and has now been set to 0. The next call
// finds "0", which is not blank, and returns false.
bool CheckBaseVersion()
{
    QuerySlot& s = slot3();
    s.open(QStringLiteral("SELECT value_ FROM def WHERE name = \"hb_update\""));
    const bool missing = s.clientSet().RecordCount() == 0 || field(s, "value_").trimmed().isEmpty();
    if (missing) {
        // The row may exist with a blank value; deleting first avoids a second row of that name.
        s.exec(QStringLiteral("DELETE FROM def WHERE name = \"hb_update\""));
        s.exec(QStringLiteral("INSERT INTO def (name, value_) VALUES('hb_update',0)"));
    }
    return missing;
}

void RegisterSections()
{
    for (const RCategoryRow& row : CategoryRows())
        RegisterCategory(QStringLiteral("db_type"), row.value, row.table, row.desc, row.adv);
    // Runs last, so the registrations above still see the language stored before this call.
    SetLang();
}

bool BuildVolumes()
{
    // Cleared before the query, so a false result leaves no volumes behind.
    Volumes.clear();
    QuerySlot& s = slot3();
    s.open(QStringLiteral("SELECT * FROM s_debris WHERE key_ = \"db_type\""));
    if (s.clientSet().RecordCount() == 0)
        return false;

    struct Head {
        QString code;
        QString name;
    };
    // The codes are gathered completely before the second loop, which reopens the slot this loop
    // reads from.
    QVector<Head> heads;
    for (Query& q = s.query(); !q.Eof(); q.Next()) {
        const QString name = before(UnicodeToStr(q.FieldByName(QStringLiteral("desc_")).asString()).trimmed(), u'/');
        const QString code = before(q.FieldByName(QStringLiteral("value_")).asString(), u'2');
        // The first row of a code names the volume: "auto" and a later "auto2half" make one head.
        const bool known = std::any_of(heads.begin(), heads.end(), [&](const Head& h) { return h.code == code; });
        if (!known)
            heads.push_back({code, name});
    }
    // A volume whose first row has no text before the "/" is left out with all its chapters.
    heads.erase(std::remove_if(heads.begin(), heads.end(), [](const Head& h) { return h.name.isEmpty(); }), heads.end());
    // The section buttons expect the volumes in a fixed order; other codes follow
    // in the order of their first rows.
    std::stable_sort(heads.begin(), heads.end(),
        [](const Head& a, const Head& b) { return orderRank(a.code) < orderRank(b.code); });

    for (const Head& h : heads) {
        QVector<RVolum> chapters;
        // For "auto" the pattern 'auto%' brings the plain row as well as "auto2constr" and
        // "auto2parts". Chapters keep the order in which the database returns them.
        s.open(QStringLiteral("SELECT * FROM s_debris WHERE key_ = \"db_type\" and value_ LIKE ") + lit(h.code + QLatin1Char('%')));
        if (s.clientSet().RecordCount() > 0) {
            for (Query& q = s.query(); !q.Eof(); q.Next()) {
                const QString desc = UnicodeToStr(q.FieldByName(QStringLiteral("desc_")).asString());
                const QString value = q.FieldByName(QStringLiteral("value_")).asString();
                RVolum v;
                v.volume = before(desc, u'/');
                v.desc = after(desc, u'/');
                v.value = before(value, u'2');
                v.name = after(value, u'2');
                // Anything but "1" hides the chapter, an empty value included.
                v.ex = q.FieldByName(QStringLiteral("bshow")).asString() == QLatin1String("1") ? ChapterShown : ChapterHidden;
                v.r = UnicodeToStr(q.FieldByName(QStringLiteral("adv")).asString());
                chapters.push_back(v);
            }
        }
        Volumes.push_back(chapters);
    }
    return true;
}

int FirstShownButton()
{
    // Motorcycles are tried before special vehicles although their button number is higher: with
    // "auto" hidden and both of these shown, the result is 2.
    static const std::pair<const char*, int> order[] = {
        {"auto", 0}, {"moto", 2}, {"power", 1}, {"water", 3}, {"tuning", 4}, {"tyre", 5}};
    for (const auto& [code, button] : order)
        for (const QVector<RVolum>& vol : Volumes)
            for (const RVolum& c : vol)
                if (c.value == QLatin1String(code) && c.ex == ChapterShown)
                    return button;
    return -1;
}

// Leaves at most one active chapter in each volume. A volume with every chapter hidden gets none,
// and ActiveChapter then answers 0.
void MarkFirstShownChapters()
{
    for (QVector<RVolum>& vol : Volumes) {
        for (RVolum& c : vol)
            c.active = false;
        for (RVolum& c : vol)
            if (c.ex == ChapterShown) {
                c.active = true;
                break;
            }
    }
}

// Creates the row with 0 when it is missing and reads text that is no number as 0. The range is
// not checked here; RestorePlace copes with a number that has no chapter.
int ReadActiveSection()
{
    QuerySlot& s = slot3();
    s.open(QStringLiteral("SELECT value_ FROM def WHERE name = \"active_vol\""));
    if (s.clientSet().RecordCount() == 0) {
        s.exec(QStringLiteral("INSERT INTO def (name, value_) VALUES('active_vol','0')"));
        return 0;
    }
    bool ok = false;
    const int section = field(s, "value_").trimmed().toInt(&ok);
    return ok ? section : 0;
}

bool RestorePlace(int section, int* volume, int* chapter)
{
    int v = -1, c = -1;
    // The asked section is tried first, then section 0. If neither has a chapter, the very first
    // volume and chapter are used.
    if (!VolumeOfSection(section, &v, &c) && !VolumeOfSection(0, &v, &c)) {
        // The only failure, and it leaves the caller's variables untouched.
        if (Volumes.isEmpty())
            return false;
        v = 0;
        c = 0;
    }
    *volume = std::min(v, SectionButtonCount - 1);
    *chapter = c;
    return true;
}

QList<int> HiddenSections()
{
    QList<int> hidden;
    for (const QVector<RVolum>& vol : Volumes)
        for (const RVolum& c : vol) {
            if (c.ex != ChapterHidden)
                continue;
            const QString code = chapterCode(c).toLower();
            // Only section numbers 0 to 11 are compared, so a hidden chapter with a higher number
            // is not reported. The contains test keeps a number from being listed twice.
            for (int k = 0; k <= 11; ++k)
                if (SectionCodes[k] == code && !hidden.contains(k))
                    hidden << k;
        }
    return hidden;
}

// 0 can mean the first chapter, no active chapter or a bad volume index. If several are active,
// the last one wins.
int ActiveChapter(int v)
{
    int result = 0;
    if (v < 0 || v >= Volumes.size())
        return result;
    for (int i = 0; i < Volumes[v].size(); ++i)
        if (Volumes[v][i].active)
            result = i;
    return result;
}

// The reverse of VolumeOfSection, except that bad indexes and unknown codes give 0, which is also
// a real section.
int SectionOfVolume(int v, int c)
{
    if (v < 0 || v >= Volumes.size() || c < 0 || c >= Volumes[v].size())
        return 0;
    const QString code = chapterCode(Volumes[v][c]).toLower();
    int result = 0;
    for (int k = 0; k < SectionCount; ++k)
        if (SectionCodes[k] == code)
            result = k;
    return result;
}

// Both results are -1 when nothing fits. The loops do not stop at a match, so of two chapters with
// the same code the later one is returned.
bool VolumeOfSection(int section, int* volume, int* chapter)
{
    *volume = -1;
    *chapter = -1;
    if (section < 0 || section >= SectionCount)
        return false;
    for (int v = 0; v < Volumes.size(); ++v)
        for (int c = 0; c < Volumes[v].size(); ++c)
            if (chapterCode(Volumes[v][c]).compare(SectionCodes[section], Qt::CaseInsensitive) == 0) {
                *volume = v;
                *chapter = c;
            }
    return *volume >= 0;
}

// Buttons 6 to 9 open chapters inside volumes that buttons 0, 2, 1 and 4 already stand for, hence
// the repeated numbers.
int VolumeOfButton(int button)
{
    static const int fixedVolume[SectionButtonCount] = {0, 1, 2, 3, 4, 5, 0, 2, 1, 4};
    if (button < 0 || button >= SectionButtonCount)
        return 0;
    const QString& code = VolumeOrder[fixedVolume[button]];
    // The real index is searched because a missing volume shifts the later ones: without "water",
    // button 4 finds "tuning" at index 3.
    for (int v = 0; v < Volumes.size(); ++v)
        if (!Volumes[v].isEmpty() && Volumes[v].first().value == code)
            return v;
    // This number may lie past the end of Volumes, so callers must check it as ComputeVolumeSwitch
    // does.
    return fixedVolume[button];
}

int SectionOfButton(int button)
{
    // Button 5 gives -1 just like a number out of range, so callers must expect it from a real
    // button.
    static const int sections[SectionButtonCount] = {0, 1, 2, 3, 7, -1, 5, 13, 12, 11};
    return button >= 0 && button < SectionButtonCount ? sections[button] : -1;
}

RVolumeSwitch ComputeVolumeSwitch(int buttonDown)
{
    RVolumeSwitch r;
    // No pressed button, given as a negative number, means the first volume.
    r.volume = buttonDown < 0 ? 0 : VolumeOfButton(buttonDown);
    if (r.volume >= 0 && r.volume < Volumes.size() && Volumes[r.volume].size() > 1) {
        r.hasChapters = true;
        // Hidden chapters are listed too, so a position in items equals the chapter index that
        // ChooseChapter and SectionOfVolume take.
        for (const RVolum& c : Volumes[r.volume])
            r.items << c.desc;
        r.chapter = ActiveChapter(r.volume);
    }
    // Comes last because it needs the final chapter; an index outside Volumes gives section 0.
    r.section = SectionOfVolume(r.volume, r.chapter);
    return r;
}

// Clears the first itemCount flags before setting the chosen one, so that ActiveChapter finds it.
// When c is out of range, the cleared chapters stay inactive.
void ChooseChapter(int v, int itemCount, int c)
{
    if (v < 0 || v >= Volumes.size())
        return;
    for (int i = 0; i < itemCount && i < Volumes[v].size(); ++i)
        Volumes[v][i].active = false;
    if (c >= 0 && c < Volumes[v].size())
        Volumes[v][c].active = true;
}

QString VolumeCaption(int v)
{
    // Comes before the range check, so this caption is given even while Volumes is empty.
    if (v == 0)
        return QStringLiteral("Автомобили");
    if (v < 0 || v >= Volumes.size() || Volumes[v].size() <= 1)
        return QString();
    // The name keeps the blank before its "/": "Резина / резина" gives "Резина ", and with the
    // stroke added below for volume 5 it reads "Резина /".
    QString caption = Volumes[v].first().volume;
    if (v == 5)
        caption += QLatin1Char('/');
    return caption;
}

} // namespace vx
