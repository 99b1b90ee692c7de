#pragma once
// Prompt answered through message boxes, and the application title every box carries.

#include "core/prompt.h"

class QWidget;

// "Norvata 1.42": the application title, the default caption of every message box.
QString appTitle();

class MessageBoxPrompt : public Prompt {
public:
    explicit MessageBoxPrompt(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void message(Icon icon, const QString &text, const QString &caption = {}) override;
    Button ask(Icon icon, const QString &text, Buttons buttons, const QString &caption = {}) override;

private:
    QWidget *m_parent;
};
