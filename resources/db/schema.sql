-- VxOffline database schema: every table of db/data.vdb.
--
-- vx_makedb runs this file and then seed.sql in one transaction to make the
-- database shipped in the program folder; the program never creates tables.
--
-- Conventions kept throughout:
--  * every table has "id INTEGER PRIMARY KEY";
--  * ids, reference ids and numbers the user types as numbers (prices, volume,
--    run, year...) are INTEGER, so that they sort as numbers and read back as
--    typed ("1500" stays "1500", a price typed with a decimal comma stays the
--    typed text); no column is REAL;
--  * day-number texts (datein, dateres, n_datein: days since 30.12.1899 with
--    "," as decimal separator) and every other text are TEXT;
--  * the SELECTs of the sections use local_value, local_param, id_user,
--    id_s_typetyre, video_url, l_s_type, saled and photo without a table alias,
--    so no reference table and not users may have a column of those names.

-- Program state: name/value rows ("hb_update", "lang", "id_disk",
-- "counter_photo", "active_vol").
CREATE TABLE def (
    id     INTEGER PRIMARY KEY,
    name   TEXT,
    value_ TEXT
);

-- Section registration (key_ "db_type", value_ the section code, desc_
-- "volume / sub-chapter") and the saved layouts of the history grids.
CREATE TABLE s_debris (
    id            INTEGER PRIMARY KEY,
    key_          TEXT,
    value_        TEXT,
    value_02      TEXT,
    desc_         TEXT,
    bshow         TEXT,
    adv           TEXT,
    grid_res_info TEXT
);

-- Local users; the user with the smallest id holds every right.
CREATE TABLE users (
    id         INTEGER PRIMARY KEY,
    login      TEXT,
    pass       TEXT,
    disk_ident TEXT,
    user_ident TEXT,
    all_ident  TEXT,
    name       TEXT,
    lname      TEXT
);

-- Rights: one row per right ident, with the text shown on refusal.
CREATE TABLE users_point (
    id    INTEGER PRIMARY KEY,
    ident TEXT,
    descr TEXT
);

-- A right is granted to a user when both bits are "y".
CREATE TABLE users_rule (
    id             INTEGER PRIMARY KEY,
    id_users       INTEGER,
    id_users_point INTEGER,
    bit_read       TEXT,
    bit_write      TEXT
);

-- Ad tables. Every ad table shares the columns of the identity (id_user:
-- disk and user identity of the installation), the last local editor
-- (l_vxuser), the hash, the date, the sold mark, the photos, the contact block
-- and the sending state (local_param "add"/"update"/"update_p"/"update_photo"/
-- "del", local_value "0" waiting, "1" done, "2" sent without a site number).
--
-- Each ad table has a history table of the same name with "_res": a copy of
-- the ad's row after every change. There id is the copy's own id, par_id the
-- ad's id, pr the action, dateres the time of the copy, and id_user the local
-- user who made the change.
--
-- photo defaults to an empty text, so that the "no photos" filter
-- (photo = "") also finds ads stored without photos.

-- Ads: cars.
CREATE TABLE autobase (
    id                      INTEGER PRIMARY KEY,
    id_tnv                  INTEGER,
    id_user                 TEXT,
    l_vxuser                INTEGER,
    hash                    TEXT,
    datein                  TEXT,
    origcode                TEXT,
    l_s_firms               INTEGER,
    l_s_marks               INTEGER,
    l_firms                 INTEGER,
    model                   TEXT,
    l_s_type                INTEGER,
    ayear                   INTEGER,
    amonth                  INTEGER,
    enginetype              INTEGER,
    engine                  TEXT,
    volume                  INTEGER,
    transtype               INTEGER,
    l_autobase_driving_gear INTEGER,
    helmtype                INTEGER,
    l_autobase_color        INTEGER,
    run                     INTEGER,
    run_by_russia           TEXT,
    pts_record              TEXT,
    status                  TEXT,
    options                 INTEGER,
    pricein                 INTEGER,
    priceout                INTEGER,
    id_s_typecurrency       INTEGER,
    l_s_town                INTEGER,
    use_                    TEXT,
    id_s_presence           INTEGER,
    saled                   TEXT,
    photo                   TEXT DEFAULT '',
    video_url               TEXT,
    note                    TEXT,
    maincontact             TEXT,
    contact                 TEXT,
    contact_company         TEXT,
    contact_phone           TEXT,
    contact_email           TEXT,
    contact_web             TEXT,
    contact_icq             TEXT,
    contact_skype           TEXT,
    local_param             TEXT,
    local_value             TEXT
);

