// The history grid's column templates and the way a column turns a stored
// value into the text of its cell.
#include "sections/ColumnTemplates.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QHash>

namespace {

using vx::SectionCount;
using vx::SectionTemplates;
using vx::TVXTColumn;

// SectionTemplates is shared by all tests, so the lists are emptied first and then built section
// by section. A test that calls this sees the same columns whatever ran before it.
void fillAll()
{
    vx::ClearSectionTemplates();
    for (int k = 0; k < SectionCount; ++k)
        vx::FillSectionTemplates(k);
}

// Returns the first column of that field, or null when the section has none, so callers check the
// pointer before using it. It points into the section's own list and must not be kept across a
// clear or a refill.
const TVXTColumn* find(int section, const QString& field)
{
    for (const TVXTColumn& c : SectionTemplates[section])
        if (c.FieldName == field)
            return &c;
    return nullptr;
}

// Each entry reads "stored|shown". The order counts, because the test below compares the whole
// list. The key is matched as a whole: "update_p" gives "восстановлено" although "update" stands
// earlier in the list.
const QStringList kActionMap = {"del|удалено", "add|добавлено", "edt|изменено", "delete|удалено", "edit|изменено",
    "update|изменено", "saled|продано", "unsaled|возврат", "update_p|восстановлено",
    "update_photo|изменено фото"};

TEST(ColumnTemplates, EverySectionHasItsColumnCount)
{
    fillAll();
    // Indexed by section. The last two sections have no columns, which is why the tests below stop
    // at section 11.
    const int counts[SectionCount] = {23, 18, 18, 20, 17, 17, 17, 21, 21, 22, 28, 21, 0, 0};
    for (int k = 0; k < SectionCount; ++k)
        EXPECT_EQ(SectionTemplates[k].size(), counts[k]) << k;
    // Building a section again replaces its list.
    vx::FillSectionTemplates(10);
    // A fill that appended to the old list would give 56 here.
    EXPECT_EQ(SectionTemplates[10].size(), 28);
    vx::ClearSectionTemplates();
    for (int k = 0; k < SectionCount; ++k)
        EXPECT_TRUE(SectionTemplates[k].isEmpty()) << k;
}

TEST(ColumnTemplates, EveryTemplateFollowsTheCommonShape)
{
    fillAll();
    // Sections 12 and 13 are left out: their lists are empty, so the counts of one at the end of
    // the loop could not hold for them.
    for (int k = 0; k < 12; ++k) {
        // Counted anew for each section, so a special column that is missing or doubled shows up
        // there.
        int idents = 0, dates = 0, actions = 0;
        for (const TVXTColumn& c : SectionTemplates[k]) {
            SCOPED_TRACE(QStringLiteral("section %1 %2").arg(k).arg(c.FieldName).toStdString());
            // An assertion that ends the test, because the branches below choose their checks by
            // this name.
            ASSERT_FALSE(c.FieldName.isEmpty());
            EXPECT_EQ(c.HeaderAlign, vx::caCenter);
            EXPECT_EQ(c.ColumnAlign, vx::caCenter);
            EXPECT_EQ(c.Width, 100);
            EXPECT_TRUE(c.Visible);
            EXPECT_EQ(c.SortDirection, vx::csDesc);
            EXPECT_EQ(c.Kind, vx::ckDest);
            EXPECT_EQ(c.SearchType, vx::smtEdit);
            // The wide check for all columns. The branches below narrow it: datein must be a date
            // in both values, and the ordinary columns must be text in both.
            EXPECT_TRUE(c.DataType == vx::dtVarChar || c.DataType == vx::dtDateTime);
            EXPECT_TRUE(c.ADataType == vx::dtVarChar || c.ADataType == vx::dtDateTime);
            if (c.FieldName == "main_ident") {
                ++idents;
                EXPECT_EQ(c.HeaderName, "№");
                // With no field for history rows the number stays blank there;
                // CellTextsOfTheTemplates checks this with the stored value "15".
                EXPECT_TRUE(c.NodeFieldName.isEmpty());
                EXPECT_TRUE(c.ReplaceVal.isEmpty());
            } else if (c.FieldName == "datein") {
                ++dates;
                EXPECT_EQ(c.HeaderName, "Дата");
                // One stored day number feeds both texts of the cell: the first shows the day, the
                // second the time. Master rows keep that number in datein, history rows in
                // dateres, so the main and the additional field change together.
                EXPECT_EQ(c.NodeFieldName, "dateres");
                EXPECT_EQ(c.AdditionalField, "datein");
                EXPECT_EQ(c.NodeAdditionalField, "dateres");
                EXPECT_EQ(c.DataType, vx::dtDateTime);
                EXPECT_EQ(c.ADataType, vx::dtDateTime);
                // Six d's stand for the long date of the locale, as DayNumberFormats shows.
                EXPECT_EQ(c.DateTimeFormat, "dddddd");
                EXPECT_EQ(c.ADDateTimeFormat, "hh:mm");
                EXPECT_TRUE(c.ReplaceVal.isEmpty());
            } else if (c.FieldName == "local_param") {
                ++actions;
                EXPECT_EQ(c.HeaderName, "Действие");
                // The action is the other column whose field changes its name between master and
                // history rows.
                EXPECT_EQ(c.NodeFieldName, "pr");
                EXPECT_EQ(c.ReplaceVal, kActionMap);
            } else {
                // An ordinary column reads the same field on both kinds of row, for its main value
                // and for its additional one.
                EXPECT_EQ(c.NodeFieldName, c.FieldName);
                EXPECT_EQ(c.NodeAdditionalField, c.AdditionalField);
                EXPECT_EQ(c.DataType, vx::dtVarChar);
                EXPECT_EQ(c.ADataType, vx::dtVarChar);
                EXPECT_TRUE(c.DateTimeFormat.isEmpty());
                EXPECT_TRUE(c.ADDateTimeFormat.isEmpty());
                // Only section 0 may give an ordinary column a second value; SpotRows counts how
                // many do.
                if (k != 0) {
                    EXPECT_TRUE(c.AdditionalField.isEmpty());
                }
            }
            // An entry without a separator would never match, as the "novalue" case of
            // ValueMapLookUp shows, so a mistyped one would go unnoticed in the grid.
            for (const QString& e : c.ReplaceVal)
                EXPECT_TRUE(e.contains('|')) << e.toStdString();
        }
        EXPECT_EQ(idents, 1) << k;
        EXPECT_EQ(dates, 1) << k;
        EXPECT_EQ(actions, 1) << k;
        // Fields that all twelve filled sections must offer, whatever else they hold.
        for (const char* f : {"u_login", "u_name", "u_lname", "id_tnv", "origcode", "maincontact"})
            EXPECT_NE(find(k, f), nullptr) << k << " " << f;
    }
}

TEST(ColumnTemplates, SpotRows)
{
    fillAll();
    struct Row {
        int section;
        int number; // from 1
        const char* field;
        const char* caption;
        QStringList map;
        const char* additional;
    };
    // An entry that starts with "|" has an empty key and gives the text for an empty value. The
    // prices add "0|Торг", so a stored zero and a missing price read differently. Columns with an
    // empty map show what is stored.
    const Row rows[] = {
        {0, 1, "origcode", "     Код заказа", {"|не указан"}, ""},
        {0, 2, "name_firms", "     Фирма", {"|не указана"}, ""},
        {0, 5, "ayear", "Дата выпуска", {"|не указана"}, "name_month"},
        {0, 6, "engine", "Модель двигателя", {"|нет данных"}, "name_engine"},
        {0, 8, "name_trans", "КПП", {"|нет данных"}, "name_privod"},
        {0, 11, "model", "Кузов", {"|нет данных"}, "name_color"},
        {0, 13, "pricein", "Цена", {"|не указана", "0|Торг"}, ""},
        {0, 14, "name_cur", "", {}, ""},
        {0, 21, "id_tnv", "Tornavel №", {"|отсутствует"}, ""},
        {0, 23, "contact", "Контакт", {"|не указан"}, ""},
        {1, 1, "origcode", "Код заказа", {"|не указан"}, ""},
        {1, 8, "price", "Цена", {"|не указана", "0|Торг"}, ""},
        {2, 16, "id_tnv", "№", {"|отсутствует"}, ""},
        {3, 18, "len", "Длина", {"|не указана"}, ""},
        {3, 19, "power", "Мощ.", {"|не указана"}, ""},
        {3, 20, "maincontact", "Главный контакт", {"|не указан"}, ""},
        {4, 9, "body", "Модель кузова", {"|не указана"}, ""},
        {4, 4, "name_trans", "КПП", {"|не указан"}, ""},
        {5, 16, "id_tnv", "Tornavel №", {"|отсутствует"}, ""},
        {7, 2, "name_firms", "Фирма (авто)", {"|не указана"}, ""},
        {7, 7, "name_pres", "Наличие", {"|не указан"}, ""},
        {8, 4, "use_", "Состояние", {"0|Новая", "1|Б/у"}, ""},
        {8, 10, "Compl", "Комплектность", {"1|Разнопарка"}, ""},
        {8, 21, "contact_email", "E-mail", {"|нет данных"}, ""},
        {9, 6, "wh_hole", "Количество отверстий", {"|не указан"}, ""},
        {9, 7, "wh_pcb", "P.C.D.", {"|не указан"}, ""},
        {10, 14, "name_cur", "", {}, ""},
        {10, 24, "wh_flanec", "Ширина литья", {"|не указан"}, ""},
        {10, 28, "contact_email", "E-mail", {"|нет данных"}, ""},
        {11, 2, "use_", "Состояние", {"0|Новая", "1|Б/у"}, ""},
        {11, 4, "usual_firm", "Штатная (марка)", {"|нет данных"}, ""},
        {11, 6, "sound_type", "Тип", {}, ""},
        {11, 11, "currency_type", "", {}, ""},
        {11, 21, "contact_email", "E-mail", {"|нет данных"}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("section %1 row %2").arg(r.section).arg(r.number).toStdString());
        // Guards the index below: a list that is too short ends the test here instead of being
        // read past its end.
        ASSERT_LE(r.number, SectionTemplates[r.section].size());
        // Row numbers count from 1 and the list from 0, so row 5 of section 0, ayear, is element
        // 4.
        const TVXTColumn& c = SectionTemplates[r.section][r.number - 1];
        EXPECT_EQ(c.FieldName, r.field);
        // The rows of this table all use one field name for master and history rows; main_ident,
        // datein and local_param do not and so have no place in it.
        EXPECT_EQ(c.NodeFieldName, r.field);
        EXPECT_EQ(c.HeaderName, QString::fromUtf8(r.caption));
        EXPECT_EQ(c.ReplaceVal, r.map);
        EXPECT_EQ(c.AdditionalField, r.additional);
        EXPECT_EQ(c.NodeAdditionalField, r.additional);
    }
    // Section 0 has exactly those four columns with a second value.
    int seconds = 0;
    // datein has an additional field too, its own time, and is left out of the count. That leaves
    // ayear, engine, name_trans and model.
    for (const TVXTColumn& c : SectionTemplates[0])
        seconds += !c.AdditionalField.isEmpty() && c.FieldName != "datein";
    EXPECT_EQ(seconds, 4);
}

TEST(ColumnTemplates, TheSiteNumberIsCaptionedBySection)
{
    fillAll();
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        const TVXTColumn* site = find(k, "id_tnv");
        ASSERT_NE(site, nullptr);
        // Counts the columns headed "№". main_ident always is one, so the count is 1, or 2 where
        // id_tnv has the short caption as well.
        int numbered = 0;
        for (const TVXTColumn& c : SectionTemplates[k])
            numbered += c.HeaderName == "№";
        // The five sections whose id_tnv column has the short caption. A change of caption in the
        // templates has to be followed here.
        const bool shortCaption = k == 2 || k == 4 || k == 6 || k == 7 || k == 8;
        EXPECT_EQ(site->HeaderName, shortCaption ? "№" : "Tornavel №");
        EXPECT_EQ(numbered, shortCaption ? 2 : 1);
        // Captions keep their leading blanks only in the first two of section 0.
        for (int i = 0; i < SectionTemplates[k].size(); ++i) {
            const QString& h = SectionTemplates[k][i].HeaderName;
            EXPECT_EQ(h.startsWith(' '), k == 0 && i < 2) << h.toStdString();
        }
    }
}

