#pragma once

// The real program installed in a folder of its own and started on a
// private X server, with private buses whose logind is python-dbusmock's.
#include "blackbox/XServer.h"
#include "power/DbusMockFixture.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <csignal>
#include <sys/prctl.h>

namespace testing_support {

// One X server for each suite that uses it.
inline XServer* g_x = nullptr;

class VesperOnX : public DbusMockFixture {
protected:
    static void SetUpTestSuite()
    {
        g_x = new XServer;
        if (!g_x->start(xError_)) {
            delete g_x;
            g_x = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete g_x;
        g_x = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(g_x, nullptr) << xError_.toStdString();
        DbusMockFixture::SetUp();
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(runtime_.isValid());
    }

    void TearDown() override
    {
        if (vesper_) {
            vesper_->kill();
            vesper_->waitForFinished(5000);
        }
    }

    // Installs Vesper with these settings (beside a monthly.db3 the test
    // may have made already) and starts it with these options.
    // `wrapper`, when given, is the command the program is started through
    // (its name and arguments come last).
    void launch(const QByteArray& settings, const QStringList& arguments,
                const std::function<void()>& beforeStart = {}, const QStringList& wrapper = {})
    {
        const QString program = folder_.file(QStringLiteral("vesper"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VESPER_EXECUTABLE), program));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        ASSERT_TRUE(folder_.copyInstalled(QStringLiteral("d.db3")));
        if (!QFile::exists(folder_.file(QStringLiteral("monthly.db3"))))
            ASSERT_TRUE(folder_.copyInstalled(QStringLiteral("monthly.db3")));
        ASSERT_TRUE(folder_.write(QStringLiteral("config.ini"), settings));
        if (beforeStart)
            beforeStart();

        vesper_ = std::make_unique<QProcess>();
        vesper_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        vesper_->setProcessEnvironment(environment());
        vesper_->setProcessChannelMode(QProcess::ForwardedChannels);
        if (wrapper.isEmpty())
            vesper_->start(program, arguments);
        else
            vesper_->start(wrapper.constFirst(), wrapper.mid(1) + QStringList{program} + arguments);
        ASSERT_TRUE(vesper_->waitForStarted(10000));
    }

    // A second start of the installed program, as a terminal runs it; its
    // exit status, or -1 when it had not ended after `limitMs`.
    int runAgain(const QStringList& arguments, QString* output = nullptr, int limitMs = 15000)
    {
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(folder_.file(QStringLiteral("vesper")), arguments);
        if (!second.waitForFinished(limitMs)) {
            second.kill();
            second.waitForFinished(5000);
            return -1;
        }
        if (output)
            *output = QString::fromLocal8Bit(second.readAllStandardOutput() + second.readAllStandardError());
        return second.exitCode();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_x->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), mocks.systemBusAddress());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mocks.sessionBusAddress());
        return env;
    }

    bool poweredOff() const { return mocks.logindCalls().contains(QStringLiteral("PowerOff(true)")); }

    TempFolder folder_{TempFolder::OnDisk};
    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> vesper_;
    static inline QString xError_;
};

}  // namespace testing_support
