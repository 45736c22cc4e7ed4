// The page binds the same keys as the window: every key of the page's table
// does in the window what it does on the page, and every key the window
// binds is in the page's table.
#include <gtest/gtest.h>
#include <set>

#include "host/web/key_table.h"
#include "host/window/key_map.h"

namespace vistrell::host {
namespace {

KeyBinding window_binding_of(const WebKey& k) {
  switch (k.kind) {
  case WebKey::fullscreen:
    return {KeyBinding::fullscreen, 0};
  case WebKey::snapshot:
    return {KeyBinding::snapshot, 0};
  case WebKey::program_key:
    break;
  }
  return {KeyBinding::program_key, k.key};
}

TEST(WebKeys, AreTheWindowsKeys) {
  const KeyMap window;
  std::set<SDL_Keycode> page_keys;
  std::set<std::string_view> codes;
  for (const WebKey& k : web_keys()) {
    const SDL_Keycode sdl = SDL_GetKeyFromName(std::string(k.sdl_name).c_str());
    ASSERT_NE(sdl, SDLK_UNKNOWN) << k.sdl_name;
    EXPECT_EQ(window.lookup(sdl), window_binding_of(k)) << k.code;
    EXPECT_TRUE(page_keys.insert(sdl).second) << k.sdl_name << " twice";
    EXPECT_TRUE(codes.insert(k.code).second) << k.code << " twice";
    EXPECT_EQ(web_key_of(k.code), &k);
  }
  for (uint32_t code = 0; code <= 0xFFFF; ++code)
    window.for_each_key_of(static_cast<uint16_t>(code), [&](SDL_Keycode key) {
      EXPECT_TRUE(page_keys.count(key)) << SDL_GetKeyName(key) << " is bound only in the window";
    });
  EXPECT_EQ(web_key_of("KeyQ"), nullptr);
  EXPECT_EQ(web_key_of(""), nullptr);
}

} // namespace
} // namespace vistrell::host
