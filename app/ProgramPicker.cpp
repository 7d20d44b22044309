/*
 * Builds a dialog that lists running processes, narrows them by name and gives the chosen row as
 * text. Refresh fills the list from the ProcessList and marks rows that have a title with
 * WindowRole, which ProgramItem reads when sorting. Filtering hides rows without removing them, so
 * the list keeps the whole of the last reading, and Chosen counts equal names over all of it. No
 * result is stored: Chosen works from the row that is current when it is called.
 */
#include "app/ProgramPicker.h"

#include "app/TitleBar.h"
#include "platform/WindowFrames.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

// A row that keeps the programs with a window above the rest, in either
// direction of any column's sort.
class ProgramItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // For a descending sort Qt swaps the operands, so the greater row lands higher. A row with a
    // window must therefore be less in ascending order and greater in descending: compared with a
    // windowless row, it gives true in the first case and false in the second. Rows alike in this
    // are ordered by the sorted column.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const bool mine = data(0, ProgramPicker::WindowRole).toBool();
        const bool theirs = other.data(0, ProgramPicker::WindowRole).toBool();
        if (mine != theirs) {
            const QTreeWidget* list = treeWidget();
            const bool ascending = !list || list->header()->sortIndicatorOrder() == Qt::AscendingOrder;
            return ascending ? mine : theirs;
        }
        return QTreeWidgetItem::operator<(other);
    }
};

}  // namespace

ProgramPicker::ProgramPicker(platform::ProcessList& processes, QWidget* parent, Frame frame)
    : QDialog(parent), processes_(processes)
{
    setWindowTitle(tr("选择程序"));
    // Set before any TitleBar is made, since it reads these flags: without the minimise hint it
    // makes just a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    const bool ownBar = frame == Frame::Own || !platform::windowFramesProvided();
    // The contents live in a body, so that a title bar of our own can go
    // above them.
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    auto* top = new QHBoxLayout;
    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText(tr("按名称筛选"));
    filter_->setClearButtonEnabled(true);
    auto* refresh = new QPushButton(tr("刷新"), this);
    // Push buttons in a dialog are auto-default, so Enter could otherwise press this one instead
    // of OK.
    refresh->setAutoDefault(false);
    top->addWidget(filter_, 1);
    top->addWidget(refresh);
    layout->addLayout(top);

    list_ = new QTreeWidget(this);
    list_->setRootIsDecorated(false);
    list_->setSortingEnabled(true);
    list_->setAllColumnsShowFocus(true);
    list_->setHeaderLabels({tr("程序"), tr("进程号"), tr("窗口标题")});
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    layout->addWidget(buttons);
    if (ownBar) {
        // The bar takes a window of fixed size.
        body->setGeometry(0, 0, Width, Height);
        // TitleBar reads this size, moves the body down by 28 and fixes the window at 560 by 448.
        // The dialog itself gets no layout here, as one would put the body back at the top, under
        // the bar.
        setFixedSize(Width, Height);
        new TitleBar(this);
    } else {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(body);
        resize(Width, Height);
    }

    connect(refresh, &QPushButton::clicked, this, &ProgramPicker::Refresh);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    // A row hidden by the filter can stay current without any change signal, so the filter's
    // handler calls this too.
    auto okEnabled = [this, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(list_->currentItem() && !list_->currentItem()->isHidden());
    };
    connect(list_, &QTreeWidget::currentItemChanged, this, okEnabled);
    connect(filter_, &QLineEdit::textChanged, this, [this, okEnabled](const QString& text) {
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list_->topLevelItem(i);
            item->setHidden(!item->text(0).contains(text, Qt::CaseInsensitive));
        }
        okEnabled();
    });
    Refresh();
    okEnabled();
}

void ProgramPicker::Refresh()
{
    // Read before clear() deletes the items. The process id finds the row again, as names may
    // repeat; an empty string matches no row.
    const QString kept = list_->currentItem() ? list_->currentItem()->text(1) : QString();
    list_->clear();
    for (const platform::ProcessInfo& process : processes_.running()) {
        auto* item = new ProgramItem(list_);
        item->setText(0, QString::fromStdString(process.name));
        if (!process.title.empty()) {
            item->setData(0, WindowRole, true);
            QFont bold = item->font(0);
            bold.setBold(true);
            for (int column = 0; column < 3; ++column)
                item->setFont(column, bold);
            item->setToolTip(0, tr("有窗口的程序"));
        }
        // Sorted as numbers, shown as text.
        item->setData(1, Qt::DisplayRole, static_cast<qlonglong>(process.pid));
        item->setText(2, QString::fromStdString(process.title));
        // Comes before setCurrentItem, whose change signal runs okEnabled, which looks at the
        // hidden state.
        item->setHidden(!filter_->text().isEmpty() && !item->text(0).contains(filter_->text(), Qt::CaseInsensitive));
        if (item->text(1) == kept)
            list_->setCurrentItem(item);
    }
    list_->setColumnHidden(2, !processes_.knowsTitles());
    // Moves the header's sort indicator as well, so a refresh drops the sort the user picked.
    list_->sortItems(0, Qt::AscendingOrder);
}

// With two rows named "python" the result is the process id of the current one; a single "python"
// gives the name, and a single "1234" gives its process id. Empty when no row is current.
QString ProgramPicker::Chosen() const
{
    const QTreeWidgetItem* item = list_->currentItem();
    if (!item)
        return {};
    const QString name = item->text(0);
    int sameName = 0;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        sameName += list_->topLevelItem(i)->text(0) == name ? 1 : 0;
    // A name of digits alone would be read back as a process id.
    bool digitsOnly = !name.isEmpty();
    for (const QChar c : name)
        digitsOnly = digitsOnly && c.isDigit();
    return sameName == 1 && !digitsOnly ? name : item->text(1);
}
