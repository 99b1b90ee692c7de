#include "app/widgets/formstorage.h"

#include "config/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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
    if (m_settings.readString(m_section, QStringLiteral("WindowState")) == QLatin1String("Maximized"))
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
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
