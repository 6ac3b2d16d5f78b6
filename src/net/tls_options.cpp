/*
 * Picks the revocation-check bits for a handle from whether cookies are given, and lets tests see
 * each value before it is set.
 */
#include "net/tls_options.h"

#include <atomic>

namespace quorvel {
namespace {

std::atomic<TlsOptionsObserver> observerOfTlsOptions{nullptr};

}  // namespace

long TlsOptions(bool cookiesGiven) {
  return cookiesGiven ? CURLSSLOPT_REVOKE_BEST_EFFORT : CURLSSLOPT_NO_REVOKE;
}

CURLcode SetTlsOptions(CURL* handle, bool cookiesGiven) {
  const long options = TlsOptions(cookiesGiven);
  // The pointer is loaded once, so a concurrent ObserveTlsOptions cannot change it between the
  // test and the call.
  if (const TlsOptionsObserver observer = observerOfTlsOptions.load()) observer(handle, options);
  return curl_easy_setopt(handle, CURLOPT_SSL_OPTIONS, options);
}

void ObserveTlsOptions(TlsOptionsObserver observer) { observerOfTlsOptions.store(observer); }

}  // namespace quorvel
