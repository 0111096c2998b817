#include <gtest/gtest.h>

#include <set>
#include <string>

#include "input/keys.h"
#include "platform/linux/input/xkb_key_positions.h"

namespace quorl {
namespace {

TEST(KeyPositions, NamesTheKeysOfTheAnsiKeyboard) {
  struct Case {
    uint16_t keyCode;
    const char* name;
  };
  const Case cases[] = {
      {0, "AC01"},    {1, "AC02"},   {4, "AC06"},  {6, "AB01"},   {12, "AD01"},  {16, "AD06"},
      {17, "AD05"},   {18, "AE01"},  {29, "AE10"}, {24, "AE12"},  {27, "AE11"},  {30, "AD12"},
      {33, "AD11"},   {39, "AC11"},  {41, "AC10"}, {42, "BKSL"},  {47, "AB09"},  {50, "TLDE"},
      {10, "LSGT"},   {36, "RTRN"},  {48, "TAB"},  {49, "SPCE"},  {51, "BKSP"},  {53, "ESC"},
      {117, "DELE"},  {115, "HOME"}, {119, "END"}, {116, "PGUP"}, {121, "PGDN"}, {123, "LEFT"},
      {124, "RGHT"},  {125, "DOWN"}, {126, "UP"},  {122, "FK01"}, {111, "FK12"}, {105, "FK13"},
      {90, "FK20"},   {55, "LWIN"},  {56, "LFSH"}, {58, "LALT"},  {59, "LCTL"},  {76, "KPEN"},
      {82, "KP0"},    {92, "KP9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xkbKeyName(c.keyCode), std::optional<std::string_view>(c.name)) << c.keyCode;
  }
}

TEST(KeyPositions, CodesWithoutAKeyHaveNoName) {
  for (const uint16_t keyCode : {52, 63 /* fn */, 66, 68, 70, 77, 108, 112, 127, 128, 65535}) {
    EXPECT_EQ(xkbKeyName(keyCode), std::nullopt) << keyCode;
  }
}

// Every key the key combinations can name has a position, and no two share one.
TEST(KeyPositions, EveryNamedAndCharacterKeyHasItsOwnPosition) {
  std::set<std::string_view> seen;
  for (const KeyCodeMap* table : {&namedKeyCodes(), &ansiKeyCodes()}) {
    for (const auto& [key, code] : *table) {
      EXPECT_TRUE(xkbKeyName(code).has_value()) << key;
    }
  }
  for (uint16_t code = 0; code < 128; ++code) {
    if (const auto name = xkbKeyName(code)) {
      EXPECT_TRUE(seen.insert(*name).second) << *name;
    }
  }
}

}  // namespace
}  // namespace quorl
