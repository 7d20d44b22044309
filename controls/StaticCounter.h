#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

// A seven-segment LED display: light green strokes on black with the unlit
// segments faintly visible, sized from the control's own height. It shows
// digits, the minus sign, colons and a decimal point; any other character
// leaves an empty cell.
//
// The digit size is fixed by the height at the first paint, so a later
// resize never makes the digits jump.
//
// With editing on (the default) the mouse changes a number shown in the
// control: a left drag adds the distance moved, a right drag a hundredth of
// it, and a click without movement takes one off (left) or adds one
// (right). A display that must not react to the mouse is made transparent
// for mouse events by its owner.
class CStaticCounter : public QWidget {
    Q_OBJECT

public:
    explicit CStaticCounter(QWidget* parent = nullptr);
    ~CStaticCounter() override;

    // Stores the text and schedules a repaint; the background is never
    // erased first, the paint covers every pixel.
    void SetShownText(const QString& text);
    const QString& ShownText() const { return text_; }

    // Show or hide the control and bring its picture up to date at once.
    void MakeVisible();
    void MakeInvisible();

    // The sunken bar along the bottom edge; read at every paint. Its height
    // also shrinks the digits when the geometry is fixed at the first paint.
    void SetDrawBottomBar(bool on) { drawBottomBar_ = on; }
    bool DrawBottomBar() const { return drawBottomBar_; }

    void SetEditingEnabled(bool on) { editingEnabled_ = on; }
    bool EditingEnabled() const { return editingEnabled_; }
    float Value() const { return value_; }

    // Zero until the first paint has fixed them.
    int Margin() const { return margin_; }
    int SegmentLength() const { return length_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Strokes of one character cell whose left edge is at x = 0.
    enum Stroke { A, B, C, D, E, F, G, Point, ColonUpper, ColonLower, StrokeCount };

    void ComputeGeometry();
    void DrawCell(QPainter& painter, QChar ch, int x) const;
    void ShowValue();
    void Refresh();

    QString text_ = QStringLiteral("0");
    float value_ = 0.0f;
    const float minimum_ = 0.0f;
    const float maximum_ = 100.0f;
    QColor background_{0, 0, 0};
    QColor segment_{100, 255, 100};
    QColor unlit_{100 / 3, 255 / 3, 100 / 3};
    bool drawUnlit_ = true;
    bool drawBottomBar_ = true;
    int barHeight_ = 10;
    bool editingEnabled_ = true;
    bool leftDown_ = false;
    bool rightDown_ = false;
    int lastX_ = 0;
    int lastMove_ = 0;
    bool geometryKnown_ = false;
    int margin_ = 0;
    int length_ = 0;
    std::array<QRect, StrokeCount> strokes_;
    QPixmap buffer_;
};
