/*
 * Inspects one link per call: it takes the link's Bing site, sends a GET to GetUrlInfo with site,
 * link and percent-encoded key in the query, and hands the reply to JudgeBingUrlInfo.
 */
#include "engines/bing/bing_inspector.h"

#include "engines/bing/bing_engine.h"
#include "engines/bing/bing_inspection.h"
#include "engines/bing/bing_protocol.h"
#include "engines/engine_address.h"
#include "messages/messages.h"

namespace quorvel::cli {

// Trailing slashes are stripped so "…/json/" plus "/GetUrlInfo" never gives a double slash.
BingInspector::BingInspector(BingInspectorOptions options)
    : Inspector(kBingEngine), options_(std::move(options)) {
  while (options_.endpoint.ends_with('/')) options_.endpoint.pop_back();
}

std::string BingInspector::Site() const { return ApiSite(options_.endpoint); }

InspectResult BingInspector::Inspect(const Link& link, KeptConnection* connection) const {
  const std::string site = BingSite(link.shown);
  // A link that is not http or https sends no request; the result has only the reason set.
  if (site.empty()) {
    InspectResult none;
    none.answer.why = Tr("no http or https address");
    return none;
  }
  const SubmitReply reply =
      SendEngineRequest(options_.transport, {.url = options_.endpoint + "/GetUrlInfo?" +
                                                    UrlInfoQuery(site, link.shown) +
                                                    "&apikey=" + PercentEncoded(options_.apiKey),
                                             .method = HttpMethod::Get,
                                             .connection = connection});
  InspectResult result = JudgeBingUrlInfo(reply.httpStatus, reply.status, reply.body, site,
                                          options_.apiKey, ContextOf(reply, options_.endpoint));
  // The retry delay is read only when the result may be retried.
  if (result.mayRetry) result.retryAfter = RetryAfterOf(reply, options_.transport);
  return result;
}

}  // namespace quorvel::cli
