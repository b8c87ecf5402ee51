// Writes ".ccbi" scene files from a description, so every test builds its own
// fixture: the low-level encoders (gamma-coded integers, compact floats, strings)
// and the layout of header, string cache, sequences and node records.
#ifndef FENNEC_TESTS_EXTENSIONS_CCBREADER_SCENEFILEWRITER_H
#define FENNEC_TESTS_EXTENSIONS_CCBREADER_SCENEFILEWRITER_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace fennec_test {

// Turns an in-memory scene description into the bytes of a scene file. SceneFile::bytes encodes
// the sequences and the node tree into a body, then emits the header and string table ahead of it,
// because a text gets its table index when the body first names it. The value callbacks of
// keyframes and properties receive the same SceneFile and SceneBytes, so they can add texts to
// that table while they write. Each gamma code is padded to a whole byte, which lets plain bytes,
// floats and finished buffers follow it unshifted.
class SceneBytes
{
public:
    std::vector<unsigned char> bytes;

    // Elias gamma code of v (v >= 1), least significant bit of each byte first, padded.
    void gamma(uint64_t v)
    {
        // Counts the bits below the highest set bit of v. That many zeros go out first, then the
        // digits + 1 bits of v from the top. For v = 5 (binary 101) digits is 2 and the bits are 0
        // 0 1 0 1, which fill the byte from its low end and give 0x14.
        int digits = 0;
        for (uint64_t t = v; t > 1; t >>= 1)
            ++digits;
        for (int i = 0; i < digits; ++i)
            bit(false);
        for (int i = digits; i >= 0; --i)
            bit(((v >> i) & 1) != 0);
        // Closes the partly filled byte. Without this the next code would set its bits in
        // bytes.back(), which may by then be a byte written by byte().
        align();
    }
    // A gamma code cannot hold 0, so values are shifted up by one: 0 is written as 1 and 4 as 5.
    // Widening before the addition keeps 0xFFFFFFFF from wrapping to 0.
    void uint(uint32_t value) { gamma(static_cast<uint64_t>(value) + 1); }
    // Interleaves the signs so that small magnitudes stay short: 0, -1, 1, -2 become 1, 2, 3, 4.
    // The negation is done in 64 bits because the lowest int32_t has no positive counterpart in
    // 32.
    void sint(int32_t value)
    {
        gamma(value >= 0 ? static_cast<uint64_t>(value) * 2 + 1 : static_cast<uint64_t>(-static_cast<int64_t>(value)) * 2);
    }
    void byte(unsigned char b) { bytes.push_back(b); }
    void boolean(bool b) { byte(b ? 1 : 0); }
    // Full 4-byte float (type byte 5), so the value comes back exactly.
    void float32(float f)
    {
        byte(5);
        uint32_t word;
        memcpy(&word, &f, 4);
        // Shifting sends the low byte first whatever the host's byte order: 1.0f, the word
        // 0x3F800000, becomes 00 00 80 3F.
        for (int i = 0; i < 4; ++i)
            byte(static_cast<unsigned char>(word >> (8 * i)));
    }
    // The length counts bytes, not characters, and goes high byte first, the reverse of float32:
    // 300 bytes give 1, 44. Two bytes hold it, so a text may have at most 65535 bytes.
    void utf8(const std::string& text)
    {
        byte(static_cast<unsigned char>(text.size() >> 8));
        byte(static_cast<unsigned char>(text.size() & 0xFF));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    void append(const std::vector<unsigned char>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

private:
    void bit(bool b)
    {
        // A new byte starts at zero, so false bits need no write and merely advance m_bit.
        if (m_bit == 0)
            bytes.push_back(0);
        if (b)
            bytes.back() |= static_cast<unsigned char>(1 << m_bit);
        m_bit = (m_bit + 1) % 8;
    }
    void align() { m_bit = 0; }

    // Position of the next bit in bytes.back(); 0 means that the next bit opens a new byte.
    int m_bit = 0;
};

struct SceneCallbackKey
{
    float time;
    std::string name;
    int targetType;
};

struct SceneSoundKey
{
    float time;
    std::string file;
    float pitch, pan, gain;
};

struct SceneSequence
{
    float duration = 1.0f;
    std::string name;
    int id = 0;
    // Written with sint, unlike id, so that the default -1 can be stored.
    int chainedId = -1;
    std::vector<SceneCallbackKey> callbacks;
    std::vector<SceneSoundKey> sounds;
};

// One keyframe; the value bytes are written by the caller's encoder for the property type.
struct SceneKeyframe
{
    float time = 0.0f;
    // Values 2 to 7 make writeKeyframe add easingOpt; for others easingOpt is ignored.
    int easing = 1;
    float easingOpt = 0.0f;
    // May be left empty, in which case no value bytes follow. Writing class SceneFile here
    // declares the type ahead of its definition.
    std::function<void(class SceneFile&, SceneBytes&)> value;
};

struct SceneAnimatedProperty
{
    std::string name;
    int type = 0;
    std::vector<SceneKeyframe> keyframes;
};

struct SceneSequenceBlock
{
    int sequenceId = 0;
    std::vector<SceneAnimatedProperty> properties;
};

struct SceneProperty
{
    int type = 0;
    std::string name;
    int platform = 0;
    std::function<void(class SceneFile&, SceneBytes&)> value;
};

struct SceneNode
{
    std::string className = "CCNode";
    std::string controllerName;
    // When this is 0, memberName is left out of the record altogether.
    int assignmentType = 0;
    std::string memberName;
    std::vector<SceneSequenceBlock> animations;
    std::vector<SceneProperty> properties;
    // Same record layout as properties, but counted separately and written after them.
    std::vector<SceneProperty> extraProperties;
    std::vector<SceneNode> children;
};

class SceneFile
{
public:
    int version = 5;
    bool scriptControlled = false;
    std::vector<std::string> strings;
    std::vector<SceneSequence> sequences;
    int autoPlayId = -1;
    SceneNode root;

    // Index of a text in the cache, adding it on first use.
    uint32_t cached(const std::string& text)
    {
        for (size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == text)
                return static_cast<uint32_t>(i);
        strings.push_back(text);
        return static_cast<uint32_t>(strings.size() - 1);
    }

    // Not const, since encoding fills strings. A second call finds the texts already cached and
    // reuses their indices.
    std::vector<unsigned char> bytes()
    {
        // The body is written first so that every string it names is in the cache.
        SceneBytes body;
        writeSequences(body);
        writeNode(body, root);

        SceneBytes out;
        out.byte('i');
        out.byte('b');
        out.byte('c');
        out.byte('c');
        out.uint(static_cast<uint32_t>(version));
        out.boolean(scriptControlled);
        out.uint(static_cast<uint32_t>(strings.size()));
        for (const std::string& s : strings)
            out.utf8(s);
        out.append(body.bytes);
        return out.bytes;
    }

    void writeSequences(SceneBytes& out)
    {
        out.uint(static_cast<uint32_t>(sequences.size()));
        for (const SceneSequence& seq : sequences)
        {
            out.float32(seq.duration);
            out.uint(cached(seq.name));
            out.uint(static_cast<uint32_t>(seq.id));
            out.sint(seq.chainedId);
            out.uint(static_cast<uint32_t>(seq.callbacks.size()));
            for (const SceneCallbackKey& k : seq.callbacks)
            {
                out.float32(k.time);
                out.uint(cached(k.name));
                out.uint(static_cast<uint32_t>(k.targetType));
            }
            out.uint(static_cast<uint32_t>(seq.sounds.size()));
            for (const SceneSoundKey& k : seq.sounds)
            {
                out.float32(k.time);
                out.uint(cached(k.file));
                out.float32(k.pitch);
                out.float32(k.pan);
                out.float32(k.gain);
            }
        }
        // Follows the last sequence and is signed, so the default -1 fits.
        out.sint(autoPlayId);
    }

    void writeKeyframe(SceneBytes& out, const SceneKeyframe& k)
    {
        out.float32(k.time);
        out.uint(static_cast<uint32_t>(k.easing));
        if (k.easing >= 2 && k.easing <= 7)
            out.float32(k.easingOpt);
        // The callback gets this file as well as the output, so a value made of text can call
        // cached and write the index.
        if (k.value)
            k.value(*this, out);
    }

    // Writes the record depth first: a node's own fields, then the number of children, then each
    // child in full by recursion. Counts always precede their items, and the optional fields are
    // omitted rather than written empty.
    void writeNode(SceneBytes& out, const SceneNode& node)
    {
        out.uint(cached(node.className));
        // Depends on the flag that bytes() puts in the header, so scriptControlled must not change
        // while the body is being written.
        if (scriptControlled)
            out.uint(cached(node.controllerName));
        out.uint(static_cast<uint32_t>(node.assignmentType));
        if (node.assignmentType != 0)
            out.uint(cached(node.memberName));
        out.uint(static_cast<uint32_t>(node.animations.size()));
        for (const SceneSequenceBlock& block : node.animations)
        {
            out.uint(static_cast<uint32_t>(block.sequenceId));
            out.uint(static_cast<uint32_t>(block.properties.size()));
            for (const SceneAnimatedProperty& p : block.properties)
            {
                out.uint(cached(p.name));
                out.uint(static_cast<uint32_t>(p.type));
                out.uint(static_cast<uint32_t>(p.keyframes.size()));
                for (const SceneKeyframe& k : p.keyframes)
                    writeKeyframe(out, k);
            }
        }
        // Both counts go out before either list. The records then run on without a separator, so
        // the first count alone marks where the extra properties begin.
        out.uint(static_cast<uint32_t>(node.properties.size()));
        out.uint(static_cast<uint32_t>(node.extraProperties.size()));
        for (const std::vector<SceneProperty>* list : {&node.properties, &node.extraProperties})
            for (const SceneProperty& p : *list)
            {
                out.uint(static_cast<uint32_t>(p.type));
                out.uint(cached(p.name));
                // A plain byte, not a gamma code like the type and name around it.
                out.byte(static_cast<unsigned char>(p.platform));
                if (p.value)
                    p.value(*this, out);
            }
        out.uint(static_cast<uint32_t>(node.children.size()));
        for (const SceneNode& child : node.children)
            writeNode(out, child);
    }
};

} // namespace fennec_test

#endif