// A row of a query as the grid reads it.
auto rowOf(const QHash<QString, QString>& values)
{
    // The hash is captured by value, so the returned function stays usable after the temporary
    // passed in has gone. A field that is not in the row gives a null string, which compares equal
    // to an empty one.
    return [values](const QString& field) { return values.value(field); };
}

TEST(ColumnTemplates, CellTextsOfTheTemplates)
{
    fillAll();
    struct Case {
        int section;
        const char* field;
        bool history;
        const char* stored;
        const char* shown;
    };
    // Covers the ways a value can go: an empty one takes the text of the empty key or stays empty,
    // a known one is replaced without regard to case ("DEL" gives "удалено"), and an unknown one
    // such as "moved" or "2" is shown as stored.
    const Case cases[] = {
        {0, "origcode", false, "", "не указан"},
        {0, "origcode", true, "", "не указан"},
        {0, "origcode", false, "K-15", "K-15"},
        {0, "name_firms", false, "", "не указана"},
        {0, "u_name", false, "", "не указано"},
        {0, "id_tnv", false, "", "отсутствует"},
        {0, "id_tnv", false, "774411", "774411"},
        {0, "pricein", false, "0", "Торг"},
        {0, "pricein", false, "", "не указана"},
        {0, "pricein", false, "1500", "1500"},
        {0, "name_cur", false, "", ""},
        {0, "name_cur", false, "руб.", "руб."},
        {8, "use_", false, "0", "Новая"},
        {10, "use_", false, "1", "Б/у"},
        {11, "use_", false, "1", "Б/у"},
        {8, "use_", false, "", ""},
        {8, "Compl", false, "1", "Разнопарка"},
        {9, "Compl", false, "2", "2"},
        {11, "sound_type", false, "", ""},
        {0, "local_param", false, "update_p", "восстановлено"},
        {0, "local_param", false, "update_photo", "изменено фото"},
        {0, "local_param", false, "DEL", "удалено"},
        {0, "local_param", false, "Saled", "продано"},
        {0, "local_param", false, "moved", "moved"},
        {3, "local_param", true, "unsaled", "возврат"},
        {3, "local_param", true, "edt", "изменено"},
        {0, "main_ident", false, "15", "15"},
        {0, "main_ident", true, "15", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 '%4'").arg(c.section).arg(c.field).arg(c.history).arg(c.stored)
                         .toStdString());
        const TVXTColumn* col = find(c.section, c.field);
        ASSERT_NE(col, nullptr);
        // The master row holds the value under FieldName, the history row
        // under NodeFieldName: local_param on master rows is pr on history rows.
        QHash<QString, QString> row;
        // main_ident has no history field, so its value is put under FieldName even for a history
        // row. The empty text expected there shows that CellText does not fall back to the master
        // field.
        row.insert(c.history && !col->NodeFieldName.isEmpty() ? col->NodeFieldName : col->FieldName,
            QString::fromUtf8(c.stored));
        EXPECT_EQ(vx::CellText(*col, c.history, false, rowOf(row)), QString::fromUtf8(c.shown));
        // The fourth argument's partner text: with true as the third argument CellText gives the
        // additional value, and these columns have none to show.
        EXPECT_EQ(vx::CellText(*col, c.history, true, rowOf(row)), QString());
    }
}

