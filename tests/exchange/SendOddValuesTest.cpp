// The post of an ad whose values are anything but tidy: every mapped column of
// every section holds the same odd value, and a gate that decodes the form
// body must read back exactly what is stored (in Windows-1251, "?" for what
// it cannot hold). Photos of odd shapes and kinds, odd photo lists, odd
// car-audio options and an odd mirror address go the same way.
#include "exchange/SendFixture.h"

#include "mainwindow/Settings.h"
#include "platform/Codec.h"
#include "sections/DM.h"
#include "sections/SectionSql.h"
#include "sections/TransParams.h"

#include <QVariant>

#include <cstdio>
#include <jpeglib.h>

using namespace vxtest;

namespace {

vx::Query rowOf(vx::Database& db, int section)
{
    return vx::Query(db.select(vx::PendingRowSql(section, vx::SendPass::Add), {QStringLiteral("D1U1")}));
}

// What a form-decoding gate makes of one value: "+" is a blank, "%XX" a byte.
QString gateReads(const QByteArray& sent)
{
    QByteArray v = sent;
    v.replace('+', ' ');
    return vx::codec::fromCp1251(QByteArray::fromPercentEncoding(v));
}

// The ad-table columns a map names, but not those the fixture or the post's
// own logic fills.
QStringList mappedColumns(vx::Database& db, int section)
{
    static const QStringList fixed = {"id", "local_param", "local_value", "id_user", "hash", "photo", "id_s_typetyre"};
    QStringList columns;
    const auto info = db.select("PRAGMA table_info(" + vx::SectionTables[section] + ")");
    for (const auto& r : info->data)
        columns << r.value(1).toString().toLower();
    QStringList out;
    for (const vx::RTransParams& p : vx::TransParams[section]) {
        const QString c = p.ParamField.trimmed().toLower();
        if (columns.contains(c) && !fixed.contains(c) && !out.contains(c))
            out << c;
    }
    return out;
}

struct OddValue {
    const char* name;
    QVariant stored;     // bound as it is; an invalid QVariant is NULL
    QString noteReads;   // what the gate reads from the text column NOTE
};

QList<OddValue> oddValues()
{
    const QString longText = QString("Жук & жаба = 1+1 #").repeated(2000);
    return {
        {"null", QVariant(), ""},
        {"empty", QString(""), ""},
        {"quotes", QString("\"Audi\" 'A6' «100»"), "\"Audi\" 'A6' «100»"},
        {"form characters", QString("&=+#%"), "&=+#%"},
        {"field-like", QString("x&ID=1&ACT=del"), "x&ID=1&ACT=del"},
        {"bar", QString("|"), "|"},
        {"line breaks", QString("a\r\nb\nc"), "a\r\nb\nc"},
        {"cr alone", QString("a\rb"), "a\rb"},
        {"tabs", QString("\ta\tb\t"), "\ta\tb\t"},
        {"outside 1251", QString::fromUtf8("ü 中文 😀 €№"), QString::fromUtf8("? ?? ? €№")},
        {"character reference", QString("&#1044;"), "&#1044;"},
        {"percent escape", QString("%41%2B"), "%41%2B"},
        {"reserved", QString("<>[\\]^_`{|}~;/?:@"), "<>[\\]^_`{|}~;/?:@"},
        {"long", longText, longText},
        {"blanks around", QString("  Лада  "), "  Лада  "},
        {"exponent", QString("1e5"), "1e5"},
        {"minus zero", QString("-0"), "-0"},
        {"nul inside", QString::fromUtf16(u"a\u0000b", 3), QString::fromUtf16(u"a\u0000b", 3)},
    };
}

// A JPEG of the given colour space, progressive or not.
QByteArray jpegOfKind(int width, int height, J_COLOR_SPACE space, bool progressive)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    const int components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Mid grey in every colour space (for CMYK: inverted inks, as the Adobe
    // marker libjpeg writes says).
    std::vector<JSAMPLE> line(size_t(width) * components, 128);
    if (space == JCS_CMYK)
        for (int x = 0; x < width; ++x)
            line[size_t(x) * 4 + 3] = 255; // no black
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// The photos of a post, as a form-decoding gate reads them.
QList<QImage> photosOf(const QByteArray& body, QList<QByteArray>* raw = nullptr)
{
    QList<QImage> out;
    for (const auto& f : formFields(body))
        if (f.first == "FOTO[]=") {
            QByteArray v = f.second;
            v.replace('+', ' ');
            const QByteArray jpeg = QByteArray::fromBase64(QByteArray::fromPercentEncoding(v).replace("\r\n", ""));
            if (raw)
                *raw << jpeg;
            out << vx::jpeg::decode(jpeg);
        }
    return out;
}

} // namespace

// Every odd value in every mapped column of every section: the post keeps its
// keys (no value adds or splits a field), and the gate reads each value as
// stored.
TEST(SendOddValues, EveryColumnOfEverySectionReadsBackAsStored)
{
    SendFixture f;
    const vx::RSendHead head{"D1U1", "Ив&ан=+#", "  О'Брайен\r\n😀 ", "RU", "VO 3.2.8", "01.02.25"};
    for (const OddValue& v : oddValues()) {
        SCOPED_TRACE(v.name);
        for (int k = 0; k < vx::SectionCount; ++k) {
            SCOPED_TRACE(k);
            const QString table = vx::SectionTables[k];
            f.folder.sql("delete from " + table);
            const QString id = f.addAd(k);
            const QStringList columns = mappedColumns(f.dm.DB1, k);
            ASSERT_GT(columns.size(), 5);
            QStringList sets;
            QVariantList binds;
            for (const QString& c : columns) {
                sets << c + " = ?";
                binds << v.stored;
            }
            binds << id;
            f.dm.DB1.exec("update " + table + " set " + sets.join(", ") + " where id = ?", binds);

            vx::Query row = rowOf(f.dm.DB1, k);
            ASSERT_FALSE(row.Eof());
            const QByteArray body = vx::BuildNoticePost(head, k, row, f.dm.DB1).Body;
            const auto fields = formFields(body);
            ASSERT_EQ(fields.size(), 6 + vx::TransParams[k].size());
            EXPECT_EQ(gateReads(field(body, "NAME")), QString::fromUtf8("Ив&ан=+#"));
            EXPECT_EQ(gateReads(field(body, "LNAME")), QString::fromUtf8("  О'Брайен\r\n? "));
            const auto stored = f.dm.DB1.select("select * from " + table + " where id = ?", {id});
            vx::Query storedRow(stored);
            for (int i = 0; i < vx::TransParams[k].size(); ++i) {
                const vx::RTransParams& p = vx::TransParams[k][i];
                const QString c = p.ParamField.trimmed().toLower();
                SCOPED_TRACE(p.ParamName.toStdString());
                const QString key = p.ParamName.trimmed();
                EXPECT_EQ(fields[6 + i].first, key.left(key.indexOf('=') + 1).toLatin1());
                if (!columns.contains(c))
                    continue;
                const QString expected = vx::codec::fromCp1251(vx::codec::toCp1251(storedRow.FieldByName(c).asString()));
                EXPECT_EQ(gateReads(fields[6 + i].second), expected);
                if (c == "note") {
                    EXPECT_EQ(gateReads(fields[6 + i].second), v.noteReads);
                }
            }
        }
    }
}

// The same odd ads of all sections through the gate and its mirror: both
// receive the very post that was built, the gate's number comes back into
// every row.
TEST(SendOddValues, OddAdsThroughTheGateAndTheMirror)
{
    SendFixture f;
    const QString odd = QString::fromUtf8(" \"a\"&b=c+d#e%f|g\r\nh\ri\tj😀&#1044; ");
    QStringList ids;
    for (int k = 0; k < vx::SectionCount; ++k) {
        const QString id = f.addAd(k);
        ids << id;
        QStringList sets;
        QVariantList binds;
        for (const QString& c : mappedColumns(f.dm.DB1, k)) {
            sets << c + " = ?";
            binds << odd;
        }
        binds << id;
        f.dm.DB1.exec("update " + vx::SectionTables[k] + " set " + sets.join(", ") + " where id = ?", binds);
    }
    QList<QByteArray> expected;
    const vx::RSendHead head{"D1U1", "Иван", "Петров", "RU", "VO 3.2.8", "01.02.25"};
    for (int k = 0; k < vx::SectionCount; ++k) {
        vx::Query row = rowOf(f.dm.DB1, k);
        expected << vx::BuildNoticePost(head, k, row, f.dm.DB1).Body;
    }
    vx::InfoSave("Plus", "Enabled", "on");
    vx::InfoSave("Plus", "OtherSite", "  " + f.gate.url("/mirror/notice.php") + "  ");
    auto t = f.makeThread();
    f.run(*t);

    const QList<GateRequest> got = f.gate.requests("ad");
    ASSERT_EQ(got.size(), vx::SectionCount);
    QList<QByteArray> mirrored;
    for (const GateRequest& r : f.gate.requests())
        if (r.path == "/mirror/notice.php")
            mirrored << r.body;
    ASSERT_EQ(mirrored.size(), vx::SectionCount);
    for (int k = 0; k < vx::SectionCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(got[k].body == expected[k]);
        EXPECT_TRUE(mirrored[k] == expected[k]);
        if (field(got[k].body, "NOTE") != "<absent>") {
            EXPECT_EQ(gateReads(field(got[k].body, "NOTE")), QString::fromUtf8(" \"a\"&b=c+d#e%f|g\r\nh\ri\tj?&#1044; "));
        }
        EXPECT_EQ(f.value(vx::SectionTables[k], ids[k], "local_value"), "1");
        EXPECT_FALSE(f.value(vx::SectionTables[k], ids[k], "id_tnv").isEmpty());
    }
    EXPECT_EQ(f.summary->CurrentForAdd(), vx::SectionCount);
}

// Mirror addresses that are no address to post to: the ad itself still goes.
TEST(SendOddValues, OddMirrorAddresses)
{
    struct Case {
        const char* other;
        bool tried; // the status line of the mirror post
    };
    const Case cases[] = {
        {"none ", false},
        {"\tnone\t", false},
        {"VxOffline.ini", false},
        {"NONE", true},          // only "none" itself means none
        {"file:///etc/passwd", true},
        {"ftp://127.0.0.1:1/x", true},
        {"http://127.0.0.1:1/##x", true},
        {"http://[bad", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        SendFixture f;
        const QString id = f.addAd(0);
        vx::InfoSave("Plus", "Enabled", "on");
        vx::InfoSave("Plus", "OtherSite", c.other);
        auto t = f.makeThread();
        f.run(*t);
        EXPECT_EQ(f.gate.requests("ad").size(), 1);
        EXPECT_EQ(f.gate.requests().size(), 1);
        EXPECT_EQ(f.lines().contains("Передача на дополнительный сервер"), c.tried);
        EXPECT_EQ(f.value("autobase", id, "local_value"), "1");
        EXPECT_EQ(f.summary->CurrentForAdd(), 1);
    }
}

// Option rows of a car-audio ad with odd ids: every row keeps its own key,
// and no value adds a field of its own.
TEST(SendOddValues, CarAudioOptionsWithOddValues)
{
    struct Case {
        const char* name;
        QVariantList ids;
        QList<QString> reads; // what the gate reads for each SOUND_OPTIONS_ID[]
    };
    const Case cases[] = {
        {"numbers", {4, 8}, {"4", "8"}},
        {"null row", {QVariant(), 5}, {"", "5"}},
        {"text with form characters", {QString("5&ID=1"), QString("6+7#")}, {"5&ID=1", "6+7#"}},
        {"blanks and breaks", {QString(" 9 "), QString("1\r\n2")}, {"9", "1\r\n2"}}, // " 9 " is stored as 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const QString id = f.addAd(11);
        f.folder.sql("update basesound set hash = 'H1' where id = " + id);
        for (const QVariant& v : c.ids)
            f.dm.DB1.exec("insert into basesound_options (hash_basesound, id_s_sound_options) values ('H1', ?)", {v});
        vx::Query row = rowOf(f.dm.DB1, 11);
        const QByteArray body = vx::BuildNoticePost({"D1U1", "И", "П", "RU", "V", "1"}, 11, row, f.dm.DB1).Body;
        const auto fields = formFields(body);
        EXPECT_EQ(fields.size(), 6 + vx::TransParams[11].size() + c.reads.size() - 1);
        QStringList reads;
        for (const auto& fl : fields)
            if (fl.first == "SOUND_OPTIONS_ID[]=")
                reads << gateReads(fl.second);
        EXPECT_EQ(reads, QStringList(c.reads));
        EXPECT_EQ(field(body, "ID"), id.toLatin1());
    }
}

// Photos at the redraw threshold, of extreme shapes and of every JPEG kind a
// camera or an editor writes.
TEST(SendOddValues, PhotoKindsAndShapes)
{
    struct Case {
        const char* name;
        int w, h;
        J_COLOR_SPACE space;
        bool progressive;
        QSize sent;
        bool unchanged;
    };
    const Case cases[] = {
        {"1024 wide", 1024, 700, JCS_RGB, false, {1024, 700}, true},
        {"1025 wide", 1025, 700, JCS_RGB, false, {800, 546}, false},
        {"tall narrow", 40, 12000, JCS_RGB, false, {40, 12000}, true},
        {"tall 1025", 1025, 12000, JCS_RGB, false, {800, 9366}, false},
        {"flat wide", 5000, 2, JCS_RGB, false, {800, 1}, false}, // 0.32 rows: at least one
        {"2.5 rows round to even", 1600, 5, JCS_RGB, false, {800, 2}, false},
        {"1.5 rows round to even", 1600, 3, JCS_RGB, false, {800, 2}, false},
        {"3.5 rows round to even", 1600, 7, JCS_RGB, false, {800, 4}, false},
        {"grayscale 1024", 1024, 300, JCS_GRAYSCALE, false, {1024, 300}, true},
        {"grayscale 1025", 1025, 300, JCS_GRAYSCALE, false, {800, 234}, false},
        {"cmyk 1024", 1024, 300, JCS_CMYK, false, {1024, 300}, true},
        {"cmyk 1025", 1025, 300, JCS_CMYK, false, {800, 234}, false},
        {"progressive 1024", 1024, 300, JCS_RGB, true, {1024, 300}, true},
        {"progressive 1600", 1600, 1200, JCS_RGB, true, {800, 600}, false},
        {"progressive grayscale 2000", 2000, 1000, JCS_GRAYSCALE, true, {800, 400}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendFixture f;
        const QByteArray jpeg = jpegOfKind(c.w, c.h, c.space, c.progressive);
        ASSERT_FALSE(vx::jpeg::decode(jpeg).isNull());
        f.writePhoto(0, "p.jpg", jpeg);
        const QString id = f.addAd(0);
        f.folder.sql("update autobase set photo = 'p.jpg' where id = " + id);
        vx::Query row = rowOf(f.dm.DB1, 0);
        const vx::RNoticePost post = vx::BuildNoticePost({"D1U1", "И", "П", "RU", "V", "1"}, 0, row, f.dm.DB1);
        QList<QByteArray> raw;
        const QList<QImage> photos = photosOf(post.Body, &raw);
        ASSERT_EQ(photos.size(), 1);
        EXPECT_EQ(post.PhotoCount, 1);
        EXPECT_EQ(photos[0].size(), c.sent);
        EXPECT_EQ(raw[0] == jpeg, c.unchanged);
        // Mid grey stays mid grey (a CMYK picture read without its inks'
        // inversion would come out black or white).
        const QColor centre = photos[0].pixelColor(photos[0].width() / 2, photos[0].height() / 2);
        EXPECT_NEAR(centre.red(), 128, 24);
        EXPECT_NEAR(centre.green(), 128, 24);
        EXPECT_NEAR(centre.blue(), 128, 24);
    }
}

// Photo lists as they may be stored: blank entries, doubled names, a closing
// ";", blanks around names, a list written as character references.
TEST(SendOddValues, OddPhotoLists)
{
    struct Case {
        const char* list;
        QList<QSize> sent; // in post order
    };
    const QSize a(300, 200), b(200, 100);
    const Case cases[] = {
        {"a.jpg;", {a}},
        {";a.jpg;;b.jpg;", {a, b}},
        {"a.jpg;a.jpg", {a, a}},
        {"  a.jpg ; b.jpg  ", {a, b}},
        {";;;", {}},
        {" ", {}},
        {"a.jpg;missing.jpg;;", {a}},
        // A list kept wholly as character references ("a.jpg;Д.jpg").
        {"&#97;&#46;&#106;&#112;&#103;&#59;&#1044;&#46;&#106;&#112;&#103;", {a, QSize(120, 90)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        SendFixture f;
        f.writePhoto(0, "a.jpg", jpegOf(300, 200));
        f.writePhoto(0, "b.jpg", jpegOf(200, 100));
        f.writePhoto(0, QString::fromUtf8("Д.jpg"), jpegOf(120, 90));
        const QString id = f.addAd(0);
        f.dm.DB1.exec("update autobase set photo = ? where id = ?", {QString(c.list), id});
        vx::Query row = rowOf(f.dm.DB1, 0);
        const vx::RNoticePost post = vx::BuildNoticePost({"D1U1", "И", "П", "RU", "V", "1"}, 0, row, f.dm.DB1);
        QList<QSize> sizes;
        for (const QImage& i : photosOf(post.Body))
            sizes << i.size();
        EXPECT_EQ(sizes, c.sent);
        EXPECT_EQ(post.PhotoCount, c.sent.size());
        // The photos follow the whole map.
        EXPECT_EQ(formFields(post.Body).size(), 6 + vx::TransParams[0].size() + c.sent.size());
    }
}
