/*
 * Defines the grid columns of each section once, in sectionColumns, and derives the shared tables
 * from that one list: the descriptors, the header captions and the positions of special columns.
 * Small helpers build the recurring kinds of column, so a section reads as a list in grid order.
 * The Fill functions write global arrays and may be run again, since each replaces what was there.
 * Only FillColumnPositions depends on another: it searches ColumnConverts, so FillColumnConverts
 * must have run before it.
 */
#include "sections/ColumnDescriptors.h"

#include <functional>
#include <initializer_list>

namespace vx {

// Kept by hand, apart from the lists in sectionColumns: a column added there needs its number
// raised here too. Section 4, for example, lists nine visible columns and local_value, which makes
// 10.
const std::array<int, SectionCount> SectionColumnCounts = {17, 14, 14, 17, 10, 10, 10, 14, 16, 16, 15, 15, 15, 16};

std::array<QVector<RConvert>, SectionCount> ColumnConverts;
std::array<QStringList, SectionCount> ColumnCaptions;

// Until FillColumnPositions has run, these arrays hold zeros, which look like a valid first column
// and not like NoColumn, so they must not be read earlier.
ColumnPositions LocalValueCols;
ColumnPositions PhotoCols;
ColumnPositions ServerIdCols;
ColumnPositions SaledCols;
ColumnPositions PriceCols;
ColumnPositions IdCols;
ColumnPositions ComplCols;
ColumnPositions UseCols;
ColumnPositions CategCols;

std::array<QVector<Rup>, SectionCount> PopupItems;
QStringList SectionLoadList;

namespace {

// One column: its descriptor and its caption text (without the leading blanks).
struct Column {
    // The two parts go separate ways: FillColumnConverts keeps the descriptor and
    // FillColumnCaptions the caption, both in list order, so that one index fits both results.
    RConvert d;
    QString caption;
};

const QString kSiteNumber = QStringLiteral("Tornavel №");

// A free-text column. Sorting goes by dest itself, because SortField stays empty.
Column text(const char* dest, const QString& caption)
{
    RConvert d;
    d.DestField = QString::fromLatin1(dest);
    d.TypeOfField = FilterKind::Edit;
    return {d, caption};
}

// Leaves TypeOfField at its default, FilterKind::None, so the column is shown but can't be
// filtered.
Column none(const char* dest, const QString& caption)
{
    RConvert d;
    d.DestField = QString::fromLatin1(dest);
    return {d, caption};
}

// A pick list filled from the reference table's name column. The word in any becomes the entry
// that stands for no choice, and so has to agree with the caption in gender.
Column table(const char* dest, const QString& caption, const char* refTable, const QString& any)
{
    RConvert d;
    d.DestField = QString::fromLatin1(dest);
    d.TypeOfField = FilterKind::Combo;
    d.SrcTable = QString::fromLatin1(refTable);
    d.Srcfield = QStringLiteral("name");
    d.NullValue = any;
    return {d, caption};
}

// A pick list from a numbered value list instead of a database table: Srcfield carries the list's
// number as text. The sections below use 0 for sold, 1 for condition and 2 for the number of
// pieces.
Column ntcb(const char* dest, const QString& caption, int list, const QString& any)
{
    RConvert d;
    d.DestField = QString::fromLatin1(dest);
    d.TypeOfField = FilterKind::Combo;
    d.SrcTable = QStringLiteral("NTCBArray");
    d.Srcfield = QString::number(list);
    d.NullValue = any;
    return {d, caption};
}

Column photo()
{
    RConvert d;
    d.DestField = QStringLiteral("photo");
    d.TypeOfField = FilterKind::Combo;
    // A different source from the one ntcb names, so the "0" below is a list number within
    // YesNoArray, not the list that saled uses.
    d.SrcTable = QStringLiteral("YesNoArray");
    d.Srcfield = QStringLiteral("0");
    d.NullValue = QStringLiteral("-");
    return {d, QStringLiteral("Фото")};
}

Column saled() { return ntcb("saled", QStringLiteral("Продано"), 0, QStringLiteral("любое")); }
Column town(const char* dest, const QString& any) { return table(dest, QStringLiteral("Местонахожд."), "s_town", any); }
Column currency() { return table("name_cur", QStringLiteral("Тип цены"), "s_typecurrency", QStringLiteral("любая")); }
Column firms(const QString& caption) { return table("name_firms", caption, "s_firms", QStringLiteral("любая")); }

// Price shown with its currency, "Торг" for a stored 0.
Column priceDisplay()
{
    RConvert d;
    // The leading "!" marks an expression, so this text can't serve as a column name. Sorting
    // therefore uses the stored pricein, and DestFieldRealName lets FillColumnPositions recognise
    // the column as the price. The currency is part of the expression, which is why sections using
    // this column have no currency() column.
    d.DestField = QStringLiteral("!cpricein + \"# #\" + currency_type");
    d.DestFieldRealName = QStringLiteral("pricein");
    d.SortField = QStringLiteral("pricein");
    d.Replace = QStringLiteral("pricein=0=\"#Торг#\"=replace");
    return {d, QStringLiteral("Цена")};
}

Column dateDisplay()
{
    RConvert d;
    // An expression again, hence the separate sort field. TypeOfField is left alone, so the date
    // has no filter.
    d.DestField = QStringLiteral("!ddatein+");
    d.SortField = QStringLiteral("datein");
    return {d, QStringLiteral("Дата")};
}

// The sending state: stored but not shown, no caption, no filter.
Column localValue() { return none("local_value", QString()); }

// The Russian word for "any" in its feminine, masculine and neuter forms. These strings and
// kSiteNumber are built during static initialisation, so no static initialiser of another file may
// call the Fill functions, which read them.
const QString any_f = QStringLiteral("любая");
const QString any_m = QStringLiteral("любой");
const QString any_n = QStringLiteral("любое");

// Builds the list afresh on each call. The order of the entries is the grid's column order, and
// local_value must stay last in every section, because FillColumnCaptions drops the last caption
// without looking at it.
QVector<Column> sectionColumns(int k)
{
    const QString num = QStringLiteral("№");
    const QString code = QStringLiteral("Код заказа");
    const QString year = QStringLiteral("Год");
    const QString volume = QStringLiteral("Объем");
    switch (k) {
    case 0:
        // The columns for drive and colour come after the photo here, so the sold and photo
        // columns are not at a fixed distance from the end; code that needs them goes through the
        // position arrays.
        return {text("id_tnv", kSiteNumber), text("id", num), text("origcode", code), firms(QStringLiteral("Фирма")),
            text("name_marks", QStringLiteral("Модель")),
            table("name_engine", QStringLiteral("Тип двигателя"), "s_name_engine", any_m), text("volume", volume),
            table("name_trans", QStringLiteral("КПП"), "s_name_trans", any_f), text("ayear", year),
            town("name_town", any_n), none("pricein", QStringLiteral("Цена")), currency(), saled(), photo(),
            table("name_privod", QStringLiteral("Привод"), "s_driving_gear", any_m),
            table("name_color", QStringLiteral("Цвет"), "s_color", any_m), localValue()};
    // Sections 1 and 2 differ only in the reference table behind the type. Their price is stored
    // as price, not pricein as in section 0, and FillColumnPositions accepts both names.
    case 1:
    case 2:
        return {text("id_tnv", kSiteNumber), text("id", num), text("origcode", code), firms(QStringLiteral("Фирма")),
            text("mark", QStringLiteral("Модель")),
            table("name_type", QStringLiteral("Тип"), k == 1 ? "s_typepower" : "s_typemoto", any_m),
            text("volume", volume), text("ayear", year), town("name_town", any_n),
            none("price", QStringLiteral("Цена")), currency(), saled(), photo(), localValue()};
    case 3:
        return {text("id_tnv", kSiteNumber), text("id", num), text("origcode", code), firms(QStringLiteral("Фирма")),
            text("mark", QStringLiteral("Модель")), table("name_type", QStringLiteral("Тип"), "s_typewater", any_m),
            text("volume", volume), text("ayear", year), text("power", QStringLiteral("Мощ.")),
            text("len", QStringLiteral("Длина")),
            table("name_type_length", QStringLiteral("Тип длины"), "s_length", any_m), town("name_town", any_m),
            none("price", QStringLiteral("Цена")), currency(), saled(), photo(), localValue()};
    // These three sections have no price or currency column, so their PriceCols entry becomes
    // NoColumn and must be tested before it is used as an index.
    case 4:
    case 5:
    case 6:
        return {text("id_tnv", kSiteNumber), text("id", num), text("origcode", code), firms(QStringLiteral("Фирма")),
            text("name_marks", QStringLiteral("Модель")), text("ayear", year), town("name_town", any_n), saled(),
            photo(), localValue()};
    case 7:
        return {text("id_tnv", kSiteNumber), text("id", num), text("origcode", code),
            firms(QStringLiteral("Фирма (авто)")), text("name_marks", QStringLiteral("Модель (авто)")),
            text("body", QStringLiteral("Кузов")), table("type_tuning", QStringLiteral("Тип"), "s_typetuning", any_f),
            text("name", QStringLiteral("Название")), town("name_town", any_n),
            none("pricein", QStringLiteral("Цена")), currency(), saled(), photo(), localValue()};
    // The only section with a use_ column, so UseCols has a real position for section 8 alone.
    // Photo comes before sold here (13 and 14), while section 10 has sold at 12 and photo at 13.
    case 8:
        return {text("id_tnv", kSiteNumber), text("id", num), text("origcode", code),
            text("tr_marka", QStringLiteral("Фирма")), text("tr_model", QStringLiteral("Модель")),
            text("tr_size", QStringLiteral("Размер")),
            table("name_weather", QStringLiteral("Сезонность"), "s_typetyre_weather", any_m),
            table("name_cat", QStringLiteral("Категория"), "s_typetyre_category", any_f),
            ntcb("use_", QStringLiteral("Состояние"), 1, any_n), ntcb("compl", QStringLiteral("Шт."), 2, any_n),
            town("name_town", any_n), none("pricein", QStringLiteral("Цена")), currency(), photo(), saled(),
            localValue()};
    case 9:
        return {text("id_tnv", kSiteNumber), text("id", num), text("origcode", code),
            text("wh_marka", QStringLiteral("Фирма")), text("wh_model", QStringLiteral("Модель")),
            text("wh_size", QStringLiteral("Размер")), text("wh_off", QStringLiteral("Вынос")),
            text("wh_pcb", QStringLiteral("P.C.D.")), text("wh_hole", QStringLiteral("Отв.(шт)")),
            ntcb("compl", QStringLiteral("Шт."), 2, any_n), town("name_town", any_n), saled(),
            none("pricein", QStringLiteral("Цена")), currency(), photo(), localValue()};
    case 10:
        return {text("id_tnv", kSiteNumber), text("id", num), text("origcode", code),
            text("tr_marka", QStringLiteral("Фирма")), text("tr_model", QStringLiteral("Модель")),
            text("tr_size", QStringLiteral("Размер")),
            table("name_cat", QStringLiteral("Категория"), "s_typetyre_category", any_f),
            table("name_weather", QStringLiteral("Сезонность"), "s_typetyre_weather", any_m),
            ntcb("compl", QStringLiteral("Шт."), 2, any_n), town("name_town", any_n),
            none("pricein", QStringLiteral("Цена")), currency(), saled(), photo(), localValue()};
    // Sections 11 and 12 carry the site's number in VXNum and not in id_tnv, which is why
    // ServerIdCols is looked up under two names.
    case 11:
        return {text("VXNum", kSiteNumber), text("id", num), text("origcode", code),
            text("usual_firm", QStringLiteral("Штатная (марка)")), text("sound_firm", QStringLiteral("Производитель")),
            text("sound_model", QStringLiteral("Модель")),
            table("sound_type", QStringLiteral("Тип"), "s_sound_type", any_m),
            table("sound_class", QStringLiteral("Класс"), "s_sound_class", any_m),
            table("sound_size", QStringLiteral("Размер"), "s_sound_size", any_m), town("town", any_n), saled(),
            photo(), priceDisplay(), dateDisplay(), localValue()};
    case 12:
        return {text("VXNum", kSiteNumber), none("id", num), none("firm_name", QStringLiteral("Фирма")),
            text("model_name", QStringLiteral("Модель")), text("part_name", QStringLiteral("Название")),
            text("oem", QStringLiteral("Код производителя")),
            table("pos_lr", QStringLiteral("Прав./Лев."), "s_pos_RL", any_n),
            table("pos_fr", QStringLiteral("Перед./Зад."), "s_pos_FR", any_n),
            table("pos_ud", QStringLiteral("Верх./Низ."), "s_pos_UL", any_n), town("place", any_n), saled(), photo(),
            priceDisplay(), dateDisplay(), localValue()};
    // Back to id_tnv for the site's number, although the rest of the layout follows section 12.
    // The id, the model and the year are shown without a filter.
    case 13:
        return {text("id_tnv", kSiteNumber), none("id", num),
            table("part_type", QStringLiteral("Тип запчасти"), "s_typemotoparts", any_f),
            text("part_name", QStringLiteral("Уточнение названия")),
            table("pos_lr", QStringLiteral("Прав./Лев."), "s_pos_RL", any_n),
            table("pos_fr", QStringLiteral("Перед./Зад."), "s_pos_FR", any_n),
            table("pos_ud", QStringLiteral("Верх./Низ."), "s_pos_UL", any_n),
            table("firm_name", QStringLiteral("Фирма мото"), "s_firms", any_f),
            none("model_name", QStringLiteral("Модель мото")), none("part_year", year), town("place", any_n), saled(),
            photo(), priceDisplay(), dateDisplay(), localValue()};
    // An unknown section has no columns at all, not even local_value; the callers here stay within
    // 0 to SectionCount - 1.
    default:
        return {};
    }
}

// The number of the last column of the section whose descriptor matches.
int lastColumn(int k, const std::function<bool(const RConvert&)>& matches)
{
    // Stays NoColumn when nothing matches. The loop runs on after a match, so with two matching
    // columns the later one wins.
    int found = NoColumn;
    const QVector<RConvert>& cols = ColumnConverts[k];
    for (int c = 0; c < cols.size(); ++c)
        if (matches(cols[c]))
            found = c;
    return found;
}

// The names are copied into a QStringList that the returned function owns, because the array
// behind an initializer_list is gone once the calling expression ends. Names must match whole and
// in letter case, so "id" does not find "id_tnv".
std::function<bool(const RConvert&)> destIs(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* n : names)
        list << QString::fromLatin1(n);
    return [list](const RConvert& d) { return list.contains(d.DestField, Qt::CaseSensitive); };
}

} // namespace

