/*
 * Holds the SQL texts of the fourteen ad sections and copies them, section by section, into two
 * global tables that other code reads. Each section has four SELECT statements in a constant
 * table, and SetSectionSql turns one row of it into the section's entries in SelectLists and
 * WhereLists. Sections 8, 9 and 10 read the same table, so they also get a condition on
 * id_s_typetyre; the others get empty conditions. The two build functions split the work into
 * sections 0 to 9 and 10 to 13. Both must have run before every section has its texts; until then
 * its lists are empty.
 */
#include "sections/SectionSql.h"

namespace vx {

// Both arrays are indexed by section number and start with empty lists. Once SetSectionSql has run
// for a section, its SelectLists entry holds four texts (grid list, send list, full view, history
// view) and its WhereLists entry holds two conditions. The two lists therefore differ in length:
// position 2 or 3 is valid in SelectLists but out of range in WhereLists. The arrays are plain
// mutable globals filled without a lock, so building a section while another thread reads it is a
// data race. References to single entries do not survive a rebuild, but QString copies do.
std::array<QStringList, SectionCount> SelectLists, WhereLists;

namespace {

// The four SELECT texts of a section, in the order of SelectLists.
struct SectionSelects {
    // Points at string literals, which live as long as the program, so nothing here is owned or
    // freed. The compiler joins neighbouring literals without adding anything between them, so a
    // blank needed between two words must stand inside the quotes. Only the commas separate the
    // four texts: dropping one would merge two statements, move the later ones up a place and
    // leave the last pointer null, and the compiler would accept it. A fifth text would not
    // compile. Every join in the texts is a LEFT JOIN, so an ad without a matching lookup row
    // still appears, with NULL for that name.
    const char* text[4];
};

// The texts are stored exactly as the other modules expect them, blanks and
// letter case included: the column descriptors name the columns of the grid
// list, the gate maps those of the send list and the history-grid templates
// those of the two views.
const SectionSelects kSelects[SectionCount] = {
    // 0: cars, autobase
    {
        // grid list
        "SELECT  sat.name AS name_type,  sm.name AS name_marks, sf.name AS name_firms,  sp.name AS "
        "name_privod,  sc.name AS name_color,  tr.name AS name_trans, hl.name AS name_helm,  en.name "
        "AS name_engine, st.name AS name_town,  stc.name AS name_cur,  bs.id, bs.id_tnv, bs.origcode, "
        "bs.volume, bs.ayear ,bs.local_param ,bs.pricein, bs.saled, bs.photo, bs.local_value ,bs.id_user, "
        "bs.video_url FROM autobase bs  LEFT JOIN s_town st ON bs.l_s_town=st.id  LEFT JOIN s_name_helm "
        "hl ON bs.helmtype=hl.id  LEFT JOIN s_name_trans tr ON bs.transtype=tr.id  LEFT JOIN s_firms "
        "sf ON bs.l_s_firms=sf.id  LEFT JOIN s_marks sm ON bs.l_s_marks=sm.id  LEFT JOIN s_typeauto "
        "sat ON bs.l_s_type=sat.id  LEFT JOIN s_driving_gear sp ON bs.l_autobase_driving_gear=sp.id "
        " LEFT JOIN s_color sc ON bs.l_autobase_color=sc.id  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency "
        "= stc.id  LEFT JOIN s_name_engine en ON bs.enginetype=en.id ",
        // send list
        "SELECT  SAT.NAME AS NAME_TYPE,  SM.NAME AS NAME_MARKS, SF.NAME AS NAME_FIRMS,  SP.NAME AS "
        "NAME_PRIVOD,  SC.NAME AS NAME_COLOR,  TR.name AS NAME_TRANS, HL.name AS NAME_HELM,  EN.name "
        "AS NAME_ENGINE, ST.NAME AS NAME_TOWN,  stc.NAME AS NAME_cur,  spr.NAME AS NAME_PRESENCE,  "
        "BS.* FROM AUTOBASE BS  LEFT JOIN S_TOWN ST ON BS.L_S_TOWN=ST.ID  LEFT JOIN S_name_HELM HL "
        "ON BS.HELMTYPE=HL.ID  LEFT JOIN s_name_trans TR ON BS.TRANSTYPE=TR.ID  LEFT JOIN S_FIRMS SF "
        "ON BS.L_S_FIRMS=SF.id  LEFT JOIN S_MARKS SM ON BS.L_S_MARKS=SM.id  LEFT JOIN S_TYPEAUTO SAT "
        "ON BS.L_S_TYPE=SAT.ID  LEFT JOIN S_DRIVING_GEAR SP ON BS.L_AUTOBASE_DRIVING_GEAR=SP.ID  LEFT "
        "JOIN S_COLOR SC ON BS.L_AUTOBASE_COLOR=SC.ID  LEFT JOIN S_name_ENGINE En ON BS.ENGINETYPE=en.ID "
        " LEFT JOIN s_presence spr ON bs.id_s_presence = spr.id  LEFT JOIN S_typecurrency stc ON BS.id_s_typecurrency=stc.ID ",
        // full view
        " SELECT  sat.name  AS name_type,  sm.name   AS name_marks,  sf.name   AS name_firms,   sp.name "
        "  AS name_privod,  sc.name   AS name_color,  tr.name   AS name_trans,  hl.name   AS name_helm, "
        " en.name   AS name_engine,  st.name   AS name_town,  stc.name  AS name_cur,  sth.name  AS "
        "name_month,  stp.name  AS name_autotype,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname "
        "AS u_lname,  spr.name  AS name_presence,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode, "
        " bs.datein,  bs.volume,  bs.ayear ,  bs.engine ,  bs.run,   bs.model,  bs.local_param ,  bs.pricein, "
        " bs.saled,  bs.photo,  bs.note,  bs.local_value ,  bs.id_user,  bs.contact,  bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.run_by_russia,  bs.video_url,  bs.pts_record  FROM autobase bs  LEFT "
        "JOIN s_town         st  ON bs.l_s_town=st.id  LEFT JOIN s_name_helm    hl  ON bs.helmtype=hl.id "
        " LEFT JOIN s_name_trans   tr  ON bs.transtype=tr.id  LEFT JOIN s_firms        sf  ON bs.l_s_firms=sf.id "
        " LEFT JOIN s_marks        sm  ON bs.l_s_marks=sm.id  LEFT JOIN s_typeauto     sat ON bs.l_s_type=sat.id "
        " LEFT JOIN s_driving_gear sp  ON bs.l_autobase_driving_gear=sp.id  LEFT JOIN s_color      "
        "  sc  ON bs.l_autobase_color=sc.id  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency = "
        "stc.id  LEFT JOIN s_name_engine  en  ON bs.enginetype=en.id   LEFT JOIN s_month        sth "
        "ON bs.amonth = sth.id  LEFT JOIN s_typeauto     stp ON bs.l_s_type = stp.id  LEFT JOIN s_presence "
        "spr ON bs.id_s_presence = spr.id  LEFT JOIN users          usr ON bs.l_vxuser=usr.id ",
        // history view
        " SELECT  sat.name  AS name_type,  sm.name   AS name_marks,  sf.name   AS name_firms,  sp.name "
        "  AS name_privod,  sc.name   AS name_color,  tr.name   AS name_trans,  hl.name   AS name_helm, "
        " en.name   AS name_engine,  st.name   AS name_town,  stc.name  AS name_cur,  sth.name  AS "
        "name_month,  stp.name  AS name_autotype,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname "
        "AS u_lname,  spr.name  AS name_presence,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode, "
        " bs.datein,  bs.volume,  bs.ayear,  bs.run,  bs.model,  bs.local_param ,  bs.pricein,  bs.saled, "
        " bs.photo,  bs.engine,  bs.note, bs.local_value ,  bs.id_user,  bs.contact,  bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.pr,  bs.video_url,  bs.dateres,  bs.par_id,  bs.run_by_russia,  bs.pts_record "
        " FROM autobase_res bs  LEFT JOIN s_town         st  ON bs.l_s_town=st.id  LEFT JOIN s_name_helm "
        "   hl  ON bs.helmtype=hl.id  LEFT JOIN s_name_trans   tr  ON bs.transtype=tr.id  LEFT JOIN "
        "s_firms        sf  ON bs.l_s_firms=sf.id  LEFT JOIN s_marks        sm  ON bs.l_s_marks=sm.id "
        " LEFT JOIN s_typeauto     sat ON bs.l_s_type=sat.id  LEFT JOIN s_driving_gear sp  ON bs.l_autobase_driving_gear=sp.id "
        " LEFT JOIN s_color        sc  ON bs.l_autobase_color=sc.id  LEFT JOIN s_typecurrency stc ON "
        "bs.id_s_typecurrency = stc.id  LEFT JOIN s_name_engine  en  ON bs.enginetype=en.id  LEFT JOIN "
        "s_month        sth ON bs.amonth = sth.id  LEFT JOIN s_typeauto     stp ON bs.l_s_type = stp.id "
        " LEFT JOIN users          usr ON bs.id_user=usr.id  LEFT JOIN s_presence     spr ON bs.id_s_presence "
        "= spr.id ",
    },
    // 1: special vehicles, specbase
    {
        // grid list
        "SELECT  sat.name AS name_type,  sf.name  AS name_firms,  st.name  AS name_town,  stc.name "
        "AS name_cur,  bs.id, bs.id_tnv, bs.origcode, bs.volume, bs.ayear, bs.mark,bs.local_param ,bs.price, "
        "bs.saled, bs.photo, bs.video_url,  bs.local_value,bs.id_user FROM specbase bs  LEFT JOIN s_town "
        "st ON bs.l_s_town=st.id  LEFT JOIN s_firms sf ON bs.l_s_firms=sf.id  LEFT JOIN s_typecurrency "
        "stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_typepower sat ON bs.l_s_type=sat.id ",
        // send list
        "SELECT  SAT.NAME AS NAME_TYPE,  SF.NAME AS NAME_FIRMS,  ST.NAME AS NAME_TOWN,  stc.name AS "
        "name_cur,  spr.name AS name_presence,  BS.* FROM  SPECBASE BS  LEFT JOIN S_TOWN ST ON BS.L_S_TOWN=ST.ID "
        " LEFT JOIN S_FIRMS SF ON BS.L_S_FIRMS=SF.id  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency "
        "= stc.id  LEFT JOIN s_presence spr ON bs.id_s_presence = spr.id  LEFT JOIN s_typepower SAT "
        "ON BS.L_S_TYPE=SAT.ID ",
        // full view
        " SELECT  sat.name  AS name_type,  sf.name   AS name_firms,  st.name   AS name_town,  stc.name "
        " AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  spr.name "
        " AS name_presence,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode,  bs.volume,  bs.ayear, "
        " bs.mark,  bs.datein,  bs.local_param ,  bs.price,  bs.saled,  bs.photo,  bs.note,   bs.local_value, "
        " bs.id_user,  bs.contact,  bs.video_url,  bs.maincontact,  bs.contact_company,  bs.contact_phone, "
        " bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype  FROM specbase bs  "
        "LEFT JOIN s_town         st  ON bs.l_s_town=st.id   LEFT JOIN s_firms        sf  ON bs.l_s_firms=sf.id "
        " LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_typepower    sat "
        "ON bs.l_s_type=sat.id  LEFT JOIN s_presence     spr ON bs.id_s_presence = spr.id  LEFT JOIN "
        "users          usr ON bs.l_vxuser=usr.id ",
        // history view
        " SELECT  sat.name  AS name_type,  sf.name   AS name_firms,  st.name   AS name_town,  stc.name "
        " AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  spr.name "
        " AS name_presence,  bs.id     AS main_ident,  bs.pr,  bs.dateres,  bs.par_id,  bs.id_tnv, "
        " bs.origcode,  bs.volume,  bs.ayear,  bs.mark,  bs.local_param ,  bs.price,  bs.video_url, "
        " bs.saled,  bs.photo,  bs.note,  bs.local_value,  bs.id_user,  bs.contact,  bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype  FROM specbase_res bs  LEFT JOIN s_town         st  ON bs.l_s_town=st.id "
        " LEFT JOIN s_firms        sf  ON bs.l_s_firms=sf.id  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency "
        "= stc.id  LEFT JOIN s_typepower    sat ON bs.l_s_type=sat.id  LEFT JOIN s_presence     spr "
        "ON bs.id_s_presence = spr.id  LEFT JOIN users          usr ON bs.id_user=usr.id ",
    },
    // 2: motorbikes, motobase
    {
        // grid list
        "SELECT  sat.name AS name_type,  sf.name AS name_firms,  st.name AS name_town,  stc.name AS "
        "name_cur,  bs.id, bs.id_tnv, bs.origcode, bs.volume, bs.ayear, bs.mark,bs.local_param ,bs.price, "
        "bs.saled, bs.video_url, bs.photo, bs.local_value,bs.id_user FROM motobase bs  LEFT JOIN s_town "
        "st ON bs.l_s_town=st.id  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT "
        "JOIN s_firms sf ON bs.l_s_firms=sf.id  LEFT JOIN s_typemoto sat ON bs.l_s_type=sat.id ",
        // send list
        "SELECT  SAT.NAME AS NAME_TYPE,  SF.NAME AS NAME_FIRMS,  ST.NAME AS NAME_TOWN,  stc.name AS "
        "name_cur,  spr.name AS name_presence,  BS.* FROM  MOTOBASE BS  LEFT JOIN S_TOWN ST ON BS.L_S_TOWN=ST.ID "
        " LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN S_FIRMS SF ON BS.L_S_FIRMS=SF.id "
        " LEFT JOIN s_presence spr ON bs.id_s_presence = spr.id  LEFT JOIN S_TYPEMOTO SAT ON BS.L_S_TYPE=SAT.ID ",
        // full view
        " SELECT  sat.name  AS name_type,  sf.name   AS name_firms,  st.name   AS name_town,  stc.name "
        " AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  spr.name "
        " AS name_presence,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode,  bs.volume,  bs.ayear, "
        " bs.mark,  bs.datein,  bs.local_param,  bs.price,  bs.saled,  bs.photo,  bs.local_value,  "
        "bs.note,  bs.video_url,  bs.id_user,  bs.contact,  bs.maincontact,  bs.contact_company,  bs.contact_phone, "
        " bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype  FROM motobase bs  "
        "LEFT JOIN s_town         st  ON bs.l_s_town=st.id  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency "
        "= stc.id  LEFT JOIN s_firms        sf  ON bs.l_s_firms=sf.id  LEFT JOIN s_typemoto     sat "
        "ON bs.l_s_type=sat.id  LEFT JOIN s_presence     spr ON bs.id_s_presence = spr.id  LEFT JOIN "
        "users          usr ON bs.l_vxuser=usr.id ",
        // history view
        " SELECT  sat.name  AS name_type,  sf.name   AS name_firms,  st.name   AS name_town,  stc.name "
        " AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  spr.name "
        " AS name_presence,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode,  bs.volume,  bs.video_url, "
        " bs.ayear,  bs.mark,  bs.local_param,  bs.price,  bs.saled,  bs.photo,  bs.local_value,  bs.note, "
        " bs.id_user,  bs.contact,  bs.pr,  bs.dateres,  bs.par_id,  bs.maincontact,  bs.contact_company, "
        " bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype "
        " FROM motobase_res bs  LEFT JOIN s_town         st  ON bs.l_s_town=st.id  LEFT JOIN s_typecurrency "
        "stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_firms        sf  ON bs.l_s_firms=sf.id  "
        "LEFT JOIN s_typemoto     sat ON bs.l_s_type=sat.id  LEFT JOIN s_presence     spr ON bs.id_s_presence "
        "= spr.id  LEFT JOIN users          usr ON bs.id_user=usr.id ",
    },
    // 3: water craft, waterbase
    {
        // grid list
        "SELECT  sat.name AS name_type,  sf.name AS name_firms,  st.name AS name_town,  stc.name AS "
        "name_cur,  slt.name AS name_type_length, bs.id, bs.id_tnv, video_url, bs.origcode, bs.volume, "
        "bs.ayear, bs.mark, bs.local_param ,bs.price,  bs.saled, l_s_type, bs.photo, bs.power, bs.len, "
        "bs.local_value ,bs.id_user FROM waterbase bs  LEFT JOIN s_town st ON bs.l_s_town=st.id  LEFT "
        "JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_firms SF ON bs.l_s_firms=sf.id "
        " LEFT JOIN s_typewater sat ON BS.l_s_type=sat.id  LEFT JOIN s_length slt ON BS.l_s_length=slt.id ",
        // send list
        "SELECT  SAT.NAME AS NAME_TYPE,  SF.NAME AS NAME_FIRMS,  ST.NAME AS NAME_TOWN,  stc.name AS "
        "name_cur,  slt.name AS name_type_length,  spr.name AS name_presence,  BS.* FROM  WATERBASE "
        "BS  LEFT JOIN S_TOWN ST ON BS.L_S_TOWN=ST.ID  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency "
        "= stc.id  LEFT JOIN S_FIRMS SF ON BS.L_S_FIRMS=SF.id  LEFT JOIN s_presence spr ON bs.id_s_presence "
        "= spr.id  LEFT JOIN S_TYPEWATER SAT ON BS.L_S_TYPE=SAT.ID  LEFT JOIN s_length slt ON BS.l_s_length=slt.id ",
        // full view
        " SELECT  sat.name  AS name_type,  sf.name   AS name_firms,  st.name   AS name_town,  stc.name "
        " AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  bs.id  "
        "   AS main_ident,  spr.name  AS name_presence,  slt.name  AS name_type_length,  bs.id_tnv, "
        " bs.origcode,  bs.volume,  bs.datein,  bs.ayear,  bs.mark,  bs.local_param ,  bs.price,  bs.video_url, "
        " bs.saled,  l_s_type,  bs.photo,  bs.power,  bs.len,  bs.local_value,  bs.id_user,  bs.contact, "
        " bs.maincontact,  bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web, "
        " bs.contact_icq,  bs.contact_skype  FROM waterbase bs  LEFT JOIN s_town         st  ON bs.l_s_town=st.id "
        " LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_firms        SF "
        " ON bs.l_s_firms=sf.id  LEFT JOIN s_typewater    sat ON BS.l_s_type=sat.id  LEFT JOIN s_presence "
        "    spr ON bs.id_s_presence = spr.id  LEFT JOIN users          usr ON bs.l_vxuser=usr.id  "
        "LEFT JOIN s_length       slt ON BS.l_s_length=slt.id ",
        // history view
        " SELECT  sat.name  AS name_type,  sf.name   AS name_firms,  st.name   AS name_town,  stc.name "
        " AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  spr.name "
        " AS name_presence,  slt.name  AS name_type_length,  bs.id     AS main_ident,  bs.id_tnv,  "
        "bs.datein,  bs.origcode,  bs.volume,  bs.ayear,  bs.video_url,  bs.mark,  bs.local_param , "
        " bs.price,  bs.saled,  l_s_type,  bs.photo,  bs.power,  bs.len,  bs.local_value,  bs.id_user, "
        " bs.contact,  bs.pr,  bs.dateres,  bs.par_id,  bs.maincontact,  bs.contact_company,  bs.contact_phone, "
        " bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype  FROM waterbase_res "
        "bs  LEFT JOIN s_town         st  ON bs.l_s_town=st.id  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency "
        "= stc.id  LEFT JOIN s_firms        SF  ON bs.l_s_firms=sf.id  LEFT JOIN s_presence     spr "
        "ON bs.id_s_presence = spr.id  LEFT JOIN s_typewater    sat ON BS.l_s_type=sat.id  LEFT JOIN "
        "users          usr ON bs.id_user=usr.id  LEFT JOIN s_length       slt ON BS.l_s_length=slt.id ",
    },
    // 4: half-cuts, halfbase
    {
        // grid list
        "SELECT  sf.name AS name_firms,  sm.name AS name_marks,  st.name AS name_town,  tr.name AS "
        "name_trans, bs.id, bs.id_tnv, bs.origcode, bs.ayear, bs.local_param, bs.video_url , bs.saled, "
        "bs.photo, bs.local_value,bs.id_user FROM halfbase bs  LEFT JOIN s_town st ON bs.l_s_town=st.id "
        " LEFT JOIN s_firms sf ON bs.l_s_firms=sf.id  LEFT JOIN s_marks sm ON bs.l_s_marks=sm.id  LEFT "
        "JOIN s_name_trans tr ON bs.transtype=tr.id ",
        // send list
        "SELECT  SF.NAME AS NAME_FIRMS,  SM.NAME AS NAME_MARKS,  ST.NAME AS NAME_TOWN,  TR.name AS "
        "NAME_TRANS, spr.name as name_presence,  BS.* FROM  HALFBASE BS  LEFT JOIN S_TOWN ST ON BS.L_S_TOWN=ST.ID "
        " LEFT JOIN S_FIRMS SF ON BS.L_S_FIRMS=SF.id  LEFT JOIN s_presence spr ON bs.id_s_presence "
        "= spr.id  LEFT JOIN S_MARKS SM ON BS.L_S_MARKS=SM.id  LEFT JOIN s_name_trans TR ON BS.TRANSTYPE=TR.ID ",
        // full view
        " SELECT  sf.name   AS name_firms,  sm.name   AS name_marks,  st.name   AS name_town,  tr.name "
        "  AS name_trans,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  spr.name "
        " AS name_presence,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode,  bs.ayear,  bs.local_param "
        ",  bs.saled,  bs.datein,  bs.photo,  bs.local_value,  bs.id_user,  bs.contact,  bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.note,  bs.video_url,  bs.engine,  bs.body  FROM halfbase bs  LEFT JOIN "
        "s_town       st  ON bs.l_s_town=st.id  LEFT JOIN s_firms      sf  ON bs.l_s_firms=sf.id  LEFT "
        "JOIN s_presence   spr ON bs.id_s_presence = spr.id  LEFT JOIN s_marks      sm  ON bs.l_s_marks=sm.id "
        " LEFT JOIN s_name_trans tr  ON bs.transtype=tr.id  LEFT JOIN users        usr ON bs.l_vxuser=usr.id ",
        // history view
        " SELECT  sf.name   AS name_firms,  sm.name   AS name_marks,  st.name   AS name_town,  tr.name "
        "  AS name_trans,  spr.name  AS name_presence,  usr.login AS u_login,  usr.name  AS u_name, "
        " usr.lname AS u_lname,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode,  bs.ayear,  bs.local_param "
        ",  bs.saled,  bs.photo,  bs.local_value,  bs.id_user,  bs.contact,  bs.maincontact,  bs.contact_company, "
        " bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype, "
        " bs.video_url,  bs.note,  bs.engine,  bs.pr,  bs.dateres,  bs.par_id,  bs.body  FROM halfbase_res "
        "bs  LEFT JOIN s_town       st  ON bs.l_s_town=st.id  LEFT JOIN s_firms      sf  ON bs.l_s_firms=sf.id "
        " LEFT JOIN s_marks      sm  ON bs.l_s_marks=sm.id  LEFT JOIN s_presence   spr ON bs.id_s_presence "
        "= spr.id  LEFT JOIN s_name_trans tr  ON bs.transtype=tr.id  LEFT JOIN users        usr ON "
        "bs.id_user=usr.id ",
    },
    // 5: cars for parts, hlambase
    {
        // grid list
        "SELECT  sf.name AS name_firms,  sm.name AS name_marks,  st.name AS name_town,  tr.name AS "
        "name_trans, bs.id, bs.id_tnv, bs.origcode, bs.ayear, bs.local_param , bs.saled, bs.photo, "
        "bs.local_value,bs.id_user FROM hlambase bs  LEFT JOIN s_town st ON BS.l_s_town=st.id  LEFT "
        "JOIN s_firms sf ON bs.l_s_firms=sf.id  LEFT JOIN s_marks sm ON bs.l_s_marks=sm.id  LEFT JOIN "
        "s_name_trans tr ON bs.transtype=tr.id ",
        // send list
        "SELECT  SF.NAME AS NAME_FIRMS,  SM.NAME AS NAME_MARKS,  ST.NAME AS NAME_TOWN,  TR.name AS "
        "NAME_TRANS, pfr.NAME AS NAME_POS,  sne.NAME AS NAME_ENGINE,  snh.NAME AS NAME_HELM,  sdg.NAME "
        "AS NAME_GEAR,  scr.NAME AS NAME_COLOR,  stc.NAME AS NAME_CURRENCY,  spr.name AS name_presence, "
        " BS.* FROM  HLAMBASE BS  LEFT JOIN S_TOWN ST ON BS.L_S_TOWN=ST.ID  LEFT JOIN S_FIRMS SF ON "
        "BS.L_S_FIRMS=SF.id  LEFT JOIN S_MARKS SM ON BS.L_S_MARKS=SM.id  LEFT JOIN s_presence spr ON "
        "bs.id_s_presence = spr.id  LEFT JOIN s_pos_FR pfr ON bs.id_s_pos_FR = pfr.id  LEFT JOIN s_name_engine "
        "sne ON bs.id_s_name_engine = sne.id  LEFT JOIN s_name_helm snh ON bs.id_s_name_helm = snh.id "
        " LEFT JOIN s_driving_gear sdg ON bs.id_s_driving_gear = sdg.id  LEFT JOIN s_color scr ON bs.id_s_color "
        "= scr.id  LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_name_trans "
        "TR ON BS.TRANSTYPE=TR.ID ",
        // full view
        " SELECT  sf.name   AS name_firms,  sm.name   AS name_marks,  st.name   AS name_town,  tr.name "
        "  AS name_trans,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  spr.name "
        " AS name_presence,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode,  bs.ayear,  bs.local_param, "
        " bs.saled,  bs.datein,  bs.photo,  bs.local_value,  bs.id_user,  bs.video_url,  bs.contact, "
        " bs.maincontact,  bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web, "
        " bs.contact_icq,  bs.contact_skype,  bs.note,  bs.body,  bs.engine  FROM hlambase bs  LEFT "
        "JOIN s_town        st ON BS.l_s_town=st.id  LEFT JOIN s_firms       sf ON bs.l_s_firms=sf.id "
        " LEFT JOIN s_marks       sm ON bs.l_s_marks=sm.id  LEFT JOIN s_presence   spr ON bs.id_s_presence "
        "= spr.id  LEFT JOIN s_name_trans  tr ON bs.transtype=tr.id  LEFT JOIN users        usr ON "
        "bs.l_vxuser=usr.id ",
        // history view
        " SELECT  sf.name   AS name_firms,  sm.name   AS name_marks,  st.name   AS name_town,  tr.name "
        "  AS name_trans,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  spr.name "
        " AS name_presence,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode,  bs.ayear,  bs.local_param, "
        " bs.saled,  bs.photo,  bs.local_value,  bs.id_user,  bs.video_url,  bs.contact,  bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.note,  bs.pr,  bs.dateres,  bs.par_id,  bs.body,  bs.engine  FROM hlambase_res "
        "bs  LEFT JOIN s_town        st ON BS.l_s_town=st.id  LEFT JOIN s_firms       sf ON bs.l_s_firms=sf.id "
        " LEFT JOIN s_marks       sm ON bs.l_s_marks=sm.id  LEFT JOIN s_presence   spr ON bs.id_s_presence "
        "= spr.id  LEFT JOIN s_name_trans  tr ON bs.transtype=tr.id  LEFT JOIN users        usr ON "
        "bs.id_user=usr.id  ",
    },
    // 6: constructor sets, constrbase
    {
        // grid list
        "SELECT  sf.name AS name_firms,  sm.name AS name_marks,  st.name AS name_town,  tr.name AS "
        "name_trans, bs.id, bs.id_tnv, bs.origcode,  bs.ayear,bs.local_param , bs.saled, bs.photo, "
        "bs.local_value,bs.id_user FROM constrbase bs  LEFT JOIN s_town st ON bs.l_s_town=st.id  LEFT "
        "JOIN s_firms sf ON bs.l_s_firms=sf.id  LEFT JOIN s_marks sm ON bs.l_s_marks=sm.id  LEFT JOIN "
        "s_name_trans TR ON bs.transtype=tr.id ",
        // send list
        "SELECT  SF.NAME AS NAME_FIRMS,  SM.NAME AS NAME_MARKS,  ST.NAME AS NAME_TOWN,  TR.name AS "
        "NAME_TRANS, spr.name as name_presence,  BS.* FROM  CONSTRBASE BS  LEFT JOIN S_TOWN ST ON BS.L_S_TOWN=ST.ID "
        " LEFT JOIN S_FIRMS SF ON BS.L_S_FIRMS=SF.id  LEFT JOIN S_MARKS SM ON BS.L_S_MARKS=SM.id  LEFT "
        "JOIN s_presence spr ON bs.id_s_presence = spr.id  LEFT JOIN s_name_trans TR ON BS.TRANSTYPE=TR.ID ",
        // full view
        " SELECT  sf.name   AS name_firms,  sm.name   AS name_marks,  st.name   AS name_town,   tr.name "
        "  AS name_trans,  spr.name  AS name_presence,  usr.login AS u_login,  usr.name  AS u_name, "
        " usr.lname AS u_lname,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode,  bs.ayear,  bs.local_param, "
        " bs.saled,  bs.datein,  bs.photo,  bs.local_value,  bs.id_user,  bs.video_url,  bs.contact, "
        " bs.maincontact,  bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web, "
        " bs.contact_icq,  bs.contact_skype,  bs.note,  bs.engine,  bs.body  FROM constrbase bs  LEFT "
        "JOIN s_town        st  ON bs.l_s_town=st.id  LEFT JOIN s_firms       sf  ON bs.l_s_firms=sf.id "
        " LEFT JOIN s_marks       sm  ON bs.l_s_marks=sm.id  LEFT JOIN s_presence    spr ON bs.id_s_presence "
        "= spr.id  LEFT JOIN s_name_trans  TR  ON bs.transtype=tr.id  LEFT JOIN users        usr  ON "
        "bs.l_vxuser=usr.id ",
        // history view
        " SELECT  sf.name   AS name_firms,  sm.name   AS name_marks,  st.name   AS name_town,  tr.name "
        "  AS name_trans,  spr.name  AS name_presence,  usr.login AS u_login,  usr.name  AS u_name, "
        " usr.lname AS u_lname,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode,  bs.ayear,  bs.local_param, "
        " bs.saled,  bs.photo,  bs.local_value,  bs.id_user,  bs.video_url,  bs.contact,  bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.note,  bs.pr,  bs.dateres,  bs.par_id,  bs.engine,  bs.body  FROM constrbase_res "
        "bs  LEFT JOIN s_town        st ON bs.l_s_town=st.id  LEFT JOIN s_firms       sf ON bs.l_s_firms=sf.id "
        " LEFT JOIN s_marks       sm ON bs.l_s_marks=sm.id  LEFT JOIN s_presence   spr ON bs.id_s_presence "
        "= spr.id  LEFT JOIN s_name_trans  TR ON bs.transtype=tr.id  LEFT JOIN users        usr ON "
        "bs.id_user=usr.id  ",
    },
    // 7: tuning, basetuning
    {
        // grid list
        "SELECT  sf.name AS name_firms,  tt.name AS type_tuning, st.name AS name_town,   sm.name AS "
        "name_marks,  stc.name AS name_cur,  bs.id, bs.id_tnv, bs.origcode, bs.local_param, bs.pricein, "
        "bs.saled, bs.photo, bs.local_value, bs.id_user, bs.body, bs.model, bs.name FROM basetuning "
        "bs  LEFT JOIN s_town st ON bs.id_s_town = st.id  LEFT JOIN s_typetuning tt ON  bs.id_s_typetuning "
        "= tt.id LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_marks sm "
        "ON bs.id_s_marks = sm.id LEFT JOIN s_firms sf ON bs.id_s_firms = sf.id ",
        // send list
        "SELECT  sf.name AS name_firms,  tt.name AS type_tuning, st.name AS name_town,   sm.name AS "
        "name_marks,  tc.name AS name_cur,  sp.name AS name_presence,  bs.id, bs.id_tnv, bs.origcode, "
        "bs.local_param, bs.pricein, bs.contact, bs.note, bs.saled, bs.photo, bs.local_value, bs.id_user, "
        "bs.body,  bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.maincontact,  bs.model, bs.name, bs.id_s_typetuning, bs.id_s_typecurrency, "
        "bs.id_s_presence,  bs.id_s_marks, bs.video_url, bs.id_s_firms, bs.id_s_town, bs.use_ FROM "
        "basetuning bs  LEFT JOIN s_town st ON bs.id_s_town = st.id  LEFT JOIN s_typetuning tt ON  "
        "bs.id_s_typetuning = tt.id LEFT JOIN s_marks sm ON bs.id_s_marks = sm.id LEFT JOIN s_firms "
        "sf ON bs.id_s_firms = sf.id  LEFT JOIN s_typecurrency tc ON bs.id_s_typecurrency = tc.id  "
        "LEFT JOIN s_presence sp ON bs.id_s_presence = sp.id ",
        // full view
        " SELECT  sf.name   AS name_firms,  tt.name   AS type_tuning,  st.name   AS name_town,  sm.name "
        "  AS name_marks,  stc.name  AS name_cur,  sp.name   AS name_pres,  usr.login AS u_login,  "
        "usr.name  AS u_name,  usr.lname AS u_lname,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode, "
        " bs.local_param,  bs.pricein,  bs.datein,  bs.saled,  bs.photo,  bs.local_value,  bs.id_user, "
        " bs.video_url,  bs.body,  bs.model,  bs.name,  bs.maincontact,  bs.contact_company,  bs.contact_phone, "
        " bs.contact_web,  bs.contact_icq,  bs.contact_skype,  bs.contact,  bs.use_, bs.contact_email, "
        " bs.note  FROM basetuning bs  LEFT JOIN s_town           st ON bs.id_s_town = st.id  LEFT "
        "JOIN s_typetuning     tt ON  bs.id_s_typetuning = tt.id  LEFT JOIN s_typecurrency  stc ON "
        "bs.id_s_typecurrency = stc.id  LEFT JOIN s_marks          sm ON bs.id_s_marks = sm.id  LEFT "
        "JOIN s_firms          sf ON bs.id_s_firms = sf.id  LEFT JOIN s_presence       sp ON bs.id_s_presence "
        "= sp.id  LEFT JOIN users           usr ON bs.l_vxuser=usr.id ",
        // history view
        " SELECT  sf.name   AS name_firms,  tt.name   AS type_tuning,  st.name   AS name_town,  sm.name "
        "  AS name_marks,  stc.name  AS name_cur,  sp.name   AS name_pres,  usr.login AS u_login,  "
        "usr.name  AS u_name,  usr.lname AS u_lname,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode, "
        " bs.local_param,  bs.pricein,  bs.saled,  bs.photo,  bs.video_url,  bs.local_value,  bs.id_user, "
        " bs.body,  bs.model,  bs.name,  bs.maincontact,  bs.contact_company,  bs.contact_phone,  bs.contact_web, "
        " bs.contact_icq,  bs.contact_skype,  bs.contact,  bs.use_,  bs.contact_email,  bs.pr,  bs.dateres, "
        " bs.par_id,  bs.note  FROM basetuning_res bs  LEFT JOIN s_town           st ON bs.id_s_town "
        "= st.id  LEFT JOIN s_typetuning     tt ON  bs.id_s_typetuning = tt.id   LEFT JOIN s_typecurrency "
        " stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_marks          sm ON bs.id_s_marks = sm.id "
        " LEFT JOIN s_firms          sf ON bs.id_s_firms = sf.id  LEFT JOIN s_presence       sp ON "
        "bs.id_s_presence = sp.id  LEFT JOIN users           usr ON bs.id_user=usr.id ",
    },
    // 8: tyres, basetyre
    {
        // grid list
        "SELECT  tw.name    AS name_weather,  st.name    AS name_town,   stc.name   AS name_cur,  stcat.name "
        "AS name_cat,  bs.tr_size AS name_Categ,  bs.id, bs.id_tnv, bs.origcode, bs.local_param, bs.pricein, "
        "bs.saled, bs.photo, bs.local_value, bs.id_user, bs.tr_marka, bs.tr_model, bs.tr_size, bs.use_, "
        "bs.compl, bs.id_s_typetyre_category  FROM basetyre bs  LEFT JOIN s_typetyre_weather tw ON "
        " bs.id_s_typetyre_weather = tw.id LEFT JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id "
        " LEFT JOIN s_typetyre_category stcat ON bs.id_s_typetyre_category = stcat.id  LEFT JOIN s_town "
        "st ON bs.id_s_town = st.id ",
        // send list
        "SELECT  tw.name    AS name_weather,  st.name    AS name_town,   tt.name    AS name_tyre,  "
        " tc.name    AS name_cur,  stcat.name AS name_cat,  spr.name   AS name_presence,  bs.tr_size "
        "AS name_Categ,  bs.id, bs.id_tnv, bs.origcode, bs.local_param, bs.pricein, bs.contact, bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.note,  bs.saled, bs.photo, bs.local_value, bs.id_user, bs.tr_marka, "
        "bs.id_s_town, bs.id_s_typetyre_weather, bs.id_s_typetyre, bs.id_s_typecurrency, bs.tr_model, "
        "bs.tr_size, bs.video_url, bs.use_, bs.tr_year, bs.compl, bs.id_s_typetyre_category,  bs.id_s_presence "
        " FROM basetyre bs  LEFT JOIN s_typetyre_weather tw ON  bs.id_s_typetyre_weather = tw.id LEFT "
        "JOIN s_town st ON bs.id_s_town = st.id  LEFT JOIN s_typetyre tt ON bs.id_s_typetyre = tt.id "
        " LEFT JOIN s_typecurrency tc ON bs.id_s_typecurrency = tc.id  LEFT JOIN s_presence spr ON "
        "bs.id_s_presence = spr.id  LEFT JOIN s_typetyre_category stcat ON bs.id_s_typetyre_category "
        "= stcat.id",
        // full view
        " SELECT  tw.name    AS name_weather,  st.name    AS name_town,  tt.name    AS name_tyre,  "
        "tc.name    AS name_cur,  stcat.name AS name_cat,  usr.login  AS u_login,  usr.name   AS u_name, "
        " spr.name   AS name_presence,  usr.lname  AS u_lname,  bs.id      AS main_ident,  bs.id_tnv, "
        " bs.origcode,  bs.local_param,  bs.pricein,  bs.datein,  bs.contact,  bs.maincontact,  bs.note, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.saled,  bs.photo,  bs.local_value,  bs.video_url,  bs.id_user,  bs.tr_marka, "
        " bs.id_s_town,  bs.tr_model,  bs.tr_size,  bs.use_,  bs.tr_year,  bs.compl,  bs.id_s_typetyre_category "
        " FROM basetyre bs  LEFT JOIN s_typetyre_weather tw ON  bs.id_s_typetyre_weather = tw.id  LEFT "
        "JOIN s_town             st ON bs.id_s_town = st.id  LEFT JOIN s_typetyre         tt ON bs.id_s_typetyre "
        "= tt.id  LEFT JOIN s_typecurrency     tc ON bs.id_s_typecurrency = tc.id  LEFT JOIN s_presence "
        "       spr ON bs.id_s_presence = spr.id  LEFT JOIN s_typetyre_category stcat ON bs.id_s_typetyre_category "
        "= stcat.id  LEFT JOIN users             usr ON bs.l_vxuser=usr.id ",
        // history view
        " SELECT  tw.name    AS name_weather,  st.name    AS name_town,  tt.name    AS name_tyre,  "
        "tc.name    AS name_cur,  stcat.name AS name_cat,  usr.login  AS u_login,  usr.name   AS u_name, "
        " spr.name   AS name_presence,  usr.lname  AS u_lname,  bs.id      AS main_ident,  bs.id_tnv, "
        " bs.origcode,  bs.local_param,  bs.pricein,  bs.contact,  bs.maincontact,  bs.note,  bs.contact_company, "
        " bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype, "
        " bs.saled,  bs.video_url,  bs.photo,  bs.local_value,  bs.id_user,  bs.tr_marka,  bs.id_s_town, "
        " bs.tr_model,  bs.tr_size,  bs.use_,  bs.tr_year,  bs.pr,  bs.dateres,  bs.par_id,  bs.id_s_typetyre_category, "
        " bs.compl  FROM basetyre_res bs  LEFT JOIN s_typetyre_weather tw ON  bs.id_s_typetyre_weather "
        "= tw.id  LEFT JOIN s_town             st ON bs.id_s_town = st.id  LEFT JOIN s_typetyre    "
        "     tt ON bs.id_s_typetyre = tt.id  LEFT JOIN s_typecurrency     tc ON bs.id_s_typecurrency "
        "= tc.id  LEFT JOIN s_presence        spr ON bs.id_s_presence = spr.id  LEFT JOIN s_typetyre_category "
        "stcat ON bs.id_s_typetyre_category = stcat.id  LEFT JOIN users             usr ON bs.id_user=usr.id ",
    },
    // 9: wheels, basetyre
    {
        // grid list
        "SELECT  st.name AS name_town,   stc.name AS name_cur,  bs.id, bs.id_tnv, bs.origcode, bs.local_param, "
        "bs.pricein, bs.saled, bs.photo, bs.local_value, bs.id_user, bs.wh_marka, bs.wh_model, bs.wh_off, "
        "bs.wh_size, bs.wh_pcb, bs.wh_hole, bs.compl  FROM basetyre bs  LEFT JOIN s_typecurrency stc "
        "ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_town st ON bs.id_s_town = st.id ",
        // send list
        "SELECT  tw.name AS name_weather,  st.name AS name_town,   tt.name AS name_tyre,   tc.name "
        "AS name_cur,  spr.name AS name_presence,  bs.*  FROM basetyre bs  LEFT JOIN s_typetyre_weather "
        "tw ON  bs.id_s_typetyre_weather = tw.id LEFT JOIN s_town st ON bs.id_s_town = st.id  LEFT "
        "JOIN s_presence spr ON bs.id_s_presence = spr.id  LEFT JOIN s_typetyre tt ON bs.id_s_typetyre "
        "= tt.id  LEFT JOIN s_typecurrency tc ON bs.id_s_typecurrency = tc.id ",
        // full view
        " SELECT  tw.name   AS name_weather,  st.name   AS name_town,  tt.name   AS name_tyre,  tc.name "
        "  AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname AS u_lname,  spr.name "
        " AS name_presence,  bs.id     AS main_ident,  bs.origcode,  bs.id_tnv,  bs.wh_marka,  bs.local_param, "
        "bs.local_value, bs.wh_off,  bs.datein,  bs.saled,  bs.video_url,  bs.wh_model,  bs.compl, "
        " bs.wh_hole,  bs.wh_size,  bs.use_, bs.wh_flanec,  bs.wh_pcb,  bs.pricein,  bs.note,  bs.maincontact, "
        " bs.contact,  bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  "
        "bs.contact_icq,  bs.contact_skype  FROM basetyre bs  LEFT JOIN s_typetyre_weather tw ON  bs.id_s_typetyre_weather "
        "= tw.id  LEFT JOIN s_town             st ON bs.id_s_town = st.id  LEFT JOIN s_typetyre    "
        "     tt ON bs.id_s_typetyre = tt.id  LEFT JOIN s_presence        spr ON bs.id_s_presence = "
        "spr.id  LEFT JOIN s_typecurrency     tc ON bs.id_s_typecurrency = tc.id  LEFT JOIN users  "
        "           usr ON bs.l_vxuser=usr.id ",
        // history view
        " SELECT  tw.name   AS name_weather,  st.name   AS name_town,  tt.name   AS name_tyre,  tc.name "
        "  AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  spr.name  AS name_presence,  "
        "usr.lname AS u_lname,  bs.id     AS main_ident,  bs.origcode,  bs.id_tnv,  bs.wh_marka,  bs.saled, "
        " bs.local_param, bs.local_value, bs.wh_model,  bs.compl,  bs.video_url,  bs.wh_hole,  bs.wh_off, "
        " bs.wh_size,  bs.use_, bs.wh_flanec,  bs.wh_pcb,  bs.pricein,  bs.note,  bs.maincontact,  "
        "bs.pr,  bs.dateres,  bs.par_id,  bs.contact,  bs.contact_company,  bs.contact_phone,  bs.contact_email, "
        " bs.contact_web,  bs.contact_icq,  bs.contact_skype  FROM basetyre_res bs  LEFT JOIN s_typetyre_weather "
        "tw ON  bs.id_s_typetyre_weather = tw.id  LEFT JOIN s_town             st ON bs.id_s_town = "
        "st.id  LEFT JOIN s_presence        spr ON bs.id_s_presence = spr.id  LEFT JOIN s_typetyre "
        "        tt ON bs.id_s_typetyre = tt.id  LEFT JOIN s_typecurrency     tc ON bs.id_s_typecurrency "
        "= tc.id  LEFT JOIN users             usr ON bs.id_user=usr.id ",
    },
    // 10: tyres on wheels, basetyre
    {
        // grid list
        "SELECT  tw.name AS name_weather,  st.name AS name_town,   stcat.name AS name_cat,  stc.name "
        "AS name_cur,  bs.id, bs.id_tnv, bs.origcode, bs.local_param, bs.pricein, bs.saled, bs.photo, "
        "bs.local_value, bs.id_user, bs.tr_marka, bs.tr_model, bs.tr_size, bs.compl,bs.video_url, bs.id_s_typetyre_category "
        " FROM basetyre bs  LEFT JOIN s_typetyre_weather tw ON  bs.id_s_typetyre_weather = tw.id LEFT "
        "JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_typetyre_category stcat "
        "ON bs.id_s_typetyre_category = stcat.id  LEFT JOIN s_town st ON bs.id_s_town = st.id ",
        // send list
        "SELECT  tw.name AS name_weather,  st.name AS name_town,   tt.name AS name_tyre,   stcat.name "
        "AS name_cat,  spr.name AS name_presence,  tc.name AS name_cur,  bs.id, bs.id_tnv, bs.origcode, "
        "bs.local_param, bs.pricein, bs.contact, bs.maincontact, bs.note, bs.contact_company,  bs.contact_phone, "
        " bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype,  bs.saled, bs.photo, "
        "bs.local_value, bs.id_user, bs.tr_marka, bs.id_s_town, bs.id_s_typetyre_weather, bs.id_s_typetyre, "
        "bs.id_s_typecurrency, bs.wh_size, bs.wh_off, bs.wh_pcb, bs.wh_hole, bs.video_url, bs.wh_flanec, "
        "bs.wh_marka, bs.wh_model,  bs.tr_model, bs.tr_size, bs.use_, bs.tr_year, bs.compl, bs.id_s_presence, "
        "bs.id_s_typetyre_category  FROM basetyre bs  LEFT JOIN s_typetyre_weather tw ON  bs.id_s_typetyre_weather "
        "= tw.id LEFT JOIN s_town st ON bs.id_s_town = st.id  LEFT JOIN s_typetyre tt ON bs.id_s_typetyre "
        "= tt.id  LEFT JOIN s_presence spr ON bs.id_s_presence = spr.id  LEFT JOIN s_typetyre_category "
        "stcat ON bs.id_s_typetyre_category = stcat.id  LEFT JOIN s_typecurrency tc ON bs.id_s_typecurrency "
        "= tc.id ",
        // full view
        " SELECT  tw.name   AS name_weather,  st.name   AS name_town,  tt.name   AS name_tyre,  stcat.name "
        "AS name_cat,  tc.name   AS name_cur,  usr.login AS u_login,  usr.name  AS u_name,  usr.lname "
        "AS u_lname,  spr.name  AS name_presence,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode, "
        " bs.local_param,  bs.datein,  bs.pricein,  bs.contact,  bs.maincontact,  bs.note,  bs.contact_company, "
        " bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype, "
        " bs.saled,  bs.photo,  bs.local_value, bs.video_url,  bs.id_user, bs.tr_marka, bs.wh_size, "
        " bs.wh_off,    bs.wh_pcb,  bs.wh_hole,  bs.wh_flanec,  bs.wh_marka,  bs.wh_model,  bs.tr_model, "
        "  bs.tr_size,   bs.use_,  bs.tr_year,  bs.id_s_typetyre_category,  bs.compl  FROM basetyre "
        "bs   LEFT JOIN s_typetyre_weather tw ON  bs.id_s_typetyre_weather = tw.id  LEFT JOIN s_town "
        "            st ON bs.id_s_town = st.id   LEFT JOIN s_typetyre         tt ON bs.id_s_typetyre "
        "= tt.id  LEFT JOIN s_typecurrency     tc ON bs.id_s_typecurrency = tc.id  LEFT JOIN s_presence "
        "       spr ON bs.id_s_presence = spr.id  LEFT JOIN s_typetyre_category stcat ON bs.id_s_typetyre_category "
        "= stcat.id  LEFT JOIN users             usr ON bs.l_vxuser=usr.id ",
        // history view
        " SELECT  tw.name   AS name_weather,  st.name   AS name_town,  tt.name   AS name_tyre,  tc.name "
        "  AS name_cur,  stcat.name AS name_cat,  usr.login AS u_login,  usr.name  AS u_name,  spr.name "
        " AS name_presence,  usr.lname AS u_lname,  bs.id     AS main_ident,  bs.id_tnv,  bs.origcode, "
        " bs.local_param,  bs.pricein,  bs.contact,  bs.maincontact,  bs.note,  bs.contact_company, "
        " bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype, "
        " bs.video_url,  bs.saled,  bs.photo,  bs.local_value,  bs.id_user,  bs.tr_marka,  bs.wh_size, "
        " bs.wh_off,  bs.wh_pcb,  bs.wh_hole,  bs.wh_flanec,  bs.wh_marka,  bs.wh_model,  bs.tr_model, "
        " bs.tr_size,  bs.use_,  bs.tr_year,  bs.pr,  bs.dateres,  bs.par_id,  bs.compl,  bs.id_s_typetyre_category "
        " FROM basetyre_res bs  LEFT JOIN s_typetyre_weather tw ON  bs.id_s_typetyre_weather = tw.id "
        " LEFT JOIN s_town             st ON bs.id_s_town = st.id  LEFT JOIN s_typetyre         tt "
        "ON bs.id_s_typetyre = tt.id  LEFT JOIN s_typecurrency     tc ON bs.id_s_typecurrency = tc.id "
        " LEFT JOIN s_presence        spr ON bs.id_s_presence = spr.id  LEFT JOIN s_typetyre_category "
        "stcat ON bs.id_s_typetyre_category = stcat.id  LEFT JOIN users             usr ON bs.id_user=usr.id ",
    },
    // 11: car audio, basesound
    {
        // grid list
        "SELECT bs.id_tnv      as VXNum, bs.id          , bs.origcode    as origcode, fs_a.name    "
        "  as usual_firm, fs_s.name      as sound_firm, bs.model       as sound_model, st.name     "
        "   as sound_type, sc.name        as sound_class, ss.name        as sound_size, tn.name    "
        "    as town, bs.saled       as saled, bs.photo       as photo, bs.pricein     as pricein, "
        "bs.datein      as datein, bs.id_user     as id_user, bs.local_value as local_value, bs.use_ "
        "       as use_, tc.name_ru     as currency_type from basesound bs LEFT JOIN s_typecurrency "
        "tc   ON tc.id = bs.id_s_typecurrency LEFT JOIN s_sound_type   st   ON st.id = bs.id_s_sound_type "
        "LEFT JOIN s_sound_class  sc   ON sc.id = bs.id_s_sound_class LEFT JOIN s_sound_size   ss  "
        " ON ss.id = bs.id_s_sound_size LEFT JOIN s_town         tn   ON tn.id = bs.id_s_town LEFT "
        "JOIN s_firms        fs_s ON fs_s.id = bs.id_s_firms LEFT JOIN s_firms        fs_a ON fs_a.id "
        "= bs.id_a_firms ",
        // send list
        "SELECT bs.id_tnv      as VXNum, bs.id          , bs.id_s_typecurrency, bs.id_s_sound_type, "
        "bs.id_s_sound_size, bs.id_s_sound_class, bs.id_s_town, bs.id_s_firms, bs.id_a_firms, bs.hash, "
        "bs.id_s_presence, bs.origcode      as origcode, fs_a.name        as usual_firm, fs_s.name "
        "       as sound_firm, bs.model         as sound_model, st.name          as sound_type, sc.name "
        "         as sound_class, ss.name          as sound_size, tn.name          as town, bs.saled "
        "        as saled, bs.photo         as photo, bs.note          as note, bs.contact       as "
        "contact, bs.maincontact   as maincontact,  bs.contact_company,  bs.contact_phone,  bs.contact_email, "
        " bs.contact_web,  bs.contact_icq,  bs.contact_skype, bs.pricein       as pricein, bs.datein "
        "       as datein, bs.id_user       as id_user, bs.video_url, bs.local_value   as local_value, "
        "bs.local_param   as local_param, bs.use_          as use_, spr.name         as name_presence, "
        "tc.name          as currency_type from basesound bs LEFT JOIN s_typecurrency tc   ON tc.id "
        "= bs.id_s_typecurrency LEFT JOIN s_sound_type   st   ON st.id = bs.id_s_sound_type LEFT JOIN "
        "s_sound_class  sc   ON sc.id = bs.id_s_sound_class LEFT JOIN s_sound_size   ss   ON ss.id "
        "= bs.id_s_sound_size LEFT JOIN s_town         tn   ON tn.id = bs.id_s_town LEFT JOIN s_presence "
        "    spr  ON bs.id_s_presence = spr.id LEFT JOIN s_firms        fs_s ON fs_s.id = bs.id_s_firms "
        "LEFT JOIN s_firms        fs_a ON fs_a.id = bs.id_a_firms ",
        // joined on the local user who last saved the ad, as in sections 0 to 10:
        // id_user of an ad row holds the installation identity, never a users.id
        "SELECT bs.id_tnv      as VXNum, bs.id          as main_ident , bs.id_s_typecurrency, bs.id_s_sound_type, "
        "bs.id_s_sound_size, bs.id_s_sound_class, bs.id_s_town, bs.id_s_firms, bs.id_a_firms, bs.id_tnv, "
        "spr.name         as name_presence, bs.origcode      as origcode, fs_a.name        as usual_firm, "
        "fs_s.name        as sound_firm, bs.model         as sound_model, st.name          as sound_type, "
        "sc.name          as sound_class, ss.name          as sound_size, tn.name          as town, "
        "bs.saled         as saled, bs.photo         as photo, bs.note          as note, bs.contact "
        "      as contact, bs.maincontact   as maincontact,  bs.contact_company,  bs.contact_phone, "
        " bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype, bs.pricein       as "
        "pricein, bs.video_url, bs.datein        as datein, bs.id_user       as id_user, bs.local_value "
        "  as local_value, bs.local_param   as local_param, bs.use_          as use_, usr.login    "
        "    as u_login, usr.name         as u_name, usr.lname        as u_lname, tc.name          "
        "as currency_type from basesound bs LEFT JOIN s_typecurrency tc   ON tc.id = bs.id_s_typecurrency "
        "LEFT JOIN s_sound_type   st   ON st.id = bs.id_s_sound_type LEFT JOIN s_sound_class  sc   "
        "ON sc.id = bs.id_s_sound_class LEFT JOIN s_sound_size   ss   ON ss.id = bs.id_s_sound_size "
        "LEFT JOIN s_presence     spr  ON bs.id_s_presence = spr.id LEFT JOIN s_town         tn   ON "
        "tn.id = bs.id_s_town LEFT JOIN s_firms        fs_s ON fs_s.id = bs.id_s_firms LEFT JOIN s_firms "
        "       fs_a ON fs_a.id = bs.id_a_firms LEFT JOIN users          usr  ON bs.l_vxuser=usr.id ",
        // history view
        "SELECT bs.id_tnv      as VXNum, bs.id          as main_ident, bs.id_s_typecurrency, bs.id_s_sound_type, "
        "bs.id_s_sound_size, bs.id_s_sound_class, bs.id_s_town, bs.id_s_firms, bs.id_a_firms, bs.id_tnv, "
        "bs.pr, bs.dateres, bs.par_id, bs.origcode      as origcode, fs_a.name        as usual_firm, "
        "fs_s.name        as sound_firm, bs.model         as sound_model, st.name          as sound_type, "
        "sc.name          as sound_class, ss.name          as sound_size, tn.name          as town, "
        "spr.name         as name_presence, bs.saled         as saled, bs.photo         as photo, bs.note "
        "         as note, bs.contact       as contact, bs.maincontact   as maincontact,  bs.contact_company, "
        " bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq,  bs.contact_skype, "
        "bs.pricein       as pricein, bs.datein        as datein, bs.id_user       as id_user, bs.local_value "
        "  as local_value, bs.local_param   as local_param, bs.use_          as use_, bs.video_url, "
        "usr.login        as u_login, usr.name         as u_name, usr.lname        as u_lname, tc.name "
        "         as currency_type from basesound_res bs LEFT JOIN s_typecurrency tc   ON tc.id = bs.id_s_typecurrency "
        "LEFT JOIN s_sound_type   st   ON st.id = bs.id_s_sound_type LEFT JOIN s_sound_class  sc   "
        "ON sc.id = bs.id_s_sound_class LEFT JOIN s_sound_size   ss   ON ss.id = bs.id_s_sound_size "
        "LEFT JOIN s_town         tn   ON tn.id = bs.id_s_town LEFT JOIN s_firms        fs_s ON fs_s.id "
        "= bs.id_s_firms LEFT JOIN s_presence     spr  ON bs.id_s_presence = spr.id LEFT JOIN users "
        "         usr  ON bs.id_user=usr.id LEFT JOIN s_firms        fs_a ON fs_a.id = bs.id_a_firms ",
    },
    // 12: parts for special vehicles, basepowerparts
    {
        // grid list
        "  SELECT                              bs.id,                          bs.id_tnv as VXNum, "
        "            bs.datein as datein,            bs.mark as model_name,          bs.name as part_name, "
        "          bs.oem  as oem,                 bs.saled as saled,              bs.photo as photo, "
        "             bs.pricein as pricein,          bs.local_value as local_value,  sf.name as firm_name, "
        "          pr.name as pos_lr,              pf.name as pos_fr,              pu.name as pos_ud, "
        "             st.name as place,               stc.name as currency_type       FROM basepowerparts "
        "bs          LEFT JOIN s_pos_fr       pf  ON pf.id  = bs.id_s_pos_FR   LEFT JOIN s_pos_rl  "
        "     pr  ON pr.id  = bs.id_s_pos_RL   LEFT JOIN s_pos_ul       pu  ON pu.id  = bs.id_s_pos_UL "
        "  LEFT JOIN s_town         st  ON st.id  = bs.id_s_town    LEFT JOIN s_typecurrency stc ON "
        "stc.id = bs.id_s_typecurrency   LEFT JOIN s_firms        sf  ON sf.id  = bs.id_s_firms    "
        "LEFT JOIN s_compl        sc  ON bs.id_s_compl  = sc.id",
        // send list
        " SELECT  bs.id, bs.pricein, bs.id_s_typecurrency,  bs.note,  bs.datein as datein,         "
        "   bs.photo,  bs.video_url,  bs.saled,  bs.amonth,  bs.ayear,  bs.contact,  bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.origcode,  bs.id_s_town,  bs.name,  bs.OEM,  bs.id_s_firms,  bs.mark, "
        " bs.use_,  bs.id_s_pos_FR,  bs.id_s_pos_RL,  bs.id_s_pos_UL,  bs.id_s_compl,  bs.id_user, "
        " bs.id_s_presence,  bs.hash,  bs.local_param,  bs.local_value,  sp.name  as name_presence, "
        " spf.name as pos_FR,  spr.name as pos_RL,  spu.name as pos_UL,  sc.name  as compl_name,  sf.name "
        " as firm_name,  stc.name as cur_name,  st.name  as town_name  FROM basepowerparts bs  LEFT "
        "JOIN s_pos_FR spf       ON bs.id_s_pos_FR = spf.id  LEFT JOIN s_pos_RL spr       ON bs.id_s_pos_RL "
        "= spr.id  LEFT JOIN s_pos_UL spu       ON bs.id_s_pos_UL = spu.id  LEFT JOIN s_compl  sc  "
        "      ON bs.id_s_compl  = sc.id  LEFT JOIN s_firms  sf        ON bs.id_s_firms  = sf.id  LEFT "
        "JOIN s_typecurrency stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_presence      sp ON "
        "bs.id_s_presence = sp.id  LEFT JOIN s_town st          ON bs.id_s_town = st.id ",
        // joined on the local user who last saved the ad, as in sections 0 to 10:
        // id_user of an ad row holds the installation identity, never a users.id
        " SELECT  bs.id as main_ident, bs.pricein, bs.id_s_typecurrency,  bs.note,  bs.datein as datein, "
        "           bs.photo,  bs.video_url,  bs.saled,  bs.amonth,  bs.ayear,  bs.contact,  bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.origcode,  bs.id_s_town,  bs.name,  bs.OEM,  bs.id_s_firms,  bs.mark, "
        " bs.use_,  bs.id_s_pos_FR,  bs.id_s_pos_RL,  bs.id_s_pos_UL,  bs.id_s_compl,  bs.id_user, "
        " bs.id_tnv,  spf.name as pos_FR,  spr.name as pos_RL,  spu.name as pos_UL,  sc.name  as compl_name, "
        " sf.name  as firm_name,  stc.name as cur_name,  sp.name  as name_presence,  st.name  as town_name, "
        "usr.login        as u_login, usr.name         as u_name, usr.lname        as u_lname  FROM "
        "basepowerparts bs  LEFT JOIN s_pos_FR spf       ON bs.id_s_pos_FR = spf.id  LEFT JOIN s_pos_RL "
        "spr       ON bs.id_s_pos_RL = spr.id  LEFT JOIN s_pos_UL spu       ON bs.id_s_pos_UL = spu.id "
        " LEFT JOIN s_compl  sc        ON bs.id_s_compl  = sc.id  LEFT JOIN s_firms  sf        ON bs.id_s_firms "
        " = sf.id  LEFT JOIN s_presence      sp ON bs.id_s_presence = sp.id  LEFT JOIN s_typecurrency "
        "stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_town st          ON bs.id_s_town = st.id "
        " LEFT JOIN users  usr         ON bs.l_vxuser=usr.id ",
        // history view
        " SELECT  bs.id as main_ident, bs.pricein, bs.id_s_typecurrency,  bs.note,  bs.datein as datein, "
        "           bs.photo,  bs.video_url,  bs.saled,  bs.amonth,  bs.ayear,  bs.contact,  bs.maincontact, "
        " bs.contact_company,  bs.contact_phone,  bs.contact_email,  bs.contact_web,  bs.contact_icq, "
        " bs.contact_skype,  bs.origcode,  bs.id_s_town,  bs.name,  bs.OEM,  bs.id_s_firms,  bs.mark, "
        " bs.use_,  bs.id_s_pos_FR,  bs.id_s_pos_RL,  bs.id_s_pos_UL,  bs.id_s_compl,  bs.id_user, "
        " bs.id_tnv,  bs.pr,  bs.dateres,  bs.par_id,  spf.name as pos_FR,  spr.name as pos_RL,  spu.name "
        "as pos_UL,  sc.name  as compl_name,  sf.name  as firm_name,  stc.name as cur_name,  sp.name "
        " as name_presence,  st.name  as town_name, usr.login        as u_login, usr.name         as "
        "u_name, usr.lname        as u_lname  FROM basepowerparts_res bs  LEFT JOIN s_pos_FR spf   "
        "    ON bs.id_s_pos_FR = spf.id  LEFT JOIN s_pos_RL spr       ON bs.id_s_pos_RL = spr.id  LEFT "
        "JOIN s_pos_UL spu       ON bs.id_s_pos_UL = spu.id  LEFT JOIN s_compl  sc        ON bs.id_s_compl "
        " = sc.id  LEFT JOIN s_firms  sf        ON bs.id_s_firms  = sf.id  LEFT JOIN s_typecurrency "
        "stc ON bs.id_s_typecurrency = stc.id  LEFT JOIN s_presence      sp ON bs.id_s_presence = sp.id "
        " LEFT JOIN s_town st          ON bs.id_s_town = st.id  LEFT JOIN users  usr         ON bs.id_user=usr.id ",
    },
    // 13: parts for motorbikes, basemotoparts
    {
        // grid list
        " SELECT       bs.id,      bs.datein as datein,                 bs.id_tnv as id_tnv,       "
        "stm.name as part_type,       bs.name as part_name,       spr.name as pos_lr,       spf.name "
        "as pos_fr,       spu.name as pos_ud,       sf.name  as firm_name,       bs.mark  as model_name, "
        "      bs.ayear as part_year,       st.name  as place,       stcu.name as currency_type,   "
        "    bs.saled,       bs.photo,       bs.pricein,       bs.local_value  FROM basemotoparts bs "
        " LEFT JOIN s_typemotoparts stm ON bs.id_s_typemotoparts = stm.id   LEFT JOIN s_typemotoparts_category "
        "stc ON stm.id_s_typemotoparts_category = stc.id LEFT JOIN s_pos_FR spf ON bs.id_s_pos_FR = "
        "spf.id  LEFT JOIN s_pos_RL spr ON bs.id_s_pos_RL = spr.id  LEFT JOIN s_pos_UL spu ON bs.id_s_pos_UL "
        "= spu.id  LEFT JOIN s_firms  sf  ON bs.id_s_firms  = sf.id  LEFT JOIN s_typecurrency  stcu "
        " ON bs.id_s_typecurrency  = stcu.id  LEFT JOIN s_town   st  ON bs.id_s_town   = st.id ",
        // send list
        "  SELECT    bs.id,    bs.pricein,    bs.id_s_typecurrency,    bs.id_s_presence,    bs.datein, "
        "   bs.note,    bs.photo,    bs.video_url,    bs.saled,    bs.name,    bs.model,    bs.ayear, "
        "   bs.contact,    bs.maincontact,    bs.contact_company,    bs.contact_phone,    bs.contact_email, "
        "   bs.contact_web,    bs.contact_icq,    bs.contact_skype,    bs.origcode,    bs.id_s_town, "
        "   bs.id_s_firms,    bs.mark,    bs.hash,    bs.id_s_pos_FR,    bs.id_s_pos_RL,    bs.id_s_pos_UL, "
        "   bs.id_s_typemotoparts,    stp.name as name_typemotoparts,    sf.name as name_firm,    st.name "
        "as town,    stc.name as currency_type,    spr.name as pos_RL,    spf.name as pos_FR,    spu.name "
        "as pos_UL,    sp.name  as name_presence,    bs.frame,    bs.engine,    bs.use_,    bs.id_user, "
        "   bs.local_param,    bs.local_value,    bs.id_s_typemoto,    stm.name as name_typemoto   "
        " FROM basemotoparts bs     LEFT JOIN s_typecurrency stc  ON stc.id = bs.id_s_typecurrency "
        "   LEFT JOIN s_town st           ON st.id  = bs.id_s_town    LEFT JOIN s_firms sf         "
        " ON sf.id  = bs.id_s_firms    LEFT JOIN s_pos_FR spf ON bs.id_s_pos_FR = spf.id    LEFT JOIN "
        "s_pos_RL spr ON bs.id_s_pos_RL = spr.id    LEFT JOIN s_pos_UL spu ON bs.id_s_pos_UL = spu.id "
        "   LEFT JOIN s_presence      sp ON bs.id_s_presence = sp.id    LEFT JOIN s_typemotoparts stp "
        "ON stp.id = bs.id_s_typemotoparts    LEFT JOIN s_typemoto stm      ON stm.id = bs.id_s_typemoto ",
        // joined on the local user who last saved the ad, as in sections 0 to 10:
        // id_user of an ad row holds the installation identity, never a users.id
        "  SELECT    bs.id as main_ident,   bs.pricein,    bs.id_s_typecurrency,    bs.datein,    bs.note, "
        "   bs.photo,    bs.video_url,    bs.saled,    bs.name,    bs.model,    bs.id_s_presence,  "
        "  bs.ayear,    bs.contact,    bs.maincontact,    bs.contact_company,    bs.contact_phone, "
        "   bs.contact_email,    bs.contact_web,    bs.contact_icq,    bs.contact_skype,    bs.origcode, "
        "   bs.id_s_town,    bs.id_s_firms,    bs.mark,    bs.id_tnv,    bs.id_s_pos_FR,    bs.id_s_pos_RL, "
        "   bs.id_s_pos_UL,    bs.id_s_typemotoparts,    bs.frame,    bs.engine,    bs.use_,    usr.login "
        "       as u_login,    usr.name         as u_name,    usr.lname        as u_lname,    bs.id_s_typemoto "
        "   FROM basemotoparts bs     LEFT JOIN s_typecurrency stc  ON stc.id = bs.id_s_typecurrency "
        "   LEFT JOIN s_town st           ON st.id  = bs.id_s_town    LEFT JOIN s_firms sf         "
        " ON sf.id  = bs.id_s_firms    LEFT JOIN s_presence       sp ON bs.id_s_presence = sp.id   "
        " LEFT JOIN s_typemotoparts stp ON stp.id = bs.id_s_typemotoparts    LEFT JOIN s_typemoto stm "
        "     ON stm.id = bs.id_s_typemoto    LEFT JOIN users usr           ON bs.l_vxuser = usr.id ",
        // history view
        "  SELECT    bs.id as main_ident,   bs.pricein,    bs.id_s_typecurrency,    bs.datein,    bs.note, "
        "   bs.photo,    bs.video_url,    bs.saled,    bs.name,    bs.model,    bs.ayear,    bs.contact, "
        "   bs.maincontact,    bs.contact_company,    bs.contact_phone,    bs.contact_email,    bs.contact_web, "
        "   bs.contact_icq,    bs.contact_skype,    bs.origcode,    bs.id_s_town,    bs.id_s_firms, "
        "   bs.mark,    bs.id_tnv,    bs.pr,    bs.dateres,    bs.par_id,    bs.id_s_pos_FR,    bs.id_s_pos_RL, "
        "   bs.id_s_pos_UL,    bs.id_s_typemotoparts,    bs.frame,    bs.engine,    bs.use_,    usr.login "
        "       as u_login,    sp.name          as name_presence,    usr.name         as u_name,   "
        " usr.lname        as u_lname,    bs.id_s_typemoto    FROM basemotoparts_res bs     LEFT JOIN "
        "s_typecurrency stc  ON stc.id = bs.id_s_typecurrency    LEFT JOIN s_town st           ON st.id "
        " = bs.id_s_town    LEFT JOIN s_firms sf          ON sf.id  = bs.id_s_firms    LEFT JOIN s_typemotoparts "
        "stp ON stp.id = bs.id_s_typemotoparts    LEFT JOIN s_typemoto stm      ON stm.id = bs.id_s_typemoto "
        "   LEFT JOIN s_presence       sp ON bs.id_s_presence = sp.id    LEFT JOIN users usr       "
        "    ON bs.id_user = usr.id ",
    },
};

// The three sections on basetyre are told apart by id_s_typetyre.
QString TyreKind(int section)
{
    // Section numbers 8, 9 and 10 map to the kinds 1, 2 and 3. The result is text and not a number
    // because SetSectionSql puts it between quotes in a condition. A further section that shares
    // basetyre needs its own case here; without one it would fall to the default, get no condition
    // and so list the rows of every kind.
    switch (section) {
    // Section 8 ends up with the condition (id_s_typetyre = "1"). Its SELECT texts do not filter
    // by kind themselves; they only join lookup tables, so without this value the tyre list would
    // also show the rows of sections 9 and 10.
    case 8: return QStringLiteral("1");
    // Section 9 reads the wh_ columns of basetyre where section 8 reads the tr_ columns. Both sets
    // sit in the same table, so choosing other columns does not choose other rows; the kind value
    // does that.
    case 9: return QStringLiteral("2");
    // The send list and both views of section 10 select tr_ and wh_ columns together, since one
    // row describes a tyre and a wheel. Its kind is a value of its own, so these rows appear
    // neither in section 8 nor in section 9.
    case 10: return QStringLiteral("3");
    // A null QString means that the section has its table to itself and needs no condition.
    // SetSectionSql tests for it with isEmpty(), which is true for a null string as well as for an
    // empty one. The sections that arrive here are 0 to 7 and 11 to 13.
    default: return QString();
    }
}

} // namespace

// Rebuilds the lists of one section from the constant table and leaves the other sections alone.
// Calling it again for the same section is harmless: the old entries are dropped first, so the
// result is the same four SELECT texts and two conditions, and any change made to the lists in the
// meantime is lost. The function returns nothing, so a caller is not told when the section number
// was out of range.
void SetSectionSql(int section)
{
    // The number is used as an index into kSelects and into both global arrays, and none of these
    // accesses checks its range. With -1, for example, kSelects would be read before its first
    // row, and std::array would turn the value into a huge unsigned index. The check must
    // therefore stay ahead of the three references below. A bad number is ignored and both arrays
    // keep their contents.
    if (section < 0 || section >= SectionCount)
        return;
    // The row is constant and shared, so a reference is enough; the texts are copied only when the
    // QStrings are made. Column names are not uniform across the rows. The town, for instance, is
    // name_town in sections 0 to 10, town in section 11 and place in the grid lists of sections 12
    // and 13. Code that reads a result by column name therefore has to know which section and
    // which of the four texts it came from.
    const SectionSelects& s = kSelects[section];
    // This has to be a reference: QStringList has value semantics, so clearing and filling a plain
    // copy would leave the global entry as it was.
    QStringList& selects = SelectLists[section];
    // Again a reference into the global array, for the same section number, so that the conditions
    // always belong to the SELECT texts stored beside them.
    QStringList& wheres = WhereLists[section];
    // The operator << used below appends and does not replace. Without this call a second build of
    // the section would leave eight texts instead of four, and any text changed since the first
    // build would still be found at positions 0 to 3, with the fresh ones behind it at 4 to 7.
    selects.clear();
    // The same holds for the conditions: without clearing, a second run would give four entries
    // instead of two. Between here and the appends below both lists of the section are empty, so a
    // reader must not look at them while the function runs.
    wheres.clear();
    // These two land at positions 0 and 1, so the order of the appends matters as much as the
    // index used to pick the text. Every index must be below 4, the size of the text array. The
    // send lists of sections 0 to 6 and 9 select all columns of the ad table, so a column added
    // there arrives by itself; in sections 7, 8 and 10 to 13, and in every grid list, it must be
    // added by name. The literals are plain ASCII, which fromLatin1 carries over character by
    // character; other characters encoded as UTF-8 would come out garbled.
    selects << QString::fromLatin1(s.text[GridSelect]) << QString::fromLatin1(s.text[SendSelect]);
    // The kind is looked up once and used for both conditions, so the two cannot name different
    // kinds.
    const QString kind = TyreKind(section);
    // The conditions are built from the section number alone; the SELECT texts are not examined.
    // Moving a section to another table in kSelects therefore does not change which branch it
    // takes, and TyreKind has to be adjusted along with it.
    if (kind.isEmpty()) {
        // Two empty strings are stored rather than nothing, so that WhereLists has positions 0 and
        // 1 in every section that has been built. Code can then read and append them without
        // asking which section it has; for section 0, say, that adds no characters to the
        // statement.
        wheres << QString() << QString();
    } else {
        // For section 9 this gives the text (id_s_typetyre = "2") with one blank before and one
        // after it. The leading blank keeps it apart from whatever is placed in front, and the
        // brackets keep it one unit when joined to other terms. The blanks matter because not
        // every SELECT ends in one: the send list of section 8 and the grid list of section 12
        // stop right after the last id. The column has no table prefix, so joining a table that
        // also has a column of this name would make it ambiguous.
        const QString condition = QStringLiteral(" (id_s_typetyre = \"%1\") ").arg(kind);
        // Position 0 ends in the word and, position 1 does not. For section 8 they are
        // (id_s_typetyre = "1") and, which needs another term after it, and (id_s_typetyre = "1"),
        // which can stand as the last or only term. Using position 0 with nothing behind it would
        // leave an unfinished condition, and putting a term directly behind position 1 would leave
        // out the operator. The + binds more tightly than <<, so the first entry is the joined
        // text and not two separate entries.
        wheres << condition + QStringLiteral("and ") << condition;
    }
    // The views come last, which puts them at positions 2 and 3; moving this line above the first
    // append would swap them with the grid and send lists. No condition is stored for them, also
    // not in sections 8 to 10. Both views return the row's id as main_ident, while the grid and
    // send lists return it as id. The history text reads the table with the ending _res and adds
    // pr, dateres and par_id. It joins users on id_user and the full view on l_vxuser, so one text
    // cannot be made from the other by changing the table name.
    selects << QString::fromLatin1(s.text[FullViewSelect]) << QString::fromLatin1(s.text[HistorySelect]);
}

// Fills the first ten sections, among them 8 and 9, two of the three that share basetyre. The
// third, section 10, belongs to the other build function, so after this call alone its lists are
// still empty, as are those of 11 to 13. The two functions do not depend on each other and can run
// in either order, and repeating this one only rebuilds the same entries.
void BuildSectionSql0To9()
{
    // Section 6 comes before 5 here, which has no effect on the result: each call touches only the
    // entries of its own section and reads nothing left by an earlier call. What matters is that
    // each number from 0 to 9 is in the list, because a number left out would leave that section
    // without SELECT texts and without conditions, and no error would show it.
    for (int k : {0, 1, 2, 3, 4, 6, 5, 7, 8, 9})
        SetSectionSql(k);
}

// Fills the remaining four sections. Section 10 gets the condition for kind 3, while 11, 12 and 13
// get two empty conditions. As in the first build function, existing entries of these sections are
// replaced, so a call can be repeated without the lists growing.
void BuildSectionSql10To13()
{
    // The upper bound is inclusive and written as a number, not taken from SectionCount. A section
    // added as number 14 would need its row in kSelects and also a higher bound here; with the row
    // alone its lists would stay empty. The range check in SetSectionSql would not reveal this,
    // since it only sees the numbers it is called with.
    for (int k = 10; k <= 13; ++k)
        SetSectionSql(k);
}

} // namespace vx
