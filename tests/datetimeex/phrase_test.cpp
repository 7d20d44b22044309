#include "timevalue/OleDateTimeEx.h"
