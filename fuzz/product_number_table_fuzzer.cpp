// Any bytes as the product-number table (cut or padded to the 2048 bytes the server fills), in
// code pages 1252 and 932: decoded entries never exceed the header's 65, and nothing is read
// outside the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cpusystem/product_number_table.h"
#include "platform/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> table(Morvane::cpusystem::kProductTableSize, 0);
  std::copy_n(data, std::min(size, table.size()), table.begin());
  for (unsigned codePage : {1252U, 932U}) {
    if (!Morvane::platform::setThreadCodePage(codePage)) std::abort();
    std::vector<Morvane::ProductNumInfo> entries(1);
    if (!Morvane::cpusystem::decodeProductNumberTable(table, {"Fuzz", "Products"}, entries)) {
      // A refused table leaves the entries as they were.
      if (entries.size() != 1) std::abort();
      continue;
    }
    if (entries.size() > 65) std::abort();
    for (const auto& entry : entries) {
      if (entry.ProductNum.size() > 16) std::abort();
    }
  }
  return 0;
}
