#include "controls/AccessibleControls.h"

#include "controls/XTabCtrl.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QVariant>
#include <QWidget>

#include <map>

namespace {

const char* const kRole = "vesperAccessibleRole";
const char* const kValue = "vesperAccessibleValue";

// A control drawn by this program: its role and value come from the
// control, its name from its accessible name as for any widget.
class SelfDrawn : public QAccessibleWidget {
public:
    explicit SelfDrawn(QWidget* control)
        : QAccessibleWidget(control, static_cast<QAccessible::Role>(control->property(kRole).toInt()))
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return accessible_controls::Value(widget());
        QString text = QAccessibleWidget::text(t);
        // A label drawn by us (the link) is named by its caption, as
        // Qt's own labels are.
        if (t == QAccessible::Name && text.isEmpty())
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                text = label->text();
        // The value is text (the digits shown, the day under the keyboard,
        // the address), not a number: screen readers on Linux read it as
        // the description, which AT-SPI carries for every role.
        if (t == QAccessible::Description && text.isEmpty())
            text = accessible_controls::Value(widget());
        return text;
    }
};

class TabList;

// One tab of the tab bar: a page tab that is selected, or greyed, as drawn.
class TabItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabItem(CXTabCtrl* bar, int index) : bar_(bar), index_(index) {}

    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return bar_->tabText(index_);
        if (t == QAccessible::Description && !bar_->TabEnabled(index_))
            return QStringLiteral("计时中不可更改");
        return {};
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        const bool enabled = bar_->isEnabled() && bar_->TabEnabled(index_);
        s.disabled = !enabled;
        s.selectable = enabled;
        s.selected = bar_->currentIndex() == index_;
        s.focusable = enabled;
        s.focused = s.selected && bar_->hasFocus();
        s.invisible = !bar_->isVisible();
        return s;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = bar_->tabRect(index_);
        return QRect(bar_->mapToGlobal(local.topLeft()), local.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return isValid() && bar_->TabEnabled(index_) ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid() && bar_->TabEnabled(index_))
            bar_->SetCurSel(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<CXTabCtrl> bar_;
    int index_;
};

// The tab bar with its tabs, followed by the pages it hosts: Qt's own
// tab bar lists only the tabs, which left the pages out of the tree.
class TabList : public QAccessibleWidget {
public:
    explicit TabList(CXTabCtrl* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}

    ~TabList() override
    {
        for (const auto& [index, id] : tabs_)
            QAccessible::deleteAccessibleInterface(id);
    }

    CXTabCtrl* bar() const { return static_cast<CXTabCtrl*>(object()); }

    int childCount() const override { return bar()->count() + static_cast<int>(Pages().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const int tabs = bar()->count();
        if (index < 0)
            return nullptr;
        if (index < tabs) {
            auto it = tabs_.find(index);
            if (it == tabs_.end()) {
                QAccessibleInterface* item = new TabItem(bar(), index);
                it = tabs_.emplace(index, QAccessible::registerAccessibleInterface(item)).first;
            }
            return QAccessible::accessibleInterface(it->second);
        }
        const std::vector<QWidget*> pages = Pages();
        const auto page = static_cast<std::size_t>(index - tabs);
        return page < pages.size() ? QAccessible::queryAccessibleInterface(pages[page]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return bar()->tabText(bar()->currentIndex());
        return QAccessibleWidget::text(t);
    }

private:
    std::vector<QWidget*> Pages() const
    {
        std::vector<QWidget*> pages;
        for (int i = 0; i < bar()->count(); ++i) {
            if (QWidget* page = bar()->Page(i))
                pages.push_back(page);
        }
        return pages;
    }

    mutable std::map<int, QAccessible::Id> tabs_;
};

// A drop-down list named by its label or accessible name. Qt's own face
// for a list on Linux gives the chosen entry as its name, so a reader
// heard "关机" where it should hear "动作: 关机".
class ListBox : public QAccessibleWidget {
public:
    explicit ListBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* box() const { return static_cast<QComboBox*>(object()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        if (t == QAccessible::Name) {
            // The label's mnemonic mark is no part of the name.
            static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
            return QAccessibleWidget::text(t).remove(mnemonic);
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && box()->view() && child->object() == box()->view() ? 0 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view() && box()->view()->isVisible();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == showMenuAction() || name == pressAction())
            box()->showPopup();
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("CXTabCtrl"))
        return new TabList(static_cast<CXTabCtrl*>(widget));
    if (className == QLatin1String("QComboBox") && !static_cast<QComboBox*>(widget)->isEditable())
        return new ListBox(static_cast<QComboBox*>(widget));
    // Asked once for each class up the hierarchy: answered for the most
    // derived one only, where the role was set.
    if (widget->property(kRole).isValid() && className == QLatin1String(widget->metaObject()->className()))
        return new SelfDrawn(widget);
    return nullptr;
}

}  // namespace

namespace accessible_controls {

void Install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&Factory);
}

void SetRole(QWidget* control, QAccessible::Role role)
{
    control->setProperty(kRole, static_cast<int>(role));
}

void SetValue(QWidget* control, const QString& value)
{
    if (Value(control) == value)
        return;
    control->setProperty(kValue, value);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(control, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString Value(const QWidget* control)
{
    return control->property(kValue).toString();
}

}  // namespace accessible_controls
