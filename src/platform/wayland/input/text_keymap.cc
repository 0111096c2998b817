#include "platform/wayland/input/text_keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <unordered_set>

#include "text/utf8.h"

namespace quorl {

namespace {

// The first keycode bound: xkb keycodes start at 8, the evdev codes at 0.
constexpr uint32_t firstKeycode = 9;
constexpr uint32_t evdevOffset = 8;

struct ContextFree {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapFree {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct TextFree {
  void operator()(char* text) const { free(text); }
};

}  // namespace

std::vector<std::u32string> keymapRuns(std::string_view text) {
  std::vector<std::u32string> runs;
  std::unordered_set<char32_t> distinct;
  for (size_t at = 0; at < text.size();) {
    const Scalar scalar = decodeScalar(text, at);
    at += scalar.length;
    if (runs.empty() || (!distinct.contains(scalar.value) && distinct.size() == keysPerTextKeymap)) {
      runs.emplace_back();
      distinct.clear();
    }
    distinct.insert(scalar.value);
    runs.back() += scalar.value;
  }
  return runs;
}

std::optional<TextKeymap> textKeymap(std::u32string_view characters) {
  TextKeymap result;
  std::string keycodes;
  std::string symbols;
  for (const char32_t character : characters) {
    if (result.keys.contains(character)) continue;
    const xkb_keysym_t keysym = xkb_utf32_to_keysym(character);
    char name[64];
    if (keysym == XKB_KEY_NoSymbol || xkb_keysym_get_name(keysym, name, sizeof name) <= 0) return std::nullopt;
    const uint32_t keycode = firstKeycode + static_cast<uint32_t>(result.keys.size());
    if (keycode > 255) return std::nullopt;
    const std::string key = "<K" + std::to_string(keycode) + ">";
    keycodes += "    " + key + " = " + std::to_string(keycode) + ";\n";
    symbols += "    key " + key + " { [ " + name + " ] };\n";
    result.keys.emplace(character, keycode - evdevOffset);
  }
  // Types and compatibility as every layout has them, so that the client's modifier handling
  // works as usual; compiled here so that the compositor gets a keymap complete in itself.
  const std::string source = "xkb_keymap {\n  xkb_keycodes \"text\" {\n    minimum = 8;\n    maximum = 255;\n" + keycodes +
                             "  };\n  xkb_types \"text\" { include \"complete\" };\n"
                             "  xkb_compat \"text\" { include \"complete\" };\n"
                             "  xkb_symbols \"text\" {\n" + symbols + "  };\n};\n";
  const std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) return std::nullopt;
  const std::unique_ptr<xkb_keymap, KeymapFree> keymap(xkb_keymap_new_from_string(
      context.get(), source.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return std::nullopt;
  const std::unique_ptr<char, TextFree> text(xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1));
  if (!text) return std::nullopt;
  result.keymap = text.get();
  return result;
}

}  // namespace quorl
