#pragma once

#include <QAbstractButton>
#include <QWidget>

// A title bar drawn by the window itself, for desktops that leave it to each
// program (GNOME and weston under Wayland): the window's icon and caption, a
// minimise button and a close button. The windows it is made for have a
// fixed size, so it offers no maximise button, and a double click does
// nothing. Pressing the bar moves the window; a right click brings up the
// window's own menu.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int Height = 28;

    // Makes room at the top of a fixed-size window and puts the bar there.
    explicit TitleBar(QWidget* window);

    // Gives the window a title bar where nobody else draws one; returns it,
    // or null where the desktop or Qt frames the window.
    static TitleBar* AddWhereMissing(QWidget* window);

    QAbstractButton* MinimiseButton() const { return minimise_; }
    QAbstractButton* CloseButton() const { return close_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QAbstractButton* minimise_ = nullptr;
    QAbstractButton* close_ = nullptr;
};
