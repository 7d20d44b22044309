/*
 * Checks how the combo box draws and stores entries with an image, several columns and a text
 * colour. Most checks paint an entry into an off-screen image through the list view's own
 * delegate, then look for pixels of exact colours, so palette, font and images are fixed
 * beforehand. The rest read the per-entry records back, watch them being freed, grab the closed
 * box, or click in the real popup. The fixture builds a new box for each test, so no entries or
 * records carry over.
 */
#include "controls/ComboBoxSuper.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

// The tests tell the parts of an entry apart by exact colour alone, so these must all stay
// different from one another. The fixture puts the first four into the palette. The grey is not
// set anywhere here: the separator is expected to be painted in exactly this shade.
const QColor kBase(255, 255, 255);
const QColor kText(0, 0, 0);
const QColor kHighlight(0, 0, 160);
const QColor kHighlightText(255, 255, 0);
const QColor kGrey(220, 220, 220);
const QColor kImageZero(255, 0, 255);
const QColor kImageThree(0, 200, 0);

QPixmap solid(int width, int height, const QColor& colour)
{
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

// Holds the box under test and the helpers that paint an entry and measure the result. Positions
// are in pixels of the painted image, counted from 0 at the left and top.
class ComboBoxSuperTest : public testing::Test {
protected:
    ComboBoxSuperTest()
    {
        QPalette palette = combo.palette();
        palette.setColor(QPalette::Base, kBase);
        palette.setColor(QPalette::Text, kText);
        palette.setColor(QPalette::Highlight, kHighlight);
        palette.setColor(QPalette::HighlightedText, kHighlightText);
        combo.setPalette(palette);
        // Hard-edged glyphs, so every text pixel has exactly the pen colour.
        QFont font("DejaVu Sans", 9);
        font.setStyleStrategy(QFont::NoAntialias);
        combo.setFont(font);
    }

    // The main window's action list: 16-pixel images, name and description.
    void setUpLikeTheActionList()
    {
        // Image 0 sets the indent of the text and image 3 is the one looked for in the pixels.
        // Both have colours that nothing else in an entry uses, so finding one proves which image
        // was drawn.
        combo.SetImageList({solid(16, 16, kImageZero), solid(16, 16, Qt::cyan), solid(16, 16, Qt::gray),
                            solid(16, 16, kImageThree)});
        // The count has to come first: a width given for a column that does not exist yet is
        // ignored.
        combo.ResizeColumns(2);
        combo.SetColumnPixels(0, 60);
        combo.SetColumnPixels(1, 180);
    }

    // Paints one entry of the drop-down list the way its view does.
    QImage paintEntry(int row, bool selected, int width = 300, int height = 20)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkRed);  // anything the entry leaves unpainted shows
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(combo.view());
        // Set after initFrom, which fills in the rectangle and state of the view itself and would
        // overwrite these.
        option.rect = QRect(0, 0, width, height);
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        // Name and description come out of this single paint call for model column 0; the box's
        // columns are not columns of the model.
        combo.view()->itemDelegate()->paint(&painter, option, combo.model()->index(row, 0));
        return image;
    }

    // Compares exactly, with no tolerance, which works for text only because the font is not
    // antialiased.
    static bool columnHas(const QImage& image, int x, const QColor& colour)
    {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
        return false;
    }

    // Leftmost and rightmost x holding a pixel of `colour` within [from, to].
    static std::pair<int, int> span(const QImage& image, const QColor& colour, int from = 0, int to = -1)
    {
        if (to < 0)
            to = image.width() - 1;
        // Stays -1 when no pixel matches, so callers test first against -1 for "not there" and
        // against 0 for "there".
        int first = -1;
        int last = -1;
        for (int x = from; x <= to; ++x) {
            if (columnHas(image, x, colour)) {
                if (first < 0)
                    first = x;
                // Moves on with every match, so gaps between letters do not end the span: matches
                // at 20, 21 and 40 give {20, 40}.
                last = x;
            }
        }
        return {first, last};
    }

    CComboBoxSuper combo;
};

