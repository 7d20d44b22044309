#pragma once

#include <QFont>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class QWidget;

// One control of a dialog template: what it is, where it sits in dialog
// units, and its caption and style words.
struct ControlTemplate {
    int id = -1;
    QString kind;       // button, static, groupbox, checkbox, radio, combobox, timepicker, datepicker, edit, spinbox, tab, icon
    QString className;  // a self-drawn control that stands in for the plain kind, or empty
    QString caption;
    QRect rect;         // dialog units
    QStringList style;
    // The control a label names and whose mnemonic it carries, or -1.
    int buddy = -1;
    // What assistive tools call a control that has no caption or label.
    QString name;

    bool hasStyle(const QString& word) const { return style.contains(word); }
};

// A dialog laid out the way the dialog editor left it: the controls in
// template order, which is also their tab order. A group of radio buttons
// (from one marked "group" to the next) is one stop of the order: the
// checked button, or the first while none is; the arrows move within it.
struct DialogTemplate {
    int id = 0;
    QString caption;
    QSize size;  // dialog units
    QString fontFace;
    int fontPoints = 9;
    std::vector<ControlTemplate> controls;

    // Reads template `id` from the program's resources; an empty template
    // (id 0) when there is none.
    static DialogTemplate load(int id);
    static DialogTemplate fromJson(const QByteArray& json);
};

// Turns dialog units into pixels with the base units of a font, the way
// the dialog manager does: four horizontal units to an average character,
// eight vertical units to its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    QRect toPixels(const QRect& units) const;
    QSize toPixels(const QSize& units) const;
    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }

private:
    int baseX_;
    int baseY_;
};

// The font a template asks for where it is installed, otherwise a font of
// the desktop that has the Chinese glyphs the captions need.
QFont dialogFont(const DialogTemplate& dialog);

// The format date pickers show dates in: the locale's short date format,
// with the year always in four digits.
QString shortDateFormat(const QLocale& locale);

// Builds the controls of a template as children of `host`, sized in pixels
// from the template's dialog units, and keeps them by id. A control whose
// template names a class is made by the matching factory, so self-drawn
// controls take the place of the plain ones.
class DialogBuilder {
public:
    using Factory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

    void registerClass(const QString& className, Factory factory);

    // Returns the controls by id; controls with id -1 are built but not kept.
    std::map<int, QWidget*> build(const DialogTemplate& dialog, QWidget* host) const;

private:
    std::map<QString, Factory> factories_;
};
