/*
 * Builds the user's message about the settings file as a whole: a failed read reported by the
 * settings object comes first, then a fresh look at the bytes on disk.
 */
#include "storage/SettingsFileCheck.h"

#include "storage/Ini.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

QString SettingsFileDamage(const CIni& settings)
{
    const QString path = QString::fromStdString(settings.Path().value_or("config.ini"));
    // Asked first, since this branch can give the reason; a failed open further down yields an
    // empty result.
    if (settings.LastReadFailed())
        return QCoreApplication::translate("SettingsFileCheck", "无法读取设置文件 %1：%2\n将使用默认设置。")
            .arg(path, QString::fromStdString(settings.LastError()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(content);
    if (content.contains('\0') || utf8.hasError())
        return QCoreApplication::translate("SettingsFileCheck",
                                           "设置文件 %1 已损坏，其中有无法识别的内容。\n无法识别的设置将使用默认值；文件未被改动。")
            .arg(path);
    return {};
}
