#pragma once

#include <QMenu>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QPushButton;
class QWidget;
class VesperCore;

// The presets ("常用") where the window and the tray offer them: beside
// 开始, a menu to apply one, save the current choices as one, or delete
// one; in the tray's menu, a list of them of which one click applies and
// starts. The menus are filled afresh each time they open, so a preset
// saved from the command line shows at once.
class PresetMenu : public QObject {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("常用");
    static inline const QString SaveCaption = QStringLiteral("将当前设置保存为…");
    static inline const QString DeleteCaption = QStringLiteral("删除");

    using Notice = std::function<void(const QString&)>;
    PresetMenu(VesperCore& core, QWidget& window, Notice notice, QObject* parent = nullptr);
    ~PresetMenu() override;

    // Gives `button` the window's menu and adds the list to `trayMenu`
    // (either may be null).
    void Attach(QPushButton* button, QMenu* trayMenu);
    QMenu* WindowMenu() const { return windowMenu_; }
    QMenu* TrayMenu() const { return trayMenu_; }

    // What the items do; false when it could not be done, which was told.
    bool Apply(const QString& name, bool start);
    bool SaveCurrentAs(const QString& name);
    bool Remove(const QString& name);

private:
    void FillWindowMenu();
    void FillTrayMenu();
    void AskNameAndSave();
    // The presets that can be read now, telling each damaged one once.
    QStringList Names();

    VesperCore& core_;
    QWidget& window_;
    Notice notice_;
    std::unique_ptr<QMenu> ownedMenu_;
    QMenu* windowMenu_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    QSet<QString> toldDamaged_;
};
