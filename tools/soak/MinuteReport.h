#pragma once

// The soak's minutes as lines for people and as CSV for programs.

#include "soak/MinuteRecord.h"

#include <string>
#include <vector>

namespace korvel::soak
{

std::string minuteLine (const MinuteRecord& minute);

// One row per minute under a header; false when the file cannot be written.
bool writeCsv (const std::string& path, const std::vector<MinuteRecord>& minutes);

} // namespace korvel::soak
