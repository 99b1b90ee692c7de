#include "app/widgets/desktopalert.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

DesktopAlert::DesktopAlert(QWidget *parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setCursor(Qt::PointingHandCursor);

    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("lblHeader"));
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 14, 10);
    grid->addWidget(m_header, 0, 0, 1, 2);
    grid->addWidget(picture, 1, 0, Qt::AlignTop);
    grid->addWidget(m_message, 1, 1);

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
}

void DesktopAlert::popup(const QString &header, const QString &message, int milliseconds)
{
    m_header->setText(header);
    m_message->setText(message);
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 12, area.bottom() - height() - 12);
    }
    show();
    raise();
    m_timer.start(milliseconds);
}

QString DesktopAlert::header() const
{
    return m_header->text();
}

QString DesktopAlert::message() const
{
    return m_message->text();
}

void DesktopAlert::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        hide();
        emit clicked();
    }
}
