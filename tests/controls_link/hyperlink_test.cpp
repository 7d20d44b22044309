/*
 * Sends simulated mouse input to a link label and checks its geometry, its colour, its visited
 * state and the addresses it asks to have opened. The fixture gives each link a recording opener,
 * so a click ends in a list that the tests read back. Colour is judged from the pixels of a
 * grabbed image, which is why the font is drawn without smoothing. Tests that move the pointer
 * show the parent window first and park the pointer beside the link when they need its resting
 * colour.
 */
#include "controls/HyperLink.h"

#include "platform/UrlOpener.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString kAddress = "https://vesper.example.org/";

class RecordingOpener : public platform::UrlOpener {
public:
    bool open(const std::string& address) override
    {
        opened.push_back(address);
        return succeed;
    }

    std::vector<std::string> opened;
    // Returned after the address has been recorded, so a refused address still counts as an
    // attempt.
    bool succeed = true;
};

class HyperLinkTest : public testing::Test {
protected:
    HyperLinkTest()
    {
        QFont font("DejaVu Sans", 10);
        font.setStyleStrategy(QFont::NoAntialias);  // glyphs in the pen colour only
        parent.setFont(font);
        parent.resize(400, 120);
    }

    // The parent widget owns the link, so tests keep a plain pointer and do not delete it.
    CHyperLink* makeLink(const QString& caption)
    {
        auto* link = new CHyperLink(caption, &parent);
        link->SetUrlOpener(&opener);
        return link;
    }

    // A failing ASSERT_TRUE returns from this helper only; the calling test goes on.
    void showParent()
    {
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }

    // Which of the link's three colours its pixels show; 0 when none or more
    // than one.
    static QRgb shownColour(CHyperLink* link)
    {
        const QImage image = link->grab().toImage();
        QRgb found = 0;
        // The search goes on after a hit, because a second colour has to turn the answer into 0.
        // The alpha byte is masked off, so only red, green and blue are compared.
        for (QRgb candidate : {CHyperLink::LinkColour, CHyperLink::VisitedColour, CHyperLink::HoverColour}) {
            bool present = false;
            for (int y = 0; y < image.height() && !present; ++y) {
                for (int x = 0; x < image.width() && !present; ++x)
                    present = (image.pixel(x, y) & 0xFFFFFF) == (candidate & 0xFFFFFF);
            }
            if (present) {
                if (found)
                    return 0;
                found = candidate;
            }
        }
        return found;
    }

    QWidget parent;
    RecordingOpener opener;
};

TEST_F(HyperLinkTest, BindingMakesTheCaptionALinkThatFitsItsText)
{
    CHyperLink* link = makeLink(kAddress);
    link->move(30, 40);
    link->SetLinkTarget(kAddress);

    EXPECT_EQ(link->LinkTarget(), kAddress);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->toolTip(), kAddress);
    const QFontMetrics metrics(link->font());
    // Fitting has to shrink the label around its text without shifting the corner that move(30,
    // 40) set.
    EXPECT_EQ(link->geometry(), QRect(30, 40, metrics.horizontalAdvance(kAddress), metrics.height()));
    EXPECT_EQ(shownColour(link), CHyperLink::LinkColour);

    // A caption-less label shows the address it is given.
    CHyperLink* bare = makeLink(QString());
    bare->SetLinkTarget(kAddress);
    EXPECT_EQ(bare->text(), kAddress);
    EXPECT_EQ(bare->width(), metrics.horizontalAdvance(kAddress));

    // Given a target of its own, a label keeps its caption.
    CHyperLink* named = makeLink("Vesper home");
    named->SetLinkTarget(kAddress);
    EXPECT_EQ(named->text(), "Vesper home");
    EXPECT_EQ(named->toolTip(), kAddress);
}

