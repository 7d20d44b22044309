/*
 * Sorts SQLite failures by result code into short Chinese explanations, and can put the file's
 * path in front.
 */
#include "storage/DatabaseProblem.h"

#include "storage/CppSQLite3.h"

#include <sqlite3.h>

std::string DatabaseProblemReason(const CppSQLite3Exception& error)
{
    std::string meaning;
    // The low byte of an extended result code is its primary code: SQLITE_IOERR_READ, 266, masks
    // to 10, SQLITE_IOERR. Unmasked, it would fall through to the default text.
    switch (error.errorCode() & 0xff) {
    case SQLITE_CANTOPEN:
        meaning = "文件不存在或无法打开";
        break;
    case SQLITE_NOTADB:
        meaning = "文件不是数据库，或已被改写";
        break;
    case SQLITE_CORRUPT:
        meaning = "数据库文件已损坏";
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        meaning = "文件正被其他程序锁定，请稍后再试";
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        meaning = "没有写入该文件的权限";
        break;
    case SQLITE_FULL:
        meaning = "磁盘已满";
        break;
    case SQLITE_IOERR:
        meaning = "读写文件时出错";
        break;
    case SQLITE_ERROR:
        // A statement that cannot even be prepared names a table or
        // column the file does not have.
        meaning = "文件中缺少所需的数据表";
        break;
    default:
        meaning = "数据库出错";
        break;
    }
    // Some codes share a meaning, as BUSY and LOCKED do, so the layer's message keeps the detail.
    return meaning + "（" + error.errorMessage() + "）";
}

std::string DescribeDatabaseProblem(const std::string& path, const CppSQLite3Exception& error)
{
    return path + "：" + DatabaseProblemReason(error);
}
