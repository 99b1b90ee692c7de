#pragma once
// A desktop alert: a small frameless note in the screen's corner with a header, a message and a picture,
// no buttons, gone after a while; clicking it reports `clicked`.

#include <QFrame>
#include <QTimer>

class QLabel;

class DesktopAlert : public QFrame {
    Q_OBJECT
public:
    explicit DesktopAlert(QWidget *parent = nullptr);

    // Shows the note over other windows, without taking the focus, for `milliseconds`.
    void popup(const QString &header, const QString &message, int milliseconds);
    QString header() const;
    QString message() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_header = nullptr;
    QLabel *m_message = nullptr;
    QTimer m_timer;
};
