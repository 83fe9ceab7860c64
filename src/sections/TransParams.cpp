/*
 * Turns the compact per-section table of gate keys into the maps that say what the post of an ad
 * carries, and encodes the values that go with them. The table kMaps is constant text;
 * FillTransParams expands one row of it into the shared array TransParams, putting the section's
 * type entry in front. A section's map is empty until that call, so the call has to come before
 * any reader walks the map. EncodeGateValue stands apart from the maps: it keeps no state between
 * calls and works on one column value at a time.
 */
#include "sections/TransParams.h"

#include "platform/Codec.h"

namespace vx {

// Indexed by section number, like kMaps and GateTypeData, so the three must keep the same section
// order. Each vector starts empty and gets its entries from FillTransParams alone.
std::array<QVector<RTransParams>, SectionCount> TransParams;

namespace {

// Entries 1 on of every map. "KEY=" alone reads the column KEY; "KEY=|field"
// reads the named column.
const std::initializer_list<const char*> kMaps[SectionCount] = {
    // 0 autobase
    {"ACT=|LOCAL_PARAM", "PRICEIN=", "RUN=", "NOTE=", "VOLUME=", "ORIGCODE=", "ENGINETYPE=", "NAME_ENGINE=",
        "TRANSTYPE=", "NAME_TRANS=", "HELMTYPE=", "NAME_HELM=", "SALED=", "OPTIONS=", "MODEL=", "L_S_FIRMS=",
        "NAME_FIRMS=", "L_S_MARKS=", "NAME_MARKS=", "L_S_TOWN=", "NAME_TOWN=", "L_FIRMS=", "CONTACT=", "ENGINE=",
        "L_S_TYPE=", "NAME_TYPE=", "ID_S_TYPECURRENCY=", "NAME_CURRENCY=|name_cur", "AMONTH=", "AYEAR=",
        "MAINCONTACT=", "ID_USER=", "ID=", "L_AUTOBASE_DRIVING_GEAR=", "L_AUTOBASE_COLOR=", "RUN_BY_RUSSIA=",
        "PTS_RECORD=", "VIDEO_URL=", "USE_=", "ID_S_PRESENCE=", "NAME_PRESENCE=", "CONTACT_COMPANY=",
        "CONTACT_PHONE=", "CONTACT_EMAIL=", "CONTACT_WEB=", "CONTACT_ICQ=", "CONTACT_SKYPE=", "CONTACT_COMPANY="},
    // 1 specbase
    {"ACT=|LOCAL_PARAM", "PRICE=", "ID_S_TYPECURRENCY=", "NAME_CURRENCY=|name_cur", "NOTE=", "VOLUME=",
        "MOTORES=", "LIFTALT=", "LIFTWEIGHT=", "TONNAGE=", "USEFULCAPACITY=", "WEIGHT=", "ORIGCODE=", "SALED=",
        "L_S_FIRMS=", "NAME_FIRMS=", "MARK=", "L_S_TOWN=", "NAME_TOWN=", "L_FIRMS=", "CONTACT=", "L_S_TYPE=",
        "NAME_TYPE=", "AYEAR=", "MAINCONTACT=", "ID_USER=", "ID=", "VIDEO_URL=", "USE_=", "ID_S_PRESENCE=",
        "NAME_PRESENCE=", "CONTACT_COMPANY=", "CONTACT_PHONE=", "CONTACT_EMAIL=", "CONTACT_WEB=", "CONTACT_ICQ=",
        "CONTACT_SKYPE=", "CONTACT_COMPANY="},
    // 2 motobase
    {"ACT=|LOCAL_PARAM", "ID_S_TYPECURRENCY=", "NAME_CURRENCY=|name_cur", "PRICE=", "NOTE=", "VOLUME=",
        "ORIGCODE=", "SALED=", "L_S_FIRMS=", "NAME_FIRMS=", "MARK=", "L_S_TOWN=", "NAME_TOWN=", "L_FIRMS=",
        "CONTACT=", "L_S_TYPE=", "NAME_TYPE=", "AYEAR=", "MAINCONTACT=", "ID_USER=", "ID=", "VIDEO_URL=", "USE_=",
        "ID_S_PRESENCE=", "NAME_PRESENCE=", "CONTACT_COMPANY=", "CONTACT_PHONE=", "CONTACT_EMAIL=",
        "CONTACT_WEB=", "CONTACT_ICQ=", "CONTACT_SKYPE=", "CONTACT_COMPANY="},
    // 3 waterbase
    {"ACT=|LOCAL_PARAM", "PRICE=", "ID_S_TYPECURRENCY=", "NAME_CURRENCY=|name_cur", "POWER=", "LEN=",
        "NAME_LENGTH=|name_type_length", "ID_S_LENGTH=|l_s_length", "NOTE=", "VOLUME=", "ORIGCODE=", "SALED=",
        "L_S_FIRMS=", "NAME_FIRMS=", "MARK=", "L_S_TOWN=", "NAME_TOWN=", "L_FIRMS=", "CONTACT=", "L_S_TYPE=",
        "NAME_TYPE=", "AYEAR=", "MAINCONTACT=", "ID_USER=", "ID=", "VIDEO_URL=", "USE_=", "ID_S_PRESENCE=",
        "NAME_PRESENCE=", "CONTACT_COMPANY=", "CONTACT_PHONE=", "CONTACT_EMAIL=", "CONTACT_WEB=", "CONTACT_ICQ=",
        "CONTACT_SKYPE=", "CONTACT_COMPANY="},
    // 4 halfbase: no contact block
    {"ACT=|LOCAL_PARAM", "NOTE=", "BODY=", "ENGINE=", "ORIGCODE=", "SALED=", "L_S_FIRMS=", "NAME_FIRMS=",
        "L_S_MARKS=", "NAME_MARKS=", "TRANSTYPE=", "NAME_TRANS=", "L_S_TOWN=", "NAME_TOWN=", "L_FIRMS=",
        "CONTACT=", "AYEAR=", "MAINCONTACT=", "ID_USER=", "ID=", "VIDEO_URL=", "USE_=", "ID_S_PRESENCE=",
        "NAME_PRESENCE="},
    // 5 hlambase
    {"ACT=|LOCAL_PARAM", "NOTE=", "BODY=", "ENGINE=", "ORIGCODE=", "SALED=", "L_S_FIRMS=", "NAME_FIRMS=",
        "L_S_MARKS=", "NAME_MARKS=", "TRANSTYPE=", "NAME_TRANS=", "L_S_TOWN=", "NAME_TOWN=", "L_FIRMS=",
        "CONTACT=", "AYEAR=", "MAINCONTACT=", "ID_USER=", "ID=", "USE_=", "VIDEO_URL=", "ID_S_PRESENCE=",
        "NAME_PRESENCE=", "NAME_POS=", "NAME_ENGINE=", "NAME_HELM=", "NAME_GEAR=", "NAME_COLOR=",
        "NAME_CURRENCY=", "PRICEIN=", "ID_S_TYPECURRENCY=", "CONTACT_EMAIL=", "ID_S_NAME_ENGINE=",
        "ID_S_NAME_HELM=", "ID_S_DRIVING_GEAR=", "ID_S_COLOR=", "ID_S_POS_FR=", "HALF=", "WHOLE=", "VOLUME=",
        "CONTACT_EMAIL=", "CONTACT_COMPANY=", "CONTACT_PHONE=", "CONTACT_WEB=", "CONTACT_ICQ=", "CONTACT_SKYPE=",
        "CONTACT_COMPANY="},
    // 6 constrbase: no contact block, no state or presence
    {"ACT=|LOCAL_PARAM", "NOTE=", "BODY=", "ENGINE=", "ORIGCODE=", "SALED=", "L_S_FIRMS=", "NAME_FIRMS=",
        "L_S_MARKS=", "NAME_MARKS=", "TRANSTYPE=", "NAME_TRANS=", "L_S_TOWN=", "NAME_TOWN=", "L_FIRMS=",
        "CONTACT=", "AYEAR=", "MAINCONTACT=", "ID_USER=", "ID=", "VIDEO_URL="},
    // 7 basetuning
    {"ACT=|LOCAL_PARAM", "CONTACT=", "NOTE=", "CONTACT_EMAIL=", "MAINCONTACT=", "ORIGCODE=", "SALED=",
        "ID_S_FIRMS=", "NAME_FIRMS=", "ID_S_MARKS=", "NAME_MARKS=", "ID_S_TOWN=", "NAME_TOWN=", "ID_S_TYPETUNING=",
        "TYPE_TUNING=", "ID_S_PRESENCE=", "NAME_PRESENCE=", "ID_S_TYPECURRENCY=", "NAME_CURRENCY=|name_cur",
        "BODY=", "MODEL=", "TNAME=|name", "PRICEIN=", "ID_USER=", "ID_USER=", "ID=", "VIDEO_URL=", "USE_=",
        "CONTACT_COMPANY=", "CONTACT_PHONE=", "CONTACT_WEB=", "CONTACT_ICQ=", "CONTACT_SKYPE=", "CONTACT_COMPANY="},
    // 8 basetyre, tyres
    {"ACT=|LOCAL_PARAM", "CONTACT=", "NOTE=", "CONTACT_EMAIL=", "MAINCONTACT=", "ORIGCODE=", "SALED=",
        "ID_S_TOWN=", "NAME_TOWN=", "ID_S_TYPECURRENCY=", "NAME_CURRENCY=|name_cur", "PRICEIN=", "USE_=",
        "TR_YEAR=", "TR_MODEL=", "TR_MARKA=", "TR_SIZE=", "ID_S_TYPETYRE_WEATHER=", "NAME_WEATHER=", "COMPL=",
        "ID_S_TYPETYRE=", "ID_S_TYPETYRE_CATEGORY=", "NAME_TYPETYRE_CATEGORY=|name_cat", "NAME_TYRE=",
        "ID_USER=", "ID=", "VIDEO_URL=", "ID_S_PRESENCE=", "NAME_PRESENCE=", "CONTACT_COMPANY=",
        "CONTACT_PHONE=", "CONTACT_WEB=", "CONTACT_ICQ=", "CONTACT_SKYPE=", "CONTACT_COMPANY="},
    // 9 basetyre, wheels
    {"ACT=|LOCAL_PARAM", "CONTACT=", "NOTE=", "CONTACT_EMAIL=", "MAINCONTACT=", "ORIGCODE=", "SALED=",
        "ID_S_TOWN=", "NAME_TOWN=", "ID_S_TYPECURRENCY=", "NAME_CURRENCY=|name_cur", "PRICEIN=", "WH_SIZE=",
        "WH_OFF=", "WH_PCB=", "WH_HOLE=", "WH_FLANEC=", "WH_MARKA=", "WH_MODEL=", "ID_S_TYPETYRE_WEATHER=",
        "NAME_WEATHER=", "COMPL=", "ID_S_TYPETYRE=", "NAME_TYRE=", "ID_USER=", "ID=", "VIDEO_URL=", "USE_=",
        "ID_S_PRESENCE=", "NAME_PRESENCE=", "CONTACT_COMPANY=", "CONTACT_PHONE=", "CONTACT_WEB=", "CONTACT_ICQ=",
        "CONTACT_SKYPE=", "CONTACT_COMPANY="},
    // 10 basetyre, tyres on wheels
    {"ACT=|LOCAL_PARAM", "CONTACT=", "NOTE=", "CONTACT_EMAIL=", "MAINCONTACT=", "ORIGCODE=", "SALED=",
        "ID_S_TOWN=", "NAME_TOWN=", "ID_S_TYPECURRENCY=", "NAME_CURRENCY=|name_cur", "PRICEIN=", "WH_SIZE=",
        "WH_OFF=", "WH_PCB=", "WH_HOLE=", "WH_FLANEC=", "WH_MARKA=", "WH_MODEL=", "USE_=", "TR_YEAR=",
        "TR_MODEL=", "TR_MARKA=", "TR_SIZE=", "ID_S_TYPETYRE_CATEGORY=", "NAME_TYPETYRE_CATEGORY=|name_cat",
        "ID_S_TYPETYRE_WEATHER=", "NAME_WEATHER=", "COMPL=", "ID_S_TYPETYRE=", "NAME_TYRE=", "ID_USER=", "ID=",
        "VIDEO_URL=", "ID_S_PRESENCE=", "NAME_PRESENCE=", "CONTACT_COMPANY=", "CONTACT_PHONE=", "CONTACT_WEB=",
        "CONTACT_ICQ=", "CONTACT_SKYPE=", "CONTACT_COMPANY="},
    // 11 basesound
    {"ACT=|local_param", "CONTACT=", "NOTE=", "CONTACT_EMAIL=", "MAINCONTACT=", "ORIGCODE=", "SALED=",
        "ID_S_FIRMS=", "NAME_FIRMS=|sound_firm", "ID_A_FIRMS=", "NAME_SHMARKS=|usual_firm", "ID_S_TOWN=",
        "NAME_TOWN=|town", "ID_S_SOUND_TYPE=", "SOUND_TYPE=", "ID_S_SOUND_CLASS=", "SOUND_CLASS=",
        "ID_S_SOUND_SIZE=", "SOUND_SIZE=", "ID_S_TYPECURRENCY=", "NAME_CURRENCY=|currency_type",
        "MODEL=|sound_model", "USE_=", "PRICEIN=", "ID_USER=", "ID=", "SOUND_OPTIONS_ID[]=|bla-bla-bla",
        "VIDEO_URL=", "ID_S_PRESENCE=", "NAME_PRESENCE=", "CONTACT_COMPANY=", "CONTACT_PHONE=", "CONTACT_WEB=",
        "CONTACT_ICQ=", "CONTACT_SKYPE=", "CONTACT_COMPANY="},
    // 12 basepowerparts
    {"ACT=|local_param", "CONTACT=", "NOTE=", "CONTACT_EMAIL=", "MAINCONTACT=", "SALED=", "ID_S_FIRMS=",
        "NAME_FIRMS=|firm_name", "ID_S_TOWN=", "NAME_TOWN=|town_name", "ID_S_TYPECURRENCY=",
        "NAME_CURRENCY=|cur_name", "PRICEIN=", "ID_USER=", "ID=", "VIDEO_URL=", "MARK=", "ID_S_POS_FR=",
        "NAME_POS_FR=|pos_FR", "ID_S_POS_RL=", "NAME_POS_RL=|pos_RL", "ID_S_POS_UL=", "NAME_POS_UL=|pos_UL",
        "ID_S_COMPL=", "NAME_COMPL=|compl_name", "NAME_PART=|name", "OEM=", "YEAR=|ayear", "USE_=",
        "ID_S_PRESENCE=", "NAME_PRESENCE=", "CONTACT_COMPANY=", "CONTACT_PHONE=", "CONTACT_WEB=", "CONTACT_ICQ=",
        "CONTACT_SKYPE=", "CONTACT_COMPANY="},
    // 13 basemotoparts
    {"ACT=|local_param", "CONTACT=", "NOTE=", "CONTACT_EMAIL=", "MAINCONTACT=", "SALED=", "ID_S_FIRMS=",
        "NAME_FIRMS=|name_firm", "ID_S_TOWN=", "NAME_TOWN=|town", "ID_S_TYPECURRENCY=",
        "NAME_CURRENCY=|currency_type", "USE_=", "PRICEIN=", "MARK=", "ID_S_POS_FR=", "NAME_POS_FR=|pos_FR",
        "ID_S_POS_RL=", "NAME_POS_RL=|pos_RL", "ID_S_POS_UL=", "NAME_POS_UL=|pos_UL", "ID_USER=", "ID=",
        "VIDEO_URL=", "NAME=", "FRAME=", "ENGINE=", "ID_S_TYPEMOTO=", "NAME_TYPEMOTO=", "ID_S_TYPEMOTOPARTS=",
        "NAME_TYPEMOTOPARTS=", "AYEAR=", "ID_S_PRESENCE=", "NAME_PRESENCE=", "CONTACT_COMPANY=", "CONTACT_PHONE=",
        "CONTACT_WEB=", "CONTACT_ICQ=", "CONTACT_SKYPE=", "CONTACT_COMPANY="},
};

} // namespace

// Works from the kMaps row of the section, entry by entry, so the order in that table is the order
// of the map. Nothing is sorted or merged: a key listed twice in the row gives two entries.
// Section 6 lists 21 keys and ends up with 22 entries, "ACT=" at index 1 and "VIDEO_URL=" at index
// 21.
void FillTransParams(int section)
{
    // This has to precede the indexing below, as neither the arrays nor operator[] check their
    // bounds. A number outside the range is ignored without a report, and every map stays as it
    // was.
    if (section < 0 || section >= SectionCount)
        return;
    // A reference, not a copy: the pushes below go straight into the shared array.
    QVector<RTransParams>& map = TransParams[section];
    // Without this a second call for the same section would append a second full set of keys.
    // References and iterators into the old entries do not survive it.
    map.clear();
    // The value is already joined to the key here, so the field stays empty and there is no column
    // to look up. It must be pushed before the loop, because the table rows start at entry 1.
    map.push_back({QStringLiteral("TYPE_DATA=") + GateTypeData[section], QString(), QString()});
    for (const char* entry : kMaps[section]) {
        // The table holds plain ASCII, so Latin-1 reproduces it exactly; a key with other letters
        // would need a different conversion.
        const QString text = QString::fromLatin1(entry);
        // The first bar splits the entry, and -1 means there is none. "NAME_TOWN=|town" has its
        // bar at 10, giving the key "NAME_TOWN=" and the field "town". "PRICEIN=" has no bar, so
        // the field is the key less its last character, "PRICEIN"; an entry without a bar must
        // therefore end in "=". The field "bla-bla-bla" passes through like any column name and
        // has to stay equal to SoundOptionsPlaceholder.
        const qsizetype bar = text.indexOf(QLatin1Char('|'));
        if (bar < 0)
            map.push_back({text, text.chopped(1), QString()});
        else
            map.push_back({text.left(bar), text.mid(bar + 1), QString()});
    }
}

// Converts first and escapes afterwards, byte by byte, so a Cyrillic letter becomes one escape and
// not the two that UTF-8 would give. QUrl::toPercentEncoding is no substitute: it encodes UTF-8
// and leaves "_" and "~" as they are, while both are escaped here.
QString EncodeGateValue(const QString& value)
{
    // The percent sign must be in this set, or a typed "%41" would read as an escape; it leaves as
    // "%2541". "&" and "=" would otherwise look like the borders between keys and values: "a&b=c"
    // becomes "a%26b%3Dc".
    static const QByteArray kReserved = QByteArrayLiteral("\"%<>[\\]^_`{|}~&=+#");
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = codec::toCp1251(value);
    QByteArray out;
    // The worst case is three characters for each byte, so the loop never has to reallocate.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // Plain char may be signed, and a Cyrillic byte would then be negative and shift to a
        // negative index into kHex.
        const auto b = static_cast<unsigned char>(ch);
        // The lower bound takes in the blank (0x20, written "%20"), and the upper one takes DEL
        // and all bytes of the Cyrillic half. What remains is ASCII letters, digits and marks such
        // as "-", ".", "/", ":" and "?".
        if (b < 0x21 || b >= 0x7F || kReserved.contains(ch)) {
            out += '%';
            // High half first: the letter "А" is 0xC0 in Windows-1251, so 12 gives "C", 0 gives
            // "0", and the result is "%C0".
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += ch;
        }
    }
    // Blanks and control bytes are all encoded, so trimming changes nothing.
    return QString::fromLatin1(out);
}

} // namespace vx
