#include "controls/DialogTemplate.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QWidget>

static void initResources()
{
    // The macro has to be expanded outside any namespace, which is why this is a file-level static
    // function. Repeated calls do no harm, so each load can make one.
    Q_INIT_RESOURCE(vesper);
}

// A resource that can't be opened gives a default template, the same way malformed JSON does; the
// caller gets no separate error.
DialogTemplate DialogTemplate::load(int id)
{
    initResources();
    QFile file(QStringLiteral(":/vesper/dialogs/%1.json").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromJson(file.readAll());
}

DialogTemplate DialogTemplate::fromJson(const QByteArray& json)
{
    DialogTemplate dialog;
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    dialog.id = root.value("id").toInt();
    dialog.caption = root.value("caption").toString();
    const QJsonArray size = root.value("size").toArray();
    dialog.size = QSize(size.at(0).toInt(), size.at(1).toInt());
    const QJsonObject font = root.value("font").toObject();
    dialog.fontFace = font.value("face").toString();
    dialog.fontPoints = font.value("points").toInt(9);
    for (const QJsonValue& value : root.value("controls").toArray()) {
        const QJsonObject c = value.toObject();
        ControlTemplate control;
        control.id = c.value("id").toInt(-1);
        control.kind = c.value("kind").toString();
        control.className = c.value("class").toString();
        control.caption = c.value("caption").toString();
        const QJsonArray r = c.value("rect").toArray();
        control.rect = QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt());
        for (const QJsonValue& word : c.value("style").toArray())
            control.style << word.toString();
        control.buddy = c.value("buddy").toInt(-1);
        control.name = c.value("name").toString();
        dialog.controls.push_back(control);
    }
    return dialog;
}

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Average letter width, rounded to nearest: 52 letters divided by 26 is twice the average, so
    // adding 1 before halving rounds. An advance of 390 gives 15, then 16 / 2 = 8 for an average
    // of 7.5.
    baseX_ = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    baseY_ = metrics.height();
}

QRect DialogUnits::toPixels(const QRect& units) const
{
    // Rounded the same way as the dialog manager's MulDiv.
    auto x = [this](int v) { return (v * baseX_ + 2) / 4; };
    auto y = [this](int v) { return (v * baseY_ + 4) / 8; };
    const int left = x(units.x());
    const int top = y(units.y());
    // Width and height are differences of converted edges, so neighbours that touch in units also
    // touch in pixels. With baseX_ 7, x 2 and width 1 run from 4 to 5, one pixel wide; converting
    // the width alone would give 2 and overlap the next control.
    return QRect(left, top, x(units.x() + units.width()) - left, y(units.y() + units.height()) - top);
}

QSize DialogUnits::toPixels(const QSize& units) const
{
    return toPixels(QRect(QPoint(0, 0), units)).size();
}

// The template's own face wins, then the first installed fallback. If none is installed, the
// application's default font is used at the template's point size.
QFont dialogFont(const DialogTemplate& dialog)
{
    const QStringList families = QFontDatabase::families();
    QStringList candidates{dialog.fontFace};
    // The same typeface may be listed under its Latin name, depending on the system.
    if (dialog.fontFace == QStringLiteral("宋体"))
        candidates << QStringLiteral("SimSun") << QStringLiteral("NSimSun");
    candidates << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("Noto Sans CJK SC")
               << QStringLiteral("Noto Sans SC") << QStringLiteral("WenQuanYi Zen Hei");
    for (const QString& family : candidates) {
        if (families.contains(family)) {
            QFont font(family);
            font.setPointSize(dialog.fontPoints);
            return font;
        }
    }
    QFont font;
    font.setPointSize(dialog.fontPoints);
    return font;
}

QString shortDateFormat(const QLocale& locale)
{
    // A date chosen for one year only must show that year whole: "yy"
    // alone would leave 1925 and 2025 looking alike.
    // A plain scan: a regular expression here would load its library into
    // every start of the window for this one replacement.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString whole;
    for (int i = 0; i < format.size();) {
        int run = 0;
        while (i + run < format.size() && format.at(i + run) == u'y')
            ++run;
        if (run == 0) {
            whole += format.at(i++);
            continue;
        }
        whole += run == 2 ? QStringLiteral("yyyy") : QString(run, u'y');
        i += run;
    }
    return whole;
}

// Registering a name again replaces the earlier factory.
void DialogBuilder::registerClass(const QString& className, Factory factory)
{
    factories_[className] = std::move(factory);
}

