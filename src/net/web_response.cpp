/*
 * Runs WebRequest once and gathers its outputs in one WebResponse, aiming each output pointer of
 * the options at a member of the response before the call.
 */
#include "net/web_request.h"

namespace quorvel {

WebResponse SendWebRequest(HttpMethod method, WebRequestOptions options) {
  WebResponse response;
  options.method = method;
  options.responseCookies = &response.cookies;
  options.responseHeaders = &response.headers;
  options.location = &response.location;
  options.status = &response.status;
  options.statusCode = &response.httpStatus;
  options.responseBytes = &response.body;
  options.report = &response.report;
  response.page = WebRequest(options);
  return response;
}

}  // namespace quorvel
