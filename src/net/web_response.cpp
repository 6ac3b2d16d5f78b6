#include "net/web_request.h"

namespace quorvel {
namespace {

// WebRequest's numbering of its verbs.
int MethodNumber(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return 0;
    case HttpMethod::Post:
      return 1;
    case HttpMethod::Head:
      return 2;
    case HttpMethod::Put:
      return 3;
    case HttpMethod::Options:
      return 4;
    case HttpMethod::Delete:
      return 5;
    case HttpMethod::Trace:
      return 6;
    case HttpMethod::Connect:
      return 7;
  }
  return 0;
}

}  // namespace

WebResponse SendWebRequest(HttpMethod method, WebRequestOptions options) {
  WebResponse response;
  options.method = MethodNumber(method);
  options.responseCookies = &response.cookies;
  options.responseHeaders = &response.headers;
  options.location = &response.location;
  options.status = &response.status;
  options.responseBytes = &response.body;
  response.page = WebRequest(options);
  return response;
}

}  // namespace quorvel
