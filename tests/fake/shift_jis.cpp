// The thread's ANSI code page for a scope: the thread locale on Windows, the stand-in's choice
// elsewhere.
#include "fake/shift_jis.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include "platform/code_page.h"
#endif

namespace Morvane::fake {

#ifdef _WIN32

namespace {
// A locale whose ANSI code page is `codePage`.
LCID localeOf(unsigned codePage) {
  const LANGID language = codePage == 932 ? MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)
                                          : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  return MAKELCID(language, SORT_DEFAULT);
}

unsigned threadCodePage() {
  CPINFOEXW info{};
  return GetCPInfoExW(CP_THREAD_ACP, 0, &info) ? info.CodePage : 0;
}
}  // namespace

ScopedThreadCodePage::ScopedThreadCodePage(unsigned codePage) : previous_(GetThreadLocale()) {
  if (!SetThreadLocale(localeOf(codePage)) || threadCodePage() != codePage) {
    ADD_FAILURE() << "the thread locale gives no code page " << codePage;
  }
}

ScopedThreadCodePage::~ScopedThreadCodePage() { SetThreadLocale(previous_); }

#else

ScopedThreadCodePage::ScopedThreadCodePage(unsigned codePage)
    : previous_(platform::threadCodePage()) {
  if (!platform::setThreadCodePage(codePage)) {
    ADD_FAILURE() << "the stand-in has no code page " << codePage;
  }
}

ScopedThreadCodePage::~ScopedThreadCodePage() { platform::setThreadCodePage(previous_); }

#endif

}  // namespace Morvane::fake
