// The connection takes no lock of its own; while a second thread shares it
// (the sending thread), every statement runs alone.
#include "sections/DM.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vx;

TEST(SharedConnection, TwoThreadsReadAndWriteThroughItWhileShared)
{
    vxtest::TestFolder folder;
    Database db;
    ASSERT_TRUE(db.open(folder.dbPath()));
    const qint64 towns = Field(db.select("select count(*) from s_town")->data.value(0).value(0)).asInteger();
    ASSERT_GT(towns, 0);
    constexpr int rounds = 300;
    db.beginSharedUse();
    std::atomic<int> wrong {0};
    std::thread sender([&] {
        for (int i = 0; i < rounds; ++i) {
            try {
                const auto rows = db.select("select count(*) from s_town where id > ?", {0});
                if (Field(rows->data.value(0).value(0)).asInteger() != towns)
                    ++wrong;
                db.exec("update def set value_ = value_ where name = 'hb_update'");
            } catch (const std::exception&) {
                ++wrong;
            }
        }
        db.endSharedUse();
    });
    int mainWrong = 0;
    for (int i = 0; i < rounds; ++i) {
        try {
            RowReader reader(db, "select id, name from s_town order by id");
            qint64 n = 0;
            while (reader.next()) {
                QByteArrayView bytes;
                reader.bytes(1, &bytes);
                ++n;
            }
            if (n != towns)
                ++mainWrong;
        } catch (const std::exception&) {
            ++mainWrong;
        }
    }
    sender.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(mainWrong, 0);
    EXPECT_FALSE(db.shared());
}
