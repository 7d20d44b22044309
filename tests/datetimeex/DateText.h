#pragma once

#include "timevalue/OleDateTime.h"

#include <string>

// Dates read best in test output as text; a value that is not valid shows
// as "invalid".
inline std::string text(const COleDateTime& value)
{
    if (value.GetStatus() != COleDateTime::valid)
        return "invalid";
    return value.Format("%Y-%m-%d %H:%M:%S");
}
