#include "platform/UrlOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QUrl>

namespace platform {

namespace {

// A path on disk must become a file:// address; anything else is taken as
// the user would type it in a browser ("www.example.org" gains its scheme).
QUrl toUrl(const QString& address)
{
    if (QDir::isAbsolutePath(address) || QFileInfo::exists(address))
        return QUrl::fromLocalFile(QFileInfo(address).absoluteFilePath());
    return QUrl::fromUserInput(address);
}

class LinuxUrlOpener final : public UrlOpener {
public:
    bool open(const std::string& address) override
    {
        // xdg-open is reached through the desktop services of the running
        // application; without one there is nobody to ask.
        if (address.empty() || !QGuiApplication::instance())
            return false;
        const QUrl url = toUrl(QString::fromStdString(address));
        if (!url.isValid())
            return false;
        return QDesktopServices::openUrl(url);
    }
};

}  // namespace

UrlOpener& systemUrlOpener()
{
    static LinuxUrlOpener opener;
    return opener;
}

}  // namespace platform
