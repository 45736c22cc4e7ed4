// What the text renderer keeps of each character, and the source its glyphs
// come from (FreeType over the installed fonts, or a glyph table). Shared by
// the files of host/text only.
#pragma once
#include "host/host_only.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/text/font.h"

namespace vistrell::host {

// One character's cell: 16 rows of `width` bytes, 1 for ink. `found` is
// false (and the bits all 0) when the source has no glyph for it.
struct CachedGlyph {
  bool found = false;
  int width = 8;
  std::vector<uint8_t> bits;
};

// A glyph source with a cache of the cells made so far.
struct TextRenderer::Impl {
  virtual ~Impl() = default;

  // The cell of one character (one byte, or a lead byte and the byte after).
  virtual CachedGlyph make(std::string_view ch) const = 0;
  // False when the source has no glyphs at all to give (fonts that were
  // found but did not load): text is then not drawn, as with no font.
  virtual bool draws() const { return true; }
  // Why the source gives no glyphs, "" while it does (or has not tried).
  virtual std::string problem() const { return ""; }

  std::string description;
  mutable std::mutex mutex;
  mutable std::unordered_map<uint16_t, CachedGlyph> cache;

  // Code of the character as a cache key: the byte, or lead << 8 | trail.
  static uint16_t key(std::string_view ch) {
    const auto b0 = static_cast<uint8_t>(ch[0]);
    if (ch.size() >= 2) return static_cast<uint16_t>(b0 << 8 | static_cast<uint8_t>(ch[1]));
    return b0;
  }

  // The cached cell, made on first use. The caller holds `mutex`.
  const CachedGlyph& lookup(std::string_view ch) const {
    const uint16_t k = key(ch);
    auto it = cache.find(k);
    if (it == cache.end()) it = cache.emplace(k, make(ch)).first;
    return it->second;
  }
};

} // namespace vistrell::host
