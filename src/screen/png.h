#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace quorl {

// The PNG bytes of an RGBA image: RGB when every pixel is opaque (screenshots are), RGBA
// otherwise. Throws HelperError (failed, "could not encode PNG").
std::vector<uint8_t> pngData(const Image& image);

}  // namespace quorl