TEST(ColumnTemplates, TheDateCellShowsTheDayAndTheTimeOfItsRow)
{
    fillAll();
    const TVXTColumn* date = find(0, "datein");
    ASSERT_NE(date, nullptr);
    // The locale is passed explicitly, so the expected texts do not hang on the settings of the
    // machine.
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // 45000 is 15 March 2023.
    const auto row = rowOf({{"datein", "45000,75"}, {"dateres", "45001,5"}});
    // The whole part is the day and the fraction the time: 0.75 of 24 hours is 18:00, and 45001,5
    // is noon of the following day. Master and history fields hold different days, so reading the
    // wrong one fails.
    EXPECT_EQ(vx::CellText(*date, false, false, row, ru), ru.toString(QDate(2023, 3, 15), QLocale::LongFormat));
    EXPECT_EQ(vx::CellText(*date, false, true, row, ru), "18:00");
    EXPECT_EQ(vx::CellText(*date, true, false, row, ru), ru.toString(QDate(2023, 3, 16), QLocale::LongFormat));
    EXPECT_EQ(vx::CellText(*date, true, true, row, ru), "12:00");
    // A point as separator reads as well; a text that is no day number shows nothing.
    EXPECT_EQ(vx::CellText(*date, false, true, rowOf({{"datein", "45000.25"}}), ru), "06:00");
    EXPECT_EQ(vx::CellText(*date, false, false, rowOf({{"datein", ""}}), ru), "");
    EXPECT_EQ(vx::CellText(*date, false, true, rowOf({{"datein", "вчера"}}), ru), "");
}

