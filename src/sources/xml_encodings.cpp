#include "sources/xml_encodings.h"

#ifdef _WIN32
#include <libxml/encoding.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "text/encoding.h"
#endif

namespace quorvel::cli {

#ifdef _WIN32
namespace {

// libxml2's input callback: CP936 bytes in, UTF-8 out. A lead byte whose trail byte has not come
// yet is left for the next call. One CP936 byte can become three UTF-8 bytes (0x80, the euro).
int Cp936Input(unsigned char* out, int* outLength, const unsigned char* in, int* inLength) {
  const int room = std::max(0, *outLength) / 3;
  const int take = std::min(std::max(0, *inLength), room);
  int whole = 0;
  while (whole < take) {
    const bool lead = in[whole] >= 0x81 && in[whole] <= 0xFE;
    if (!lead) {
      ++whole;
    } else if (whole + 1 < take) {
      whole += 2;
    } else {
      break;
    }
  }
  if (whole == 0 && take == *inLength && take > 0) whole = take;  // a lone lead byte at the end
  const std::string utf8 = Cp936ToUtf8(
      std::string_view(reinterpret_cast<const char*>(in), static_cast<std::size_t>(whole)));
  std::copy(utf8.begin(), utf8.end(), out);
  *inLength = whole;
  *outLength = static_cast<int>(utf8.size());
  return *outLength;
}

}  // namespace

void RegisterXmlEncodings() {
  static std::once_flag once;
  std::call_once(once, [] {
    // GB2312 and its aliases are subsets of CP936, as the window's page decoding treats them.
    for (const char* name : {"GBK", "GB2312", "CP936", "WINDOWS-936", "GB_2312-80", "X-GBK"}) {
      xmlNewCharEncodingHandler(name, Cp936Input, nullptr);
    }
  });
}
#else
void RegisterXmlEncodings() {}
#endif

}  // namespace quorvel::cli
