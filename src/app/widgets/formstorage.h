#pragma once
// A window's stored values in its settings section: placement and "component_property" keys.

#include <QString>
#include <QVariant>

class QWidget;
class Settings;

class FormStorage {
public:
    FormStorage(Settings &settings, QString section) : m_settings(settings), m_section(std::move(section)) {}

    const QString &section() const { return m_section; }
    Settings &settings() const { return m_settings; }

    // Placement: position, size and whether the window was maximised. A placement that no longer fits
    // any screen is ignored, so a window never opens out of sight.
    void restorePlacement(QWidget *window) const;
    void savePlacement(const QWidget *window) const;
    // Shrinks the window to its screen's free area (never below its minimum size) and moves it wholly
    // onto it.
    static void keepOnScreen(QWidget *window);

    // Values of controls kept between runs, under "<component>_<property>".
    bool hasProperty(const QString &component, const QString &property) const;
    QString readProperty(const QString &component, const QString &property, const QString &defaultValue = {}) const;
    void writeProperty(const QString &component, const QString &property, const QString &value) const;

private:
    Settings &m_settings;
    QString m_section;
};
