/*
 * Tests the about dialog and the guide it links to. The fixture tests build the dialog over a
 * temporary folder, with or without a guide in it, and read from the fake opener what a click
 * would have opened. The last test uses no fixture: it holds the guide in the source tree against
 * the captions of a dialog template, so it depends on an environment variable that names that
 * tree.
 */
#include "app/AboutDlg.h"

#include "controls/DialogTemplate.h"
#include "controls/HyperLink.h"
#include "support/FakeServices.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// GoogleTest makes a new fixture for each test, so every test starts with an empty folder and no
// guide. The dialogs are locals of the test bodies and are destroyed before the owner and opener
// they were given.
class AboutDlgTest : public testing::Test {
protected:
    AboutDlgTest()
    {
        owner.setGeometry(120, 90, 480, 320);
    }

    std::string folder() const { return dir.path().toStdString(); }

    // The file is closed, and so written out, when this returns. A failed ASSERT here leaves only
    // this helper; the calling test runs on and fails at its own checks.
    void installGuide()
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("guide"));
        QFile guide(dir.filePath("guide/index.html"));
        ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
        guide.write("<html></html>");
    }

    // Moves the pointer onto the link before pressing, as a real click would. The centre of rect()
    // is in the link's own coordinates, which is what QTest expects.
    static void clickLink(CHyperLink* link)
    {
        const QPoint inside = link->rect().center();
        QTest::mouseMove(link, inside);
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, inside);
    }

    QTemporaryDir dir;
    QWidget owner;
    testing_support::FakeUrlOpener opener;
};

TEST_F(AboutDlgTest, ShowsIconNameDescriptionAndGuideLink)
{
    installGuide();
    // The dialog is never shown in this test, so everything checked below must be in place once
    // the constructor returns.
    CAboutDlg about(folder(), &opener, &owner);

    EXPECT_EQ(about.windowTitle(), "About Vesper");
    bool hasIcon = false, hasName = false;
    // Looks through all labels rather than at given control ids, so the icon and the name may sit
    // in any of them, even in the same one.
    for (QLabel* label : about.findChildren<QLabel*>()) {
        hasIcon = hasIcon || !label->pixmap().isNull();
        hasName = hasName || label->text() == "Vesper";
    }
    EXPECT_TRUE(hasIcon);
    EXPECT_TRUE(hasName);

    auto* description = qobject_cast<QLabel*>(about.Control(CAboutDlg::IDC_DESCRIPTION));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text(), CAboutDlg::Description);
    // The whole line is readable and stays inside the box.
    EXPECT_GE(description->width(), description->sizeHint().width());
    EXPECT_LE(description->geometry().right(), about.width());

    CHyperLink* link = about.Link();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link, about.Control(CAboutDlg::IDC_LINK));
    EXPECT_EQ(link->text(), CAboutDlg::LinkCaption);
    EXPECT_EQ(link->LinkTarget(), QDir::toNativeSeparators(dir.filePath("guide/index.html")));
}

TEST_F(AboutDlgTest, ClickingTheLinkOpensTheGuideOnlyWhenInstalled)
{
    {
        // This dialog lives in a block of its own and is gone before the guide is installed. The
        // test thus asks nothing about a dialog that is open while the guide appears.
        CAboutDlg about(folder(), &opener, &owner);
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        clickLink(about.Link());
        EXPECT_TRUE(opener.opened.empty()) << "no guide, nothing to open";
        EXPECT_TRUE(about.Link()->LinkTarget().isEmpty());
    }

    installGuide();
    CAboutDlg about(folder(), &opener, &owner);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    clickLink(about.Link());
    // Both dialogs share the opener, so a count of exactly one also shows that the first click
    // added nothing.
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened[0], QDir::toNativeSeparators(dir.filePath("guide/index.html")).toStdString());
    EXPECT_TRUE(about.Link()->IsVisited());
}

TEST_F(AboutDlgTest, RunsModallyCentredOnItsOwnerUntilOkIsClicked)
{
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    CAboutDlg about(folder(), &opener, &owner);

    bool wasModal = false;
    QPoint centre;
    // Has to be queued before exec(), which blocks until the dialog closes. The timer fires inside
    // exec()'s own event loop, notes the state while the dialog is up, and clicks OK so that
    // exec() can return.
    QTimer::singleShot(0, &about, [&] {
        wasModal = about.isModal() && about.isVisible();
        centre = about.frameGeometry().center();
        QTest::mouseClick(about.Control(CAboutDlg::IDOK_BUTTON), Qt::LeftButton);
    });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    EXPECT_TRUE(wasModal);
    // manhattanLength() adds the offsets of both axes, so one pixel off in x and one in y still
    // passes. QRect::center() works in whole pixels, so an exact match would be too strict.
    EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 2);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(AboutDlgTest, PromotionAddressIsTheGuideOrNothing)
{
    EXPECT_TRUE(PromotionAddress(folder()).isEmpty()) << "no guide folder";
    // Something of the guide's name that is no page is no guide either.
    ASSERT_TRUE(QDir(dir.path()).mkpath("guide/index.html"));
    EXPECT_TRUE(PromotionAddress(folder()).isEmpty()) << "a folder by the guide's name";
    // The folder must go first: installGuide() could not open a file for writing under the same
    // name. The guide folder around it may stay, since mkpath() accepts one that exists.
    ASSERT_TRUE(QDir(dir.path()).rmdir("guide/index.html"));

    installGuide();
    EXPECT_EQ(PromotionAddress(folder()), QDir::toNativeSeparators(dir.filePath("guide/index.html")));
    // A folder given with its trailing separator names the same file.
    EXPECT_EQ(PromotionAddress(folder() + "/"), QDir::toNativeSeparators(dir.filePath("guide/index.html")));
    EXPECT_TRUE(PromotionAddress(folder() + "/missing").isEmpty());
    EXPECT_TRUE(PromotionAddress("").isEmpty());
    EXPECT_FALSE(PromotionCaption.isEmpty());
}

// The guide shipped with the program names the window's controls by the
// captions the window shows, so a renamed control must be renamed there too.
TEST(UserGuide, NamesTheControlsByTheirCaptions)
{
    const char* source = std::getenv("VESPER_SOURCE_DIR");
    // Without the variable the test fails rather than being skipped, and it ends here, before a
    // null pointer reaches std::string.
    ASSERT_NE(source, nullptr);
    const std::string resources = std::string(source) + "/resources";
    const QString path = PromotionAddress(resources);
    ASSERT_FALSE(path.isEmpty()) << "no guide in " << resources;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(file.readAll());

    const DialogTemplate window = DialogTemplate::load(102);
    // With no controls the loop below would pass without having checked anything.
    ASSERT_FALSE(window.controls.empty());
    // The guide names a control without its mnemonic: "开始", not "开始(&G)".
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
    for (const ControlTemplate& control : window.controls) {
        // Only the form in parentheses is removed; an ampersand elsewhere in a caption stays and
        // is searched for as it is.
        const QString caption = QString(control.caption).remove(mnemonic);
        // A caption that is empty, or was nothing but a mnemonic, would be found in any text.
        // Group box captions need not appear in the guide.
        if (!caption.isEmpty() && control.kind != QLatin1String("groupbox"))
            EXPECT_TRUE(guide.contains(caption)) << caption.toStdString();
    }
    for (const char* word : {"config.ini", "d.db3", "monthly.db3", "显示界面", "退出"})
        EXPECT_TRUE(guide.contains(QString::fromUtf8(word))) << word;
    // Self-contained: it must open without a network.
    EXPECT_FALSE(guide.contains("http://") || guide.contains("https://"));
}

}  // namespace
