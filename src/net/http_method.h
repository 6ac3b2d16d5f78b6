#pragma once
// The verbs both HTTP clients send. The enumerators keep the numbers callers have always given
// the verbs, so a value cast from such a number means the same verb.
#include <string_view>

namespace quorvel {

enum class HttpMethod : int {
  Get = 0,
  Post = 1,
  Head = 2,
  Put = 3,
  Options = 4,
  Delete = 5,
  Trace = 6,
  Connect = 7,
};

// The method a request goes out with: a value outside the enumerators (cast from another
// number) is GET.
constexpr HttpMethod SentMethod(HttpMethod method) {
  return method >= HttpMethod::Get && method <= HttpMethod::Connect ? method : HttpMethod::Get;
}

// The verb on the request line; "GET" for a value outside the enumerators.
constexpr std::string_view HttpVerb(HttpMethod method) {
  switch (SentMethod(method)) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Head:
      return "HEAD";
    case HttpMethod::Put:
      return "PUT";
    case HttpMethod::Options:
      return "OPTIONS";
    case HttpMethod::Delete:
      return "DELETE";
    case HttpMethod::Trace:
      return "TRACE";
    case HttpMethod::Connect:
      return "CONNECT";
  }
  return "GET";
}

}  // namespace quorvel
