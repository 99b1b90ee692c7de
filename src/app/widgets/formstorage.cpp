#include "app/widgets/formstorage.h"

#include "config/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>

void FormStorage::restorePlacement(QWidget *window) const
{
    const int w = m_settings.readInteger(m_section, QStringLiteral("Width"), -1);
    const int h = m_settings.readInteger(m_section, QStringLiteral("Height"), -1);
    const int x = m_settings.readInteger(m_section, QStringLiteral("Left"), INT_MIN);
    const int y = m_settings.readInteger(m_section, QStringLiteral("Top"), INT_MIN);
    if (w > 0 && h > 0 && x != INT_MIN && y != INT_MIN) {
        const QRect wanted(x, y, w, h);
        bool visible = false;
        for (const QScreen *screen : QGuiApplication::screens())
            visible = visible || screen->availableGeometry().intersects(wanted.adjusted(0, 0, -w / 2, -h / 2));
        if (visible) {
            window->resize(wanted.size().expandedTo(window->minimumSize()));
            window->move(wanted.topLeft());
        }
    }
    // A placement kept on a larger screen, or a size the window chose for itself, must not hang over
    // the edges of a smaller one.
    keepOnScreen(window);
    if (m_settings.readString(m_section, QStringLiteral("WindowState")) == QLatin1String("Maximized"))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void FormStorage::keepOnScreen(QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame the window manager adds is kept out of the room left for the window itself.
    const QSize decoration = frame.size() - window->size();
    const QSize room = (available.size() - decoration).expandedTo(window->minimumSize());
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    // A window without a position of its own is placed by the system (a dialog over its parent).
    if (!window->testAttribute(Qt::WA_Moved))
        return;
    QPoint topLeft = window->pos();
    topLeft.setX(std::clamp(topLeft.x(), available.left(),
                            std::max(available.left(), available.right() + 1 - window->frameGeometry().width())));
    topLeft.setY(std::clamp(topLeft.y(), available.top(),
                            std::max(available.top(), available.bottom() + 1 - window->frameGeometry().height())));
    window->move(topLeft);
}

void FormStorage::savePlacement(const QWidget *window) const
{
    const QRect normal = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    m_settings.writeInteger(m_section, QStringLiteral("Left"), normal.x());
    m_settings.writeInteger(m_section, QStringLiteral("Top"), normal.y());
    m_settings.writeInteger(m_section, QStringLiteral("Width"), normal.width());
    m_settings.writeInteger(m_section, QStringLiteral("Height"), normal.height());
    m_settings.writeString(m_section, QStringLiteral("WindowState"),
                           window->isMaximized() ? QStringLiteral("Maximized") : QStringLiteral("Normal"));
}

bool FormStorage::hasProperty(const QString &component, const QString &property) const
{
    return m_settings.hasKey(m_section, component + u'_' + property);
}

QString FormStorage::readProperty(const QString &component, const QString &property, const QString &defaultValue) const
{
    return m_settings.readString(m_section, component + u'_' + property, defaultValue);
}

void FormStorage::writeProperty(const QString &component, const QString &property, const QString &value) const
{
    m_settings.writeString(m_section, component + u'_' + property, value);
}
