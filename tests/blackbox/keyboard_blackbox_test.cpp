// The real program as a person without a mouse meets it: driven by keys
// alone through the X server, and read by an assistive tool through the
// accessibility bus (AT-SPI), as a screen reader reads it.
#include "blackbox/VesperOnX.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <csignal>
#include <unistd.h>

namespace {

using testing_support::g_x;
using testing_support::waitUntil;

const QByteArray kCaptions = "TAB0=按天\nTAB1=按周\nTAB2=按月\nTAB3=按年\n";

class KeyboardBlackBox : public testing_support::VesperOnX {
protected:
    void TearDown() override
    {
        VesperOnX::TearDown();
        if (awaited_) {
            awaited_->kill();
            awaited_->waitForFinished(5000);
        }
        // The launcher's bus and registry are its children, in its group.
        if (busLauncher_ && busLauncher_->processId() > 0) {
            ::kill(-static_cast<pid_t>(busLauncher_->processId()), SIGKILL);
            busLauncher_->waitForFinished(5000);
        }
    }

    QString windows() const { return g_x->windowNames().join(QStringLiteral(" | ")); }

    // The main window, focused as a click on it would: there is no window
    // manager to give it the focus.
    QString focusMainWindow()
    {
        QString id;
        waitUntil(
            [&] {
                id = g_x->xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QStringLiteral("^Vesper( - .*)?$")})
                         .section(QLatin1Char('\n'), 0, 0);
                return !id.isEmpty();
            },
            15000);
        if (!id.isEmpty())
            g_x->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        // The window is active once Qt has seen the focus arrive.
        waitUntil([] { return false; }, 500);
        return id;
    }

    void keys(const QStringList& names)
    {
        for (const QString& name : names) {
            g_x->xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
            waitUntil([] { return false; }, 150);
        }
    }

    std::unique_ptr<QProcess> awaited_;
    std::unique_ptr<QProcess> busLauncher_;
};

TEST_F(KeyboardBlackBox, AProgramsEndIsArmedAndStoppedWithTheKeyboardAlone)
{
    // A program to wait for, under a name of its own.
    const QString name = QStringLiteral("vesperkeys");
    QFile::copy(QStringLiteral("/bin/sleep"), folder_.file(name));
    QFile::setPermissions(folder_.file(name), QFile::permissions(folder_.file(name)) | QFileDevice::ExeOwner);
    awaited_ = std::make_unique<QProcess>();
    awaited_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    awaited_->start(folder_.file(name), {QStringLiteral("600")});
    ASSERT_TRUE(awaited_->waitForStarted(10000));

    launch("[Global]\nWarnSeconds=0\nIsForceClose=0\n" + kCaptions, {});
    ASSERT_FALSE(focusMainWindow().isEmpty()) << windows().toStdString();

    // 执行时机 by its mnemonic, the next entry (程序结束后), then on to the
    // program field and the name typed there.
    keys({QStringLiteral("alt+w"), QStringLiteral("Down"), QStringLiteral("Tab")});
    g_x->xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), name});
    waitUntil([] { return false; }, 300);
    // Back along the reading order: 执行时机, 登录时启动, 使用说明, 常用 (暂停
    // is greyed), 开始; and Return presses it.
    keys({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
          QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"), QStringLiteral("Return")});
    const QString armed = QStringLiteral("（%1 结束后）").arg(name);
    ASSERT_TRUE(waitUntil([&] { return windows().contains(armed); }, 10000)) << windows().toStdString();

    // The focus went to Pause; Return there stops the wait, and the window
    // stays.
    keys({QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return !windows().contains(armed) && windows().contains(QStringLiteral("Vesper")); },
                          10000))
        << windows().toStdString();
    EXPECT_EQ(vesper_->state(), QProcess::Running);
    EXPECT_FALSE(poweredOff());
    EXPECT_TRUE(folder_.read(QStringLiteral("config.ini")).contains("AfterExitTarget=" + name.toUtf8()));
}

// One line of the tree the tool reads.
struct Node {
    int depth = 0;
    QString role;
    QString name;
    QStringList states;
    bool has(const char* state) const { return states.contains(QLatin1String(state)); }
};

