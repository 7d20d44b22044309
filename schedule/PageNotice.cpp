/*
 * Turns failures into texts and shows them in one non-modal warning box. Report() records the text
 * at once and queues Show(), which opens the box or extends the one already open.
 */
#include "schedule/PageNotice.h"

#include "storage/CppSQLite3.h"
#include "storage/Ini.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <sqlite3.h>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("PageNotice", text);
}

}  // namespace

void PageNotice::Report(const QString& text)
{
    last_ = text;
    // With page_ as context, Qt drops the queued call if the page is destroyed first.
    QTimer::singleShot(0, page_, [this, text] { Show(text); });
}

void PageNotice::Show(const QString& text)
{
    // WA_DeleteOnClose destroys a closed box and the QPointer then turns null, so the next problem
    // gets a new box.
    if (!box_) {
        box_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vesper"), text, QMessageBox::Ok, page_->window());
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setModal(false);
    } else if (!box_->text().contains(text)) {
        // Several problems in a row share one box rather than piling up.
        box_->setText(box_->text() + QStringLiteral("\n\n") + text);
    }
    box_->show();
}

void PageNotice::CheckWrite(const CIni& settings)
{
    if (!settings.LastWriteFailed())
        return;
    // The two-argument arg() fills both places in one pass, so a "%2" inside the path stays as it
    // is.
    Report(tr("无法写入设置文件 %1：%2\n刚才的选择没有保存，定时规则仍是原来的。")
               .arg(QString::fromStdString(settings.Path().value_or("config.ini")),
                    QString::fromStdString(settings.LastError())));
}

QString PageNotice::DatabaseReason(const CppSQLite3Exception& error)
{
    QString reason;
    // Extended SQLite codes keep the primary code in the low byte: 1032 & 0xff is 8,
    // SQLITE_READONLY.
    switch (error.errorCode() & 0xff) {
    case SQLITE_CANTOPEN:
        reason = tr("文件不存在或无法打开");
        break;
    case SQLITE_NOTADB:
        reason = tr("这不是一个数据库文件");
        break;
    case SQLITE_CORRUPT:
        reason = tr("数据库文件已损坏");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        reason = tr("数据库正被其他程序锁定");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        reason = tr("没有写入数据库的权限");
        break;
    case SQLITE_FULL:
        reason = tr("磁盘已满");
        break;
    case SQLITE_ERROR:
        reason = tr("数据库中没有可用的 monthly 表，或语句被拒绝");
        break;
    default:
        reason = tr("数据库出错");
        break;
    }
    return reason + QStringLiteral(" (") + QString::fromStdString(error.errorMessage()) + QStringLiteral(")");
}
