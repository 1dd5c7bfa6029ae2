#pragma once
#include <memory>
#include <optional>
#include <string>

#include "orv/host/asset_table.h"
#include "orv/host/build_config.h"
#include "orv/host/disk_assets.h"

namespace orv::host {

// Everything built before the windows exist.
struct AppContext {
  BuildConfig config;
  std::unique_ptr<AssetTable> assets;
  std::unique_ptr<AssetTable> icons;
  std::optional<DiskAssets> diskAssets;  // ORV_WEB_DIR override
};

AppContext buildAppContext();

enum class BuildOutcome { built, threadFailed, panicked };

// Runs buildAppContext on a named thread with an 8 MiB stack and waits for it.
BuildOutcome buildOnLargeStack(std::optional<AppContext>& out);

}  // namespace orv::host
