#pragma once

#include <QColor>
#include <QComboBox>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QRect;

// A drop-down list whose entries show a small image and their text in
// columns split by thin grey lines. Column 0 is the entry's own text; the
// texts of later columns, the image and the colour live in a record that the
// entry owns and that goes away with it.
class CComboBoxSuper : public QComboBox {
    Q_OBJECT

public:
    struct ItemRecord {
        QColor textColour = Qt::black;  // when the entry is not selected
        int imageIndex = -1;            // -1: no image
        QMap<int, QString> columnTexts; // columns 1 and up
    };

    // The model role that holds an entry's record; Qt::UserRole stays free
    // for the owner's own data.
    static constexpr int RecordRole = Qt::UserRole + 0x100;

    static constexpr int DefaultColumnCount = 100;
    static constexpr int DefaultColumnWidth = 50;

    explicit CComboBoxSuper(QWidget* parent = nullptr);
    ~CComboBoxSuper() override;

    void ResizeColumns(int count);
    void SetColumnPixels(int column, int width);
    void SetEntryImage(int item, int image);
    void SetEntryColumnText(int item, int column, const QString& text);
    void SetEntryTextColour(int item, const QColor& colour);

    int ColumnCount() const { return static_cast<int>(columnWidths_.size()); }
    int ColumnPixels(int column) const;

    // The images entries refer to by index. Image 0 sets the text indent of
    // every entry, so entries line up whether or not they have an image.
    void SetImageList(const QList<QPixmap>& images);
    const QList<QPixmap>& ImageList() const { return images_; }
    void SetShowImages(bool show);
    bool ShowImages() const { return showImages_; }

    // The entry's record, or nothing when no setter has touched the entry.
    std::shared_ptr<const ItemRecord> EntryRecord(int item) const;

    // Draws entry `item` into `rect`; shared by the drop-down list and the
    // closed box so both look alike.
    void DrawItem(QPainter& painter, const QRect& rect, int item, bool selected) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<ItemRecord> recordFor(int item);
    void repaintAll();

    std::vector<int> columnWidths_;
    QList<QPixmap> images_;
    bool showImages_ = true;
};
