/*
 * Builds the texts and list entries for the window's opening. SettingsProblemsText picks one
 * notice by priority, while FillActionList sets up the columns and images, then adds a list entry
 * for each row read. Both report through their returned text, where empty means no problem.
 */
#include "app/WindowStart.h"

#include "app/ActionListEditor.h"
#include "controls/ComboBoxSuper.h"
#include "firing/ActionList.h"
#include "firing/TimerChoices.h"
#include "storage/Ini.h"
#include "storage/SettingsFileCheck.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QSignalBlocker>

namespace {

QString tr(const char* text)
{
    // These are free functions, so the translation context is named by hand; the lookup finds only
    // texts filed under it.
    return QCoreApplication::translate("CVesperDlg", text);
}

}  // namespace

QString SettingsProblemsText(const CIni& settings, const TimerChoices& choices)
{
    const QString path = QString::fromStdString(settings.Path().value_or("config.ini"));
    // Damage comes first and is returned alone, then a store problem; single bad values are
    // gathered only when neither exists.
    if (const QString damage = SettingsFileDamage(settings); !damage.isEmpty())
        return damage;
    if (!choices.StoreProblem().isEmpty())
        return choices.StoreProblem();
    QStringList problems = choices.Problems();
    if (choices.ActionUnknown())
        problems << tr("CurrentAction=%1 不是任何动作；请在动作列表中选择一个。")
                        .arg(QString::fromStdString(settings.ReadText("Global", "CurrentAction")).left(40));
    if (problems.isEmpty())
        return {};
    // Both arguments go in through one call, so a % sequence inside the path or a stored value is
    // not taken for a placeholder.
    return tr("设置文件 %1 中有无效的值：\n%2\n文件未被改动。").arg(path, problems.join('\n'));
}

QList<QPixmap> ImageStrip(const QString& resource, int width)
{
    QList<QPixmap> images;
    const QPixmap strip(resource);
    // Only whole images are cut: a strip 120 wide at width 16 gives 7, and the last 8 pixels are
    // dropped. A resource that fails to load has width 0 and gives an empty list. The width must
    // be positive for the loop to advance.
    for (int x = 0; x + width <= strip.width(); x += width)
        images << strip.copy(x, 0, width, strip.height());
    return images;
}

QString FillActionList(CComboBoxSuper& list, const ActionList& actions)
{
    list.SetImageList(ImageStrip(QStringLiteral(":/vesper/bitmaps/183.png"), 16));
    list.ResizeColumns(2);
    list.SetColumnPixels(0, 60);
    list.SetColumnPixels(1, 180);

    // Filling is no choice of the user's.
    const QSignalBlocker quiet(&list);
    std::vector<ActionRow> rows;
    QString error;
    // The list keeps whatever was read before a failure.
    const bool read = actions.ReadAll(rows, error);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        list.addItem(rows[static_cast<size_t>(i)].name);
        list.SetEntryColumnText(i, 1, rows[static_cast<size_t>(i)].description);
        // The image follows the position in the list, not the row id: the first six entries have
        // their own, all later ones share image 6.
        list.SetEntryImage(i, i < 6 ? i : 6);
        list.setItemData(i, rows[static_cast<size_t>(i)].id, ActionListEditor::RowIdRole);
    }
    if (read)
        return {};
    return tr("无法使用数据库 %1").arg(error) + tr("\n动作列表可能不完整。");
}