TEST_F(ComboBoxSuperTest, ActionEntryShowsImageNameSeparatorAndDescription)
{
    setUpLikeTheActionList();
    // Far wider than the 60-pixel name column, so a missing cut would show as text beyond the
    // separator.
    const QString longName(30, QChar('W'));
    combo.addItem(longName);
    combo.SetEntryColumnText(0, 1, "Turns the computer off");
    combo.SetEntryImage(0, 3);
    combo.addItem(longName);  // no description, no image

    const QImage entry = paintEntry(0, false);
    // Image 3 at its own size, one pixel in from the left edge.
    EXPECT_EQ(entry.pixelColor(0, 5), kBase);
    // A 16-pixel image starting at x 1 and y 0 covers x 1 to 16 and y 0 to 15. The four checks
    // around it take the corners just inside and the pixels just outside.
    EXPECT_EQ(entry.pixelColor(1, 0), kImageThree);
    EXPECT_EQ(entry.pixelColor(16, 15), kImageThree);
    EXPECT_EQ(entry.pixelColor(17, 15), kBase);
    EXPECT_EQ(entry.pixelColor(1, 16), kBase);
    // The separator runs the full height at 1 + 16 + 60.
    for (int y = 0; y < entry.height(); ++y)
        EXPECT_EQ(entry.pixelColor(77, y), kGrey) << "y " << y;
    // Clean neighbours on both sides show that the line is one pixel wide.
    EXPECT_FALSE(columnHas(entry, 76, kGrey));
    EXPECT_FALSE(columnHas(entry, 78, kGrey));
    // The name stays in its column; the description follows the line.
    const auto name = span(entry, kText, 0, 76);
    EXPECT_GE(name.first, 18);
    EXPECT_GT(name.second, 60);
    const auto description = span(entry, kText, 78);
    EXPECT_GE(description.first, 78);
    EXPECT_GT(description.second, 120);

    // A long name is cut at its column's edge rather than running on.
    const QImage bare = paintEntry(1, false);
    // The search starts at the separator's own x, so neither the cut name nor a stray description
    // may leave a text pixel from there on.
    EXPECT_EQ(span(bare, kText, 77).first, -1);
    EXPECT_GT(span(bare, kText, 0, 76).second, 60);
    EXPECT_EQ(bare.pixelColor(5, 5), kBase);  // no image of its own
}

TEST_F(ComboBoxSuperTest, TextIsIndentedByTheWidthOfImageZero)
{
    combo.ResizeColumns(1);
    combo.addItem("Entry");
    combo.addItem("Entry");
    // Set while the box has no image list at all. The index is kept and takes effect once the list
    // below holds an image 1.
    combo.SetEntryImage(1, 1);
    // The baseline is measured rather than written down, so the checks below compare shifts and do
    // not depend on the font's own left margin.
    const int plain = span(paintEntry(0, false), kText).first;
    ASSERT_GE(plain, 0);

    // Image 0 is wider than the image the entry shows: the indent follows
    // image 0, for entries with or without an image of their own.
    combo.SetImageList({solid(24, 16, kImageZero), solid(16, 16, kImageThree)});
    EXPECT_EQ(span(paintEntry(0, false), kText).first, plain + 24);
    const QImage withImage = paintEntry(1, false);
    EXPECT_EQ(span(withImage, kText).first, plain + 24);
    // The 16-pixel image still sits at x 1 to 16; only the text moves by the 24 pixels of image 0.
    EXPECT_EQ(withImage.pixelColor(16, 8), kImageThree);
    EXPECT_EQ(withImage.pixelColor(17, 8), kBase);

    combo.SetShowImages(false);
    const QImage hidden = paintEntry(1, false);
    // Hiding the images gives back the indent too, not just the space of the entry's own image.
    EXPECT_EQ(span(hidden, kText).first, plain);
    EXPECT_EQ(span(hidden, kImageThree).first, -1);

    // One column: the text alone, no separator anywhere.
    EXPECT_EQ(span(hidden, kGrey).first, -1);
}

struct ColourCase {
    const char* name;
    bool setColour;
    QColor recordColour;  // used when setColour
    bool selected;
    QColor expectedText;
    QColor expectedBackground;
};

