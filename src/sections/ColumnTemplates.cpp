/*
 * Builds, section by section, the column templates for a view whose rows are either an ad (master)
 * or one of its saved copies (history). FillSectionTemplates clears the section's list in the
 * shared SectionTemplates and appends the columns in order through a few helpers. Each helper
 * starts from newColumn and then says which field feeds each kind of row and how stored values are
 * turned into words. ClearSectionTemplates empties all the lists, after which a section has no
 * columns until it is filled again.
 */
#include "sections/ColumnTemplates.h"

namespace vx {

// Starts with empty lists. A section has columns only after FillSectionTemplates was called for
// it, so an empty list can also mean that it was not filled yet.
std::array<QVector<TVXTColumn>, SectionCount> SectionTemplates;

namespace {

using List = QVector<TVXTColumn>;

// Every template is centred, 100 pixels wide and shown.
TVXTColumn& newColumn(List& list, const char* field, const QString& caption)
{
    // The reference points into the list's own storage and the next append may move it, so a
    // helper has to finish with its column before another one is added.
    TVXTColumn& c = list.emplace_back();
    // Only the ad's field is set here. A helper that wants something on history rows must set
    // NodeFieldName itself, as identColumn on purpose does not.
    c.FieldName = QString::fromLatin1(field);
    c.HeaderName = caption;
    c.HeaderAlign = caCenter;
    c.ColumnAlign = caCenter;
    c.Width = 100;
    c.Visible = true;
    return c;
}

// A value column: the same field on master and history rows, optionally a
// second value in the same cell, and its value map ("key|text" entries).
void column(List& list, const char* field, const char* caption, std::initializer_list<const char*> map,
    const char* additional = "")
{
    // Captions and map entries are Cyrillic and must be read as UTF-8; fromLatin1, which is enough
    // for the field names, would garble them.
    TVXTColumn& c = newColumn(list, field, QString::fromUtf8(caption));
    // History rows read a field of the same name, so whatever supplies the copies has to offer it
    // under the ad's own field name.
    c.NodeFieldName = c.FieldName;
    c.AdditionalField = QString::fromLatin1(additional);
    c.NodeAdditionalField = c.AdditionalField;
    // An entry with nothing before the bar gives the text for an empty value. The price has "|не
    // указана" and "0|Торг", so a price that was never entered and a price of 0 read differently.
    // An empty map leaves the column without any such texts.
    c.ReplaceVal.clear();
    for (const char* entry : map)
        c.ReplaceVal << QString::fromUtf8(entry);
}

// The ad's id; empty on history rows.
void identColumn(List& list)
{
    // NodeFieldName is left unset so that the number appears once, on the ad's row, and is not
    // repeated on each of its copies.
    newColumn(list, "main_ident", QStringLiteral("№"));
}

// When the ad was entered (master rows) or the copy made (history rows): the
// day, and the time as the second text.
void dateColumn(List& list)
{
    TVXTColumn& c = newColumn(list, "datein", QStringLiteral("Дата"));
    // The one column besides the action that reads a different field on history rows: a copy shows
    // when it was made, not when the ad was entered.
    c.NodeFieldName = QStringLiteral("dateres");
    c.DataType = dtDateTime;
    // The same timestamp is used twice, once for the day and once for the time, so each half has
    // its own field, type and format. A change of the source field must be made in both halves, or
    // day and time would come from different moments.
    c.AdditionalField = QStringLiteral("datein");
    c.NodeAdditionalField = QStringLiteral("dateres");
    c.ADataType = dtDateTime;
    c.DateTimeFormat = QStringLiteral("dddddd");
    c.ADDateTimeFormat = QStringLiteral("hh:mm");
}

// The ad's sending state on master rows, the copy's action on history rows.
void actionColumn(List& list)
{
    TVXTColumn& c = newColumn(list, "local_param", QStringLiteral("Действие"));
    c.NodeFieldName = QStringLiteral("pr");
    // One map serves both kinds of row, although they read different fields, so it holds the keys
    // of both. Several keys share a text: del and delete both read as deleted, and edt, edit and
    // update all read as changed. A new action code needs an entry here to get its wording.
    c.ReplaceVal = {QStringLiteral("del|удалено"), QStringLiteral("add|добавлено"), QStringLiteral("edt|изменено"),
        QStringLiteral("delete|удалено"), QStringLiteral("edit|изменено"), QStringLiteral("update|изменено"),
        QStringLiteral("saled|продано"), QStringLiteral("unsaled|возврат"), QStringLiteral("update_p|восстановлено"),
        QStringLiteral("update_photo|изменено фото")};
}

} // namespace

void ClearSectionTemplates()
{
    // The loop variable has to be a reference; with a copy the shared lists would stay full. The
    // array itself always keeps its 14 entries.
    for (List& list : SectionTemplates)
        list.clear();
}

// Rebuilds one section and leaves the others alone, so sections can be filled one at a time and in
// any order. The order of the calls in a case is the order of the columns in the list.
void FillSectionTemplates(int section)
{
    // An index out of range changes nothing, not even a list filled earlier.
    if (section < 0 || section >= SectionCount)
        return;
    List& list = SectionTemplates[section];
    // Every helper appends, so a second call without this would give section 0 46 columns instead
    // of 23.
    list.clear();
    switch (section) {
    case 0: // 23 columns
        // The blanks in front are part of the caption text, so a search by caption would have to
        // include them. FieldName is the steadier key.
        column(list, "origcode", "     Код заказа", {"|не указан"});
        column(list, "name_firms", "     Фирма", {"|не указана"});
        column(list, "name_marks", "Модель", {"|не указана"});
        column(list, "name_type", "Тип", {"|не указан"});
        // The last argument puts a second value into the same cell: the month joins the year here,
        // and below the engine type joins the engine, the drive joins the gearbox and the colour
        // joins the body. These four therefore have no column of their own.
        column(list, "ayear", "Дата выпуска", {"|не указана"}, "name_month");
        column(list, "engine", "Модель двигателя", {"|нет данных"}, "name_engine");
        column(list, "volume", "Объем", {"|не указан"});
        column(list, "name_trans", "КПП", {"|нет данных"}, "name_privod");
        column(list, "name_helm", "Руль", {"|нет данных"});
        column(list, "run", "Пробег", {"|не указан"});
        column(list, "model", "Кузов", {"|нет данных"}, "name_color");
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "pricein", "Цена", {"|не указана", "0|Торг"});
        // The currency has no caption and no map and directly follows the price. A column inserted
        // between the two would part the amount from its unit.
        column(list, "name_cur", "", {});
        // The id, date and action columns stand together in each filled section, but not at the
        // same index: 14 to 16 here, 9 to 11 in section 1 and 11 to 13 in section 11.
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "id_tnv", "Tornavel №", {"|отсутствует"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        column(list, "contact", "Контакт", {"|не указан"});
        break;
    // Sections 1 to 3 read the price from price, while section 0 and sections 7 to 11 read
    // pricein. The field name has to follow the section's own data, so a line copied from another
    // section needs checking.
    case 1: // 18 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "name_firms", "Фирма", {"|не указана"});
        column(list, "mark", "Модель", {"|не указана"});
        column(list, "name_type", "Тип", {"|не указан"});
        column(list, "ayear", "Год выпуска", {"|не указана"});
        column(list, "volume", "Объем", {"|не указан"});
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "price", "Цена", {"|не указана", "0|Торг"});
        column(list, "name_cur", "", {});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "id_tnv", "Tornavel №", {"|отсутствует"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        column(list, "contact", "Контакт", {"|не указан"});
        break;
    // Has the fields and maps of section 1 in the same order; only the caption of id_tnv differs.
    // A change to one section's columns usually concerns the other as well.
    case 2: // 18 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "name_firms", "Фирма", {"|не указана"});
        column(list, "mark", "Модель", {"|не указана"});
        column(list, "name_type", "Тип", {"|не указан"});
        column(list, "ayear", "Год выпуска", {"|не указана"});
        column(list, "volume", "Объем", {"|не указан"});
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "price", "Цена", {"|не указана", "0|Торг"});
        column(list, "name_cur", "", {});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        // The caption is the same as that of the id column above, as it also is in sections 4, 6,
        // 7 and 8. In these sections a column can't be identified by its caption, only by its
        // FieldName.
        column(list, "id_tnv", "№", {"|отсутствует"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        column(list, "contact", "Контакт", {"|не указан"});
        break;
    // The 18 fields of section 1 plus length and power. The two are placed between contact and
    // maincontact, so the order at the end differs from that of sections 1 and 2.
    case 3: // 20 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "name_firms", "Фирма", {"|не указана"});
        column(list, "mark", "Модель", {"|не указана"});
        column(list, "name_type", "Тип", {"|не указан"});
        column(list, "ayear", "Год выпуска", {"|не указана"});
        column(list, "volume", "Объем", {"|не указан"});
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "price", "Цена", {"|не указана", "0|Торг"});
        column(list, "name_cur", "", {});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "id_tnv", "Tornavel №", {"|отсутствует"});
        column(list, "contact", "Контакт", {"|не указан"});
        column(list, "len", "Длина", {"|не указана"});
        column(list, "power", "Мощ.", {"|не указана"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        break;
    // Sections 4, 5 and 6 have the same 17 fields in the same order, without price or currency, so
    // their id column moves up to index 9. Only the caption of id_tnv sets section 5 apart, and a
    // field added to one has to be added to the other two by hand.
    case 4: // 17 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "name_firms", "Фирма", {"|не указана"});
        column(list, "name_marks", "Модель", {"|не указана"});
        column(list, "name_trans", "КПП", {"|не указан"});
        column(list, "ayear", "Год выпуска", {"|не указана"});
        column(list, "contact", "Контакт", {"|не указан"});
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "engine", "Модель двигателя", {"|не указана"});
        column(list, "body", "Модель кузова", {"|не указана"});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "id_tnv", "№", {"|отсутствует"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        break;
    case 5: // 17 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "name_firms", "Фирма", {"|не указана"});
        column(list, "name_marks", "Модель", {"|не указана"});
        column(list, "name_trans", "КПП", {"|не указан"});
        column(list, "ayear", "Год выпуска", {"|не указана"});
        column(list, "contact", "Контакт", {"|не указан"});
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "engine", "Модель двигателя", {"|не указана"});
        column(list, "body", "Модель кузова", {"|не указана"});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "id_tnv", "Tornavel №", {"|отсутствует"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        break;
    case 6: // 17 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "name_firms", "Фирма", {"|не указана"});
        column(list, "name_marks", "Модель", {"|не указана"});
        column(list, "name_trans", "КПП", {"|не указан"});
        column(list, "ayear", "Год выпуска", {"|не указана"});
        column(list, "contact", "Контакт", {"|не указан"});
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "engine", "Модель двигателя", {"|не указана"});
        column(list, "body", "Модель кузова", {"|не указана"});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "id_tnv", "№", {"|отсутствует"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        break;
    // The make and model of the car and the model of the item itself are separate columns here,
    // name_marks for the car and model for the item; in section 0 the field model carries the body
    // instead.
    case 7: // 21 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "name_firms", "Фирма (авто)", {"|не указана"});
        column(list, "name_marks", "Модель (авто)", {"|не указана"});
        column(list, "model", "Модель", {"|не указана"});
        column(list, "type_tuning", "Категория", {"|не указана"});
        column(list, "name", "Название", {"|нет данных"});
        column(list, "name_pres", "Наличие", {"|не указан"});
        column(list, "body", "Кузов", {"|нет данных"});
        column(list, "contact_email", "E-mail", {"|нет данных"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        column(list, "contact", "Контакт", {"|не указан"});
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "pricein", "Цена", {"|не указана", "0|Торг"});
        column(list, "name_cur", "", {});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "id_tnv", "№", {"|отсутствует"});
        break;
    // All 21 fields listed here appear in section 10 too, though in a different order, so a
    // renamed tyre field has to be changed in both cases.
    case 8: // 21 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "tr_marka", "Марка резины", {"|не указана"});
        column(list, "tr_model", "Модель резины", {"|не указана"});
        // No entry for an empty value, unlike most columns here: only 0 and 1 are given words, for
        // new and used.
        column(list, "use_", "Состояние", {"0|Новая", "1|Б/у"});
        column(list, "tr_year", "Год выпуска", {"|не указана"});
        column(list, "name_weather", "Сезонность", {"|нет данных"});
        column(list, "tr_size", "Размер резины", {"|не указан"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        column(list, "contact", "Контакт", {"|не указан"});
        // Only the value 1 is worded, as an odd set. The field is spelt with a capital C, while
        // the grid descriptor has "compl", so the two names are equal only when letter case is
        // ignored.
        column(list, "Compl", "Комплектность", {"1|Разнопарка"});
        column(list, "id_tnv", "№", {"|отсутствует"});
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "pricein", "Цена", {"|не указана", "0|Торг"});
        column(list, "name_cur", "", {});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "contact_email", "E-mail", {"|нет данных"});
        break;
    // Shares basetyre with sections 8 and 10 but shows the wheel's fields, wh_ in place of tr_.
    // There is no use_ column, so the condition does not appear for wheels.
    case 9: // 22 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        column(list, "contact", "Контакт", {"|не указан"});
        column(list, "wh_flanec", "Ширина литья", {"|не указан"});
        column(list, "wh_off", "Вынос", {"|не указан"});
        column(list, "wh_hole", "Количество отверстий", {"|не указан"});
        column(list, "wh_pcb", "P.C.D.", {"|не указан"});
        column(list, "wh_marka", "Марка литья", {"|нет данных"});
        column(list, "wh_model", "Модель литья", {"|нет данных"});
        column(list, "Compl", "Комплектность", {"1|Разнопарка"});
        column(list, "wh_size", "Размер литья", {"|нет данных"});
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "pricein", "Цена", {"|не указана", "0|Торг"});
        column(list, "name_cur", "", {});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "id_tnv", "Tornavel №", {"|отсутствует"});
        column(list, "contact_email", "E-mail", {"|нет данных"});
        break;
    // A tyre together with its wheel: the 21 fields of section 8 plus the 7 wheel fields of
    // section 9 make the 28. The wheel's width, offset, holes and bolt pattern come near the end,
    // after the contacts, and not beside its make and model.
    case 10: // 28 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "tr_marka", "Марка резины", {"|не указана"});
        column(list, "tr_model", "Модель резины", {"|не указана"});
        column(list, "use_", "Состояние", {"0|Новая", "1|Б/у"});
        column(list, "tr_year", "Год выпуска", {"|не указана"});
        column(list, "name_weather", "Сезонность", {"|нет данных"});
        column(list, "tr_size", "Размер резины", {"|не указан"});
        column(list, "wh_marka", "Марка литья", {"|нет данных"});
        column(list, "wh_model", "Модель литья", {"|нет данных"});
        column(list, "Compl", "Комплектность", {"1|Разнопарка"});
        column(list, "wh_size", "Размер литья", {"|нет данных"});
        column(list, "name_town", "Местонахожд.", {"|не указан"});
        column(list, "pricein", "Цена", {"|не указана", "0|Торг"});
        column(list, "name_cur", "", {});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "id_tnv", "Tornavel №", {"|отсутствует"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        column(list, "contact", "Контакт", {"|не указан"});
        column(list, "wh_flanec", "Ширина литья", {"|не указан"});
        column(list, "wh_off", "Вынос", {"|не указан"});
        column(list, "wh_hole", "Количество отверстий", {"|не указан"});
        column(list, "wh_pcb", "P.C.D.", {"|не указан"});
        column(list, "contact_email", "E-mail", {"|нет данных"});
        break;
    // Place and currency are called town and currency_type here, not name_town and name_cur. The
    // site's number is read from id_tnv, although the grid descriptor of this section names it
    // VXNum, so names can't be carried over from one table to the other.
    case 11: // 21 columns
        column(list, "origcode", "Код заказа", {"|не указан"});
        column(list, "use_", "Состояние", {"0|Новая", "1|Б/у"});
        column(list, "sound_model", "Модель", {"|нет данных"});
        column(list, "usual_firm", "Штатная (марка)", {"|нет данных"});
        column(list, "sound_firm", "Производитель", {"|нет данных"});
        // Type, class and size have empty maps, so an empty value gets no replacement text, unlike
        // the model and makers above.
        column(list, "sound_type", "Тип", {});
        column(list, "sound_class", "Класс", {});
        column(list, "sound_size", "Размер", {});
        column(list, "town", "Местонахожд.", {"|не указан"});
        column(list, "pricein", "Цена", {"|не указана", "0|Торг"});
        column(list, "currency_type", "", {});
        identColumn(list);
        dateColumn(list);
        actionColumn(list);
        column(list, "u_login", "Логин", {"|не указан"});
        column(list, "u_name", "Имя", {"|не указано"});
        column(list, "u_lname", "Фамилия", {"|не указана"});
        column(list, "id_tnv", "Tornavel №", {"|отсутствует"});
        column(list, "maincontact", "Главный контакт", {"|не указан"});
        column(list, "contact", "Контакт", {"|не указан"});
        column(list, "contact_email", "E-mail", {"|нет данных"});
        break;
    // Sections 12 and 13 pass the range test but have no case, so their lists end up empty. Code
    // that reads SectionTemplates has to cope with a section without columns.
    default:
        break;
    }
}

} // namespace vx
