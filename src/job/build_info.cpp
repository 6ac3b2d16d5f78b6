/*
 * Returns the build's version and default service addresses from build_config.h's macros, and cuts
 * a version down to the part compared with the update manifest.
 */
#include "job/build_info.h"

#include "build_config.h"

namespace quorvel {

Text ProgramVersion() { return QUORVEL_VERSION_TEXT; }

Text ComparedVersion(std::string_view programVersion) {
  const std::size_t first = programVersion.find('.');
  if (first == std::string_view::npos) return Text(programVersion);
  return Text(programVersion.substr(0, programVersion.find('.', first + 1)));
}

ServiceAddresses DefaultServiceAddresses() {
  return {.publisherSite = QUORVEL_PUBLISHER_SITE,
          .counterHost = QUORVEL_COUNTER_HOST,
          .counterSiteId = QUORVEL_COUNTER_SITE_ID};
}

}  // namespace quorvel
