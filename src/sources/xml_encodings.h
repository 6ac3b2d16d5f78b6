#pragma once
// Encodings libxml2 does not read on its own where it has no iconv (the Windows build): the
// GBK family, which Chinese sites still declare in sitemaps and feeds, read through the
// program's own CP936 conversion. Elsewhere iconv reads them and this does nothing.
namespace quorvel::cli {

// Safe to call from any thread, any number of times; registers once.
void RegisterXmlEncodings();

}  // namespace quorvel::cli
