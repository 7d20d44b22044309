#pragma once

// A private X server for black-box tests of the real program, with
// xdotool to move its pointer and read its windows.
#include "power/DbusMockFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <csignal>
#include <sys/prctl.h>

namespace testing_support {

class XServer {
public:
    bool start(QString& error)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            error = QStringLiteral("Xvfb and xdotool are needed (scripts/install-deps.sh installs them)");
            return false;
        }
        server_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // -displayfd prints the number of a free display once it listens;
        // -noreset keeps the server as it is when a client (xdotool) leaves.
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        if (!server_.waitForStarted(10000)) {
            error = server_.errorString();
            return false;
        }
        QByteArray printed;
        const bool ready = waitUntil(
            [&] {
                printed += server_.readAllStandardOutput();
                return printed.contains('\n');
            },
            20000);
        if (!ready) {
            error = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(server_.readAllStandardError());
            return false;
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(printed.trimmed());
        // On a busy machine the number comes before the server answers.
        if (!waitUntil([this] { return !xdotool({QStringLiteral("getdisplaygeometry")}).isEmpty(); }, 20000)) {
            error = QStringLiteral("Xvfb on %1 does not answer").arg(display_);
            return false;
        }
        return true;
    }

    ~XServer() { stop(); }

    // The server goes away, as when the user's X session ends under the
    // programs on it.
    void stop()
    {
        server_.kill();
        server_.waitForFinished(5000);
    }

    const QString& display() const { return display_; }

    // xdotool's answer, trimmed; empty when it failed.
    QString xdotool(const QStringList& arguments) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return {};
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // The names of the visible windows.
    QStringList windowNames() const
    {
        QStringList names;
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), QStringLiteral(".")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids)
            names << xdotool({QStringLiteral("getwindowname"), id});
        return names;
    }

private:
    QProcess server_;
    QString display_;
};

}  // namespace testing_support
