#pragma once

#include <string>

namespace quorl {

// A number as the layout hash and the logs write it: a whole value as an integer ("1440", "-180",
// "0"), any other with exactly three decimals ("0.500").
std::string fmt(double value);

}  // namespace quorl
