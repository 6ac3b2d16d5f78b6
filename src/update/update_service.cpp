#include "update/update_service.h"

#include "build_config.h"
#include "update/update_check.h"

namespace quorvel {

UpdateService::UpdateService(Runtime& runtime, AppState& state)
    : runtime_(runtime),
      state_(state),
      download_(std::make_unique<CurlDownloadObject>()),
      window_(runtime, state, *download_, task_) {}

UpdateService::~UpdateService() { download_.reset(); }

std::string UpdateService::ManifestUrl() {
  return std::string(QUORVEL_PUBLISHER_SITE) + std::string(kManifestPath);
}

UsageCounter UpdateService::Counter() {
  return {.host = QUORVEL_COUNTER_HOST,
          .siteId = QUORVEL_COUNTER_SITE_ID,
          .pageAddress = QUORVEL_PUBLISHER_SITE};
}

void UpdateService::SendUsageHit() { quorvel::SendUsageHit(Counter(), UnixTimeText()); }

void UpdateService::CheckForUpdate() { quorvel::CheckForUpdate(runtime_, state_, ManifestUrl()); }

UpdateWindowLogic& UpdateService::Window() { return window_; }

}  // namespace quorvel
