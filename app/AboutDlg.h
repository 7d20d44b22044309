#pragma once

#include <QDialog>
#include <QString>

#include <map>
#include <string>

class CHyperLink;

namespace platform {
class UrlOpener;
}

// Caption of the main window's button 1029, which opens the user guide.
inline const QString PromotionCaption = QStringLiteral("使用说明");

// Where the user guide sits: guide/index.html in the executable's folder.
QString GuidePath(const std::string& folder);

// The address button 1029 opens: the user guide, or an empty text when it is
// not installed, so that the button opens nothing rather than an error page.
QString PromotionAddress(const std::string& folder);

// The about box: the program's icon and name, a line about what it does, a
// link to the user guide and OK. Shown modally over the main window, whose
// timers keep running underneath.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum Control {
        IDOK_BUTTON = 1,
        IDC_LINK = 1027,
        IDC_DESCRIPTION = 1028,
    };

    static inline const QString LinkCaption = QStringLiteral("Vesper 使用说明");
    static inline const QString Description = QStringLiteral("按时关机、重启、休眠或运行程序");

    // `folder` is the executable's folder, where the guide is installed;
    // `opener` opens the guide (nullptr: the system's) and must outlive the
    // box.
    CAboutDlg(const std::string& folder, platform::UrlOpener* opener, QWidget* owner);
    ~CAboutDlg() override;

    QWidget* Control(int id) const;
    CHyperLink* Link() const { return link_; }

    // The version `vesper --version` gives, without the program's name.
    static QString Version();

private:
    std::map<int, QWidget*> controls_;
    CHyperLink* link_ = nullptr;
};
