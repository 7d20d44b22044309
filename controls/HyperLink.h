#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace platform {
class UrlOpener;
}

// A text label that works as a web link: underlined, blue until used and
// purple after, red while the pointer is over it, with a hand pointer and the
// address as its tool tip. A click opens the address through the platform's
// opener.
class CHyperLink : public QLabel {
    Q_OBJECT

public:
    static constexpr QRgb LinkColour = qRgb(0, 0, 255);
    static constexpr QRgb VisitedColour = qRgb(85, 26, 139);
    static constexpr QRgb HoverColour = qRgb(255, 0, 0);

    // With no address set, the caption is the address.
    explicit CHyperLink(const QString& text = QString(), QWidget* parent = nullptr);
    explicit CHyperLink(QWidget* parent);
    ~CHyperLink() override;

    void SetLinkTarget(const QString& address);
    QString LinkTarget() const { return address_; }

    void MarkVisited(bool visited = true);
    bool IsVisited() const { return visited_; }

    // Opens `address` with the opener in use; an empty address opens nothing.
    bool OpenLink(const QString& address);

    // Shrinks (or grows) the label to its text, keeping the edge or centre
    // that its alignment holds fixed (left/top unless told otherwise). Done by
    // SetLinkTarget; call it again after changing the text or the font.
    void FitWindowToText();

    // The opener used by clicks; nullptr returns to the system's. The opener
    // must outlive its use.
    void SetUrlOpener(platform::UrlOpener* opener);

    // The colour the text is drawn in now.
    QColor TextColour() const;
    bool IsPointerOver() const { return pointerOver_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void LoadHandCursor();

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void bind();
    QSize textSize() const;

    QString address_;
    platform::UrlOpener* opener_ = nullptr;
    bool pointerOver_ = false;
    bool visited_ = false;
    bool underline_ = true;
    bool fitToText_ = true;
    bool pressed_ = false;
};
