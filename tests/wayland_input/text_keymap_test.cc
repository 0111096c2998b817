// Keymaps made for a text: every character gets a key that types exactly it, and a text with
// more distinct characters than a keymap holds is cut into runs.

#include "platform/wayland/input/text_keymap.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "text/utf8.h"

namespace quorl {
namespace {

// What each key of a keymap types with no modifier, read back through xkbcommon.
std::u32string typedBy(const TextKeymap& made, std::u32string_view characters) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = xkb_keymap_new_from_string(context, made.keymap.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  std::u32string typed;
  if (keymap != nullptr) {
    xkb_state* state = xkb_state_new(keymap);
    for (const char32_t character : characters) {
      typed += static_cast<char32_t>(xkb_state_key_get_utf32(state, made.keys.at(character) + 8));
    }
    xkb_state_unref(state);
  }
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return typed;
}

TEST(TextKeymap, EveryCharacterTypesItselfOnItsOwnKey) {
  const std::u32string text = U"Héllo, wörld\t✓ 😀 日本 AaA";
  const std::optional<TextKeymap> keymap = textKeymap(text);
  ASSERT_TRUE(keymap);
  EXPECT_EQ(typedBy(*keymap, text), text);
  EXPECT_EQ(keymap->keys.size(), std::u32string_view(U"Hélo,wörd\t✓😀日本 Aa").size());
}

TEST(TextKeymap, NoncharactersHaveNoKeysymSoNoKeymap) {
  EXPECT_FALSE(textKeymap(U"a\U0000FFFEb"));
  EXPECT_FALSE(textKeymap(U"\U0010FFFF"));
}

TEST(TextKeymap, LongTextsAreCutWhereAKeymapIsFull) {
  std::string text;
  std::u32string all;
  for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c) {
    appendScalar(text, c);
    all += c;
  }
  text += "\xE4\xB8\x80";  // U+4E00 again: it joins the second run, which has room.
  all += U'\x4E00';
  const std::vector<std::u32string> runs = keymapRuns(text);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], all.substr(0, keysPerTextKeymap));
  EXPECT_EQ(runs[1], all.substr(keysPerTextKeymap));
  for (const std::u32string& run : runs) {
    const std::optional<TextKeymap> keymap = textKeymap(run);
    ASSERT_TRUE(keymap);
    EXPECT_EQ(typedBy(*keymap, run), run);
  }
  EXPECT_TRUE(keymapRuns("").empty());
}

}  // namespace
}  // namespace quorl