TEST(ColumnTemplates, TheDateCellReadsEveryFormOfDayNumberAndFollowsTheLocale)
{
    fillAll();
    const TVXTColumn* date = find(0, "datein");
    ASSERT_NE(date, nullptr);
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* stored;
        const char* time; // the second text; empty when the text is no day number
    };
    // Blanks around the number, leading zeros, a sign and an exponent are accepted: "4,5e4" is
    // 45000, midnight. For a negative number the fraction still counts forward as a time of day,
    // so "-1,25" is 06:00 and not 18:00. A lone sign or separator, or a second separator, makes
    // the text no number.
    const Case cases[] = {
        {"45000,75", "18:00"}, {"45000.75", "18:00"}, {" 45000,75 ", "18:00"}, {"045000,75", "18:00"},
        {"45000", "00:00"}, {"45000,", "00:00"}, {"4,5e4", "00:00"}, {"+45000,5", "12:00"},
        {"-1,25", "06:00"}, {"-", ""}, {",", ""}, {"45000,5,5", ""}, {"abc", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const auto row = rowOf({{"datein", QString::fromUtf8(c.stored)}});
        EXPECT_EQ(vx::CellText(*date, false, true, row, ru), QString::fromUtf8(c.time));
    }
    // The same days in turns in two locales: each text is the locale's own.
    for (int turn = 0; turn < 2; ++turn)
        for (const QLocale& locale : {ru, en, ru}) {
            SCOPED_TRACE(locale.name().toStdString());
            // The first and the last share a day and differ in the fraction, so they must give the
            // same date text; the middle one is the next day.
            for (const char* day : {"45000", "45001,5", "45000,25"}) {
                const double number = QString::fromLatin1(day).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
                // The conversion to a whole number drops the time: 45001,5 becomes 45001, one day
                // after 15 March, so 16 March is expected.
                EXPECT_EQ(vx::CellText(*date, false, false, rowOf({{"datein", QString::fromLatin1(day)}}), locale),
                    locale.toString(QDate(2023, 3, 15).addDays(qint64(number) - 45000), QLocale::LongFormat));
            }
        }
}

