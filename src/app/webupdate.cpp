#include "app/webupdate.h"

#include "app/appcontext.h"
#include "config/settings.h"
#include "core/dates.h"
#include "core/version.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <cmath>
#include <memory>

namespace {

const QString kMain = QString::fromLatin1(AppContext::MainSection);

// A version file is a few bytes; past this much the comparison with a short version text is already
// decided, so the rest is not read.
constexpr qsizetype kBodyLimit = 64 * 1024;

QUrl webAddress(const Settings &settings, const char *key, const char *fallback)
{
    // Only a web address: the value is opened in the browser or fetched, never run or read as a file.
    const QUrl url(settings.readString(kMain, QString::fromLatin1(key)), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
        return url;
    return QUrl(QString::fromLatin1(fallback));
}

} // namespace

bool isNewerVersion(const QByteArray &body, const QByteArray &current)
{
    const qsizetype n = std::min(body.size(), current.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(body[i]);
        const auto b = static_cast<unsigned char>(current[i]);
        if (a != b)
            return a > b;
    }
    return body.size() > current.size();
}

QUrl homePage(const Settings &settings)
{
    return webAddress(settings, "StronaDomowa", kHomePage);
}

QString updateBaseUrl(const Settings &settings)
{
    QString base = webAddress(settings, "AdresAktualizacji", kUpdateBase).toString();
    if (!base.endsWith(u'/'))
        base += u'/';
    return base;
}

TWebCheckParams webCheckParams(const Settings &settings)
{
    return {updateBaseUrl(settings), QStringLiteral(NORVATA_VERSION), {}};
}

bool updateCheckDue(const Settings &settings, QDate today)
{
    const double todayNumber = daynum::fromDate(today);
    bool ok = false;
    double last = settings.readString(kMain, QStringLiteral("DataAkt")).toDouble(&ok);
    if (!ok || !std::isfinite(last))
        last = todayNumber - 8;
    // Whole days: a check made at any time of a day counts as that day.
    return todayNumber > std::floor(last) + 7;
}

void markUpdateChecked(Settings &settings, QDate today)
{
    settings.writeString(kMain, QStringLiteral("DataAkt"),
                         QString::number(static_cast<qint64>(daynum::fromDate(today))));
}

void storeUpdateResult(Settings &settings, bool newer)
{
    settings.writeFlag(kMain, QStringLiteral("AKTUALIZACJA_DOSTEPNA"), newer);
}

bool updateAvailable(const Settings &settings)
{
    return settings.readFlag(kMain, QStringLiteral("AKTUALIZACJA_DOSTEPNA"), false);
}

WebCheck::WebCheck(TWebCheckParams params, QObject *parent) : QThread(parent), m_params(std::move(params)) {}

void WebCheck::run()
{
    QNetworkAccessManager client;
    QNetworkRequest request(QUrl(m_params.BaseUrl + QString::fromLatin1(kVersionFile)));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Norvata/" NORVATA_VERSION));
    std::unique_ptr<QNetworkReply> reply(client.get(request));
    QByteArray body;
    bool enough = false;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > kBodyLimit) {
            enough = true;
            loop.quit();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // No time limit on the request itself; only the program's end cuts it short.
    QTimer interruption;
    QObject::connect(&interruption, &QTimer::timeout, &loop, [&] {
        if (isInterruptionRequested())
            loop.quit();
    });
    interruption.start(100);
    if (!reply->isFinished())
        loop.exec();
    if (isInterruptionRequested())
        return;
    if (!enough) {
        if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
            return; // failures are silent
        body += reply->readAll();
    }
    reply->abort();
    emit WM_WERSJA(isNewerVersion(body, m_params.CurrentVersion.toUtf8()) ? 0 : 1);
}