CREATE TABLE autobase_res (
    id                      INTEGER PRIMARY KEY,
    par_id                  INTEGER,
    pr                      TEXT,
    dateres                 TEXT,
    id_tnv                  INTEGER,
    id_user                 TEXT,
    l_vxuser                INTEGER,
    hash                    TEXT,
    datein                  TEXT,
    origcode                TEXT,
    l_s_firms               INTEGER,
    l_s_marks               INTEGER,
    l_firms                 INTEGER,
    model                   TEXT,
    l_s_type                INTEGER,
    ayear                   INTEGER,
    amonth                  INTEGER,
    enginetype              INTEGER,
    engine                  TEXT,
    volume                  INTEGER,
    transtype               INTEGER,
    l_autobase_driving_gear INTEGER,
    helmtype                INTEGER,
    l_autobase_color        INTEGER,
    run                     INTEGER,
    run_by_russia           TEXT,
    pts_record              TEXT,
    status                  TEXT,
    options                 INTEGER,
    pricein                 INTEGER,
    priceout                INTEGER,
    id_s_typecurrency       INTEGER,
    l_s_town                INTEGER,
    use_                    TEXT,
    id_s_presence           INTEGER,
    saled                   TEXT,
    photo                   TEXT DEFAULT '',
    video_url               TEXT,
    note                    TEXT,
    maincontact             TEXT,
    contact                 TEXT,
    contact_company         TEXT,
    contact_phone           TEXT,
    contact_email           TEXT,
    contact_web             TEXT,
    contact_icq             TEXT,
    contact_skype           TEXT,
    local_param             TEXT,
    local_value             TEXT
);

