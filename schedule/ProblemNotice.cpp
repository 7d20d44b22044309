/*
 * Words settings and database failures for the user. Write failures go on to the notice box
 * through Report(), while database reasons are only returned, leaving the caller to report them.
 */
#include "schedule/ProblemNotice.h"

#include "storage/CppSQLite3.h"
#include "storage/DatabaseProblem.h"
#include "storage/Ini.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("ProblemNotice", text);
}

}  // namespace

void ProblemNotice::CheckWrite(const CIni& settings)
{
    if (!settings.LastWriteFailed())
        return;
    // A settings object without a path is named "config.ini" in the text.
    Report(tr("无法写入设置文件 %1：%2\n刚才的选择没有保存，定时规则仍是原来的。")
               .arg(QString::fromStdString(settings.Path().value_or("config.ini")),
                    QString::fromStdString(settings.LastError())));
}

QString ProblemNotice::DatabaseReason(const CppSQLite3Exception& error)
{
    return QString::fromStdString(DatabaseProblemReason(error));
}
