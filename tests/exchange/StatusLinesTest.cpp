// The status lines that the gate's answer gives during a sending: the section
// named in each line, and an answer of very many messages.
#include "exchange/SendFixture.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace vxtest;

namespace {

QJsonObject gateMessage(const QString& area, const QString& group, const QString& invnn, const QString& text,
    const QString& itemId = QString())
{
    return QJsonObject{{"invnn", invnn}, {"item_id", itemId}, {"result", "SUCCESS"}, {"action", "add"},
        {"datetime", "2024-03-05 10:20:30"}, {"group", QJsonObject{{"area", area}, {"id", group}, {"name", area}}},
        {"text", text}};
}

} // namespace

// Every area the gate may name, as the line of a "main" message shows it.
// The half-cut and constructor-set areas, and any area the program does not
// know, have no caption; their rows are still written back.
TEST(SendStatusLines, AreaCaptionOfEachMainMessage)
{
    struct Case {
        const char* area;
        QString caption;
    };
    const Case cases[] = {
        {"parts", "Запчасти"},
        {"auto", "Автомобили"},
        {"AUTO", "Автомобили"},
        {"hlam", "Авто на запчасти"},
        {"moto", "Мототехника"},
        {"motoparts", "Запчасти для мототехники"},
        {"power", "Спецтехника"},
        {"spec", "Спецтехника"},
        {"powerparts", "Запчасти для спецтехники"},
        {"water", "Водная техника"},
        {"tuning", "Тюнинг"},
        {"sound", "Автозвук"},
        {"tyre", "Шины"},
        {"wheel", "Диски"},
        {"tyre_wheel", "Диски с шинами"},
        {"Tyre_Wheel", "Диски с шинами"},
        {"half", ""},
        {"constr", ""},
        {"halfbase", ""},
        {"boats", ""},
        {"", ""},
    };
    SendFixture f;
    const QString car = f.addAd(0);
    QJsonArray answer;
    for (const Case& c : cases)
        answer.append(gateMessage(c.area, "main", "9" + QString::number(answer.size()), "Принято"));
    answer.append(gateMessage("auto", "photo", "5", "Фото принято"));
    f.gate.script("ad", TestGate::messages(answer));
    auto t = f.makeThread();
    f.run(*t);

    const QStringList lines = f.lines();
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 3); // start, the messages, the end
    EXPECT_EQ(lines.first(), "Передача объявления начата");
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].area);
        EXPECT_EQ(lines[i + 1], "Раздел: " + cases[i].caption + ", объявление № 9" + QString::number(i) + " Принято");
    }
    // A message of another group is shown as the gate wrote it.
    EXPECT_EQ(lines[int(std::size(cases)) + 1], "Фото принято");
    EXPECT_EQ(lines.last(), "Передача данных завершена");

    // The areas without caption keep their tables.
    EXPECT_EQ(vx::AreaTable("half"), "halfbase");
    EXPECT_EQ(vx::AreaTable("constr"), "constrbase");
}

// An answer of a thousand messages shows the first few hundred, then one line
// that counts the others; the messages beyond the shown ones still count: the
// ad's own message, the last of the answer, is written back.
TEST(SendStatusLines, HugeAnswerShowsTheFirstMessagesAndCountsTheRest)
{
    SendFixture f;
    const QString car = f.addAd(0);
    const int total = 1000;
    QJsonArray answer;
    for (int i = 0; i < total - 1; ++i)
        answer.append(gateMessage("auto", "photo", "$ID", "Сообщение " + QString::number(i + 1)));
    answer.append(gateMessage("auto", "main", "$ID", "Объявление принято", "4711"));
    f.gate.script("ad", TestGate::messages(answer));
    auto t = f.makeThread();
    f.run(*t);

    const QStringList lines = f.lines();
    const int shown = vx::ShownGateMessages;
    ASSERT_GE(shown, 100);
    ASSERT_LT(shown, total);
    ASSERT_EQ(lines.size(), shown + 3); // start, the shown messages, the count, the end
    EXPECT_EQ(lines.first(), "Передача объявления начата");
    for (int i = 0; i < shown; ++i)
        ASSERT_EQ(lines[i + 1], "Сообщение " + QString::number(i + 1));
    EXPECT_EQ(lines[shown + 1], "Остальные сообщения сервера не показаны: " + QString::number(total - shown));
    EXPECT_EQ(f.list->GetMessage(shown + 1)->MesType(), "warning");
    EXPECT_FALSE(f.list->GetMessage(shown + 1)->MesDate().isEmpty());
    EXPECT_EQ(lines.last(), "Передача данных завершена");

    EXPECT_EQ(f.value("autobase", car, "local_value"), "1");
    EXPECT_EQ(f.value("autobase", car, "id_tnv"), "4711");
    EXPECT_EQ(f.summary->CurrentForAdd(), 1);
}

// An answer that fits is shown whole, with no count line.
TEST(SendStatusLines, AnswerOfExactlyTheShownNumberHasNoCountLine)
{
    SendFixture f;
    f.addAd(0);
    QJsonArray answer;
    for (int i = 0; i < vx::ShownGateMessages; ++i)
        answer.append(gateMessage("auto", "photo", "$ID", "Сообщение " + QString::number(i + 1)));
    f.gate.script("ad", TestGate::messages(answer));
    auto t = f.makeThread();
    f.run(*t);

    const QStringList lines = f.lines();
    ASSERT_EQ(lines.size(), vx::ShownGateMessages + 2);
    EXPECT_EQ(lines[vx::ShownGateMessages], "Сообщение " + QString::number(vx::ShownGateMessages));
    EXPECT_EQ(lines.filter("не показаны").size(), 0);
}