-- Ads: special vehicles.
CREATE TABLE specbase (
    id                INTEGER PRIMARY KEY,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    l_s_firms         INTEGER,
    l_firms           INTEGER,
    mark              TEXT,
    l_s_type          INTEGER,
    ayear             INTEGER,
    volume            INTEGER,
    motores           INTEGER,
    liftalt           INTEGER,
    liftweight        INTEGER,
    tonnage           INTEGER,
    usefulcapacity    INTEGER,
    weight            INTEGER,
    price             INTEGER,
    id_s_typecurrency INTEGER,
    l_s_town          INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

CREATE TABLE specbase_res (
    id                INTEGER PRIMARY KEY,
    par_id            INTEGER,
    pr                TEXT,
    dateres           TEXT,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    l_s_firms         INTEGER,
    l_firms           INTEGER,
    mark              TEXT,
    l_s_type          INTEGER,
    ayear             INTEGER,
    volume            INTEGER,
    motores           INTEGER,
    liftalt           INTEGER,
    liftweight        INTEGER,
    tonnage           INTEGER,
    usefulcapacity    INTEGER,
    weight            INTEGER,
    price             INTEGER,
    id_s_typecurrency INTEGER,
    l_s_town          INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

-- Ads: motorbikes.
CREATE TABLE motobase (
    id                INTEGER PRIMARY KEY,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    l_s_firms         INTEGER,
    l_firms           INTEGER,
    mark              TEXT,
    l_s_type          INTEGER,
    ayear             INTEGER,
    volume            INTEGER,
    price             INTEGER,
    id_s_typecurrency INTEGER,
    l_s_town          INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

CREATE TABLE motobase_res (
    id                INTEGER PRIMARY KEY,
    par_id            INTEGER,
    pr                TEXT,
    dateres           TEXT,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    l_s_firms         INTEGER,
    l_firms           INTEGER,
    mark              TEXT,
    l_s_type          INTEGER,
    ayear             INTEGER,
    volume            INTEGER,
    price             INTEGER,
    id_s_typecurrency INTEGER,
    l_s_town          INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

-- Ads: water craft.
CREATE TABLE waterbase (
    id                INTEGER PRIMARY KEY,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    l_s_firms         INTEGER,
    l_firms           INTEGER,
    mark              TEXT,
    l_s_type          INTEGER,
    ayear             INTEGER,
    volume            INTEGER,
    power             INTEGER,
    len               INTEGER,
    l_s_length        INTEGER,
    price             INTEGER,
    id_s_typecurrency INTEGER,
    l_s_town          INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

CREATE TABLE waterbase_res (
    id                INTEGER PRIMARY KEY,
    par_id            INTEGER,
    pr                TEXT,
    dateres           TEXT,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    l_s_firms         INTEGER,
    l_firms           INTEGER,
    mark              TEXT,
    l_s_type          INTEGER,
    ayear             INTEGER,
    volume            INTEGER,
    power             INTEGER,
    len               INTEGER,
    l_s_length        INTEGER,
    price             INTEGER,
    id_s_typecurrency INTEGER,
    l_s_town          INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

-- Ads: half-cuts.
CREATE TABLE halfbase (
    id              INTEGER PRIMARY KEY,
    id_tnv          INTEGER,
    id_user         TEXT,
    l_vxuser        INTEGER,
    hash            TEXT,
    datein          TEXT,
    origcode        TEXT,
    l_s_firms       INTEGER,
    l_s_marks       INTEGER,
    l_firms         INTEGER,
    body            TEXT,
    engine          TEXT,
    transtype       INTEGER,
    ayear           INTEGER,
    l_s_town        INTEGER,
    use_            TEXT,
    id_s_presence   INTEGER,
    saled           TEXT,
    photo           TEXT DEFAULT '',
    video_url       TEXT,
    note            TEXT,
    maincontact     TEXT,
    contact         TEXT,
    contact_company TEXT,
    contact_phone   TEXT,
    contact_email   TEXT,
    contact_web     TEXT,
    contact_icq     TEXT,
    contact_skype   TEXT,
    local_param     TEXT,
    local_value     TEXT
);

CREATE TABLE halfbase_res (
    id              INTEGER PRIMARY KEY,
    par_id          INTEGER,
    pr              TEXT,
    dateres         TEXT,
    id_tnv          INTEGER,
    id_user         TEXT,
    l_vxuser        INTEGER,
    hash            TEXT,
    datein          TEXT,
    origcode        TEXT,
    l_s_firms       INTEGER,
    l_s_marks       INTEGER,
    l_firms         INTEGER,
    body            TEXT,
    engine          TEXT,
    transtype       INTEGER,
    ayear           INTEGER,
    l_s_town        INTEGER,
    use_            TEXT,
    id_s_presence   INTEGER,
    saled           TEXT,
    photo           TEXT DEFAULT '',
    video_url       TEXT,
    note            TEXT,
    maincontact     TEXT,
    contact         TEXT,
    contact_company TEXT,
    contact_phone   TEXT,
    contact_email   TEXT,
    contact_web     TEXT,
    contact_icq     TEXT,
    contact_skype   TEXT,
    local_param     TEXT,
    local_value     TEXT
);

-- Ads: cars for parts.
CREATE TABLE hlambase (
    id                INTEGER PRIMARY KEY,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    l_s_firms         INTEGER,
    l_s_marks         INTEGER,
    l_firms           INTEGER,
    body              TEXT,
    engine            TEXT,
    transtype         INTEGER,
    ayear             INTEGER,
    volume            INTEGER,
    id_s_name_engine  INTEGER,
    id_s_name_helm    INTEGER,
    id_s_driving_gear INTEGER,
    id_s_color        INTEGER,
    id_s_pos_FR       INTEGER,
    half              TEXT,
    whole             TEXT,
    pricein           INTEGER,
    priceout          INTEGER,
    id_s_typecurrency INTEGER,
    l_s_town          INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

CREATE TABLE hlambase_res (
    id                INTEGER PRIMARY KEY,
    par_id            INTEGER,
    pr                TEXT,
    dateres           TEXT,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    l_s_firms         INTEGER,
    l_s_marks         INTEGER,
    l_firms           INTEGER,
    body              TEXT,
    engine            TEXT,
    transtype         INTEGER,
    ayear             INTEGER,
    volume            INTEGER,
    id_s_name_engine  INTEGER,
    id_s_name_helm    INTEGER,
    id_s_driving_gear INTEGER,
    id_s_color        INTEGER,
    id_s_pos_FR       INTEGER,
    half              TEXT,
    whole             TEXT,
    pricein           INTEGER,
    priceout          INTEGER,
    id_s_typecurrency INTEGER,
    l_s_town          INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

-- Ads: constructor sets.
CREATE TABLE constrbase (
    id              INTEGER PRIMARY KEY,
    id_tnv          INTEGER,
    id_user         TEXT,
    l_vxuser        INTEGER,
    hash            TEXT,
    datein          TEXT,
    origcode        TEXT,
    l_s_firms       INTEGER,
    l_s_marks       INTEGER,
    l_firms         INTEGER,
    body            TEXT,
    engine          TEXT,
    transtype       INTEGER,
    ayear           INTEGER,
    l_s_town        INTEGER,
    use_            TEXT,
    id_s_presence   INTEGER,
    saled           TEXT,
    photo           TEXT DEFAULT '',
    video_url       TEXT,
    note            TEXT,
    maincontact     TEXT,
    contact         TEXT,
    contact_company TEXT,
    contact_phone   TEXT,
    contact_email   TEXT,
    contact_web     TEXT,
    contact_icq     TEXT,
    contact_skype   TEXT,
    local_param     TEXT,
    local_value     TEXT
);

CREATE TABLE constrbase_res (
    id              INTEGER PRIMARY KEY,
    par_id          INTEGER,
    pr              TEXT,
    dateres         TEXT,
    id_tnv          INTEGER,
    id_user         TEXT,
    l_vxuser        INTEGER,
    hash            TEXT,
    datein          TEXT,
    origcode        TEXT,
    l_s_firms       INTEGER,
    l_s_marks       INTEGER,
    l_firms         INTEGER,
    body            TEXT,
    engine          TEXT,
    transtype       INTEGER,
    ayear           INTEGER,
    l_s_town        INTEGER,
    use_            TEXT,
    id_s_presence   INTEGER,
    saled           TEXT,
    photo           TEXT DEFAULT '',
    video_url       TEXT,
    note            TEXT,
    maincontact     TEXT,
    contact         TEXT,
    contact_company TEXT,
    contact_phone   TEXT,
    contact_email   TEXT,
    contact_web     TEXT,
    contact_icq     TEXT,
    contact_skype   TEXT,
    local_param     TEXT,
    local_value     TEXT
);

-- Ads: tuning.
CREATE TABLE basetuning (
    id                INTEGER PRIMARY KEY,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    id_s_firms        INTEGER,
    id_s_marks        INTEGER,
    body              TEXT,
    model             TEXT,
    name              TEXT,
    id_s_typetuning   INTEGER,
    pricein           INTEGER,
    id_s_typecurrency INTEGER,
    id_s_town         INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

CREATE TABLE basetuning_res (
    id                INTEGER PRIMARY KEY,
    par_id            INTEGER,
    pr                TEXT,
    dateres           TEXT,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    id_s_firms        INTEGER,
    id_s_marks        INTEGER,
    body              TEXT,
    model             TEXT,
    name              TEXT,
    id_s_typetuning   INTEGER,
    pricein           INTEGER,
    id_s_typecurrency INTEGER,
    id_s_town         INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

-- Ads: tyres (1), wheels (2) and tyres on wheels (3), told apart by id_s_typetyre.
CREATE TABLE basetyre (
    id                     INTEGER PRIMARY KEY,
    id_tnv                 INTEGER,
    id_user                TEXT,
    l_vxuser               INTEGER,
    hash                   TEXT,
    datein                 TEXT,
    origcode               TEXT,
    id_s_typetyre          INTEGER,
    tr_marka               TEXT,
    tr_model               TEXT,
    tr_size                TEXT,
    tr_year                TEXT,
    id_s_typetyre_category INTEGER,
    id_s_typetyre_weather  INTEGER,
    wh_marka               TEXT,
    wh_model               TEXT,
    wh_size                TEXT,
    wh_off                 TEXT,
    wh_pcb                 TEXT,
    wh_hole                TEXT,
    wh_flanec              TEXT,
    compl                  TEXT,
    pricein                INTEGER,
    id_s_typecurrency      INTEGER,
    id_s_town              INTEGER,
    use_                   TEXT,
    id_s_presence          INTEGER,
    saled                  TEXT,
    photo                  TEXT DEFAULT '',
    video_url              TEXT,
    note                   TEXT,
    maincontact            TEXT,
    contact                TEXT,
    contact_company        TEXT,
    contact_phone          TEXT,
    contact_email          TEXT,
    contact_web            TEXT,
    contact_icq            TEXT,
    contact_skype          TEXT,
    local_param            TEXT,
    local_value            TEXT
);

CREATE TABLE basetyre_res (
    id                     INTEGER PRIMARY KEY,
    par_id                 INTEGER,
    pr                     TEXT,
    dateres                TEXT,
    id_tnv                 INTEGER,
    id_user                TEXT,
    l_vxuser               INTEGER,
    hash                   TEXT,
    datein                 TEXT,
    origcode               TEXT,
    id_s_typetyre          INTEGER,
    tr_marka               TEXT,
    tr_model               TEXT,
    tr_size                TEXT,
    tr_year                TEXT,
    id_s_typetyre_category INTEGER,
    id_s_typetyre_weather  INTEGER,
    wh_marka               TEXT,
    wh_model               TEXT,
    wh_size                TEXT,
    wh_off                 TEXT,
    wh_pcb                 TEXT,
    wh_hole                TEXT,
    wh_flanec              TEXT,
    compl                  TEXT,
    pricein                INTEGER,
    id_s_typecurrency      INTEGER,
    id_s_town              INTEGER,
    use_                   TEXT,
    id_s_presence          INTEGER,
    saled                  TEXT,
    photo                  TEXT DEFAULT '',
    video_url              TEXT,
    note                   TEXT,
    maincontact            TEXT,
    contact                TEXT,
    contact_company        TEXT,
    contact_phone          TEXT,
    contact_email          TEXT,
    contact_web            TEXT,
    contact_icq            TEXT,
    contact_skype          TEXT,
    local_param            TEXT,
    local_value            TEXT
);

-- Ads: car audio.
CREATE TABLE basesound (
    id                INTEGER PRIMARY KEY,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    id_a_firms        INTEGER,
    id_s_firms        INTEGER,
    model             TEXT,
    id_s_sound_type   INTEGER,
    id_s_sound_class  INTEGER,
    id_s_sound_size   INTEGER,
    pricein           INTEGER,
    id_s_typecurrency INTEGER,
    id_s_town         INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

CREATE TABLE basesound_res (
    id                INTEGER PRIMARY KEY,
    par_id            INTEGER,
    pr                TEXT,
    dateres           TEXT,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    id_a_firms        INTEGER,
    id_s_firms        INTEGER,
    model             TEXT,
    id_s_sound_type   INTEGER,
    id_s_sound_class  INTEGER,
    id_s_sound_size   INTEGER,
    pricein           INTEGER,
    id_s_typecurrency INTEGER,
    id_s_town         INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

-- Ads: parts for special vehicles.
CREATE TABLE basepowerparts (
    id                INTEGER PRIMARY KEY,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    name              TEXT,
    id_s_firms        INTEGER,
    mark              TEXT,
    oem               TEXT,
    ayear             INTEGER,
    amonth            INTEGER,
    id_s_pos_FR       INTEGER,
    id_s_pos_RL       INTEGER,
    id_s_pos_UL       INTEGER,
    id_s_compl        INTEGER,
    pricein           INTEGER,
    id_s_typecurrency INTEGER,
    id_s_town         INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

CREATE TABLE basepowerparts_res (
    id                INTEGER PRIMARY KEY,
    par_id            INTEGER,
    pr                TEXT,
    dateres           TEXT,
    id_tnv            INTEGER,
    id_user           TEXT,
    l_vxuser          INTEGER,
    hash              TEXT,
    datein            TEXT,
    origcode          TEXT,
    name              TEXT,
    id_s_firms        INTEGER,
    mark              TEXT,
    oem               TEXT,
    ayear             INTEGER,
    amonth            INTEGER,
    id_s_pos_FR       INTEGER,
    id_s_pos_RL       INTEGER,
    id_s_pos_UL       INTEGER,
    id_s_compl        INTEGER,
    pricein           INTEGER,
    id_s_typecurrency INTEGER,
    id_s_town         INTEGER,
    use_              TEXT,
    id_s_presence     INTEGER,
    saled             TEXT,
    photo             TEXT DEFAULT '',
    video_url         TEXT,
    note              TEXT,
    maincontact       TEXT,
    contact           TEXT,
    contact_company   TEXT,
    contact_phone     TEXT,
    contact_email     TEXT,
    contact_web       TEXT,
    contact_icq       TEXT,
    contact_skype     TEXT,
    local_param       TEXT,
    local_value       TEXT
);

-- Ads: parts for motorbikes.
CREATE TABLE basemotoparts (
    id                 INTEGER PRIMARY KEY,
    id_tnv             INTEGER,
    id_user            TEXT,
    l_vxuser           INTEGER,
    hash               TEXT,
    datein             TEXT,
    origcode           TEXT,
    id_s_typemotoparts INTEGER,
    name               TEXT,
    id_s_firms         INTEGER,
    mark               TEXT,
    model              TEXT,
    id_s_typemoto      INTEGER,
    ayear              INTEGER,
    frame              TEXT,
    engine             TEXT,
    id_s_pos_FR        INTEGER,
    id_s_pos_RL        INTEGER,
    id_s_pos_UL        INTEGER,
    pricein            INTEGER,
    id_s_typecurrency  INTEGER,
    id_s_town          INTEGER,
    use_               TEXT,
    id_s_presence      INTEGER,
    saled              TEXT,
    photo              TEXT DEFAULT '',
    video_url          TEXT,
    note               TEXT,
    maincontact        TEXT,
    contact            TEXT,
    contact_company    TEXT,
    contact_phone      TEXT,
    contact_email      TEXT,
    contact_web        TEXT,
    contact_icq        TEXT,
    contact_skype      TEXT,
    local_param        TEXT,
    local_value        TEXT
);

CREATE TABLE basemotoparts_res (
    id                 INTEGER PRIMARY KEY,
    par_id             INTEGER,
    pr                 TEXT,
    dateres            TEXT,
    id_tnv             INTEGER,
    id_user            TEXT,
    l_vxuser           INTEGER,
    hash               TEXT,
    datein             TEXT,
    origcode           TEXT,
    id_s_typemotoparts INTEGER,
    name               TEXT,
    id_s_firms         INTEGER,
    mark               TEXT,
    model              TEXT,
    id_s_typemoto      INTEGER,
    ayear              INTEGER,
    frame              TEXT,
    engine             TEXT,
    id_s_pos_FR        INTEGER,
    id_s_pos_RL        INTEGER,
    id_s_pos_UL        INTEGER,
    pricein            INTEGER,
    id_s_typecurrency  INTEGER,
    id_s_town          INTEGER,
    use_               TEXT,
    id_s_presence      INTEGER,
    saled              TEXT,
    photo              TEXT DEFAULT '',
    video_url          TEXT,
    note               TEXT,
    maincontact        TEXT,
    contact            TEXT,
    contact_company    TEXT,
    contact_phone      TEXT,
    contact_email      TEXT,
    contact_web        TEXT,
    contact_icq        TEXT,
    contact_skype      TEXT,
    local_param        TEXT,
    local_value        TEXT
);

-- Reference tables. Their rows come with the database and from the site's
-- reference-table update, which asks for the columns each table has.
-- name is the shown text; name_en, name_ru and name_jp are its translations
-- (the car-audio grid shows the Russian currency name).

CREATE TABLE s_typeauto (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

-- Makers. type_of_firm holds the kinds the maker builds as words between
-- underscores ("_auto_", "_auto_moto_"...): the lists pick their makers with
-- type_of_firm like "%_auto_%", "%_power_%", "%_moto_%", "%_water_%",
-- "%_sound_%".
CREATE TABLE s_firms (
    id           INTEGER PRIMARY KEY,
    name         TEXT,
    name_en      TEXT,
    name_ru      TEXT,
    name_jp      TEXT,
    type_of_firm TEXT
);

-- Car models of a maker.
CREATE TABLE s_marks (
    id         INTEGER PRIMARY KEY,
    name       TEXT,
    name_en    TEXT,
    name_ru    TEXT,
    name_jp    TEXT,
    id_s_firms INTEGER
);

CREATE TABLE s_color (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_driving_gear (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_typepower (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_typemoto (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_typewater (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

-- The car dialogs store the engine type, gearbox and steering side as the
-- position in their fixed lists plus one; these three tables give the names
-- of those codes.
CREATE TABLE s_name_engine (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_name_helm (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_name_trans (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_town (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

-- Months by number (autobase.amonth).
CREATE TABLE s_month (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_typecurrency (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_currency (
    id            INTEGER PRIMARY KEY,
    currency_type TEXT
);

-- Presence of the goods; the ids are the tags of the presence radio boxes.
CREATE TABLE s_presence (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_typetuning_category (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_typetuning (
    id                       INTEGER PRIMARY KEY,
    name                     TEXT,
    name_en                  TEXT,
    name_ru                  TEXT,
    name_jp                  TEXT,
    id_s_typetuning_category INTEGER
);

-- Kinds of the tyre table's rows: 1 tyres, 2 wheels, 3 tyres on wheels.
CREATE TABLE s_typetyre (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_typetyre_category (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_ru TEXT,
    name_jp TEXT
);

-- Tyre sizes of a category: width, profile and rim diameter.
CREATE TABLE s_typetyre_size01 (
    id                     INTEGER PRIMARY KEY,
    name                   TEXT,
    id_s_typetyre_category INTEGER
);

CREATE TABLE s_typetyre_size02 (
    id                     INTEGER PRIMARY KEY,
    name                   TEXT,
    id_s_typetyre_category INTEGER
);

CREATE TABLE s_typetyre_size03 (
    id                     INTEGER PRIMARY KEY,
    name                   TEXT,
    id_s_typetyre_category INTEGER
);

CREATE TABLE s_typetyre_pcd (
    id   INTEGER PRIMARY KEY,
    name TEXT
);

CREATE TABLE s_typetyre_weather (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

-- Units of a boat's length; the row with id 1 is never offered.
CREATE TABLE s_length (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

-- Car audio: the type decides the classes, sizes and options offered.
CREATE TABLE s_sound_type (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_sound_class (
    id              INTEGER PRIMARY KEY,
    name            TEXT,
    name_en         TEXT,
    name_ru         TEXT,
    name_jp         TEXT,
    id_s_sound_type INTEGER
);

CREATE TABLE s_sound_size (
    id              INTEGER PRIMARY KEY,
    name            TEXT,
    name_en         TEXT,
    name_ru         TEXT,
    name_jp         TEXT,
    id_s_sound_type INTEGER
);

CREATE TABLE s_sound_options (
    id              INTEGER PRIMARY KEY,
    name            TEXT,
    name_en         TEXT,
    name_ru         TEXT,
    name_jp         TEXT,
    id_s_sound_type INTEGER
);

CREATE TABLE s_typebazaar (
    id      INTEGER PRIMARY KEY,
    note    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

-- Position of a part: front/rear, right/left, upper/lower.
CREATE TABLE s_pos_FR (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_pos_RL (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_pos_UL (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

-- Completeness of a part.
CREATE TABLE s_compl (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_typemotoparts_category (
    id      INTEGER PRIMARY KEY,
    name    TEXT,
    name_en TEXT,
    name_ru TEXT,
    name_jp TEXT
);

CREATE TABLE s_typemotoparts (
    id                          INTEGER PRIMARY KEY,
    name                        TEXT,
    name_en                     TEXT,
    name_ru                     TEXT,
    name_jp                     TEXT,
    id_s_typemotoparts_category INTEGER
);

-- Chosen options of a car-audio ad, one row per option, by the ad's hash.
CREATE TABLE basesound_options (
    id                 INTEGER PRIMARY KEY,
    hash_basesound     TEXT,
    id_s_sound_options INTEGER
);

-- Stock records of a car ad (id_baseauto: autobase.id): behaviour, stock and
-- documents, with their reference tables. They are filled outside the
-- program; deleting a car ad moves its rows into the "_res" tables, with the
-- reference names resolved.
CREATE TABLE s_sa_beh_family (
    id   INTEGER PRIMARY KEY,
    name TEXT
);

CREATE TABLE s_sa_beh (
    id                 INTEGER PRIMARY KEY,
    name               TEXT,
    id_s_sa_beh_family INTEGER
);

CREATE TABLE s_sa_stock_family (
    id   INTEGER PRIMARY KEY,
    name TEXT
);

CREATE TABLE s_sa_stock (
    id                   INTEGER PRIMARY KEY,
    name                 TEXT,
    id_s_sa_stock_family INTEGER
);

CREATE TABLE s_sa_docs (
    id   INTEGER PRIMARY KEY,
    name TEXT
);

CREATE TABLE stockauto_beh (
    id          INTEGER PRIMARY KEY,
    id_baseauto INTEGER,
    id_sa_beh   INTEGER,
    note        TEXT,
    photo       TEXT
);

CREATE TABLE stockauto_stock (
    id          INTEGER PRIMARY KEY,
    id_baseauto INTEGER,
    id_sa_stock INTEGER,
    stock_value TEXT,
    stock_param TEXT
);

CREATE TABLE stockauto_docs (
    id          INTEGER PRIMARY KEY,
    id_baseauto INTEGER,
    id_sa_docs  INTEGER,
    note        TEXT,
    photo       TEXT
);

CREATE TABLE stockauto_beh_res (
    id          INTEGER PRIMARY KEY,
    dateres     TEXT,
    id_user     TEXT,
    user_act    TEXT,
    par_id      INTEGER,
    name        TEXT,
    family_name TEXT,
    note        TEXT,
    photo       TEXT,
    id_baseauto INTEGER
);

CREATE TABLE stockauto_stock_res (
    id          INTEGER PRIMARY KEY,
    dateres     TEXT,
    id_user     TEXT,
    user_act    TEXT,
    par_id      INTEGER,
    name        TEXT,
    family_name TEXT,
    svalue      TEXT,
    sParam      TEXT,
    id_baseauto INTEGER
);

CREATE TABLE stockauto_docs_res (
    id          INTEGER PRIMARY KEY,
    dateres     TEXT,
    id_user     TEXT,
    user_act    TEXT,
    par_id      INTEGER,
    name        TEXT,
    note        TEXT,
    id_baseauto INTEGER,
    photo       TEXT
);

-- Messages of the site. n_datein is a day-number text, n_flag "read" once
-- the message has been read.
CREATE TABLE news (
    id            INTEGER PRIMARY KEY,
    n_id          TEXT,
    n_datein      TEXT,
    n_title       TEXT,
    n_type        TEXT,
    n_source      TEXT,
    n_source_type TEXT,
    note          TEXT,
    note_type     TEXT,
    n_flag        TEXT
);
