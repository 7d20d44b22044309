#include "controls/StaticCounter.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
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

// The middle pixel of each of the seven strokes of a cell whose strokes
// start at (0, 0), for a control 30 pixels high (margin 1, segment length
// 10), in mask bit order a, b, c, d, e, f, g.
const QPoint kMiddles30[7] = {{5, 0}, {10, 6}, {10, 17}, {5, 23}, {0, 17}, {0, 6}, {5, 12}};

// Checks that the cell at `at` shows exactly the segments of `mask`, the
// others in the unlit colour.
void expectSegments(const QImage& image, QPoint at, int mask, const std::string& what)
{
    for (int s = 0; s < 7; ++s) {
        const QPoint p = kMiddles30[s] + at;
        const QRgb want = (mask & (0x80 >> s)) ? kLit : kUnlit;
        EXPECT_EQ(image.pixel(p), want) << what << ", segment " << char('a' + s);
    }
}

struct GeometryCase {
    int height;
    bool bottomBar;
    int margin;
    int length;
    QSize lit;  // of an "8"
};

class LedGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(LedGeometry, DigitSizeFollowsTheHeightWhenTheWidthAllows)
{
    const GeometryCase& c = GetParam();
    CStaticCounter counter;
    counter.SetDrawBottomBar(c.bottomBar);
    counter.resize(60, c.height);
    counter.SetShownText(QStringLiteral("8"));

    const QImage image = paint(counter);
    EXPECT_EQ(counter.Margin(), c.margin);
    EXPECT_EQ(counter.SegmentLength(), c.length);
    const QRect lit = boundsOf(image, kLit);
    EXPECT_EQ(lit.size(), c.lit);
    // Centred in the room above the bar.
    const int room = c.bottomBar ? c.height - 10 : c.height;
    EXPECT_LE(std::abs(lit.left() - (60 - 1 - lit.right())), 1);
    EXPECT_LE(std::abs(lit.top() - (room - 1 - lit.bottom())), 1);

    const int m = c.margin;
    const int L = c.length;
    // Strokes stop short of their end points: the gaps at the corners.
    const QPoint o = lit.topLeft() - QPoint(m - m / 2, m - m / 2);
    EXPECT_EQ(image.pixel(o + QPoint(2 * m, m)), kLit);
    EXPECT_EQ(image.pixel(o + QPoint(2 * m - 1, m)), kBlack);
    EXPECT_EQ(image.pixel(o + QPoint(L - 1, m)), kLit);
    EXPECT_EQ(image.pixel(o + QPoint(L, m)), kBlack);
    EXPECT_EQ(image.pixel(o + QPoint(L + m, L + 2 * m - 1)), kLit);
    EXPECT_EQ(image.pixel(o + QPoint(L + m, L + 2 * m)), kBlack);

    // A control made taller gets taller digits, still centred.
    counter.resize(60, c.height * 2);
    const QRect later = boundsOf(paint(counter), kLit);
    EXPECT_GT(counter.SegmentLength(), c.length);
    EXPECT_GT(later.height(), lit.height());
    EXPECT_LE(std::abs(later.left() - (60 - 1 - later.right())), 1);
}

