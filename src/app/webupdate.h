#pragma once
// The update check: at most once in eight days the update server is asked for the newest version's number,
// on a thread of its own, and the answer goes back to the main window as one blocking signal.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QThread>
#include <QUrl>

class Settings;

inline constexpr const char *kHomePage = "https://www.norvata.pl/";
inline constexpr const char *kUpdateBase = "https://www.norvata.pl/aktualizacje/";
inline constexpr const char *kVersionFile = "norvata_wersja.txt";

// What the check thread gets; filled on the user-interface thread before the thread starts, so the thread
// reads no settings.
struct TWebCheckParams {
    QString BaseUrl;        // ends in "/"
    QString CurrentVersion; // the running program's version text
    QString Reserved;       // always empty
};

// The reply body against the running version, byte by byte as unsigned bytes: at the first difference the
// greater byte wins; when one is a prefix of the other the longer one is greater. Not a numeric comparison:
// "1.100" is older than "1.52", and "1.52\n" is newer.
bool isNewerVersion(const QByteArray &body, const QByteArray &current);

// The product's home page and the update server's base address: the settings "StronaDomowa" and
// "AdresAktualizacji" when they hold an http or https address, else our own. A base address gets its
// trailing "/".
QUrl homePage(const Settings &settings);
QString updateBaseUrl(const Settings &settings);
TWebCheckParams webCheckParams(const Settings &settings);

// "DataAkt" is due when today is later than the last check + 7 days. A missing or unreadable value counts
// as eight days ago, so that a first start checks.
bool updateCheckDue(const Settings &settings, QDate today);
// Stores today's day number as the last check, whatever the check's outcome.
void markUpdateChecked(Settings &settings, QDate today);
// The answer, kept for later starts in "AKTUALIZACJA_DOSTEPNA".
void storeUpdateResult(Settings &settings, bool newer);
bool updateAvailable(const Settings &settings);

// The check thread. It touches only its own request; the answer leaves it through WM_WERSJA, which the
// main window connects with Qt::BlockingQueuedConnection: 0 a newer version exists, 1 it does not.
// Network and server failures send nothing. requestInterruption() ends a request still waiting.
class WebCheck : public QThread {
    Q_OBJECT
public:
    explicit WebCheck(TWebCheckParams params, QObject *parent = nullptr);

signals:
    void WM_WERSJA(int wParam);

protected:
    void run() override;

private:
    TWebCheckParams m_params;
};
