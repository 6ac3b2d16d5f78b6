/*
 * Passes the shell's update calls on to free functions and to the objects it owns, adding the
 * stored addresses and trust. The download object is built before window_, which gets references
 * to it, to task_ and to trust_.
 */
#include "update/update_service.h"

#include "update/update_check.h"

namespace quorvel {

UpdateService::UpdateService(Runtime& runtime, AppState& state, ServiceAddresses addresses,
                             UpdateTrust trust, std::chrono::milliseconds newProgramPatience)
    : runtime_(runtime),
      state_(state),
      addresses_(std::move(addresses)),
      trust_(std::move(trust)),
      download_(std::make_unique<CurlDownloadObject>()),
      window_(runtime, state, *download_, task_, trust_, newProgramPatience) {}

// Resetting it in the body destroys the download object while window_ and task_ still exist; they
// are destroyed after the body, in reverse order of declaration.
UpdateService::~UpdateService() { download_.reset(); }

std::string UpdateService::ManifestUrl() const {
  // kManifestPath begins with "/" and is added to publisherSite unchanged.
  return addresses_.publisherSite + std::string(kManifestPath);
}

UsageCounter UpdateService::Counter() const {
  return {.host = addresses_.counterHost,
          .siteId = addresses_.counterSiteId,
          .pageAddress = addresses_.publisherSite};
}

void UpdateService::SendUsageHit(std::stop_token stop) const {
  quorvel::SendUsageHit(Counter(), UnixTimeText(), std::move(stop));
}

void UpdateService::CheckForUpdate() {
  quorvel::CheckForUpdate(runtime_, state_, ManifestUrl(), trust_);
}

UpdateWindowLogic& UpdateService::Window() { return window_; }

void UpdateService::RequestStop() { download_->Stop(); }

bool UpdateService::WaitForStop(int timeoutMs) { return download_->WaitForTaskEnd(timeoutMs); }

}  // namespace quorvel
