#include "app/webupdate.h"
#include "config/settings.h"
#include "core/dates.h"
#include "core/version.h"
#include "support/httpserver.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kMain = QStringLiteral("frmMain");

// Runs one check against `base` as the running version `current`; the answer, or -1 when none came.
int check(const QString &base, const QString &current)
{
    WebCheck thread(TWebCheckParams{base, current, {}});
    int answer = -1;
    QObject receiver;
    QObject::connect(
        &thread, &WebCheck::WM_WERSJA, &receiver, [&](int wParam) { answer = wParam; }, Qt::BlockingQueuedConnection);
    QSignalSpy finished(&thread, &QThread::finished);
    thread.start();
    EXPECT_TRUE(finished.wait(10000));
    thread.wait();
    return answer;
}

TEST(WebCheck, ServedVersionComparedByteByByte)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    // body served -> newer than 1.52 (0) or not (1)
    struct Case {
        QByteArray body;
        int answer;
    };
    for (const Case &c : {Case{"1.53", 0}, Case{"1.6", 0}, Case{"2", 0}, Case{"1.52\n", 0}, Case{"1.52\r\n", 0},
                          Case{"1.52", 1}, Case{"1.100", 1}, Case{"", 1}, Case{"1.5", 1}, Case{"\xC4\x85", 0}}) {
        server.body = c.body;
        EXPECT_EQ(check(server.base(), QStringLiteral("1.52")), c.answer) << c.body.toStdString();
    }
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_TRUE(server.requests.first().startsWith("GET /aktualizacje/norvata_wersja.txt HTTP/1.1\r\n"));

    // A body far longer than any version is decided by its first bytes.
    server.body = "1.53" + QByteArray(200 * 1024, 'x');
    EXPECT_EQ(check(server.base(), QStringLiteral("1.52")), 0);
}

TEST(WebCheck, FailuresAnswerNothing)
{
    LocalHttpServer server;
    server.status = "404 Not Found";
    server.body = "9.99";
    EXPECT_EQ(check(server.base(), QStringLiteral("1.52")), -1);

    LocalHttpServer closed;
    const QString unreachable = closed.base();
    closed.close();
    EXPECT_EQ(check(unreachable, QStringLiteral("1.52")), -1);
}

TEST(WebCheck, InterruptedCheckEndsWithoutAnAnswer)
{
    // A server that accepts and never answers: only the interruption ends the request.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    WebCheck thread(TWebCheckParams{QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()), "1.52", {}});
    QSignalSpy answers(&thread, &WebCheck::WM_WERSJA);
    thread.start();
    QTest::qWait(300);
    EXPECT_TRUE(thread.isRunning());
    thread.requestInterruption();
    EXPECT_TRUE(thread.wait(5000));
    EXPECT_EQ(answers.count(), 0);
}

TEST(WebCheck, DueAfterSevenWholeDays)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("norvata.ini")));
    const QDate today(2024, 3, 10);
    const auto day = [&](int daysAgo) { return QString::number(qint64(daynum::fromDate(today.addDays(-daysAgo)))); };
    // stored "DataAkt" -> due
    for (const auto &[stored, due] : {std::pair{day(7), false},
                                      {day(8), true},
                                      {day(0), false},
                                      {day(-3), false},
                                      {day(8) + u".9"_qs, true},
                                      {day(7) + u".9"_qs, false},
                                      {u"wczoraj"_qs, true},
                                      {QString(), true},
                                      {u"inf"_qs, true}}) {
        ASSERT_TRUE(settings.writeString(kMain, u"DataAkt"_qs, stored));
        EXPECT_EQ(updateCheckDue(settings, today), due) << stored.toStdString();
    }
    ASSERT_TRUE(settings.removeKey(kMain, u"DataAkt"_qs));
    EXPECT_TRUE(updateCheckDue(settings, today)); // a first start checks

    markUpdateChecked(settings, today);
    EXPECT_EQ(settings.readString(kMain, u"DataAkt"_qs), day(0));
    EXPECT_FALSE(updateCheckDue(settings, today.addDays(7)));
    EXPECT_TRUE(updateCheckDue(settings, today.addDays(8)));
}

TEST(WebCheck, OnlyWebAddressesFromTheSettings)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("norvata.ini")));
    EXPECT_EQ(homePage(settings), QUrl(QString::fromLatin1(kHomePage)));
    EXPECT_EQ(updateBaseUrl(settings), QString::fromLatin1(kUpdateBase));
    // stored -> used
    for (const auto &[stored, used] :
         {std::pair{"https://faktury.example.org/wersja", "https://faktury.example.org/wersja/"},
          {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
          {"file:///etc/", kUpdateBase},
          {"javascript:alert(1)", kUpdateBase},
          {"/usr/bin/", kUpdateBase},
          {"https://", kUpdateBase}}) {
        ASSERT_TRUE(settings.writeString(kMain, u"AdresAktualizacji"_qs, QString::fromLatin1(stored)));
        EXPECT_EQ(updateBaseUrl(settings), QString::fromLatin1(used)) << stored;
    }
    ASSERT_TRUE(settings.writeString(kMain, u"StronaDomowa"_qs, u"file:///bin/sh"_qs));
    EXPECT_EQ(homePage(settings), QUrl(QString::fromLatin1(kHomePage)));
    EXPECT_EQ(webCheckParams(settings).CurrentVersion, QStringLiteral(NORVATA_VERSION));
}

} // namespace
