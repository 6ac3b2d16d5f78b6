// The conversions on the Windows code-page functions and MLang. They give the same results as the
// ICU conversions of the Linux program: no best-fit look-alikes, one "?" per character CP936
// lacks, U+FFFD for a broken lead byte.
// The text layer sits below the platform layer and names no header of it: <windows.h> (its A/W
// name macros undone) comes with the forced include of every Windows build.
#include <mlang.h>
#include <windows.h>
#include <winnls.h>

#include <climits>
#include <cwchar>

#include "text/encoding_backend.h"
#include "text/text_search.h"

namespace quorvel::encoding_backend {
namespace {

constexpr UINT kCp936 = 936;

// MinGW's import libraries lack this interface id: {DCCFC164-2B38-11D2-B7EC-00C04F8F5D9A}.
constexpr IID kIidMultiLanguage2 = {
    0xDCCFC164, 0x2B38, 0x11D2, {0xB7, 0xEC, 0x00, 0xC0, 0x4F, 0x8F, 0x5D, 0x9A}};

const wchar_t* Wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
wchar_t* Wide(char16_t* s) { return reinterpret_cast<wchar_t*>(s); }

// The code-page calls take int lengths; longer texts go in pieces.
constexpr std::size_t kPiece = 1u << 24;

// `bytes` in `codePage` with MB_ERR_INVALID_CHARS: nothing when any byte is not valid.
std::optional<std::u16string> DecodeStrict(UINT codePage, std::string_view bytes) {
  std::u16string out;
  if (bytes.empty()) return out;
  const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                    static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      Wide(out.data()), n);
  return out;
}

// A run of CP936 that is not valid as a whole: character by character, so that a broken lead
// byte becomes U+FFFD and the byte after it is read again.
void DecodeCp936Carefully(std::string_view bytes, std::u16string& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    if (IsDBCSLeadByteEx(kCp936, b) && i + 1 < bytes.size()) {
      if (auto pair = DecodeStrict(kCp936, bytes.substr(i, 2))) {
        out += *pair;
        i += 2;
        continue;
      }
    } else if (!IsDBCSLeadByteEx(kCp936, b)) {
      // A single byte the strict call refuses (0xFF) still has the system's own character,
      // U+F8F5, as ICU's windows-936 table has it.
      wchar_t single = 0;
      if (MultiByteToWideChar(kCp936, 0, bytes.data() + i, 1, &single, 1) == 1) {
        out.push_back(static_cast<char16_t>(single));
        ++i;
        continue;
      }
    }
    out.push_back(u'\uFFFD');
    ++i;
  }
}

// Where a piece may end without splitting a two-byte character: after an ASCII byte.
std::size_t PieceEnd(std::string_view text, std::size_t start) {
  std::size_t end = start + kPiece;
  if (end >= text.size()) return text.size();
  while (end > start && static_cast<unsigned char>(text[end - 1]) >= 0x80) --end;
  return end == start ? start + kPiece : end;
}

std::u16string Decode(UINT codePage, std::string_view bytes) {
  std::u16string out;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = PieceEnd(bytes, start);
    const std::string_view piece = bytes.substr(start, end - start);
    if (auto whole = DecodeStrict(codePage, piece)) {
      out += *whole;
    } else if (codePage == kCp936) {
      DecodeCp936Carefully(piece, out);
    } else {
      // Other code pages: the system's own replacement of invalid bytes.
      const int n = MultiByteToWideChar(codePage, 0, piece.data(), static_cast<int>(piece.size()),
                                        nullptr, 0);
      if (n <= 0) return {};
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(n));
      MultiByteToWideChar(codePage, 0, piece.data(), static_cast<int>(piece.size()),
                          Wide(out.data() + at), n);
    }
    start = end;
  }
  return out;
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// A run of BMP characters without surrogates.
void EncodeRun(std::u16string_view run, std::string& out) {
  for (std::size_t start = 0; start < run.size(); start += kPiece) {
    const std::u16string_view piece = run.substr(start, kPiece);
    const int len = static_cast<int>(piece.size());
    const int n = WideCharToMultiByte(kCp936, WC_NO_BEST_FIT_CHARS, Wide(piece.data()), len,
                                      nullptr, 0, "?", nullptr);
    if (n <= 0) continue;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    WideCharToMultiByte(kCp936, WC_NO_BEST_FIT_CHARS, Wide(piece.data()), len, out.data() + at, n,
                        "?", nullptr);
  }
}

