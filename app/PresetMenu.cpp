/*
 * Fills a button's menu and a submenu of the tray's menu with the stored presets, and carries out
 * what their items ask. Both menus are rebuilt from the store on aboutToShow, and every operation
 * opens the store afresh by the path from the core's actions, so the only thing remembered here
 * about presets is which damaged ones were already reported. Items in the window's menu apply a
 * preset without starting the timer, those in the tray's also start it. Apply, SaveCurrentAs and
 * Remove report a failure through the notice and return false.
 */
#include "app/PresetMenu.h"

#include "app/VesperCore.h"
#include "firing/Presets.h"
#include "firing/TriggerSet.h"

#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A long name is elided in the menus only; the stored name is kept whole.
QString Shown(const QString& name)
{
    // A name of 40 UTF-16 units stays as it is; one of 41 becomes its first 40 and the ellipsis.
    return name.size() > 40 ? name.left(40) + QStringLiteral("…") : name;
}

}  // namespace

// The notice may be empty: it is tested before each call, and the results are returned all the
// same.
PresetMenu::PresetMenu(VesperCore& core, QWidget& window, Notice notice, QObject* parent)
    : QObject(parent), core_(core), window_(window), notice_(std::move(notice))
{
}

PresetMenu::~PresetMenu() = default;

void PresetMenu::Attach(QPushButton* button, QMenu* trayMenu)
{
    if (button) {
        // Of no widget: the window's own context menu is the one found among
        // its children.
        ownedMenu_ = std::make_unique<QMenu>(Caption);
        windowMenu_ = ownedMenu_.get();
        connect(windowMenu_, &QMenu::aboutToShow, this, &PresetMenu::FillWindowMenu);
        // Filled once now as well, so that the keyboard and tests find the
        // items before the menu was ever opened.
        FillWindowMenu();
        button->setMenu(windowMenu_);
    }
    if (trayMenu) {
        // Owned by the tray's menu as its parent, unlike the window's menu, which ownedMenu_
        // holds.
        trayMenu_ = new QMenu(Caption, trayMenu);
        connect(trayMenu_, &QMenu::aboutToShow, this, &PresetMenu::FillTrayMenu);
        FillTrayMenu();
        // Above the last item, Exit, with the timer's own items.
        QAction* last = trayMenu->actions().isEmpty() ? nullptr : trayMenu->actions().constLast();
        // With a null `last`, as when the tray's menu is empty, insertMenu appends.
        trayMenu->insertMenu(last, trayMenu_);
    }
}

QStringList PresetMenu::Names()
{
    const PresetStore::Listing listing = PresetStore(core_.Actions().Path()).ReadAll();
    if (!listing.ok() && notice_)
        notice_(tr("无法读取常用设置：%1").arg(listing.error));
    for (const QString& name : listing.damaged) {
        if (toldDamaged_.contains(name))
            continue;
        // Remembered for the life of this object, since Names runs at each opening of a menu and
        // would otherwise repeat the message each time.
        toldDamaged_.insert(name);
        if (notice_)
            notice_(tr("常用设置“%1”已损坏，已跳过。").arg(name));
    }
    QStringList names;
    for (const Preset& preset : listing.presets)
        names << preset.name;
    return names;
}

void PresetMenu::FillWindowMenu()
{
    windowMenu_->clear();
    const QStringList names = Names();
    for (const QString& name : names) {
        QAction* item = windowMenu_->addAction(Shown(name));
        // The full name travels with the item, because its text may be elided and two long names
        // can look alike.
        item->setData(name);
        // The name is captured by value: the list it comes from is gone by the time the item is
        // clicked.
        connect(item, &QAction::triggered, this, [this, name] { Apply(name, false); });
    }
    if (names.isEmpty())
        windowMenu_->addAction(tr("（还没有常用设置）"))->setEnabled(false);
    windowMenu_->addSeparator();
    connect(windowMenu_->addAction(SaveCaption), &QAction::triggered, this, &PresetMenu::AskNameAndSave);
    QMenu* remove = windowMenu_->addMenu(DeleteCaption);
    remove->setEnabled(!names.isEmpty());
    for (const QString& name : names) {
        QAction* item = remove->addAction(Shown(name));
        item->setData(name);
        connect(item, &QAction::triggered, this, [this, name] {
            const auto answer = QMessageBox::question(&window_, tr("删除常用设置"),
                                                      tr("删除常用设置“%1”？").arg(name));
            // The menu itself is not touched here; the deleted preset drops out when the menu is
            // next filled.
            if (answer == QMessageBox::Yes)
                Remove(name);
        });
    }
}

void PresetMenu::FillTrayMenu()
{
    trayMenu_->clear();
    const QStringList names = Names();
    for (const QString& name : names) {
        QAction* item = trayMenu_->addAction(Shown(name));
        item->setData(name);
        connect(item, &QAction::triggered, this, [this, name] { Apply(name, true); });
    }
    if (names.isEmpty())
        trayMenu_->addAction(tr("（还没有常用设置）"))->setEnabled(false);
}

bool PresetMenu::Apply(const QString& name, bool start)
{
    Preset preset;
    QString error;
    if (!PresetStore(core_.Actions().Path()).Find(name, preset, error)) {
        if (notice_)
            notice_(error);
        return false;
    }
    // ApplyPreset answers with the reason it failed, so an empty string means success.
    const QString why = ApplyPreset(core_.Timer(), core_.Actions(), preset, start);
    if (!why.isEmpty() && notice_)
        notice_(why);
    return why.isEmpty();
}

bool PresetMenu::SaveCurrentAs(const QString& name)
{
    // A preset that would be refused each time it is used is not kept.
    const TimerChoices& choices = core_.Choices();
    // Only trigger kinds are asked whether they are available; choices of other kinds go straight
    // to the store.
    if (TriggerSet::IsTriggerKind(choices.Effective())) {
        if (const QString why = core_.Timer().Unavailable(choices); !why.isEmpty()) {
            if (notice_)
                notice_(tr("无法保存常用设置：%1").arg(why));
            return false;
        }
    }
    QString error;
    if (!PresetStore(core_.Actions().Path()).Save(name, core_.Choices(), error)) {
        if (notice_)
            notice_(tr("无法保存常用设置：%1").arg(error));
        return false;
    }
    return true;
}

bool PresetMenu::Remove(const QString& name)
{
    QString error;
    if (!PresetStore(core_.Actions().Path()).Remove(name, error)) {
        if (notice_)
            notice_(tr("无法删除常用设置：%1").arg(error));
        return false;
    }
    return true;
}

void PresetMenu::AskNameAndSave()
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(&window_, tr("保存常用设置"), tr("名称："), QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    // Checked before the question about replacing, so the user is not asked to confirm a name that
    // is then refused.
    if (const QString refusal = PresetStore::NameRefusal(name); !refusal.isEmpty()) {
        if (notice_)
            notice_(refusal);
        return;
    }
    // Read from the store again rather than from the menu, so a preset saved elsewhere since the
    // menu opened is also noticed. Any answer but Yes, closing the box included, leaves the stored
    // one as it was.
    if (Names().contains(name)
        && QMessageBox::question(&window_, tr("保存常用设置"), tr("已有名为“%1”的常用设置，要替换吗？").arg(name))
               != QMessageBox::Yes)
        return;
    // The result can be ignored, as SaveCurrentAs has already told the user of a failure.
    SaveCurrentAs(name);
}
