#pragma once

#include <string>

class CppSQLite3Exception;

// How long a read on the window's thread waits for a database file that
// another program holds locked before it gives up and says so. The layer's
// own default of a minute would freeze the window for that long; whoever
// reads this way asks again a moment later instead.
constexpr int InteractiveBusyTimeoutMs = 250;

// What a database error means, in words for the user, followed by the
// layer's own message for the record.
std::string DatabaseProblemReason(const CppSQLite3Exception& error);

// The same, naming the file first.
std::string DescribeDatabaseProblem(const std::string& path, const CppSQLite3Exception& error);
