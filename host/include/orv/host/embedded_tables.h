#pragma once
#include "orv/host/asset_table.h"

// Generated at build time from the web bundle and host/icons.
namespace orv::host::embedded {

const EmbeddedTable& webAssets();
const EmbeddedTable& icons();

}  // namespace orv::host::embedded