// MLang's code page for a charset name; 0 when it does not know the name.
UINT CodePageOf(std::string_view charset) {
  if (charset.empty() || charset.size() >= MAX_MIMECSET_NAME) return 0;
  // The GBK family reaches here as "windows-936". The others are names MLang does not know on
  // every system (Wine's lacks them), each with the code pages that read it, best first: where
  // GB18030's or EUC-KR's own is missing, its older subset reads the common characters.
  static constexpr struct {
    std::string_view name;
    UINT codePages[2];
  } kKnown[] = {{"windows-936", {kCp936, 0}}, {"gb18030", {54936, kCp936}},
                {"euc-jp", {20932, 51932}},   {"iso-2022-jp", {50220, 0}},
                {"euc-kr", {51949, 949}},     {"windows-874", {874, 0}},
                {"big5", {950, 0}},           {"shift_jis", {932, 0}},
                {"koi8-r", {20866, 0}},       {"koi8-u", {21866, 0}}};
  const std::string lower = AsciiLower(charset);
  for (const auto& known : kKnown) {
    if (lower != known.name) continue;
    for (const UINT codePage : known.codePages) {
      if (codePage != 0 && IsValidCodePage(codePage)) return codePage;
    }
    return 0;
  }
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  UINT codePage = 0;
  IMultiLanguage2* mlang = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_CMultiLanguage, nullptr, CLSCTX_INPROC_SERVER,
                                 kIidMultiLanguage2, reinterpret_cast<void**>(&mlang)))) {
    wchar_t name[MAX_MIMECSET_NAME] = {};
    for (std::size_t i = 0; i < charset.size(); ++i) {
      name[i] = static_cast<wchar_t>(static_cast<unsigned char>(charset[i]));
    }
    BSTR bstr = SysAllocString(name);
    MIMECSETINFO info{};
    if (bstr != nullptr && SUCCEEDED(mlang->GetCharsetInfo(bstr, &info))) {
      codePage = info.uiInternetEncoding;
    }
    SysFreeString(bstr);
    mlang->Release();
  }
  // Only a call that initialised COM here ends it again (RPC_E_CHANGED_MODE: someone else's).
  if (SUCCEEDED(init)) CoUninitialize();
  return codePage;
}

}  // namespace

std::u16string Cp936ToUtf16(std::string_view text) { return Decode(kCp936, text); }

std::string Utf16ToCp936(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsSurrogate(text[i])) continue;
    EncodeRun(text.substr(start, i - start), out);
    // CP936 has no character outside the BMP: a pair is one "?", as is an unpaired half.
    const bool paired =
        text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    out.push_back('?');
    if (paired) ++i;
    start = i + 1;
  }
  EncodeRun(text.substr(start), out);
  return out;
}

std::optional<std::u16string> DecodeNamed(std::string_view bytes, std::string_view charset) {
  const UINT codePage = CodePageOf(charset);
  if (codePage == 0 || !IsValidCodePage(codePage)) return std::nullopt;
  return Decode(codePage, bytes);
}

std::u16string ComposeMarks(std::u16string text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t unit : text) {
    WORD type = 0;
    const wchar_t mark = static_cast<wchar_t>(unit);
    if (!out.empty() && GetStringTypeW(CT_CTYPE3, &mark, 1, &type) && (type & C3_NONSPACING) != 0) {
      const wchar_t pair[2] = {static_cast<wchar_t>(out.back()), mark};
      wchar_t composed[4] = {};
      // Only a result that fits one unit can replace a base of one unit.
      if (NormalizeString(NormalizationC, pair, 2, composed, 4) == 1) {
        out.back() = static_cast<char16_t>(composed[0]);
        continue;
      }
    }
    out.push_back(unit);
  }
  return out;
}

}  // namespace quorvel::encoding_backend
