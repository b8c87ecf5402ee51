// Property records and node records for the scene-file tests, so a fixture reads like
// the scene it describes.
#ifndef FENNEC_TESTS_EXTENSIONS_CCBREADER_SCENEFIXTURES_H
#define FENNEC_TESTS_EXTENSIONS_CCBREADER_SCENEFIXTURES_H

#include <string>
#include <vector>

#include "SceneFileWriter.h"
#include "extensions/CCBReader/CCBReader.h"

namespace fennec_test {

// Builds SceneProperty and SceneNode values for SceneFile to write. Each property helper stores
// its type and name at once but wraps its value in a lambda, which runs when SceneFile::writeNode
// reaches the property; the lambdas therefore capture copies, and texts enter the string cache at
// that moment. The node helpers combine such properties into trees, and sceneText turns a finished
// file into a string.
inline SceneProperty scenePoint(int type, const char* name, float x, float y, int kind = -1, int platform = 0)
{
    SceneProperty p;
    p.type = type;
    p.name = name;
    p.platform = platform;
    p.value = [x, y, kind](SceneFile&, SceneBytes& b) {
        b.float32(x);
        b.float32(y);
        // The default -1 leaves this field out, while 0 is a real value and is written. The caller
        // has to pass a kind exactly when the property type has one.
        if (kind >= 0)
            b.uint(static_cast<uint32_t>(kind));
    };
    return p;
}

// Other types that hold one float can pass their own type; the bytes after the type and name stay
// the same.
inline SceneProperty sceneFloat(const char* name, float v, int type = fennec::extension::kCCBPropTypeFloat)
{
    SceneProperty p;
    p.type = type;
    p.name = name;
    p.value = [v](SceneFile&, SceneBytes& b) { b.float32(v); };
    return p;
}

// The value is always encoded with sint, so an overriding type must be one whose value is stored
// signed.
inline SceneProperty sceneInt(const char* name, int v, int type = fennec::extension::kCCBPropTypeInteger)
{
    SceneProperty p;
    p.type = type;
    p.name = name;
    p.value = [v](SceneFile&, SceneBytes& b) { b.sint(v); };
    return p;
}

inline SceneProperty sceneBool(const char* name, bool v)
{
    SceneProperty p;
    p.type = fennec::extension::kCCBPropTypeCheck;
    p.name = name;
    p.value = [v](SceneFile&, SceneBytes& b) { b.boolean(v); };
    return p;
}

inline SceneProperty sceneByte(const char* name, unsigned char v)
{
    SceneProperty p;
    p.type = fennec::extension::kCCBPropTypeByte;
    p.name = name;
    p.value = [v](SceneFile&, SceneBytes& b) { b.byte(v); };
    return p;
}

inline SceneProperty sceneColor(const char* name, unsigned char r, unsigned char g, unsigned char bl)
{
    SceneProperty p;
    p.type = fennec::extension::kCCBPropTypeColor3;
    p.name = name;
    p.value = [r, g, bl](SceneFile&, SceneBytes& b) {
        b.byte(r);
        b.byte(g);
        b.byte(bl);
    };
    return p;
}

// A property whose value is one or more cache strings (text, files, sheet and frame).
inline SceneProperty sceneStrings(int type, const char* name, std::vector<std::string> texts)
{
    SceneProperty p;
    p.type = type;
    p.name = name;
    p.value = [texts](SceneFile& f, SceneBytes& b) {
        // No count is written, so the number and order of texts must suit the type. Each is stored
        // as its cache index.
        for (const std::string& t : texts)
            b.uint(f.cached(t));
    };
    return p;
}

// A Block (or, with events, a BlockCCControl) callback record.
inline SceneProperty sceneBlock(const char* name, const char* selector, int target, int events = -1)
{
    SceneProperty p;
    // Any events value from 0 up selects the control variant, and the lambda tests the same limit,
    // so the type and the presence of the third field agree.
    p.type = events < 0 ? fennec::extension::kCCBPropTypeBlock : fennec::extension::kCCBPropTypeBlockCCControl;
    p.name = name;
    // Copied into a string because the lambda outlives this call and must not depend on the
    // caller's pointer.
    std::string sel = selector;
    p.value = [sel, target, events](SceneFile& f, SceneBytes& b) {
        b.uint(f.cached(sel));
        b.uint(static_cast<uint32_t>(target));
        if (events >= 0)
            b.uint(static_cast<uint32_t>(events));
    };
    return p;
}

inline SceneNode sceneNode(const char* className, std::vector<SceneProperty> properties = {},
                           std::vector<SceneNode> children = {})
{
    SceneNode n;
    n.className = className;
    n.properties = std::move(properties);
    n.children = std::move(children);
    return n;
}

// Takes the node by value and returns the changed copy, so calls can be nested. With target 0 the
// name would not be written.
inline SceneNode withOutlet(SceneNode n, int target, const char* name)
{
    n.assignmentType = target;
    n.memberName = name;
    return n;
}

// A placeholder of the nested file with this name.
inline SceneNode sceneNested(const char* file, std::vector<SceneProperty> overrides = {})
{
    SceneNode n = sceneNode("CCBFile", {sceneStrings(fennec::extension::kCCBPropTypeCCBFile, "ccbFile", {file})});
    // Overrides go into the extra list, which keeps them apart from the ccbFile property that
    // names the nested file.
    n.extraProperties = std::move(overrides);
    return n;
}

// Works on a copy, so encoding leaves the caller's string cache as it was. Building the result
// from iterators keeps zero bytes, which would end a C string.
inline std::string sceneText(SceneFile f)
{
    std::vector<unsigned char> bytes = f.bytes();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace fennec_test

#endif