// Found by GoogleTest through the namespace of ColourCase, so it must stay in the same one;
// failures then show the case's name.
void PrintTo(const ColourCase& c, std::ostream* out)
{
    *out << c.name;
}

class ComboBoxSuperColours : public ComboBoxSuperTest, public testing::WithParamInterface<ColourCase> {
};

// The palette's text colour is changed to a grey that no case expects, so a record's black cannot
// be mistaken for the palette's text colour.
TEST_P(ComboBoxSuperColours, PicksTheTextAndBackgroundColour)
{
    const ColourCase& c = GetParam();
    QPalette palette = combo.palette();
    palette.setColor(QPalette::Text, QColor(90, 90, 90));  // tells "no record" from black
    combo.setPalette(palette);
    combo.ResizeColumns(2);
    combo.addItem("WWWW");
    if (c.setColour)
        combo.SetEntryTextColour(0, c.recordColour);
    else
        combo.SetEntryColumnText(0, 1, "");  // a record with the colour it starts with

    const QImage entry = paintEntry(0, c.selected);
    EXPECT_EQ(entry.pixelColor(0, 0), c.expectedBackground);
    EXPECT_GE(span(entry, c.expectedText).first, 1);
}

// A record's colour beats the palette, except that black on a selected entry gives way to the
// highlight text. So a record left at black is drawn black when unselected and yellow (255, 255,
// 0) when selected, while a red one stays red both times.
INSTANTIATE_TEST_SUITE_P(
    Rules, ComboBoxSuperColours,
    testing::Values(ColourCase{"UnselectedBlackRecord", false, {}, false, QColor(0, 0, 0), kBase},
                    ColourCase{"UnselectedRedRecord", true, QColor(200, 0, 0), false, QColor(200, 0, 0), kBase},
                    ColourCase{"SelectedBlackRecordKeepsHighlightText", false, {}, true, kHighlightText, kHighlight},
                    ColourCase{"SelectedRedRecordStaysRed", true, QColor(200, 0, 0), true, QColor(200, 0, 0),
                               kHighlight}),
    [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST_F(ComboBoxSuperTest, EntryWithoutRecordUsesThePaletteText)
{
    QPalette palette = combo.palette();
    palette.setColor(QPalette::Text, QColor(90, 90, 90));
    combo.setPalette(palette);
    combo.addItem("WWWW");
    EXPECT_EQ(combo.EntryRecord(0), nullptr);
    EXPECT_GE(span(paintEntry(0, false), QColor(90, 90, 90)).first, 1);
}

TEST_F(ComboBoxSuperTest, RecordsAreCreatedBySettersAndFreedWithTheirEntry)
{
    setUpLikeTheActionList();
    combo.addItem("a");
    combo.addItem("b");
    combo.addItem("c");
    EXPECT_EQ(combo.EntryRecord(0), nullptr);

    combo.SetEntryImage(0, 1);
    combo.SetEntryColumnText(1, 1, "second");
    combo.SetEntryImage(2, 2);
    combo.SetEntryColumnText(2, 1, "third");  // same record as the image
    // Weak pointers watch the records without keeping them alive; a shared pointer held here would
    // stop them from ever expiring.
    std::weak_ptr<const CComboBoxSuper::ItemRecord> first = combo.EntryRecord(0);
    std::weak_ptr<const CComboBoxSuper::ItemRecord> second = combo.EntryRecord(1);
    std::weak_ptr<const CComboBoxSuper::ItemRecord> third = combo.EntryRecord(2);
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(third.lock()->imageIndex, 2);
    EXPECT_EQ(third.lock()->columnTexts.value(1), "third");
    // A record made by setting a text starts with -1, meaning no image.
    EXPECT_EQ(second.lock()->imageIndex, -1);

    combo.removeItem(1);
    EXPECT_TRUE(second.expired());
    EXPECT_FALSE(first.expired());
    EXPECT_EQ(combo.EntryRecord(1), third.lock());  // moved up with its entry

    combo.clear();
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(third.expired());

    combo.addItem("d");
    combo.SetEntryImage(0, 1);
    std::weak_ptr<const CComboBoxSuper::ItemRecord> last = combo.EntryRecord(0);
    {
        // Scoped to this block so that the box is destroyed at its end, which must free the record
        // although the entry was never removed.
        auto local = std::make_unique<CComboBoxSuper>();
        local->addItem("e");
        local->SetEntryColumnText(0, 1, "gone with the box");
        last = local->EntryRecord(0);
        ASSERT_FALSE(last.expired());
    }
    EXPECT_TRUE(last.expired());
}

TEST_F(ComboBoxSuperTest, OutOfRangeIndexesChangeNothing)
{
    setUpLikeTheActionList();
    combo.addItem("only");

    combo.SetEntryImage(1, 2);  // one past the end
    combo.SetEntryImage(-1, 2);
    combo.SetEntryColumnText(1, 1, "x");
    combo.SetEntryColumnText(-1, 1, "x");
    // Still no record, so the rejected calls neither fell back to the existing entry nor created a
    // record for it.
    EXPECT_EQ(combo.EntryRecord(0), nullptr);

    combo.SetColumnPixels(5, 99);
    combo.SetColumnPixels(-1, 99);
    combo.ResizeColumns(-3);
    // A negative count leaves the columns as they were instead of clearing them.
    EXPECT_EQ(combo.ColumnCount(), 2);
    EXPECT_EQ(combo.ColumnPixels(0), 60);
    EXPECT_EQ(combo.ColumnPixels(1), 180);

    // An image index the list does not hold draws no image but keeps the indent.
    combo.SetEntryImage(0, 40);
    const QImage entry = paintEntry(0, false);
    EXPECT_EQ(entry.pixelColor(5, 5), kBase);
    EXPECT_TRUE(columnHas(entry, 77, kGrey));

    // Growing adds columns of the usual width.
    combo.ResizeColumns(4);
    EXPECT_EQ(combo.ColumnPixels(1), 180);
    EXPECT_EQ(combo.ColumnPixels(3), CComboBoxSuper::DefaultColumnWidth);
}

TEST_F(ComboBoxSuperTest, ClosedBoxShowsTheCurrentEntryLikeTheList)
{
    setUpLikeTheActionList();
    combo.addItem("Shut down");
    combo.SetEntryColumnText(0, 1, "Switch the power off");
    combo.SetEntryImage(0, 3);
    combo.resize(300, 26);

    // Needed because a combo box makes the first entry added to an empty one current by itself.
    combo.setCurrentIndex(-1);
    const QImage empty = combo.grab().toImage();
    EXPECT_EQ(span(empty, kImageThree).first, -1);

    combo.setCurrentIndex(0);
    const QImage box = combo.grab().toImage();
    // The frame of the closed box shifts its contents by an amount that depends on the style, so
    // everything is measured from where the image turns up.
    const auto image = span(box, kImageThree);
    ASSERT_GE(image.first, 0);
    EXPECT_EQ(image.second - image.first, 15);
    // The separator sits one name column to the right of the image.
    EXPECT_TRUE(columnHas(box, image.first + 16 + 60, kGrey));
    // Starts one pixel past the separator, so this text can only be the description.
    EXPECT_GE(span(box, kText, image.first + 16 + 61).first, 0);
}

TEST_F(ComboBoxSuperTest, ChoosingAnEntryInThePopupReportsItsPosition)
{
    setUpLikeTheActionList();
    for (const char* name : {"Shut down", "Restart", "Log off"}) {
        combo.addItem(name);
        combo.SetEntryImage(combo.count() - 1, 0);
    }
    combo.resize(300, 26);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    // Attached before the popup opens, so the count below covers the whole exchange and would show
    // a signal sent twice.
    QSignalSpy activated(&combo, &QComboBox::activated);

    combo.showPopup();
    QAbstractItemView* view = combo.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // Row 1 is neither the first nor the last entry, and not the one already current, so a fixed
    // or unchanged position would not pass.
    const QRect second = view->visualRect(combo.model()->index(1, 0));
    EXPECT_GE(second.height(), 16);  // room for a whole image
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());

    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 1);
    EXPECT_EQ(combo.currentIndex(), 1);
}

}  // namespace
