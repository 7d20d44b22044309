#include "app/AboutDlg.h"

#include "app/TitleBar.h"
#include "cli/CommandLine.h"
#include "controls/DialogTemplate.h"
#include "controls/HyperLink.h"
#include "platform/ExecutablePath.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

QString GuidePath(const std::string& folder)
{
    // One separator throughout, the system's own: on Windows a folder given
    // the Qt way ("C:/Users/...") still makes a path written as Windows
    // writes paths, for the link the user reads and the page that opens.
    QString path = QDir::fromNativeSeparators(QString::fromStdString(folder));
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return QDir::toNativeSeparators(path + QStringLiteral("guide/index.html"));
}

QString PromotionAddress(const std::string& folder)
{
    const QString path = GuidePath(folder);
    return QFileInfo(path).isFile() ? path : QString();
}

CAboutDlg::CAboutDlg(const std::string& folder, platform::UrlOpener* opener, QWidget* owner)
    : QDialog(owner)
{
    DialogBuilder builder;
    builder.registerClass(QStringLiteral("CHyperLink"), [](const ControlTemplate&, QWidget* parent) {
        return new CHyperLink(parent);
    });
    controls_ = builder.build(DialogTemplate::load(100), this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    TitleBar::AddWhereMissing(this);

    if (auto* description = qobject_cast<QLabel*>(Control(IDC_DESCRIPTION))) {
        description->setText(Description);
        // Chinese glyphs are wider than the template's average character;
        // the line may run on towards the right edge rather than be cut.
        const int room = width() - description->x();
        description->resize(qMin(qMax(description->width(), description->sizeHint().width()), room),
                            description->height());
    }

    // The version stands after the name, so that the two read as
    // `vesper --version` prints them.
    for (QLabel* name : findChildren<QLabel*>()) {
        if (name->text() != QLatin1String("Vesper"))
            continue;
        auto* version = new QLabel(Version(), this);
        version->setObjectName(QStringLiteral("version"));
        version->setFont(name->font());
        version->adjustSize();
        version->move(name->x() + name->fontMetrics().horizontalAdvance(QStringLiteral("Vesper ")), name->y());
        break;
    }

    link_ = qobject_cast<CHyperLink*>(Control(IDC_LINK));
    if (link_) {
        link_->SetUrlOpener(opener);
        link_->setText(LinkCaption);
        // A guide that is not installed leaves the link with nothing to open;
        // its caption alone must not be taken for an address.
        link_->SetLinkTarget(PromotionAddress(folder));
    }

    if (auto* ok = qobject_cast<QPushButton*>(Control(IDOK_BUTTON))) {
        ok->setDefault(true);
        ok->setFocus();
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    // Shown with an owner, a dialog is centred on it when it first appears.
}

CAboutDlg::~CAboutDlg() = default;

QString CAboutDlg::Version()
{
    const QString text = CommandLine::VersionText().trimmed();
    const QString name = QStringLiteral("Vesper ");
    return text.startsWith(name) ? text.mid(name.size()) : text;
}

QWidget* CAboutDlg::Control(int id) const
{
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}
