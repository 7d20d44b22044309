#include "controls/ComboBoxSuper.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <algorithm>

namespace {

using RecordPtr = std::shared_ptr<CComboBoxSuper::ItemRecord>;

const QColor kSeparatorGrey(220, 220, 220);

// The list's entries are drawn by the combo box itself; this only forwards.
class SuperItemDelegate final : public QStyledItemDelegate {
public:
    explicit SuperItemDelegate(CComboBoxSuper* combo)
        : QStyledItemDelegate(combo)
        , combo_(combo)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        combo_->DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // An image taller than a line of text would otherwise be cut off.
        int tallest = 0;
        for (const QPixmap& image : combo_->ImageList())
            tallest = std::max(tallest, qRound(image.deviceIndependentSize().height()));
        if (combo_->ShowImages())
            size.setHeight(std::max(size.height(), tallest));
        return size;
    }

private:
    CComboBoxSuper* combo_;
};

}  // namespace

CComboBoxSuper::CComboBoxSuper(QWidget* parent)
    : QComboBox(parent)
    , columnWidths_(DefaultColumnCount, DefaultColumnWidth)
{
    setItemDelegate(new SuperItemDelegate(this));
}

// Records sit in the model as shared pointers, so the model frees them with
// their entries; nothing is left to do here.
CComboBoxSuper::~CComboBoxSuper() = default;

void CComboBoxSuper::ResizeColumns(int count)
{
    if (count < 0)
        return;
    columnWidths_.resize(static_cast<std::size_t>(count), DefaultColumnWidth);
    repaintAll();
}

void CComboBoxSuper::SetColumnPixels(int column, int width)
{
    if (column < 0 || column >= ColumnCount())
        return;
    columnWidths_[static_cast<std::size_t>(column)] = width;
    repaintAll();
}

int CComboBoxSuper::ColumnPixels(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return 0;
    return columnWidths_[static_cast<std::size_t>(column)];
}

void CComboBoxSuper::SetEntryImage(int item, int image)
{
    RecordPtr record = recordFor(item);
    if (!record)
        return;
    record->imageIndex = image;
    repaintAll();
}

void CComboBoxSuper::SetEntryColumnText(int item, int column, const QString& text)
{
    RecordPtr record = recordFor(item);
    if (!record)
        return;
    record->columnTexts[column] = text;
    // Column texts are set while the list is being filled; the owner repaints
    // once it is done, so each text does not cost a repaint.
}

void CComboBoxSuper::SetEntryTextColour(int item, const QColor& colour)
{
    RecordPtr record = recordFor(item);
    if (!record)
        return;
    record->textColour = colour;
    repaintAll();
}

void CComboBoxSuper::SetImageList(const QList<QPixmap>& images)
{
    images_ = images;
    repaintAll();
}

void CComboBoxSuper::SetShowImages(bool show)
{
    showImages_ = show;
    repaintAll();
}

std::shared_ptr<const CComboBoxSuper::ItemRecord> CComboBoxSuper::EntryRecord(int item) const
{
    if (item < 0 || item >= count())
        return nullptr;
    return itemData(item, RecordRole).value<RecordPtr>();
}

std::shared_ptr<CComboBoxSuper::ItemRecord> CComboBoxSuper::recordFor(int item)
{
    if (item < 0 || item >= count())
        return nullptr;
    RecordPtr record = itemData(item, RecordRole).value<RecordPtr>();
    if (!record) {
        record = std::make_shared<ItemRecord>();
        setItemData(item, QVariant::fromValue(record), RecordRole);
    }
    return record;
}

void CComboBoxSuper::repaintAll()
{
    update();
    if (view())
        view()->viewport()->update();
}

void CComboBoxSuper::DrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const
{
    if (item < 0 || item >= count())
        return;

    const QString text = itemText(item);
    const std::shared_ptr<const ItemRecord> record = EntryRecord(item);

    QColor textColour = palette().color(QPalette::Text);
    if (selected) {
        textColour = palette().color(QPalette::HighlightedText);
        painter.fillRect(rect, palette().color(QPalette::Highlight));
    } else {
        painter.fillRect(rect, palette().color(QPalette::Base));
    }

    QRect inner = rect.adjusted(1, 0, -1, 0);

    const bool imagesShown = !images_.isEmpty() && showImages_;
    if (imagesShown && record && record->imageIndex >= 0 && record->imageIndex < images_.size())
        painter.drawPixmap(inner.topLeft(), images_.at(record->imageIndex));
    // Every entry is indented, with an image or without, so the names form
    // one column.
    if (imagesShown)
        inner.setLeft(inner.left() + qRound(images_.first().deviceIndependentSize().width()));

    // Black is the colour a record starts with: on a selected entry it would
    // vanish into the highlight, so only a chosen colour replaces it there.
    if (record && (!selected || record->textColour != QColor(Qt::black)))
        textColour = record->textColour;

    painter.setFont(font());
    const int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

    if (ColumnCount() < 2) {
        painter.setPen(textColour);
        painter.drawText(inner, textFlags, text);
        return;
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    const int left = inner.left();
    int offset = 0;
    for (int column = 0; column < ColumnCount(); ++column) {
        const int width = columnWidths_[static_cast<std::size_t>(column)];
        const bool last = column == ColumnCount() - 1;
        if (!last) {
            painter.setPen(QPen(kSeparatorGrey, 0));
            painter.drawLine(left + offset + width, inner.top(), left + offset + width, inner.bottom());
        }
        const int textLeft = left + offset + 1;
        const int textRight = last ? inner.right() + 1 : left + offset + width;  // exclusive
        const QRect cell(textLeft, inner.top(), textRight - textLeft, inner.height());
        QString cellText;
        if (column == 0)
            cellText = text;
        else if (record)
            cellText = record->columnTexts.value(column);
        if (!cellText.isEmpty() && cell.width() > 0) {
            painter.setPen(textColour);
            painter.drawText(cell, textFlags, cellText);
        }
        offset += width;
    }
}

void CComboBoxSuper::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);

    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.save();
    painter.setClipRect(field);
    // As in the list, the chosen entry shows highlighted while the box has
    // the keyboard focus.
    DrawItem(painter, field, currentIndex(), hasFocus());
    painter.restore();
}
