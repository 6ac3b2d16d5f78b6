/*
 * Sorts a libcurl result code into the NetFault a user can act on; when a proxy was named, failing
 * to resolve or connect is charged to the proxy, and every code not listed counts as a dropped
 * connection.
 */
#include "net/net_fault.h"

namespace quorvel {

NetFault NetFaultOf(CURLcode code, bool viaProxy) {
  switch (code) {
    case CURLE_OK:
      return NetFault::None;
    case CURLE_COULDNT_RESOLVE_HOST:
      return viaProxy ? NetFault::Proxy : NetFault::Dns;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
      return NetFault::Proxy;
    case CURLE_COULDNT_CONNECT:
      return viaProxy ? NetFault::Proxy : NetFault::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return NetFault::Timeout;
    // Each code here concerns the peer's certificate or the files used to check it; other
    // handshake failures fall to Tls below.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return NetFault::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return NetFault::Tls;
    // The body-size limit set on the handle refused the reply, which the caller reports as
    // TooLarge as well.
    case CURLE_FILESIZE_EXCEEDED:
      return NetFault::TooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
      return NetFault::Redirected;
    default:
      // Sending or receiving broke off (CURLE_SEND_ERROR, CURLE_RECV_ERROR, CURLE_GOT_NOTHING,
      // CURLE_PARTIAL_FILE ...): the connection went away under the request.
      return NetFault::Reset;
  }
}

}  // namespace quorvel
