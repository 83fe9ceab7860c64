#pragma once
// Another program with a transaction open on a database file (the sqlite3
// shell), from the moment the object is made until it goes; it changes
// nothing. The statements given run in the shell first ("BEGIN IMMEDIATE",
// or "BEGIN; SELECT count(*) FROM def" for a reader), and the object is made
// once they have run.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

namespace vxtest {

class OtherProgram {
public:
    OtherProgram(const QString& path, const char* statements)
    {
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        EXPECT_FALSE(shell.isEmpty()) << "the sqlite3 shell is needed";
        m_shell.start(shell, {QStringLiteral("-batch"), path});
        EXPECT_TRUE(m_shell.waitForStarted(30000));
        m_shell.write(QByteArray(".timeout 30000\n") + statements + ";\n.print held\n");
        EXPECT_TRUE(m_shell.waitForBytesWritten(30000));
        QByteArray out;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                out += m_shell.readAllStandardOutput();
                return out.contains("held");
            },
            30000))
            << m_shell.readAllStandardError().constData();
    }
    ~OtherProgram()
    {
        m_shell.write("ROLLBACK;\n");
        m_shell.waitForBytesWritten(30000);
        m_shell.closeWriteChannel();
        EXPECT_TRUE(m_shell.waitForFinished(30000));
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

private:
    QProcess m_shell;
};

} // namespace vxtest
