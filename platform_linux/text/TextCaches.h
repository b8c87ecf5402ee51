// What text keeps from one label's text to the next: the glyphs drawn, the shaping of short
// paragraphs and the placement of short texts glyph by glyph. Each is used with the font
// library's lock held.
#ifndef PLATFORM_LINUX_TEXT_TEXTCACHES_H
#define PLATFORM_LINUX_TEXT_TEXTCACHES_H

#include "platform_linux/text/ShapedText.h"
#include "platform_linux/text/TextRasterizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace fennec {
namespace platform_text {

// Drawn glyphs kept for later texts, in bytes, and the largest glyph worth keeping.
constexpr size_t kGlyphCacheBytes = size_t(4) << 20;
constexpr size_t kLargestCachedGlyph = size_t(64) << 10;

// A drawn glyph: coverage (a byte a pixel), or premultiplied RGBA for a colour glyph; its
// top-left corner relative to the pen on the baseline, y up.
struct GlyphImage {
    int left = 0;
    int top = 0;
    unsigned width = 0;
    unsigned rows = 0;
    bool colour = false;
    std::unique_ptr<unsigned char[]> pixels;

    size_t bytes() const { return size_t(width) * rows * (colour ? 4 : 1); }
};

// Glyphs drawn for earlier texts. Bounded in bytes: full, it starts again empty.
class GlyphCache
{
public:
    const GlyphImage* find(const GlyphName& key) const
    {
        const auto it = m_images.find(key);
        return it == m_images.end() ? nullptr : &it->second;
    }

    // Keeps the image when it is small enough; either way, where it now is.
    const GlyphImage* keep(const GlyphName& key, GlyphImage& image)
    {
        if (image.bytes() > kLargestCachedGlyph) {
            return &image;
        }
        // Empty glyphs (spaces) count too: the entry itself is what they cost.
        const size_t cost = image.bytes() + kEntryBytes;
        if (m_nBytes + cost > kGlyphCacheBytes) {
            m_images.clear();
            m_nBytes = 0;
        }
        m_nBytes += cost;
        return &(m_images[key] = std::move(image));
    }

private:
    static constexpr size_t kEntryBytes = sizeof(GlyphName) + sizeof(GlyphImage) + 32;

    std::unordered_map<GlyphName, GlyphImage, GlyphNameHash> m_images;
    size_t m_nBytes = 0;
};

// Entries kept in sets of two ways, the one used less recently replaced, found by a 32-bit
// hash (never 0, which marks a way that holds nothing) and a test of the entry itself. The
// memory is taken on first use, and pages of it only as entries fill them.
template <class Entry, size_t kSets>
class TwoWayCache
{
public:
    static_assert((kSets & (kSets - 1)) == 0, "a power of two");

    // The entry under `hash` for which matches(entry) holds, or null.
    template <class Matches>
    const Entry* find(uint32_t hash, Matches&& matches)
    {
        if (m_entries == nullptr) {
            return nullptr;
        }
        const size_t set = hash & (kSets - 1);
        for (size_t way = 0; way < 2; ++way) {
            // The tags are small enough to stay in the cache; an entry is read only on a match.
            if (m_tags[set * 2 + way] == hash && matches(m_entries[set * 2 + way])) {
                m_recent[set] = uint8_t(way);
                return &m_entries[set * 2 + way];
            }
        }
        return nullptr;
    }

    // The entry to fill under `hash`, the set's less recently used; null when there is no
    // memory for the cache.
    Entry* replace(uint32_t hash)
    {
        if (m_entries == nullptr) {
            m_entries.reset(static_cast<Entry*>(calloc(kSets * 2, sizeof(Entry))));
            m_tags.reset(static_cast<uint32_t*>(calloc(kSets * 2, sizeof(uint32_t))));
            m_recent.reset(static_cast<uint8_t*>(calloc(kSets, 1)));
            if (m_entries == nullptr || m_tags == nullptr || m_recent == nullptr) {
                m_entries.reset();
                return nullptr;
            }
        }
        const size_t set = hash & (kSets - 1);
        const size_t way = m_recent[set] ^ 1u;
        m_tags[set * 2 + way] = hash;
        m_recent[set] = uint8_t(way);
        return &m_entries[set * 2 + way];
    }

    // FNV-1a over the key's words and the text, folded to 32 bits and never 0.
    static uint32_t hashOf(std::initializer_list<uint64_t> words, const char* text, size_t length)
    {
        uint64_t h = 1469598103934665603ull;
        for (uint64_t w : words) {
            h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        }
        for (size_t i = 0; i < length; ++i) {
            h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
        }
        const uint32_t folded = uint32_t(h ^ (h >> 32));
        return folded != 0 ? folded : 1;
    }

private:
    struct Free {
        void operator()(void* p) const { free(p); }
    };

    std::unique_ptr<Entry[], Free> m_entries;
    std::unique_ptr<uint32_t[], Free> m_tags;
    std::unique_ptr<uint8_t[], Free> m_recent;
};

// Short paragraphs shaped whole, by sized face and text: text that comes back (a score, a
// clock, a counter) is not shaped again. Used with the font library's lock held.
class ShapeCache
{
public:
    static constexpr size_t kMaxBytes = 24;
    static constexpr size_t kMaxGlyphs = 24;

