#include "platform/linux/input/xkb_key_positions.h"

#include <array>

namespace quorl {

namespace {

// The positions of the main block (rows AE digits, AD top letters, AC home row, AB bottom row),
// the keys around it, the keypad and the function keys, as the Carbon kVK_* codes name them.
// Code 10 (kVK_ISO_Section) is the extra key of an ISO keyboard beside the left shift (<LSGT>);
// code 50 is the key left of "1" (<TLDE>). Help (114) sits where PC keyboards have Insert and
// the keypad's Clear (71) where they have Num Lock. fn (63) has no key of its own on X11: the
// PC keyboard handles it in its firmware.
constexpr std::array<std::string_view, 128> positionNames() {
  std::array<std::string_view, 128> names{};
  names[0] = "AC01";   // a
  names[1] = "AC02";   // s
  names[2] = "AC03";   // d
  names[3] = "AC04";   // f
  names[4] = "AC06";   // h
  names[5] = "AC05";   // g
  names[6] = "AB01";   // z
  names[7] = "AB02";   // x
  names[8] = "AB03";   // c
  names[9] = "AB04";   // v
  names[10] = "LSGT";  // ISO section
  names[11] = "AB05";  // b
  names[12] = "AD01";  // q
  names[13] = "AD02";  // w
  names[14] = "AD03";  // e
  names[15] = "AD04";  // r
  names[16] = "AD06";  // y
  names[17] = "AD05";  // t
  names[18] = "AE01";  // 1
  names[19] = "AE02";  // 2
  names[20] = "AE03";  // 3
  names[21] = "AE04";  // 4
  names[22] = "AE06";  // 6
  names[23] = "AE05";  // 5
  names[24] = "AE12";  // =
  names[25] = "AE09";  // 9
  names[26] = "AE07";  // 7
  names[27] = "AE11";  // -
  names[28] = "AE08";  // 8
  names[29] = "AE10";  // 0
  names[30] = "AD12";  // ]
  names[31] = "AD09";  // o
  names[32] = "AD07";  // u
  names[33] = "AD11";  // [
  names[34] = "AD08";  // i
  names[35] = "AD10";  // p
  names[36] = "RTRN";  // Return
  names[37] = "AC09";  // l
  names[38] = "AC07";  // j
  names[39] = "AC11";  // '
  names[40] = "AC08";  // k
  names[41] = "AC10";  // ;
  names[42] = "BKSL";  // backslash
  names[43] = "AB08";  // ,
  names[44] = "AB10";  // /
  names[45] = "AB06";  // n
  names[46] = "AB07";  // m
  names[47] = "AB09";  // .
  names[48] = "TAB";
  names[49] = "SPCE";
  names[50] = "TLDE";  // `
  names[51] = "BKSP";  // Delete (backspace)
  names[53] = "ESC";
  names[54] = "RWIN";  // right command
  names[55] = "LWIN";  // command
  names[56] = "LFSH";
  names[57] = "CAPS";
  names[58] = "LALT";  // option
  names[59] = "LCTL";
  names[60] = "RTSH";
  names[61] = "RALT";  // right option
  names[62] = "RCTL";
  names[64] = "FK17";
  names[65] = "KPDL";  // keypad decimal
  names[67] = "KPMU";
  names[69] = "KPAD";
  names[71] = "NMLK";  // keypad Clear
  names[72] = "VOL+";
  names[73] = "VOL-";
  names[74] = "MUTE";
  names[75] = "KPDV";
  names[76] = "KPEN";
  names[78] = "KPSU";
  names[79] = "FK18";
  names[80] = "FK19";
  names[81] = "KPEQ";
  names[82] = "KP0";
  names[83] = "KP1";
  names[84] = "KP2";
  names[85] = "KP3";
  names[86] = "KP4";
  names[87] = "KP5";
  names[88] = "KP6";
  names[89] = "KP7";
  names[90] = "FK20";
  names[91] = "KP8";
  names[92] = "KP9";
  names[93] = "AE13";  // JIS yen
  names[94] = "AB11";  // JIS underscore
  names[95] = "JPCM";  // JIS keypad comma
  names[96] = "FK05";
  names[97] = "FK06";
  names[98] = "FK07";
  names[99] = "FK03";
  names[100] = "FK08";
  names[101] = "FK09";
  names[102] = "HJCV";  // JIS Eisu, the Hanja key of a Korean keyboard
  names[103] = "FK11";
  names[104] = "HNGL";  // JIS Kana, the Hangul key of a Korean keyboard
  names[105] = "FK13";
  names[106] = "FK16";
  names[107] = "FK14";
  names[109] = "FK10";
  names[110] = "COMP";  // contextual menu
  names[111] = "FK12";
  names[113] = "FK15";
  names[114] = "INS";  // Help
  names[115] = "HOME";
  names[116] = "PGUP";
  names[117] = "DELE";  // forward delete
  names[118] = "FK04";
  names[119] = "END";
  names[120] = "FK02";
  names[121] = "PGDN";
  names[122] = "FK01";
  names[123] = "LEFT";
  names[124] = "RGHT";
  names[125] = "DOWN";
  names[126] = "UP";
  return names;
}

constexpr std::array<std::string_view, 128> names = positionNames();

}  // namespace

std::optional<std::string_view> xkbKeyName(uint16_t keyCode) {
  if (keyCode >= names.size() || names[keyCode].empty()) return std::nullopt;
  return names[keyCode];
}

}  // namespace quorl
