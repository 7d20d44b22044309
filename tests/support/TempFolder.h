#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace testing_support {

// A folder that stands in for the one beside the executable. It lives in
// memory where the system offers that, since every settings write is
// flushed to disk.
class TempFolder {
public:
    enum Where { InMemory, OnDisk };

    // On disk where a program is to be run from the folder: /dev/shm may
    // not allow that.
    explicit TempFolder(Where where = InMemory)
        : dir_(where == InMemory && QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/vesper-test-XXXXXX")
                                                              : QString())
    {
    }

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    std::string folder() const { return dir_.path().toStdString(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    std::string filePath(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }

    // Copies an installed data file (d.db3, monthly.db3) from the build.
    bool copyInstalled(const QString& name) const
    {
        return QFile::copy(QString::fromLocal8Bit(qgetenv("VESPER_TEST_DATA")) + "/" + name, file(name));
    }

    bool write(const QString& name, const QByteArray& content) const
    {
        QFile out(file(name));
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(content) == content.size();
    }

    QByteArray read(const QString& name) const
    {
        QFile in(file(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

}  // namespace testing_support