INSTANTIATE_TEST_SUITE_P(Heights, LedGeometry,
    ::testing::Values(
        GeometryCase{30, false, 1, 10, QSize(11, 24)},
        // Digits of this height fill a 10-pixel control exactly.
        GeometryCase{10, false, 1, 3, QSize(4, 10)},
        // A pen two pixels wide covers the row above each stroke's line too.
        GeometryCase{45, false, 2, 15, QSize(17, 38)},
        // The bar takes 8 pixels from the height the digits are sized by.
        GeometryCase{38, true, 1, 10, QSize(11, 24)}),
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

QRect litIn(const QImage& image, const QRect& area)
{
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && image.pixel(x, y) == kLit)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST(LedFit, TheLongestTextShowsWholeAndCentredAtAnySize)
{
    // The display's own size, the countdown picker it stands in for, and
    // narrower, wider, lower and taller ones.
    const QSize sizes[] = {{103, 21}, {112, 26}, {70, 14}, {300, 40}, {140, 80}, {60, 30}, {400, 20}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        CStaticCounter counter;
        counter.SetDrawBottomBar(false);
        counter.resize(size);
        const QString text = QStringLiteral("88:88:88.888");
        counter.SetShownText(text);
        const QImage image = paint(counter);

        // Every cell lies inside the control and has lit segments there:
        // nine whole eights, every one as large as the first, two colons
        // and a point.
        const QRect first = litIn(image, counter.CellRect(0));
        for (int i = 0; i < text.size(); ++i) {
            const QRect cell = counter.CellRect(i);
            EXPECT_TRUE(counter.rect().contains(cell)) << "cell " << i;
            const QRect lit = litIn(image, cell);
            EXPECT_FALSE(lit.isEmpty()) << "cell " << i;
            if (text.at(i) == u'8') {
                EXPECT_EQ(lit.size(), first.size()) << "cell " << i;
                EXPECT_EQ(lit.top(), first.top()) << "cell " << i;
            }
        }
        // The last eight ends inside the control, and the text is centred:
        // the room left and right differ by a pixel at most, and so do the
        // room above and below.
        const QRect all = boundsOf(image, kLit) | boundsOf(image, kUnlit);
        EXPECT_EQ(all.right(), litIn(image, counter.CellRect(text.size() - 1)).right());
        EXPECT_LE(std::abs(all.left() - (size.width() - 1 - all.right())), 1);
        EXPECT_LE(std::abs(all.top() - (size.height() - 1 - all.bottom())), 1);
    }
}

TEST(LedSegments, EachCharacterLightsItsSegments)
{
    // Characters outside the table still take their cell and show only the
    // unlit segments.
    const QString text = QStringLiteral("0123456789- x");
    const std::vector<int> masks = {0xFC, 0x60, 0xDA, 0xF2, 0x66, 0xB6, 0xBE, 0xE0, 0xFE, 0xF6, 0x02, 0, 0};
    CStaticCounter counter;
    counter.SetDrawBottomBar(false);
    counter.resize(14 * text.size(), 30);
    counter.SetShownText(text);

    const QImage image = paint(counter);
    ASSERT_EQ(counter.SegmentLength(), 10);
    for (int i = 0; i < text.size(); ++i) {
        // Every cell is 14 pixels wide at this height.
        EXPECT_EQ(counter.CellRect(i).left(), counter.CellRect(0).left() + 14 * i);
        expectSegments(image, counter.CellRect(i).topLeft(), masks[i],
                       "character '" + text.mid(i, 1).toStdString() + "'");
    }
}

TEST(LedSegments, ColonsNarrowTheCellsAroundThemAndThePointTakesAFullCell)
{
    CStaticCounter counter;
    counter.SetDrawBottomBar(false);
    counter.resize(160, 30);
    counter.SetShownText(QStringLiteral("12:34:56.789"));
    const QImage image = paint(counter);
    ASSERT_EQ(counter.SegmentLength(), 10);
    const QPoint origin = counter.CellRect(0).topLeft();

    // Pen positions: a digit cell is 14 wide, a colon moves the pen by 11
    // and the character after it by 11 again.
    const int digitX[] = {0, 14, 36, 50, 72, 86, 114, 128, 142};
    const int digitMask[] = {0x60, 0xDA, 0xF2, 0x66, 0xB6, 0xBE, 0xE0, 0xFE, 0xF6};
    for (int i = 0; i < 9; ++i)
        expectSegments(image, origin + QPoint(digitX[i], 0), digitMask[i], "digit " + std::to_string(i));

    // Relative to the cell's pen position, whose strokes start a pixel in.
    const QPoint pen = origin - QPoint(1, 1);
    for (int colonX : {25, 61}) {
        for (int y : {10, 21}) {
            EXPECT_EQ(image.pixel(pen + QPoint(colonX + 3, y)), kBlack);
            EXPECT_EQ(image.pixel(pen + QPoint(colonX + 4, y)), kLit);
            EXPECT_EQ(image.pixel(pen + QPoint(colonX + 6, y)), kLit);
            EXPECT_EQ(image.pixel(pen + QPoint(colonX + 7, y)), kBlack);
        }
        // A colon's cell has no unlit segments.
        EXPECT_EQ(image.pixel(pen + QPoint(colonX + 6, 1)), kBlack);
    }

    // The point sits on the bottom stroke of a cell of its own at 100, whose
    // other segments show unlit.
    EXPECT_EQ(image.pixel(pen + QPoint(101, 24)), kBlack);
    EXPECT_EQ(image.pixel(pen + QPoint(102, 24)), kLit);
    EXPECT_EQ(image.pixel(pen + QPoint(104, 24)), kLit);
    EXPECT_EQ(image.pixel(pen + QPoint(105, 24)), kUnlit);
    EXPECT_EQ(image.pixel(pen + QPoint(106, 1)), kUnlit);
}

// Records what each paint was asked to cover.
class WatchedCounter : public CStaticCounter {
public:
    std::vector<QRect> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted.push_back(event->rect());
        CStaticCounter::paintEvent(event);
    }
};

TEST(LedRepaint, ATickRepaintsOnlyTheCellsThatChangedAndTheScreenMatches)
{
    WatchedCounter counter;
    counter.SetDrawBottomBar(false);
    counter.resize(112, 26);
    counter.SetShownText(QStringLiteral("00:44:59.899"));
    counter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&counter));
    QTRY_VERIFY(!counter.painted.empty());

    struct Step {
        const char* text;
        std::vector<int> cells;  // that changed
    };
    const Step steps[] = {
        {"00:44:59.799", {9}},
        {"00:44:59.699", {9}},
        {"00:44:58.999", {7, 9}},
        {"00:44:58.999", {}},
        {"01:00:00.000", {1, 3, 4, 6, 7, 9, 10, 11}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        counter.painted.clear();
        // Painted at once, without waiting for the event loop to come round.
        counter.SetShownText(QString::fromLatin1(step.text));
        QRect changed;
        for (int cell : step.cells)
            changed |= counter.CellRect(cell);
        if (changed.isEmpty()) {
            EXPECT_TRUE(counter.painted.empty());
        } else {
            ASSERT_EQ(counter.painted.size(), 1u);
            EXPECT_EQ(counter.painted[0], changed);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.painted.size(), step.cells.empty() ? 0u : 1u);
        // What is on screen after the partial paints is what a full paint
        // draws.
        const QImage onScreen = counter.screen()->grabWindow(counter.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(onScreen, paint(counter));
    }
}

TEST(LedRepaint, ATextOfAnotherShapeIsLaidOutAgain)
{
    CStaticCounter counter;
    counter.SetDrawBottomBar(false);
    counter.resize(112, 26);
    counter.SetShownText(QStringLiteral("0"));
    paint(counter);
    const int alone = counter.SegmentLength();
    const QString text = QStringLiteral("00:45:00.000");
    counter.SetShownText(text);
    const QImage image = paint(counter);
    EXPECT_LT(counter.SegmentLength(), alone);
    for (int i = 0; i < text.size(); ++i) {
        EXPECT_TRUE(counter.rect().contains(counter.CellRect(i))) << "cell " << i;
        EXPECT_FALSE(litIn(image, counter.CellRect(i)).isEmpty()) << "cell " << i;
    }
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