TEST(GridColumns, ValueMapLookUp)
{
    struct Case {
        QStringList map;
        const char* value;
        const char* shown;
    };
    // The first entry whose key matches wins, and case is ignored for Cyrillic as well. The key
    // ends at the first separator, so "k|a|b" shows "a|b", while "k|" replaces the value with an
    // empty text. A blank is not an empty value and passes through unchanged.
    const Case cases[] = {
        {{}, "", ""},
        {{}, "x", "x"},
        {{"|пусто"}, "", "пусто"},
        {{"|пусто"}, " ", " "},
        {{"a|first", "A|second"}, "a", "first"},
        {{"a|first", "A|second"}, "A", "first"},
        {{"Да|yes"}, "дА", "yes"},
        {{"novalue", "x|y"}, "novalue", "novalue"},
        {{"k|a|b"}, "k", "a|b"},
        {{"k|"}, "k", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map.join(';').toStdString() + " <- " + c.value);
        EXPECT_EQ(vx::ReplaceValue(c.map, QString::fromUtf8(c.value)), QString::fromUtf8(c.shown));
    }
}

TEST(GridColumns, CellTextByDataType)
{
    vx::TVColumn c;
    c.FieldName = "f";
    c.ReplaceVal = {"1|one"};
    // Field g holds a day number that only the additional value at the end reads.
    const auto row = rowOf({{"f", "1"}, {"g", "45000"}});
    EXPECT_EQ(vx::CellText(c, false, false, row), "one");
    EXPECT_EQ(vx::CellText(c, true, false, row), ""); // no field on history rows
    // The field still holds "1", which the map would turn into "one"; for images, and for currency
    // below, the type alone decides that no text comes out.
    c.DataType = vx::dtImages;
    EXPECT_EQ(vx::CellText(c, false, false, row), "");
    c.DataType = vx::dtCurrency;
    EXPECT_EQ(vx::CellText(c, false, false, row), "");
    // The additional value has its own field, type and format.
    c.DataType = vx::dtVarChar;
    // The main value stays text while the additional one is a date, so using DataType or the wrong
    // field for it would not give this date.
    c.AdditionalField = "g";
    c.ADataType = vx::dtDateTime;
    c.ADDateTimeFormat = "dd.mm.yyyy";
    EXPECT_EQ(vx::CellText(c, false, true, row), "15.03.2023");
}

