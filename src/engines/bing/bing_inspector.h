#pragma once
// Bing Webmaster's GetUrlInfo with the account's API key: per link, one GET naming the link's
// site (scheme and host, as for submissions) and the link. The key goes only into the request's
// address. Bing tells no limits for it.
#include <string>

#include "engines/inspector.h"
#include "engines/transport.h"
#include "text/text.h"

namespace quorvel::cli {

struct BingInspectorOptions {
  Text endpoint;  // the API's base, as the target's: the method's name follows it
  std::string apiKey;
  Transport transport;
};

class BingInspector : public Inspector {
 public:
  explicit BingInspector(BingInspectorOptions options);
  std::string Site() const override;  // the endpoint without the key, as BingTarget::Site
  InspectResult Inspect(const Link& link, KeptConnection* connection) const override;

 private:
  BingInspectorOptions options_;
};

}  // namespace quorvel::cli