class AccessibilityBlackBox : public KeyboardBlackBox {
protected:
    // The desktop's accessibility bus, started on the private session bus
    // as a desktop session starts it.
    bool startAccessibilityBus(QString& error)
    {
        const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
        if (!QFile::exists(launcher) || !QFile::exists(QStringLiteral("/usr/lib/python3/dist-packages/pyatspi"))) {
            error = QStringLiteral("at-spi2-core and python3-pyatspi are needed (scripts/install-deps.sh installs them)");
            return false;
        }
        busLauncher_ = std::make_unique<QProcess>();
        // A group of its own, so that its bus daemon goes with it; and no
        // inherited output, which that daemon would hold open.
        busLauncher_->setChildProcessModifier([] {
            ::setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        busLauncher_->setProcessEnvironment(environment());
        busLauncher_->setStandardOutputFile(QProcess::nullDevice());
        busLauncher_->setStandardErrorFile(QProcess::nullDevice());
        busLauncher_->start(launcher, {QStringLiteral("--launch-immediately")});
        if (!busLauncher_->waitForStarted(10000))
            return false;
        // The program looks for the bus as it starts: it must be there.
        const bool up = waitUntil(
            [this] {
                QProcess ask;
                ask.setProcessEnvironment(environment());
                ask.start(QStringLiteral("dbus-send"),
                          {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                           QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress")});
                return ask.waitForFinished(5000) && ask.exitCode() == 0;
            },
            20000);
        if (!up)
            error = QStringLiteral("the accessibility bus did not come up");
        return up;
    }

    // The program's tree, once it is on the bus and the pages are in it.
    std::vector<Node> tree()
    {
        std::vector<Node> nodes;
        waitUntil(
            [&] {
                QProcess reader;
                reader.setProcessEnvironment(environment());
                reader.start(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(VESPER_ATSPI_READER), QStringLiteral("Vesper")});
                if (!reader.waitForFinished(20000) || reader.exitCode() != 0)
                    return false;
                nodes.clear();
                for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'))) {
                    const QStringList f = line.split(QLatin1Char('\t'));
                    if (f.size() == 4)
                        nodes.push_back({f[0].toInt(), f[1], f[2], f[3].split(QLatin1Char(','), Qt::SkipEmptyParts)});
                }
                return std::any_of(nodes.begin(), nodes.end(), [](const Node& n) { return n.role == "page tab"; });
            },
            30000);
        return nodes;
    }

    // The nodes under the node at `index`.
    static std::vector<Node> under(const std::vector<Node>& nodes, std::size_t index)
    {
        std::vector<Node> inside;
        for (std::size_t i = index + 1; i < nodes.size() && nodes[i].depth > nodes[index].depth; ++i)
            inside.push_back(nodes[i]);
        return inside;
    }

    static std::string dump(const std::vector<Node>& nodes)
    {
        std::string text;
        for (const Node& n : nodes)
            text += std::string(static_cast<std::size_t>(n.depth) * 2, ' ') + n.role.toStdString() + " '"
                    + n.name.toStdString() + "' " + n.states.join(QLatin1Char(',')).toStdString() + "\n";
        return text;
    }
};

TEST_F(AccessibilityBlackBox, EveryControlOfEveryPageIsNamedAndReportedAsDrawn)
{
    QString error;
    ASSERT_TRUE(startAccessibilityBus(error)) << error.toStdString();
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

    struct Case {
        const char* what;
        QByteArray settings;
        QStringList arguments;
        int selected;       // the tab drawn selected
        bool tabsLive;      // the tabs drawn in colour
        bool dailyLive;     // the radio buttons of 按天 drawn in colour
        bool startLive;
    };
    const Case cases[] = {
        {"clock mode, 按月", "[Global]\nTABSel=2\n" + kCaptions, {}, 2, true, true, true},
        {"countdown mode", "[Global]\nTABSel=0\nisCountdown=1\n" + kCaptions, {}, 0, false, false, true},
        {"running", "[Global]\nTABSel=0\n" + kCaptions, {QStringLiteral("--at"), QStringLiteral("23:59"),
                                                        QStringLiteral("--start")}, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (vesper_) {
            vesper_->kill();
            vesper_->waitForFinished(5000);
            QFile::remove(folder_.file(QStringLiteral("vesper")));
            QFile::remove(folder_.file(QStringLiteral("d.db3")));
        }
        launch(c.settings, c.arguments);
        const std::vector<Node> nodes = tree();
        ASSERT_FALSE(nodes.empty()) << "the program never showed on the accessibility bus";
        const std::string all = dump(nodes);

        // Every control a person can use has a name.
        static const QStringList controls = {"push button", "check box", "radio button", "combo box",
                                             "spin button", "text", "page tab", "page tab list"};
        for (const Node& n : nodes) {
            if (controls.contains(n.role))
                EXPECT_FALSE(n.name.trimmed().isEmpty()) << n.role.toStdString() << " without a name\n" << all;
        }

        // The four tabs with their captions, in the state drawn.
        std::vector<Node> tabs;
        std::size_t list = nodes.size();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i].role == "page tab")
                tabs.push_back(nodes[i]);
            if (nodes[i].role == "page tab list")
                list = i;
        }
        ASSERT_EQ(tabs.size(), 4u) << all;
        const char* captions[] = {"按天", "按周", "按月", "按年"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(tabs[i].name, QString::fromUtf8(captions[i]));
            EXPECT_EQ(tabs[i].has("selected"), i == c.selected) << captions[i];
            EXPECT_EQ(tabs[i].has("sensitive"), c.tabsLive) << captions[i];
        }

        // Each page is under the tab bar with its controls.
        ASSERT_LT(list, nodes.size());
        const std::vector<Node> pages = under(nodes, list);
        auto count = [&](const char* role, const QString& namePart = QString()) {
            return std::count_if(pages.begin(), pages.end(), [&](const Node& n) {
                return n.role == QLatin1String(role) && (namePart.isEmpty() || n.name.contains(namePart));
            });
        };
        EXPECT_EQ(count("radio button"), 6) << all;
        EXPECT_EQ(count("check box", QStringLiteral("星期")), 7) << all;
        EXPECT_EQ(count("panel", QStringLiteral("按月执行的日期")), 1) << all;
        EXPECT_EQ(count("spin button", QStringLiteral("每年的")), 1) << all;
        for (const Node& n : pages) {
            if (n.role == "radio button")
                EXPECT_EQ(n.has("sensitive"), c.dailyLive) << n.name.toStdString();
        }

        // The action list is named for what it holds, not by its entry.
        EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(),
                                [](const Node& n) { return n.role == "combo box" && n.name == "动作"; }))
            << all;
        for (const Node& n : nodes) {
            if (n.role == "push button" && n.name.startsWith(QStringLiteral("开始")))
                EXPECT_EQ(n.has("sensitive"), c.startLive);
            if (n.role == "check box" && n.name.startsWith(QStringLiteral("倒计时")))
                EXPECT_EQ(n.has("checked"), c.settings.contains("isCountdown=1"));
        }
    }
}

}  // namespace