TEST_F(HyperLinkTest, FittingKeepsTheEdgeOrCentreTheAlignmentHolds)
{
    CHyperLink* link = makeLink("Link");
    const QFontMetrics metrics(link->font());
    const int tw = metrics.horizontalAdvance("Link");
    const int th = metrics.height();
    const QRect start(10, 20, 201, 41);
    // Integer division drops an odd pixel. With tw = 24, dx is (201 - 24) / 2 = 88 and the
    // expected width is 201 - 2 * 88 = 25, one more than the text.
    const int dx = (start.width() - tw) / 2;
    const int dy = (start.height() - th) / 2;

    struct Case {
        Qt::Alignment alignment;
        QRect expected;
    };
    // Right alignment holds the edge at 10 + 201 = 211, so the left side lands at 211 - tw.
    const Case cases[] = {
        {Qt::AlignLeft | Qt::AlignTop, QRect(10, 20, tw, th)},
        {Qt::AlignRight | Qt::AlignTop, QRect(211 - tw, 20, tw, th)},
        {Qt::AlignHCenter | Qt::AlignTop, QRect(10 + dx, 20, 201 - 2 * dx, th)},
        {Qt::AlignLeft | Qt::AlignVCenter, QRect(10, 20 + dy, tw, 41 - 2 * dy)},
        {Qt::AlignCenter, QRect(10 + dx, 20 + dy, 201 - 2 * dx, 41 - 2 * dy)},
    };
    for (const Case& c : cases) {
        // Each round starts from the full rectangle again, since the previous fit has shrunk it.
        link->setGeometry(start);
        link->setAlignment(c.alignment);
        link->FitWindowToText();
        EXPECT_EQ(link->geometry(), c.expected) << "alignment " << int(c.alignment);
        // Centred labels stay on their old centre, give or take the odd pixel.
        if (c.alignment & Qt::AlignHCenter)
            EXPECT_LE(std::abs(link->geometry().center().x() - start.center().x()), 1);
    }
}

TEST_F(HyperLinkTest, ColourFollowsHoverAndClick)
{
    // No target is set here, so the address that the click opens has to come from the caption.
    CHyperLink* link = makeLink(kAddress);
    link->move(20, 20);
    showParent();
    const QPoint outside(5, 100);
    // The pointer may still be where an earlier test left it, so it is moved off the link first.
    QTest::mouseMove(&parent, outside);
    EXPECT_EQ(shownColour(link), CHyperLink::LinkColour);

    QTest::mouseMove(link, link->rect().center());
    EXPECT_TRUE(link->IsPointerOver());
    EXPECT_EQ(shownColour(link), CHyperLink::HoverColour);

    QTest::mouseMove(&parent, outside);
    EXPECT_EQ(shownColour(link), CHyperLink::LinkColour);

    QTest::mouseMove(link, link->rect().center());
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], kAddress.toStdString());
    EXPECT_TRUE(link->IsVisited());
    EXPECT_EQ(shownColour(link), CHyperLink::HoverColour);  // still under the pointer

    QTest::mouseMove(&parent, outside);
    EXPECT_EQ(shownColour(link), CHyperLink::VisitedColour);
}

TEST_F(HyperLinkTest, LinkIsVisitedEvenWhenNothingOpensIt)
{
    opener.succeed = false;
    CHyperLink* link = makeLink(kAddress);
    link->move(20, 20);
    showParent();
    QTest::mouseMove(link, link->rect().center());
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    EXPECT_EQ(opener.opened.size(), 1u);
    EXPECT_TRUE(link->IsVisited());
    // The hover colour wins while the pointer is on the link; the visited colour shows once it has
    // left.
    QTest::mouseMove(&parent, QPoint(5, 100));
    EXPECT_EQ(shownColour(link), CHyperLink::VisitedColour);
}

TEST_F(HyperLinkTest, OnlyALeftClickOnAnAddressOpensAnything)
{
    CHyperLink* link = makeLink(kAddress);
    link->move(20, 20);
    showParent();

    QTest::mouseClick(link, Qt::RightButton, {}, link->rect().center());
    // Pressed on the link, let go beside it: the click is taken back.
    QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
    // The position is in the link's own coordinates, so width + 10 lies beyond its right edge.
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 10, link->height() / 2));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_FALSE(link->IsVisited());

    // The recorder would answer true here, so the false has to come from the link itself, before
    // the opener is asked.
    EXPECT_FALSE(link->OpenLink(QString()));
    CHyperLink* empty = makeLink(QString());
    empty->resize(50, 20);  // give the empty label something to click
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(opener.opened.empty());
}

}  // namespace
