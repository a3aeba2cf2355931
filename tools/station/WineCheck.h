#pragma once

#include "SessionCheck.h"
#include "StationCheck.h"
#include "StationConfig.h"

#include <vector>

// The check's look at the Wine prefix, as the user running the check will find it.
namespace station {

// Nothing when no command runs Wine; else the prefix, its drives, its registry and the code
// page the programs get. The drives are those VDM_DRIVES names (default /mnt), as the root of
// places sees them.
std::vector<CheckLine> checkWinePrefix(const StationConfig& config, const SessionPlaces& places);

}  // namespace station
