// A picture file's bytes through the check that its pixel data are all there. Besides not
// crashing, a file found complete stays complete when bytes follow its end: the check may only
// depend on bytes it has.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "picture/bmp_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lxa::BmpData result = lxa::CheckBmpData({data, size});
  if (result == lxa::BmpData::Complete) {
    std::vector<std::uint8_t> longer(data, data + size);
    longer.push_back(0);
    lxa::fuzz::Require(lxa::CheckBmpData(longer) == lxa::BmpData::Complete,
                       "a complete file stays complete with a byte more");
  }
  return 0;
}
