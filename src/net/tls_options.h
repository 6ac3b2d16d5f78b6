#pragma once
// The TLS behaviour options every curl handle of the program gets, decided in one place for both
// systems.
#include <curl/curl.h>

namespace quorvel {

// CURLOPT_SSL_OPTIONS for a call. Schannel checks certificate revocation by default and fails
// when the revocation servers cannot be reached, which is common behind Chinese networks and
// company proxies. The page client checks revocation only for a call that carries cookies, and
// then only as far as the servers answer (CURLSSLOPT_REVOKE_BEST_EFFORT); every other call, the
// update and the usage hit included, checks none (CURLSSLOPT_NO_REVOKE). OpenSSL builds of
// libcurl accept both bits and do not use them.
long TlsOptions(bool cookiesGiven);

// Gives `handle` TlsOptions(cookiesGiven); curl's answer.
CURLcode SetTlsOptions(CURL* handle, bool cookiesGiven);

// Tests see what every handle is given: `observer` is called on the calling thread by each
// SetTlsOptions from now on (nullptr: nobody). curl offers no way to read an option back.
using TlsOptionsObserver = void (*)(CURL* handle, long options);
void ObserveTlsOptions(TlsOptionsObserver observer);

}  // namespace quorvel
