#include "platform/sim/us_layout.h"

#include <array>

namespace quorl {
namespace {

struct KeyCharacters {
  char plain = 0;
  char shifted = 0;
};

constexpr std::array<KeyCharacters, 128> usKeys() {
  std::array<KeyCharacters, 128> keys{};
  const char* letters = "asdfhgzxcv";  // codes 0 to 9
  for (int i = 0; i < 10; ++i) keys[i] = {letters[i], static_cast<char>(letters[i] - 'a' + 'A')};
  keys[11] = {'b', 'B'};
  keys[12] = {'q', 'Q'};
  keys[13] = {'w', 'W'};
  keys[14] = {'e', 'E'};
  keys[15] = {'r', 'R'};
  keys[16] = {'y', 'Y'};
  keys[17] = {'t', 'T'};
  keys[18] = {'1', '!'};
  keys[19] = {'2', '@'};
  keys[20] = {'3', '#'};
  keys[21] = {'4', '$'};
  keys[22] = {'6', '^'};
  keys[23] = {'5', '%'};
  keys[24] = {'=', '+'};
  keys[25] = {'9', '('};
  keys[26] = {'7', '&'};
  keys[27] = {'-', '_'};
  keys[28] = {'8', '*'};
  keys[29] = {'0', ')'};
  keys[30] = {']', '}'};
  keys[31] = {'o', 'O'};
  keys[32] = {'u', 'U'};
  keys[33] = {'[', '{'};
  keys[34] = {'i', 'I'};
  keys[35] = {'p', 'P'};
  keys[36] = {'\r', '\r'};
  keys[37] = {'l', 'L'};
  keys[38] = {'j', 'J'};
  keys[39] = {'\'', '"'};
  keys[40] = {'k', 'K'};
  keys[41] = {';', ':'};
  keys[42] = {'\\', '|'};
  keys[43] = {',', '<'};
  keys[44] = {'/', '?'};
  keys[45] = {'n', 'N'};
  keys[46] = {'m', 'M'};
  keys[47] = {'.', '>'};
  keys[48] = {'\t', '\t'};
  keys[49] = {' ', ' '};
  keys[50] = {'`', '~'};
  keys[51] = {'\b', '\b'};
  keys[53] = {'\x1b', '\x1b'};
  // The keypad.
  keys[65] = {'.', '.'};
  keys[67] = {'*', '*'};
  keys[69] = {'+', '+'};
  keys[75] = {'/', '/'};
  keys[76] = {'\x03', '\x03'};  // keypad Enter
  keys[78] = {'-', '-'};
  keys[81] = {'=', '='};
  const char* digits = "01234567";  // codes 82 to 89
  for (int i = 0; i < 8; ++i) keys[82 + i] = {digits[i], digits[i]};
  keys[91] = {'8', '8'};
  keys[92] = {'9', '9'};
  return keys;
}

constexpr std::array<KeyCharacters, 128> keys = usKeys();

}  // namespace

std::optional<char> usLayoutCharacter(uint16_t keyCode, bool shift) {
  if (keyCode >= keys.size() || keys[keyCode].plain == 0) return std::nullopt;
  return shift ? keys[keyCode].shifted : keys[keyCode].plain;
}

}  // namespace quorl
