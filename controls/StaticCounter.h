#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <vector>

// A seven-segment LED display: light green strokes on black with the unlit
// segments faintly visible. It shows digits, the minus sign, colons and a
// decimal point; any other character leaves an empty cell.
//
// The digits are as large as the control's height allows, and smaller when
// the whole text would not fit its width otherwise; the text is centred.
// The size is worked out again only when the control is resized or the
// text changes its shape (its length or where its colons are), so the
// digits of a running clock never jump.
//
// Counting changes one or two characters a tick, so only their cells are
// repainted, opaquely and without erasing first.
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

    // Stores the text and repaints at once the cells whose character
    // changed (schedules a repaint of the whole control when the text
    // changed its shape); the background is never erased first, the paint
    // covers every pixel.
    void SetShownText(const QString& text);
    const QString& ShownText() const { return text_; }

    // Show or hide the control and bring its picture up to date at once.
    void MakeVisible();
    void MakeInvisible();

    // The sunken bar along the bottom edge; read at every paint. Its height
    // also shrinks the digits when the geometry is fixed at the first paint.
    void SetDrawBottomBar(bool on);
    bool DrawBottomBar() const { return drawBottomBar_; }

    void SetEditingEnabled(bool on) { editingEnabled_ = on; }
    bool EditingEnabled() const { return editingEnabled_; }
    float Value() const { return value_; }

    // Zero until the first paint has worked them out.
    int Margin() const { return margin_; }
    int SegmentLength() const { return length_; }
    // Where character i of the text is drawn, as of the last paint; empty
    // for a position outside the text.
    QRect CellRect(int i) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Strokes of one character cell whose left edge is at x = 0.
    enum Stroke { A, B, C, D, E, F, G, Point, ColonUpper, ColonLower, StrokeCount };

    void ComputeGeometry();
    void SetScale(int h);
    // Lays the cells of the text out from x = 0 and returns the box all of
    // them cover.
    QRect LayOutCells();
    bool SameShape(const QString& a, const QString& b) const;
    void DrawCell(QPainter& painter, QChar ch, const QPoint& at) const;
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
    QRect digitBox_;  // of all strokes of a digit cell at x = 0
    QRect colonBox_;
    QPoint origin_;   // where the cell at x = 0 is drawn, to centre the text
    std::vector<int> cellX_;
    QPixmap buffer_;
};
