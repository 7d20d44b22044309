#pragma once

// A real program for the watcher and the list to find: a copy of sleep
// under a name no other process on the machine has, killed with the test
// process should that crash.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include <signal.h>
#include <sys/prctl.h>

namespace testing_support {

class ChildProgram {
public:
    explicit ChildProgram(const QString& name = QStringLiteral("vtnap%1").arg(QCoreApplication::applicationPid()))
        : name_(name)
    {
        path_ = folder_.filePath(name_);
        if (!QFile::exists(path_))
            QFile::copy(QStringLiteral("/bin/sleep"), path_);
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ExeOwner);
    }

    ~ChildProgram() { kill(); }

    // Starts one more copy; its process id, or 0.
    qint64 start()
    {
        auto process = std::make_unique<QProcess>();
        process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process->start(path_, {QStringLiteral("600")});
        if (!process->waitForStarted(5000))
            return 0;
        const qint64 pid = process->processId();
        processes_.push_back(std::move(process));
        return pid;
    }

    // Kills the copy with this id and waits until it is gone and collected.
    void kill(qint64 pid)
    {
        for (auto& process : processes_) {
            if (process->processId() == pid) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void kill()
    {
        for (auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        processes_.clear();
    }

    QString name() const { return name_; }

private:
    QTemporaryDir folder_;
    QString name_;
    QString path_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

}  // namespace testing_support
