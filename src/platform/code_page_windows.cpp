// ANSI conversion on Windows: the calling thread's code page (CP_THREAD_ACP).
#include <windows.h>

#include <climits>

#include "platform/code_page.h"
#include "platform/whole_characters.h"

namespace Morvane::platform {

namespace {

// The byte length of `text` in the thread's code page under `flags`, 0 when refused.
int ansiLength(const wchar_t* text, int units, DWORD flags) {
  return WideCharToMultiByte(CP_THREAD_ACP, flags, text, units, nullptr, 0, nullptr, nullptr);
}

}  // namespace

bool utf16ToAnsi(std::u16string_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int units = static_cast<int>(text.size());
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const auto convertInto = [&](int room) {
    out.resize(static_cast<std::size_t>(room));
    return WideCharToMultiByte(CP_THREAD_ACP, flags, wide, units, out.data(), room, nullptr,
                               nullptr);
  };
  // One call into room of a byte per unit, all that a single-byte code page needs; any text that
  // this does not convert is measured first.
  int bytes = convertInto(units);
  if (bytes <= 0) {
    bytes = ansiLength(wide, units, flags);
    if (bytes <= 0 && GetLastError() == ERROR_INVALID_FLAGS) {
      // UTF-8 (a machine can make it the ANSI code page) and a few others take no flags: they
      // either represent every character or have no best-fit table to stay clear of.
      flags = 0;
      bytes = ansiLength(wide, units, flags);
    }
    if (bytes <= 0 || convertInto(bytes) != bytes) return false;
  }
  out.resize(static_cast<std::size_t>(bytes));
  return true;
}

bool ansiToUtf16(std::string_view text, std::u16string& out) {
  out.clear();
  if (text.empty()) return true;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int bytes = static_cast<int>(text.size());
  const auto convertInto = [&](int room) {
    out.resize(static_cast<std::size_t>(room));
    return MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), bytes,
                               reinterpret_cast<wchar_t*>(out.data()), room);
  };
  // One call into room of a unit per byte, all that a single- or double-byte code page needs;
  // any text that this does not convert is measured first.
  int units = convertInto(bytes);
  if (units <= 0) {
    units = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), bytes, nullptr, 0);
    if (units <= 0 || convertInto(units) != units) return false;
  }
  out.resize(static_cast<std::size_t>(units));
  return true;
}

std::size_t walkedWholeCharactersLength(std::string_view text) {
  CPINFO info{};
  // Single-byte code pages have no lead bytes; UTF-8 lists none either.
  if (GetCPInfo(CP_THREAD_ACP, &info) == FALSE || info.MaxCharSize != 2) return text.size();
  const auto isLeadByte = [&info](uint8_t byte) {
    // Ranges of lead bytes, first and last byte of each, up to a pair of zeros.
    for (std::size_t i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
      if (byte >= info.LeadByte[i] && byte <= info.LeadByte[i + 1]) return true;
    }
    return false;
  };
  return lengthOfWholeCharacters(text, isLeadByte);
}

}  // namespace Morvane::platform
