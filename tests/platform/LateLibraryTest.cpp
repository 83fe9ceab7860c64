#include "platform/LateLibrary.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using vx::LateLibrary;
using vx::LateTable;

// A library that does not open and a symbol a library does not have are
// failures naming what is missing and why, on the first request and on every
// later one; never an address.
TEST(LateLibrary, WhatCannotBeHadIsAFailureWithItsReason)
{
    struct Case {
        const char* soname;
        const char* symbol;
        const char* reason; // how the failure begins
        const char* cause;  // what the system said, further on
    };
    const Case cases[] = {
        {"libvx-absent.so.9", "strlen", "libvx-absent.so.9 не загружается: ", "libvx-absent.so.9"},
        {"libc.so.6", "vx_absent_function", "в libc.so.6 нет vx_absent_function: ", "undefined symbol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soname);
        LateLibrary library(c.soname);
        for (int attempt = 0; attempt < 2; ++attempt) {
            QString error;
            EXPECT_EQ(library.symbol(c.symbol, &error), nullptr);
            const QString reason = QString::fromUtf8(c.reason);
            EXPECT_TRUE(error.startsWith(reason)) << error.toStdString();
            EXPECT_TRUE(error.mid(reason.size()).contains(QLatin1String(c.cause))) << error.toStdString();
        }
        EXPECT_EQ(library.symbol(c.symbol, nullptr), nullptr);
    }

    // The library that opened still gives what it has.
    LateLibrary libc("libc.so.6");
    QString error;
    EXPECT_EQ(libc.symbol("vx_absent_function", &error), nullptr);
    std::size_t (*length)(const char*) = nullptr;
    error.clear();
    ASSERT_TRUE(libc.resolve(length, "strlen", &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(length("четыре"), std::strlen("четыре"));
}

namespace {

struct Strlen {
    decltype(&::strlen) strlen = nullptr;
    bool resolve(LateLibrary& library, QString* error) { return library.resolve(strlen, "strlen", error); }
};

// Resolves strlen and then a function libc does not have.
struct StrlenAndAbsent {
    decltype(&::strlen) strlen = nullptr;
    void (*absent)() = nullptr;
    bool resolve(LateLibrary& library, QString* error)
    {
        return library.resolve(strlen, "strlen", error) && library.resolve(absent, "vx_absent_function", error);
    }
};

std::atomic<int> strlenStarts{0};
std::atomic<int> absentStarts{0};

} // namespace

// A table is resolved and set up once, whichever threads ask for it at once;
// a table missing one function is no table at all, and is never set up.
TEST(LateLibrary, ATableIsResolvedOnceAndWholeOrNotAtAll)
{
    LateTable<Strlen> table("libc.so.6", "libc6", [](const Strlen&) { ++strlenStarts; });
    std::vector<const Strlen*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = table.get(nullptr); });
    for (std::thread& t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (const Strlen* s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(strlenStarts.load(), 1);
    EXPECT_EQ(seen[0]->strlen("abc"), 3u);

    LateTable<StrlenAndAbsent> broken("libc.so.6", "libc6", [](const StrlenAndAbsent&) { ++absentStarts; });
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString error;
        EXPECT_EQ(broken.get(&error), nullptr);
        EXPECT_TRUE(error.startsWith(QStringLiteral("в libc.so.6 нет vx_absent_function: "))) << error.toStdString();
    }
    EXPECT_EQ(absentStarts.load(), 0);

    LateTable<Strlen> absentLibrary("libvx-absent.so.9", "libvx9");
    QString error;
    EXPECT_EQ(absentLibrary.get(&error), nullptr);
    EXPECT_TRUE(error.startsWith(QStringLiteral("libvx-absent.so.9 не загружается: "))) << error.toStdString();
}

namespace {

// A function of libm that libc does not have.
struct Cosine {
    double (*cosine)(double) = nullptr;
    bool resolve(LateLibrary& library, QString* error) { return library.resolve(cosine, "cos", error); }
};

std::atomic<int> cosineStarts{0};

// The warnings the program logs while the object lives.
class LoggedLines {
public:
    LoggedLines() { m_previous = qInstallMessageHandler(&LoggedLines::handle); }
    ~LoggedLines()
    {
        qInstallMessageHandler(m_previous);
        store().clear();
    }
    QStringList lines() const { return store(); }

private:
    static QStringList& store()
    {
        static QStringList lines;
        return lines;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            store() << text;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// A table opened from another file: the user is told that file and the
// package to install, the system's reason goes to the log, once; back on its
// own soname the table resolved before serves again, set up only once.
TEST(LateLibrary, ATableOpenedFromAnotherFileAndBack)
{
    LateTable<Cosine> table("libm.so.6", "libc6", [](const Cosine&) { ++cosineStarts; });
    const Cosine* own = table.get(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(table.problem(), QString());

    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"libvx-absent.so.9", "(libvx-absent.so.9 не загружается: "},
        {"libc.so.6", "(в libc.so.6 нет cos: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        table.useFile(c.file);
        const LoggedLines logged;
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(table.get(nullptr), nullptr);
            EXPECT_EQ(table.problem().toStdString(),
                QStringLiteral("Не удалось загрузить библиотеку %1. Установите пакет libc6 и запустите программу снова.")
                    .arg(QLatin1String(c.file))
                    .toStdString());
        }
        ASSERT_EQ(logged.lines().size(), 1) << logged.lines().join("\n").toStdString();
        EXPECT_TRUE(logged.lines()[0].startsWith(QString::fromUtf8(c.reason).mid(1))) << logged.lines()[0].toStdString();
    }
    table.useFile(nullptr);
    EXPECT_EQ(table.get(nullptr), own);
    EXPECT_EQ(table.problem(), QString());
    EXPECT_EQ(own->cosine(0.0), 1.0);
    EXPECT_EQ(cosineStarts.load(), 1);
}

// The program starts without the HTTP, XML and Qt network libraries and all
// they bring: the dynamic loader lists what it would load, and runs nothing.
TEST(LateLibrary, TheProgramStartsWithoutTheHttpAndXmlLibraries)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VX_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString loaded = QString::fromLocal8Bit(program.readAllStandardOutput());
    ASSERT_TRUE(loaded.contains(QLatin1String("libQt6Core"))) << loaded.toStdString();
    for (const char* library : {"libcurl", "libxml2", "libgnutls", "libssl", "libcrypto", "libldap", "libssh",
             "libnghttp2", "libQt6Network", "libkrb5", "libproxy"})
        EXPECT_FALSE(loaded.contains(QLatin1String(library))) << library << " in\n" << loaded.toStdString();
}