    // Appends the glyphs kept for this text; false when there are none.
    bool find(uint64_t face, const char* text, size_t length, std::vector<ShapedGlyph>& glyphs)
    {
        if (length > kMaxBytes) {
            return false;
        }
        const Entry* entry = m_cache.find(Cache::hashOf({face}, text, length), [&](const Entry& e) {
            return e.face == face && e.length == length && memcmp(e.text, text, length) == 0;
        });
        if (entry == nullptr) {
            return false;
        }
        for (size_t i = 0; i < entry->count; ++i) {
            const Glyph& g = entry->glyphs[i];
            glyphs.push_back(ShapedGlyph{g.glyph, g.cluster, g.xAdvance, g.xOffset, g.yOffset});
        }
        return true;
    }

    // Keeps glyphs [first, end) of `glyphs` as the shaping of this text, when they fit.
    void keep(uint64_t face, const char* text, size_t length, const std::vector<ShapedGlyph>& glyphs, size_t first)
    {
        const size_t count = glyphs.size() - first;
        if (length > kMaxBytes || count > kMaxGlyphs) {
            return;
        }
        for (size_t i = first; i < glyphs.size(); ++i) {
            const ShapedGlyph& g = glyphs[i];
            if (g.xAdvance != int32_t(g.xAdvance) || g.xOffset != int32_t(g.xOffset) ||
                g.yOffset != int32_t(g.yOffset)) {
                return;
            }
        }
        Entry* entry = m_cache.replace(Cache::hashOf({face}, text, length));
        if (entry == nullptr) {
            return;
        }
        entry->face = face;
        entry->length = uint8_t(length);
        entry->count = uint8_t(count);
        memcpy(entry->text, text, length);
        for (size_t i = 0; i < count; ++i) {
            const ShapedGlyph& g = glyphs[first + i];
            entry->glyphs[i] = Glyph{g.glyph, int32_t(g.xAdvance), int32_t(g.xOffset), int32_t(g.yOffset),
                                     uint8_t(g.cluster)};
        }
    }

private:
    struct Glyph {
        uint32_t glyph;
        int32_t xAdvance;
        int32_t xOffset;
        int32_t yOffset;
        uint8_t cluster;  // a byte offset in the text, below kMaxBytes
    };

    struct Entry {
        uint64_t face;  // the sized face's serial
        uint8_t length;
        uint8_t count;
        char text[kMaxBytes];
        Glyph glyphs[kMaxGlyphs];
    };

    using Cache = TwoWayCache<Entry, 2048>;
    Cache m_cache;
};

// Short texts placed glyph by glyph, by store (and the generation of its glyphs), sized face,
// box, alignment and text: a text that comes back is placed without being laid out again.
// Only text drawn in the chosen face alone, every character found in it, is kept: a fallback
// face found for a character may change as fonts are loaded. Used with the font library's
// lock held.
class PlacementCache
{
public:
    static constexpr size_t kMaxBytes = 24;
    static constexpr size_t kMaxGlyphs = 12;

    struct Key {
        uint64_t store;
        uint64_t generation;
        uint64_t face;
        int32_t fontSize;
        int32_t boxWidth;
        int32_t boxHeight;
        uint32_t alignment;
        uint32_t maxSide;

        bool operator==(const Key& o) const
        {
            return store == o.store && generation == o.generation && face == o.face && fontSize == o.fontSize &&
                   boxWidth == o.boxWidth && boxHeight == o.boxHeight && alignment == o.alignment &&
                   maxSide == o.maxSide;
        }
    };

    static Key keyFor(const GlyphStore& store, const SizedFace& face, const TextStyle& style)
    {
        return Key{store.serial(), store.generation(), face.serial, int32_t(style.fontSize), int32_t(style.boxWidth),
                   int32_t(style.boxHeight), style.alignment, style.maxSide};
    }

    // Fills `out` with the placement kept for this text; false when there is none.
    bool find(const Key& key, const char* text, size_t length, GlyphLayout& out)
    {
        if (length > kMaxBytes) {
            return false;
        }
        const Entry* entry = m_cache.find(hashOf(key, text, length), [&](const Entry& e) {
            return e.key == key && e.length == length && memcmp(e.text, text, length) == 0;
        });
        if (entry == nullptr) {
            return false;
        }
        out.glyphs.assign(entry->glyphs, entry->glyphs + entry->count);
        out.width = entry->width;
        out.height = entry->height;
        return true;
    }

    void keep(const Key& key, const char* text, size_t length, const GlyphLayout& placed)
    {
        if (length > kMaxBytes || placed.glyphs.size() > kMaxGlyphs) {
            return;
        }
        Entry* entry = m_cache.replace(hashOf(key, text, length));
        if (entry == nullptr) {
            return;
        }
        entry->key = key;
        entry->length = uint8_t(length);
        entry->count = uint8_t(placed.glyphs.size());
        entry->width = placed.width;
        entry->height = placed.height;
        memcpy(entry->text, text, length);
        std::copy(placed.glyphs.begin(), placed.glyphs.end(), entry->glyphs);
    }

private:
    struct Entry {
        Key key;
        uint32_t width;
        uint32_t height;
        uint8_t length;
        uint8_t count;
        char text[kMaxBytes];
        PlacedGlyph glyphs[kMaxGlyphs];
    };

    using Cache = TwoWayCache<Entry, 4096>;

    static uint32_t hashOf(const Key& key, const char* text, size_t length)
    {
        return Cache::hashOf({key.store, key.generation, key.face, uint64_t(uint32_t(key.fontSize)),
                              uint64_t(uint32_t(key.boxWidth)) << 32 | uint32_t(key.boxHeight),
                              uint64_t(key.alignment) << 32 | key.maxSide},
                             text, length);
    }

    Cache m_cache;
};

} // namespace platform_text
} // namespace fennec

#endif
