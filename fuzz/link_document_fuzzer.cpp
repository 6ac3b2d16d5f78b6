// ReadLinkDocument over any bytes: a refused or broken document gives no links; every link is
// trimmed, non-empty and within the length bound; the result does not depend on whether the
// document came gzip-compressed; the link bound holds.
#include <zlib.h>

#include <cstdint>
#include <string>

#include "fuzz_texts.h"
#include "sources/link_document.h"

using namespace quorvel::cli;

namespace {

// Level 1 deflate with windowBits 15 + 16 writes a gzip wrapper. The buffer is deflateBound plus
// slack, so one Z_FINISH call can end the stream.
std::string Gzip(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // An unfinished stream gives an empty string, and the caller then skips the comparison.
  return status == Z_STREAM_END ? out : std::string();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An error leaves no links, and an Unknown kind comes only with an error. Each link is non-empty,
// within maxLinkBytes, and has no blank at either end.
void CheckShape(const LinkDocument& read, const DocumentLimits& limits) {
  FUZZ_CHECK(read.error.empty() || read.links.empty());
  FUZZ_CHECK(read.kind != DocumentKind::Unknown || !read.error.empty());
  FUZZ_CHECK(read.links.size() <= limits.maxLinks);
  for (const std::string& link : read.links) {
    FUZZ_CHECK(!link.empty() && link.size() <= limits.maxLinkBytes);
    FUZZ_CHECK(!IsBlank(link.front()) && !IsBlank(link.back()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorvel::fuzz::FuzzTexts in(data, size, 1, 1);
  const std::string_view document = in.Text(0);
  // maxLinks runs from 1 to 8, so inputs often reach the link bound.
  const DocumentLimits limits{
      .maxBytes = 1 << 20, .maxDepth = 16, .maxLinks = 1 + in.Flag(0) % 8u, .maxLinkBytes = 64};

  const LinkDocument read = ReadLinkDocument(document, limits);
  CheckShape(read, limits);
  // A second read must match the first, so a read keeps no state between calls.
  const LinkDocument again = ReadLinkDocument(document, limits);
  FUZZ_CHECK(again.links == read.links && again.error == read.error && again.kind == read.kind);

  // Only a document that did not arrive gzipped is packed and compared.
  if (!read.gzip) {
    const std::string packed = Gzip(document);
    if (!packed.empty()) {
      const LinkDocument unpacked = ReadLinkDocument(packed, limits);
      CheckShape(unpacked, limits);
      FUZZ_CHECK(unpacked.gzip);
      FUZZ_CHECK(unpacked.links == read.links);
      FUZZ_CHECK(unpacked.kind == read.kind);
      // Error texts may differ between the two reads, so only whether an error was given is
      // compared.
      FUZZ_CHECK(unpacked.error.empty() == read.error.empty());
    }
  }
  return 0;
}
