#include "controls/StaticCounter.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QRgb kLit = qRgb(100, 255, 100);
const QRgb kUnlit = qRgb(33, 85, 33);
const QRgb kBlack = qRgb(0, 0, 0);

QImage paint(CStaticCounter& counter)
{
    return counter.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect boundsOf(const QImage& image, QRgb colour)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The middle pixel of each of the seven strokes of a cell at x = 0 for a
// control 30 pixels high (margin 1, segment length 10), in mask bit order
// a, b, c, d, e, f, g.
const QPoint kMiddles30[7] = {{6, 1}, {11, 7}, {11, 18}, {6, 24}, {1, 18}, {1, 7}, {6, 13}};

// Checks that the cell at `x` shows exactly the segments of `mask`, the
// others in the unlit colour.
void expectSegments(const QImage& image, int x, int mask, const std::string& what)
{
    for (int s = 0; s < 7; ++s) {
        const QPoint p = kMiddles30[s] + QPoint(x, 0);
        const QRgb want = (mask & (0x80 >> s)) ? kLit : kUnlit;
        EXPECT_EQ(image.pixel(p), want) << what << ", segment " << char('a' + s);
    }
}

struct GeometryCase {
    int height;
    bool bottomBar;
    int margin;
    int length;
    QRect litBounds;  // of an "8" in the first cell, as far as the control shows it
};

class LedGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(LedGeometry, DigitSizeFollowsTheHeightAtTheFirstPaint)
{
    const GeometryCase& c = GetParam();
    CStaticCounter counter;
    counter.SetDrawBottomBar(c.bottomBar);
    counter.resize(60, c.height);
    counter.SetShownText(QStringLiteral("8"));

    const QImage image = paint(counter);
    EXPECT_EQ(counter.Margin(), c.margin);
    EXPECT_EQ(counter.SegmentLength(), c.length);
    EXPECT_EQ(boundsOf(image, kLit), c.litBounds);

    const int m = c.margin;
    const int L = c.length;
    // Strokes stop short of their end points: the gaps at the corners.
    EXPECT_EQ(image.pixel(2 * m, m), kLit);
    EXPECT_EQ(image.pixel(2 * m - 1, m), kBlack);
    EXPECT_EQ(image.pixel(L - 1, m), kLit);
    EXPECT_EQ(image.pixel(L, m), kBlack);
    EXPECT_EQ(image.pixel(L + m, L + 2 * m - 1), kLit);
    EXPECT_EQ(image.pixel(L + m, L + 2 * m), kBlack);

    // A taller control later does not change the digits.
    counter.resize(60, c.height * 3);
    const QRect later = boundsOf(paint(counter), kLit);
    EXPECT_EQ(later.topLeft(), c.litBounds.topLeft());
    EXPECT_EQ(later.right(), c.litBounds.right());
    EXPECT_EQ(counter.SegmentLength(), c.length);
}

INSTANTIATE_TEST_SUITE_P(Heights, LedGeometry,
    ::testing::Values(
        GeometryCase{30, false, 1, 10, QRect(QPoint(1, 1), QPoint(11, 24))},
        // The bottom stroke falls below a 10-pixel control; only the side
        // strokes reach row 8.
        GeometryCase{10, false, 1, 3, QRect(QPoint(1, 1), QPoint(4, 8))},
        // A pen two pixels wide covers the row above each stroke's line too.
        GeometryCase{45, false, 2, 15, QRect(QPoint(1, 1), QPoint(17, 38))},
        // The bar takes 8 pixels from the height the digits are sized by.
        GeometryCase{38, true, 1, 10, QRect(QPoint(1, 1), QPoint(11, 24))}),
    [](const testing::TestParamInfo<GeometryCase>& info) {
        return "Height" + std::to_string(info.param.height) + (info.param.bottomBar ? "WithBottomBar" : "");
    });

TEST(LedBottomBar, IsASunkenBarTheBarHeightTall)
{
    CStaticCounter counter;
    counter.resize(60, 38);
    const QImage image = paint(counter);
    const QPalette& pal = counter.palette();

    EXPECT_EQ(image.pixel(1, 27), kBlack);
    EXPECT_EQ(image.pixel(30, 32), pal.color(QPalette::Button).rgb());
    EXPECT_EQ(image.pixel(30, 28), pal.color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixel(0, 32), pal.color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixel(30, 37), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(59, 32), pal.color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(59, 28), pal.color(QPalette::Light).rgb());

    counter.SetDrawBottomBar(false);
    EXPECT_EQ(paint(counter).pixel(30, 32), kBlack);
}

TEST(LedSegments, EachCharacterLightsItsSegments)
{
    // Every cell is 14 pixels wide at this height; characters outside the
    // table still take their cell and show only the unlit segments.
    const QString text = QStringLiteral("0123456789- x");
    const std::vector<int> masks = {0xFC, 0x60, 0xDA, 0xF2, 0x66, 0xB6, 0xBE, 0xE0, 0xFE, 0xF6, 0x02, 0, 0};
    CStaticCounter counter;
    counter.SetDrawBottomBar(false);
    counter.resize(14 * text.size(), 30);
    counter.SetShownText(text);

    const QImage image = paint(counter);
    for (int i = 0; i < text.size(); ++i)
        expectSegments(image, 14 * i, masks[i], "character '" + text.mid(i, 1).toStdString() + "'");
}

TEST(LedSegments, ColonsNarrowTheCellsAroundThemAndThePointTakesAFullCell)
{
    CStaticCounter counter;
    counter.SetDrawBottomBar(false);
    counter.resize(160, 30);
    counter.SetShownText(QStringLiteral("12:34:56.789"));
    const QImage image = paint(counter);

    // Pen positions: a digit cell is 14 wide, a colon moves the pen by 11
    // and the character after it by 11 again.
    const int digitX[] = {0, 14, 36, 50, 72, 86, 114, 128, 142};
    const int digitMask[] = {0x60, 0xDA, 0xF2, 0x66, 0xB6, 0xBE, 0xE0, 0xFE, 0xF6};
    for (int i = 0; i < 9; ++i)
        expectSegments(image, digitX[i], digitMask[i], "digit " + std::to_string(i));

    for (int colonX : {25, 61}) {
        for (int y : {10, 21}) {
            EXPECT_EQ(image.pixel(colonX + 3, y), kBlack);
            EXPECT_EQ(image.pixel(colonX + 4, y), kLit);
            EXPECT_EQ(image.pixel(colonX + 6, y), kLit);
            EXPECT_EQ(image.pixel(colonX + 7, y), kBlack);
        }
        // A colon's cell has no unlit segments.
        EXPECT_EQ(image.pixel(colonX + 6, 1), kBlack);
    }

    // The point sits on the bottom stroke of a cell of its own at 100, whose
    // other segments show unlit.
    EXPECT_EQ(image.pixel(101, 24), kBlack);
    EXPECT_EQ(image.pixel(102, 24), kLit);
    EXPECT_EQ(image.pixel(104, 24), kLit);
    EXPECT_EQ(image.pixel(105, 24), kUnlit);
    EXPECT_EQ(image.pixel(106, 1), kUnlit);
}

struct MouseStep {
    enum Kind { Press, Move, Release } kind;
    Qt::MouseButton button;
    int x;
};

struct EditCase {
    const char* name;
    std::vector<MouseStep> steps;
    QString shown;
};

class LedMouseEditing : public ::testing::TestWithParam<EditCase> {};

TEST_P(LedMouseEditing, ShowsTheEditedNumber)
{
    CStaticCounter counter;
    counter.resize(200, 30);
    counter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&counter));

    for (const MouseStep& step : GetParam().steps) {
        const QPoint at(step.x, 15);
        switch (step.kind) {
        case MouseStep::Press: QTest::mousePress(&counter, step.button, {}, at); break;
        case MouseStep::Move: QTest::mouseMove(&counter, at); break;
        case MouseStep::Release: QTest::mouseRelease(&counter, step.button, {}, at); break;
        }
    }
    EXPECT_EQ(counter.ShownText(), GetParam().shown);
}

