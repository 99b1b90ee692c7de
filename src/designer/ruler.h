#pragma once
// A ruler beside the designer's view: millimetres from the paper's edge (pixels on a dialog page).

#include <QWidget>

namespace design {

class DesignScene;
class DesignView;

class Ruler : public QWidget {
    Q_OBJECT
public:
    Ruler(Qt::Orientation orientation, DesignView *view, DesignScene *scene, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The mouse's place on the sheet, marked on the ruler.
    void setCursorAt(double value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_orientation;
    DesignView *m_view;
    DesignScene *m_scene;
    double m_cursor = -1;
};

} // namespace design
