// ANSI conversion on Windows: the calling thread's code page (CP_THREAD_ACP).
#include <windows.h>

#include <climits>

#include "platform/code_page.h"
#include "platform/seams.h"

namespace Morvane::platform {

std::optional<std::string> utf16ToAnsi(std::u16string_view text) {
  if (seam::codePageRefuses()) return std::nullopt;
  if (text.empty()) return std::string{};
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int units = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_THREAD_ACP, WC_NO_BEST_FIT_CHARS, wide, units, nullptr,
                                        0, nullptr, nullptr);
  if (bytes <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(bytes), '\0');
  const int written = WideCharToMultiByte(CP_THREAD_ACP, WC_NO_BEST_FIT_CHARS, wide, units,
                                          out.data(), bytes, nullptr, nullptr);
  if (written != bytes) return std::nullopt;
  return out;
}

std::optional<std::u16string> ansiToUtf16(std::string_view text) {
  if (seam::codePageRefuses()) return std::nullopt;
  if (text.empty()) return std::u16string{};
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int bytes = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), bytes, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::u16string out(static_cast<std::size_t>(units), u'\0');
  const int written = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), bytes,
                                          reinterpret_cast<wchar_t*>(out.data()), units);
  if (written != units) return std::nullopt;
  return out;
}

}  // namespace Morvane::platform