using S = MouseStep;
const auto L = Qt::LeftButton;
const auto R = Qt::RightButton;

INSTANTIATE_TEST_SUITE_P(Cases, LedMouseEditing,
    ::testing::Values(
        EditCase{"RightClickAddsOne", {{S::Press, R, 10}, {S::Release, R, 10}}, "001"},
        EditCase{"LeftClickTakesOneOff",
            {{S::Press, R, 10}, {S::Release, R, 10}, {S::Press, L, 10}, {S::Release, L, 10}}, "000"},
        EditCase{"LeftClickStopsAtTheMinimum",
            {{S::Press, R, 10}, {S::Release, R, 10}, {S::Press, L, 10}, {S::Release, L, 10},
                {S::Press, L, 10}, {S::Release, L, 10}},
            "000"},
        EditCase{"LeftDragStopsAtTheMaximum", {{S::Press, L, 10}, {S::Move, L, 160}, {S::Release, L, 160}}, "100"},
        EditCase{"DragThenReleaseDoesNotStep",
            {{S::Press, L, 10}, {S::Move, L, 12}, {S::Move, L, 15}, {S::Release, L, 15}}, "005"},
        EditCase{"LeftDragBackStopsAtTheMinimum",
            {{S::Press, L, 100}, {S::Move, L, 120}, {S::Move, L, 20}, {S::Release, L, 20}}, "000"},
        EditCase{"RightDragMovesAHundredthPerPixel",
            {{S::Press, R, 0}, {S::Move, R, 150}, {S::Move, R, 199}, {S::Release, R, 199}}, "001"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(LedMouseEditingOff, ClicksLeaveTheTextAlone)
{
    CStaticCounter counter;
    counter.resize(200, 30);
    counter.SetEditingEnabled(false);
    counter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&counter));
    QTest::mouseClick(&counter, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mousePress(&counter, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&counter, QPoint(100, 10));
    QTest::mouseRelease(&counter, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(counter.ShownText(), QStringLiteral("0"));
}

}  // namespace