namespace {

#ifdef _WIN32
// A Windows check box or radio button answers a click anywhere in its
// rectangle, the blank after its caption included; Qt's own answer only
// over the mark and the caption's text, whose width follows the font.
template <typename Button>
class WholeRectButton final : public Button {
public:
    using Button::Button;

protected:
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};
using TemplateCheckBox = WholeRectButton<QCheckBox>;
using TemplateRadioButton = WholeRectButton<QRadioButton>;
#else
using TemplateCheckBox = QCheckBox;
using TemplateRadioButton = QRadioButton;
#endif

// Tab leaves a date or time picker as it leaves any other control; the
// arrows Left and Right move between its fields. Qt's pickers would take
// Tab for the next field, making a picker three stops of the order.
template <class Picker> class OneStopPicker : public Picker {
public:
    using Picker::Picker;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

QWidget* makePlainControl(const ControlTemplate& c, QWidget* parent)
{
    if (c.kind == QLatin1String("button")) {
        auto* button = new QPushButton(c.caption, parent);
        // Enter never presses a button in this program's windows.
        button->setAutoDefault(false);
        return button;
    }
    if (c.kind == QLatin1String("checkbox"))
        return new TemplateCheckBox(c.caption, parent);
    if (c.kind == QLatin1String("radio"))
        return new TemplateRadioButton(c.caption, parent);
    if (c.kind == QLatin1String("groupbox"))
        return new QGroupBox(c.caption, parent);
    if (c.kind == QLatin1String("combobox"))
        return new QComboBox(parent);
    if (c.kind == QLatin1String("edit"))
        return new QLineEdit(c.caption, parent);
    if (c.kind == QLatin1String("spinbox")) {
        auto* box = new QSpinBox(parent);
        if (c.hasStyle("right"))
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return box;
    }
    if (c.kind == QLatin1String("timepicker")) {
        auto* picker = new OneStopPicker<QTimeEdit>(parent);
        picker->setDisplayFormat(QStringLiteral("H:mm:ss"));
        if (c.hasStyle("right"))
            picker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return picker;
    }
    if (c.kind == QLatin1String("datepicker")) {
        auto* picker = new OneStopPicker<QDateEdit>(parent);
        picker->setDisplayFormat(shortDateFormat(QLocale()));
        picker->setCalendarPopup(true);
        return picker;
    }
    if (c.kind == QLatin1String("icon")) {
        auto* label = new QLabel(parent);
        label->setPixmap(QIcon(QStringLiteral(":/vesper/icons/%1.png").arg(c.caption)).pixmap(32, 32));
        return label;
    }
    auto* label = new QLabel(c.caption, parent);
    if (c.hasStyle("noprefix"))
        label->setTextFormat(Qt::PlainText);
    return label;
}

// Tab reaches a group of radio buttons once, on the one that is checked,
// as in any dialog of the desktop; the others take the focus by the
// arrows or a click.
void MakeOneTabStop(const std::vector<QRadioButton*>& group)
{
    if (group.empty())
        return;
    const auto update = [group] {
        QRadioButton* stop = group.front();
        for (QRadioButton* button : group) {
            if (button->isChecked())
                stop = button;
        }
        for (QRadioButton* button : group)
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    };
    for (QRadioButton* button : group)
        QObject::connect(button, &QAbstractButton::toggled, button, update);
    update();
}

}  // namespace

std::map<int, QWidget*> DialogBuilder::build(const DialogTemplate& dialog, QWidget* host) const
{
    const QFont font = dialogFont(dialog);
    host->setFont(font);
    const DialogUnits units(font);
    if (!dialog.caption.isEmpty())
        host->setWindowTitle(dialog.caption);

    std::map<int, QWidget*> byId;
    QWidget* previous = nullptr;
    std::vector<QWidget*> frames;
    std::vector<std::pair<QLabel*, int>> labels;
    std::vector<std::vector<QRadioButton*>> radioGroups;
    for (const ControlTemplate& c : dialog.controls) {
        QWidget* widget = nullptr;
        const auto factory = factories_.find(c.className);
        if (!c.className.isEmpty() && factory != factories_.end())
            widget = factory->second(c, host);
        if (!widget)
            widget = makePlainControl(c, host);
        widget->setObjectName(QStringLiteral("control%1").arg(c.id));
        widget->setProperty("controlId", c.id);
        if (!c.name.isEmpty())
            widget->setAccessibleName(c.name);

        QRect rect = units.toPixels(c.rect);
        // A drop-down list's template height includes its open list; the
        // closed box is as tall as its own text needs.
        if (c.kind == QLatin1String("combobox"))
            rect.setHeight(widget->sizeHint().height());
        widget->setGeometry(rect);

        if (c.kind == QLatin1String("groupbox"))
            frames.push_back(widget);
        if (auto* label = qobject_cast<QLabel*>(widget); label && c.buddy != -1)
            labels.emplace_back(label, c.buddy);
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            if (radioGroups.empty() || c.hasStyle("group"))
                radioGroups.emplace_back();
            radioGroups.back().push_back(radio);
        }
        if (previous && widget->focusPolicy() != Qt::NoFocus)
            QWidget::setTabOrder(previous, widget);
        if (widget->focusPolicy() != Qt::NoFocus)
            previous = widget;
        if (c.id != -1)
            byId[c.id] = widget;
    }
    // Group boxes only frame the controls around them; they must never
    // cover one.
    for (QWidget* frame : frames)
        frame->lower();
    // A label's mnemonic focuses its field, and assistive tools name the
    // field by it.
    for (const auto& [label, buddy] : labels) {
        if (const auto it = byId.find(buddy); it != byId.end())
            label->setBuddy(it->second);
    }
    for (const auto& group : radioGroups)
        MakeOneTabStop(group);
    host->resize(units.toPixels(dialog.size));
    return byId;
}