TEST(GridColumns, DayNumberFormats)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    struct Case {
        double day;
        const char* format;
        const char* text;
    };
    // "mm" means minutes after an hour and the month otherwise, while "nn" is minutes here too.
    // Single letters are not padded: 65 seconds after noon gives "12:1:5". Quoted text is copied
    // without its quotes, "/" becomes the locale's date separator, a point in Russian, and day 0
    // is 30.12.1899.
    const Case cases[] = {
        {45000.75, "hh:mm", "18:00"},
        {45000.75, "dd.mm.yyyy hh:nn:ss", "15.03.2023 18:00:00"},
        {45000.5 + 65.0 / 86400, "h:m:s", "12:1:5"},
        {45000, "d.m.yy", "15.3.23"},
        {45000, "dd/mm/yyyy", "15.03.2023"},
        {45000.75, "'at' hh \"h\"", "at 18 h"},
        {45000.75, "h am/pm", "6 pm"},
        {45000.0 + 0.5 / 24, "hh:mm", "00:30"},
        {0, "dd.mm.yyyy", "30.12.1899"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(vx::FormatDayNumber(c.day, c.format, ru), QString::fromUtf8(c.text));
    }
    // Four m's give the full month name, and the two lines below tell the long date of six d's
    // from the short date of five. The expected texts come from the locale itself, so they follow
    // Qt's locale data.
    EXPECT_EQ(vx::FormatDayNumber(45000, "mmmm", ru), ru.monthName(3, QLocale::LongFormat));
    EXPECT_EQ(vx::FormatDayNumber(45000, "dddddd", ru), ru.toString(QDate(2023, 3, 15), QLocale::LongFormat));
    EXPECT_EQ(vx::FormatDayNumber(45000, "ddddd", ru), ru.toString(QDate(2023, 3, 15), QLocale::ShortFormat));
}

} // namespace
