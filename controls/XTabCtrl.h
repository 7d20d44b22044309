#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QTabBar>
#include <QTimer>

#include <vector>

// A tab control that hosts one page widget per tab and shows the page of
// the selected tab. It draws every tab itself: an image from the owner's
// image list and the caption centred, in the selected colour on the
// selected tab, in the hover colour under the mouse, and grey on a disabled
// tab. A disabled tab cannot stay selected: choosing it puts the previous
// tab back, and that tab's page stays shown.
//
// Pages are children of the control, placed at (4, 28) in its coordinates.
//
// Signals: tabClicked after every left mouse press on the control itself
// (not on a page), carrying the selection that press left behind;
// selectionChanged whenever another tab's page comes up, by mouse,
// keyboard or SetCurSel. A keyboard-only change never emits tabClicked.
class CXTabCtrl : public QTabBar {
    Q_OBJECT

public:
    explicit CXTabCtrl(QWidget* parent = nullptr);
    ~CXTabCtrl() override;

    // The images the tabs name by index; an index the list lacks shows no
    // image.
    void SetImageList(const QList<QPixmap>& images);
    const QList<QPixmap>& ImageList() const { return images_; }

    // Adds a tab at the end for `page`, which the owner created as a child
    // of this control and keeps owning. Only the first page is shown.
    void AppendPage(QWidget* page, const QString& caption, int image);
    QWidget* Page(int index) const;

    // Indexes that name no tab are ignored; such a tab reads as disabled.
    void SetTabEnabled(int index, bool enabled);
    bool TabEnabled(int index) const;

    void SetSelectedTextColour(const QColor& colour);
    // Also turns on the tracking that lights up the tab under the mouse.
    void SetHoverTextColour(const QColor& colour);

    int GetCurSel() const { return currentIndex(); }
    // Selects a tab as a click on it would, page and all, but without
    // counting as a click. An index that names no tab changes nothing.
    void SetCurSel(int index);

    // The tab drawn in the hover colour, -1 for none.
    int HoverIndex() const { return hover_; }
    // Started with its period of 10 ms by every mouse move while a hover
    // colour is set; its timeout runs OnHoverTimer.
    QTimer& HoverTimer() { return hoverTimer_; }

public slots:
    // Runs every 10 ms while a tab is lit up, to put it out once the
    // pointer has left it: a pointer leaving the control sends no more moves.
    void OnHoverTimer();

signals:
    void tabClicked(int selection);
    void selectionChanged(int selection);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Tab {
        QWidget* page = nullptr;
        int image = -1;
        bool enabled = true;
    };

    void OnCurrentChanged(int index);
    void DrawItem(QPainter& painter, int index, const QRect& itemRect);
    QString Caption(int index) const;
    const QPixmap* Image(int index) const;
    bool PointerIn(const QRect& rect) const;
    void EndHover();
    bool OnPage(const QPoint& pos) const;

    std::vector<Tab> tabs_;
    QList<QPixmap> images_;
    int previous_ = 0;
    int pageLeft_ = 4;
    int pageTop_ = 28;
    QColor selectedColour_;
    QColor hoverColour_;
    bool selectedColourSet_ = false;
    bool hoverColourSet_ = false;
    int hover_ = -1;
    bool hoverPending_ = false;
    QTimer hoverTimer_;
};
