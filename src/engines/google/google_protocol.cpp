/*
 * Builds the Indexing API's wire formats and reads its answers. It makes the signed RS256 JWT
 * assertion and token request from a service account and parses the token reply. It also builds
 * the URL_UPDATED publish body, alone or packed into a multipart batch. JudgeCall maps one HTTP
 * status and Google error body to an outcome, and FromCalls merges many into one RequestVerdict.
 * JudgeGoogleBatchReply splits a batch reply by its boundary and matches each part to its link by
 * Content-ID. Every JSON parse here is size-capped and does not throw.
 */
#include "engines/google/google_protocol.h"

#include <sodium.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "crypto/rsa_sign.h"
#include "crypto/sodium.h"
#include "engines/engine_address.h"
#include "messages/messages.h"
#include "text/text_search.h"

namespace quorvel::cli {
namespace {

using Json = nlohmann::json;

// A cap on the parts read from one batch reply, whatever the body holds.
constexpr std::size_t kMaxBatchParts = 1000;

// One call's judgement; FromCalls folds retry, quota and stop into the request's verdict.
struct CallVerdict {
  LinkVerdict link;
  bool retry = false;
  bool quota = false;
  bool stop = false;
};

std::string Dump(const Json& json) {
  // replace turns bytes that are not valid UTF-8 into replacement characters instead of throwing.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

CallVerdict JudgeCall(int httpStatus, std::string_view body, const std::string& clientEmail) {
  CallVerdict v;
  if (httpStatus >= 200 && httpStatus < 300) {
    v.link.outcome = Outcome::Accepted;
    return v;
  }
  const GoogleApiError error = ReadGoogleError(body);
  v.link.message = GoogleStatusWords(httpStatus, error);
  // The quota test comes first, so RESOURCE_EXHAUSTED counts as quota under any status, even a 400
  // or 403.
  if (httpStatus == 429 || error.status == "RESOURCE_EXHAUSTED") {
    v.link.outcome = Outcome::QuotaExhausted;
    v.quota = true;
  } else if (httpStatus >= 500) {
    v.link.outcome = Outcome::Failed;
    v.link.reason = FailureReason::Http;
    v.retry = true;
  } else if (httpStatus == 400) {
    v.link.outcome = Outcome::NotValid;
  } else if (httpStatus == 403 && AsciiLower(error.message).find("owner") != std::string::npos) {
    // The account may own some sites of the run and not others: the next link gets its turn.
    v.link.outcome = Outcome::Refused;
    // The hint names the account's email, so the site owner knows which account to add.
    v.link.message +=
        Tr(" (add the service account {} as an owner of the site in Search Console)", clientEmail);
  } else if (httpStatus >= 400 && httpStatus < 500) {
    v.link.outcome = Outcome::Refused;
    // A token not taken, or the API not enabled for the project, fails every call alike.
    v.stop = httpStatus == 401 || httpStatus == 403;
    // The API documents 400, 401, 403 and 429; another 4xx is no answer it describes.
    if (!v.stop) v.link.reason = FailureReason::Http;
  } else {
    // Codes outside 2xx, 4xx and 5xx, such as 3xx, fail with their raw number.
    v.link.outcome = Outcome::Failed;
    v.link.message = "unexpected HTTP " + std::to_string(httpStatus);
    v.link.reason = FailureReason::Http;
  }
  return v;
}

RequestVerdict FromCalls(const std::vector<CallVerdict>& calls) {
  RequestVerdict verdict;
  // retry starts true only when there are calls, so an empty list is never retried, and one call
  // that may not be retried clears it for all.
  verdict.retry = !calls.empty();
  for (const CallVerdict& call : calls) {
    verdict.links.push_back(call.link);
    verdict.retry = verdict.retry && call.retry;
    if (call.quota) {
      // Any quota call marks the whole request exhausted, with nothing remaining.
      verdict.quotaExhausted = true;
      verdict.remain = 0;
    }
    // The first stopping call's message becomes the verdict's message; later ones do not replace
    // it.
    if (call.stop && !verdict.stopRun) {
      verdict.stopRun = true;
      verdict.message = call.link.message;
    }
  }
  return verdict;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Splits "head\r\n\r\nrest" (or LF LF); no blank line: all head.
std::pair<std::string_view, std::string_view> SplitHead(std::string_view text) {
  // Whichever blank line comes first wins, so text mixing CRLF and LF endings is split at its
  // earliest break.
  const std::size_t crlf = text.find("\r\n\r\n");
  const std::size_t lf = text.find("\n\n");
  if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf < lf))
    return {text.substr(0, crlf), text.substr(crlf + 4)};
  if (lf != std::string_view::npos) return {text.substr(0, lf), text.substr(lf + 2)};
  return {text, {}};
}

// The value of header `name` in a block of lines.
std::string_view HeaderIn(std::string_view block, std::string_view name) {
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    const std::string_view line = block.substr(0, end);
    const std::size_t colon = line.find(':');
    // Names are compared lower-cased, so callers pass a lower-case name; Trimmed also drops a
    // line's trailing CR from the value.
    if (colon != std::string_view::npos && AsciiLower(Trimmed(line.substr(0, colon))) == name)
      return Trimmed(line.substr(colon + 1));
    if (end == std::string_view::npos) break;
    block.remove_prefix(end + 1);
  }
  return {};
}

int StatusOfLine(std::string_view line) {
  // "HTTP/1.1 200 OK"
  if (!line.starts_with("HTTP/")) return 0;
  const std::size_t space = line.find(' ');
  // Three characters must follow the first space. A line such as "HTTP/1.1 2" gives 0, which marks
  // the part unreadable.
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  int code = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    code = code * 10 + (line[i] - '0');
  }
  return code;
}

