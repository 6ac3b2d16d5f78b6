#pragma once
// The process-wide values: alive from start to exit, owned by the shell. Handlers run on the
// window's thread, run workers and the download thread read them too, so every access goes
// through a copy taken under a lock.
#include <functional>
#include <mutex>

#include "job/settings_file.h"
#include "text/text.h"

namespace quorvel {

struct ProcessValues {
  Settings settings;
  Text currentVersion;           // "2.0": what the update manifest is compared with
  Text savedStatusText;          // the status line as start-up left it
  Text updateDownloadAddress;    // "dz:" of the last update manifest
  Text updateVersion;            // "bb:" of the last update manifest
  Text updateSha256;             // "sha256:" of the last update manifest, when it has one
  bool updateOverHttps = false;  // that manifest came over verified https, redirects included
  Text updateSignature;          // the minisign file its "sig:" names, when it was fetched
};

class AppState {
 public:
  ProcessValues Get() const {
    std::lock_guard lock(mutex_);
    return values_;
  }
  void Update(const std::function<void(ProcessValues&)>& change) {
    std::lock_guard lock(mutex_);
    change(values_);
  }

 private:
  mutable std::mutex mutex_;
  ProcessValues values_;
};

}  // namespace quorvel
