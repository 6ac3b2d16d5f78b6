/*
 * Turns a source's report into a reason code and words naming the host. A report without a failed
 * fetch gives reason None and the report's own error text. Otherwise the fetch fault's reason
 * picks the words, with special wording for an HTTP status, a too-large body and a redirect.
 */
#include "cli/source_failure.h"

#include "messages/messages.h"
#include "net/web_request.h"

namespace quorvel::cli {

SourceFailure SourceFailureOf(const SourceReport& source) {
  if (!source.fetch) return {.words = source.error};
  const FailedFetch& fetch = *source.fetch;
  const std::string host = HostOf(fetch.address);
  const FailureReason reason = ReasonOf(fetch.report.fault);
  switch (reason) {
    case FailureReason::None:
      // No transport fault but a nonzero status means the server answered with an error, so it is
      // classed Http and the report's error is quoted as the answer.
      if (fetch.httpStatus != 0) {
        return {.reason = FailureReason::Http, .words = Tr("{} answered {}", host, source.error)};
      }
      return {.words = ReasonWords(reason, host, "")};
    // A link's words speak of a submission and its 1 MiB; a source is fetched otherwise.
    case FailureReason::TooLarge:
      return {.reason = reason,
              .words = Tr("{} sent more than {} MiB; nothing of it was read", host,
                          kMaxResponseBodyBytes >> 20)};
    case FailureReason::Redirected:
      return {
          .reason = reason,
          .words = Tr("{} redirected where it is not followed ({})", host, fetch.report.detail)};
    default:
      return {.reason = reason, .words = ReasonWords(reason, host, fetch.report.detail)};
  }
}

}  // namespace quorvel::cli
