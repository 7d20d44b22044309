#pragma once

#include <QObject>

#include <functional>

class CStaticCounter;
class QWidget;

// The LED display lies over the countdown picker whenever it shows. A click,
// a turn of the wheel or a key that would reach the picker underneath must
// not change a time the user cannot see: while the loop runs it is ignored,
// otherwise it only brings the picker into view, and the next one edits.
class CoveredPicker : public QObject {
    Q_OBJECT
public:
    // Watches `picker` and everything inside it; `loopRunning` says whether
    // the display is counting.
    CoveredPicker(QWidget& picker, CStaticCounter& display, std::function<bool()> loopRunning, QObject* parent);

    bool IsCovered() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& picker_;
    CStaticCounter& display_;
    std::function<bool()> loopRunning_;
};
