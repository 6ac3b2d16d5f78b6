#pragma once
// What the build fixes: the program's version and the release defaults of the two outside
// services. The program takes the services as values (ServiceAddresses), so tests point them at
// loopback servers of their own.
#include <string_view>

#include "text/text.h"

namespace quorvel {

// The program's version from the build, four parts: "2.0.0.0".
Text ProgramVersion();

// The version the update manifest is compared with: the first two parts of `programVersion`
// ("2.0" for "2.0.0.0").
Text ComparedVersion(std::string_view programVersion);

struct ServiceAddresses {
  Text publisherSite;  // scheme and host[:port], no path: the update manifest and the hit's page
  Text counterHost;    // host[:port] of the usage counter
  Text counterSiteId;  // ten digits
};

// The addresses compiled in as this build's defaults.
ServiceAddresses DefaultServiceAddresses();

}  // namespace quorvel