BatchPart ReadPart(std::string_view part) {
  BatchPart out;
  const auto [partHead, http] = SplitHead(part);
  std::string_view id = HeaderIn(partHead, "content-id");
  // Angle brackets around the Content-ID are removed: "<response-item3>" becomes "response-item3".
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
  out.contentId = std::string(id);
  // Blank lines between the part's headers and the embedded HTTP reply are skipped before its
  // status line is read.
  const std::string_view trimmed =
      http.substr(std::min(http.find_first_not_of("\r\n"), http.size()));
  const auto [head, body] = SplitHead(trimmed);
  // Only the first line of the embedded head is read for the status; its other headers are
  // ignored.
  out.httpStatus = StatusOfLine(Trimmed(head.substr(0, head.find('\n'))));
  out.body = std::string(body);
  return out;
}

std::string StringOf(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

GoogleApiError ReadGoogleError(std::string_view body) {
  GoogleApiError error;
  // An oversized or unparsable body gives an empty error, and callers then word the reply by its
  // HTTP status alone.
  if (body.size() > kMaxReplyBytes) return error;
  const Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return error;
  const auto it = json.find("error");
  if (it == json.end() || !it->is_object()) return error;
  error.message = StringOf(*it, "message");
  error.status = StringOf(*it, "status");
  // Reasons and string metadata come from both "details" and "errors"; metadata is joined as
  // "name=value " for plain text searches.
  for (const char* list : {"details", "errors"}) {
    const auto items = it->find(list);
    if (items == it->end() || !items->is_array()) continue;
    for (const Json& item : *items) {
      if (!item.is_object()) continue;
      if (std::string reason = StringOf(item, "reason"); !reason.empty())
        error.reasons.push_back(std::move(reason));
      const auto metadata = item.find("metadata");
      if (metadata == item.end() || !metadata->is_object()) continue;
      for (const auto& [name, value] : metadata->items()) {
        if (value.is_string()) error.metadata += name + "=" + value.get<std::string>() + " ";
      }
    }
  }
  return error;
}

std::string GoogleStatusWords(int httpStatus, const GoogleApiError& error) {
  // For example, a 403 with message "Permission denied" gives "HTTP 403: Permission denied"; with
  // no message, just "HTTP 403".
  std::string words = "HTTP " + std::to_string(httpStatus);
  if (!error.message.empty()) words += ": " + error.message;
  return words;
}

std::string GoogleSite(std::string_view endpoint, const std::string& clientEmail) {
  // The account's email is part of the site key, so two accounts on one endpoint get different
  // keys.
  return ApiSite(std::string(endpoint)) + "?account=" + clientEmail;
}

std::string Base64Url(std::string_view bytes) {
  // Empty when libsodium could not be started.
  if (!SodiumReady()) return {};
  const std::size_t size =
      sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  std::string text(size, '\0');
  sodium_bin2base64(text.data(), size, reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  text.resize(size - 1);  // the terminating NUL
  return text;
}

std::optional<std::string> DecodeBase64Url(std::string_view text) {
  // libsodium's decoder takes some bytes above 0x7F for letters of the alphabet: only the
  // alphabet itself is let through to it.
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  // Any character outside the URL-safe alphabet, padding "=" included, is refused before libsodium
  // sees it.
  if (text.find_first_not_of(kAlphabet) != std::string_view::npos || !SodiumReady())
    return std::nullopt;
  // Room for three bytes per full group of four characters, plus three; e.g. 6 characters get 6
  // bytes of room and decode to 4.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t size = 0;
  const char* end = nullptr;
  // Decoding must consume every character; any text left after the decoder stops makes it fail.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

std::optional<std::string> MakeAssertion(const std::string& clientEmail,
                                         const std::string& tokenUri, std::int64_t now,
                                         const RsaPrivateKey& key, std::string_view scope) {
  // The claims are valid from now to now + kAssertionLifetime. The assertion is
  // header.claims.signature, each part base64url without padding.
  const Json header = {{"alg", "RS256"}, {"typ", "JWT"}};
  const Json claims = {{"iss", clientEmail},
                       {"scope", scope},
                       {"aud", tokenUri},
                       {"iat", now},
                       {"exp", now + kAssertionLifetime}};
  const std::string signingInput = Base64Url(Dump(header)) + "." + Base64Url(Dump(claims));
  const std::optional<std::string> signature = key.SignSha256(signingInput);
  // A signing failure yields no assertion, rather than an unsigned one.
  if (!signature) return std::nullopt;
  return signingInput + "." + Base64Url(*signature);
}

std::string TokenRequestBody(std::string_view assertion) {
  // Both values are of URL-safe characters only: nothing to escape but the grant's colons.
  return "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion=" +
         std::string(assertion);
}

TokenReply ParseTokenReply(std::string_view body) {
  TokenReply reply;
  if (body.size() > kMaxReplyBytes) return reply;
  const Json json = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return reply;
  const auto text = [&json](const char* name) {
    const auto it = json.find(name);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  reply.accessToken = text("access_token");
  // expires_in is read only as an integer and clamped to 0 … 24 × kAssertionLifetime, so a
  // negative or huge value is bounded.
  if (const auto it = json.find("expires_in"); it != json.end() && it->is_number_integer())
    reply.expiresIn = std::clamp<std::int64_t>(it->get<std::int64_t>(), 0, kAssertionLifetime * 24);
  reply.error = text("error");
  const std::string description = text("error_description");
  // error and error_description join as "error: description", or either one alone.
  if (!description.empty()) reply.error += (reply.error.empty() ? "" : ": ") + description;
  // A token that could not go into a header line as it is would be no token.
  if (reply.accessToken.find_first_of("\r\n") != std::string::npos) reply.accessToken.clear();
  return reply;
}

std::string PublishBody(std::string_view link) {
  return Dump(Json{{"url", link}, {"type", "URL_UPDATED"}});
}

std::string MultipartBoundary(std::string_view contentType) {
  const std::string lower = AsciiLower(contentType);
  const std::size_t at = lower.find("boundary=");
  if (at == std::string::npos) return {};
  // The boundary is found in the lower-cased copy but taken from the original text at the same
  // offset, keeping its case. A quoted one runs to the next quote; a bare one runs to ";" and is
  // trimmed.
  std::string_view value = contentType.substr(at + 9);
  if (value.starts_with('"')) {
    value.remove_prefix(1);
    return std::string(value.substr(0, value.find('"')));
  }
  return std::string(Trimmed(value.substr(0, value.find(';'))));
}

std::string BatchRequestBody(std::string_view boundary, std::string_view publishPath,
                             std::span<const std::string> links) {
  std::string body;
  // Each link becomes a part with Content-ID <itemN>, N counting from 1; the reply's
  // response-itemN ids map back to these positions.
  for (std::size_t i = 0; i < links.size(); ++i) {
    const std::string call = PublishBody(links[i]);
    body += "--" + std::string(boundary) +
            "\r\nContent-Type: application/http\r\nContent-ID: <item" + std::to_string(i + 1) +
            ">\r\n\r\nPOST " + std::string(publishPath) +
            " HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(call.size()) + "\r\n\r\n" + call + "\r\n";
  }
  // The closing delimiter is the boundary followed by "--".
  body += "--" + std::string(boundary) + "--\r\n";
  return body;
}

std::vector<BatchPart> ParseBatchReply(std::string_view boundary, std::string_view body) {
  std::vector<BatchPart> parts;
  // No boundary or an oversized body gives no parts, and every call then stays unanswered.
  if (boundary.empty() || body.size() > kMaxReplyBytes) return parts;
  const std::string delimiter = "--" + std::string(boundary);
  std::size_t at = body.find(delimiter);
  // Reading stops at the closing delimiter, at kMaxBatchParts parts, or at a part with no
  // delimiter after it.
  while (at != std::string_view::npos && parts.size() < kMaxBatchParts) {
    std::size_t start = at + delimiter.size();
    if (body.substr(start, 2) == "--") break;  // the closing delimiter
    const std::size_t next = body.find(delimiter, start);
    std::string_view part =
        body.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    // The part begins after the delimiter's line ends.
    const std::size_t lineEnd = part.find('\n');
    part = lineEnd == std::string_view::npos ? std::string_view() : part.substr(lineEnd + 1);
    if (next == std::string_view::npos) break;  // no closing delimiter: an unfinished part
    parts.push_back(ReadPart(part));
    at = next;
  }
  return parts;
}

RequestVerdict JudgeGoogleReply(int httpStatus, const Text& transportStatus, std::string_view body,
                                const std::string& clientEmail, const ReplyContext& context) {
  if (httpStatus == 0) return NoReplyVerdict(transportStatus, context, 1);
  return FromCalls({JudgeCall(httpStatus, body, clientEmail)});
}

RequestVerdict JudgeGoogleBatchReply(int httpStatus, const Text& transportStatus,
                                     std::string_view contentType, std::string_view body,
                                     std::size_t links, const std::string& clientEmail,
                                     const ReplyContext& context) {
  if (httpStatus < 200 || httpStatus >= 300) {
    // The batch as a whole was answered (or not at all): every call shares that answer.
    const RequestVerdict one =
        JudgeGoogleReply(httpStatus, transportStatus, body, clientEmail, context);
    RequestVerdict verdict = one;
    // The single judgement is copied once per link, so a batch refused as a whole marks every link
    // alike.
    verdict.links.assign(links, one.links.front());
    return verdict;
  }
  const std::vector<BatchPart> parts = ParseBatchReply(MultipartBoundary(contentType), body);
  // Every call starts as failed with no reply, so a link the batch leaves out is still reported.
  std::vector<CallVerdict> calls(links, CallVerdict{.link = {.outcome = Outcome::Failed,
                                                             .message = "no reply in the batch",
                                                             .reason = UnreadableReason(context)}});
  std::vector<bool> answered(links, false);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::size_t index = i;
    constexpr std::string_view kPrefix = "response-item";
    // A part with a response-item id goes to that call; a part without one falls back to its
    // position in the reply.
    if (parts[i].contentId.starts_with(kPrefix)) {
      const std::string number = parts[i].contentId.substr(kPrefix.size());
      index = SIZE_MAX;
      // The number must be one to four digits; anything else leaves index at SIZE_MAX and the part
      // is dropped.
      if (!number.empty() && number.size() <= 4 &&
          number.find_first_not_of("0123456789") == std::string::npos) {
        index = std::stoul(number) - 1;  // "0" wraps to SIZE_MAX: no such call
      }
    }
    // A second part for the same call is ignored, so the first answer stands.
    if (index >= links || answered[index]) continue;
    answered[index] = true;
    // A part whose status line could not be read fails with Http as its reason instead of being
    // judged.
    calls[index] = parts[i].httpStatus == 0
                       ? CallVerdict{.link = {.outcome = Outcome::Failed,
                                              .message = "unreadable reply in the batch",
                                              .reason = FailureReason::Http}}
                       : JudgeCall(parts[i].httpStatus, parts[i].body, clientEmail);
  }
  return FromCalls(calls);
}

}  // namespace quorvel::cli