// Each section gets the same two groups: "base" with the one copy command, and "all", which starts
// without items.
void FillPopupItems()
{
    for (int k = 0; k < SectionCount; ++k) {
        Rup base;
        base.col_type = QStringLiteral("base");
        base.item.push_back({QStringLiteral("Скопировать в буфер обмена"), PopupCommand::CopyIdToClipboard});
        Rup all;
        all.col_type = QStringLiteral("all");
        PopupItems[k] = {base, all};
    }
}

// Must run before FillColumnPositions. The list is built aside and then assigned whole, so a
// second run does not double the columns.
void FillColumnConverts()
{
    for (int k = 0; k < SectionCount; ++k) {
        QVector<RConvert> list;
        for (const Column& c : sectionColumns(k))
            list.push_back(c.d);
        ColumnConverts[k] = list;
    }
}

void FillSectionLoadList()
{
    // Entries are appended below, so without this a second run would list each section twice.
    SectionLoadList.clear();
    for (int k = 0; k < SectionCount; ++k)
        SectionLoadList << QString::number(k);
}

void FillColumnCaptions()
{
    const QString blanks(5, QLatin1Char(' '));
    for (int k = 0; k < SectionCount; ++k) {
        const QVector<Column> cols = sectionColumns(k);
        QStringList captions;
        // Stops one short of the end to leave out local_value, so section 0 gets 16 captions for
        // its 17 descriptors. Written as c + 1 < size, the test also holds for an empty list.
        for (int c = 0; c + 1 < cols.size(); ++c)
            captions << blanks + cols[c].caption;
        ColumnCaptions[k] = captions;
    }
}

// Run before FillColumnConverts, it would search empty lists and set every position to NoColumn.
void FillColumnPositions()
{
    const auto price = [](const RConvert& d) {
        // For a display expression the stored name is compared instead. In section 11 the price is
        // found this way at column 12, while the date column, whose DestFieldRealName is empty,
        // does not match.
        const QString& name = d.DestField.startsWith(QLatin1Char('!')) ? d.DestFieldRealName : d.DestField;
        return name == QLatin1String("price") || name == QLatin1String("pricein");
    };
    for (int k = 0; k < SectionCount; ++k) {
        LocalValueCols[k] = lastColumn(k, destIs({"local_value"}));
        PhotoCols[k] = lastColumn(k, destIs({"photo"}));
        ServerIdCols[k] = lastColumn(k, destIs({"id_tnv", "VXNum"}));
        SaledCols[k] = lastColumn(k, destIs({"saled"}));
        PriceCols[k] = lastColumn(k, price);
        IdCols[k] = lastColumn(k, destIs({"id"}));
        ComplCols[k] = lastColumn(k, destIs({"compl"}));
        UseCols[k] = lastColumn(k, destIs({"use_"}));
        CategCols[k] = lastColumn(k, destIs({"name_Categ"}));
    }
}

} // namespace vx
