// libplist trees converted to and from engine containers.
#include "platform_linux/plist/PropertyListFile.h"

#include "cocoa/CCArray.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "platform_linux/files/AtomicFile.h"

#include <plist/plist.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace fennec {
namespace platform {

namespace {

// Property lists are configuration and sprite data; a larger file is not one.
const off_t kLargestPropertyList = 256 * 1024 * 1024;

struct PlistFree
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHolder = std::unique_ptr<void, PlistFree>;

bool readWholeFile(const std::string& path, std::vector<char>* bytes)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestPropertyList) {
        close(fd);
        return false;
    }
    bytes->resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    bytes->resize(done);
    return true;
}

// NULL when the file is missing, unreadable or not a property list.
plist_t parseFile(const std::string& path)
{
    std::vector<char> bytes;
    if (!readWholeFile(path, &bytes) || bytes.empty()) {
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    return root;
}

CCObject* convertNode(plist_t node);

CCDictionary* convertDictionary(plist_t node)
{
    CCDictionary* dict = new CCDictionary();
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &key, &value);
        if (value == nullptr) {
            free(key);
            break;
        }
        // The dictionary refuses empty keys; such an entry cannot be kept.
        if (key == nullptr || key[0] == '\0') {
            CCLog("fennec: property list: an entry without a key name was left out");
            free(key);
            continue;
        }
        CCObject* object = convertNode(value);
        if (object != nullptr) {
            dict->setObject(object, key);
            object->release();
        }
        free(key);
    }
    free(iter);
    return dict;
}

CCArray* convertArray(plist_t node)
{
    CCArray* array = new CCArray();
    array->init();
    uint32_t size = plist_array_get_size(node);
    for (uint32_t i = 0; i < size; ++i) {
        CCObject* object = convertNode(plist_array_get_item(node, i));
        if (object != nullptr) {
            array->addObject(object);
            object->release();
        }
    }
    return array;
}

// A new object with reference count 1, or NULL for kinds the engine does not keep.
CCObject* convertNode(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return convertDictionary(node);
    case PLIST_ARRAY:
        return convertArray(node);
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return new CCString(std::string(text != nullptr ? text : "", static_cast<size_t>(length)));
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return new CCString(value ? "1" : "0");
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return new CCString(propertyListIntegerText(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return new CCString(propertyListRealText(value));
    }
    default:
        return nullptr;
    }
}

plist_t buildNode(CCObject* object);

plist_t buildDictionary(CCDictionary* dict)
{
    plist_t node = plist_new_dict();
    if (dict == nullptr) {
        return node;
    }
    if (dict->m_eDictType == CCDictionary::kCCDictInt) {
        CCLog("fennec: property list: a dictionary with integer keys was written empty");
        return node;
    }
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dict, element)
    {
        plist_t value = buildNode(element->getObject());
        if (value != nullptr) {
            plist_dict_set_item(node, element->getStrKey(), value);
        }
    }
    return node;
}

plist_t buildArray(CCArray* array)
{
    plist_t node = plist_new_array();
    for (unsigned int i = 0; i < array->count(); ++i) {
        CCObject* item = array->objectAtIndex(i);
        if (item == nullptr) {
            break;
        }
        plist_t value = buildNode(item);
        if (value != nullptr) {
            plist_array_append_item(node, value);
        }
    }
    return node;
}

// NULL for values the property-list mapping does not write (boxed numbers, sets, ...).
plist_t buildNode(CCObject* object)
{
    if (CCDictionary* dict = dynamic_cast<CCDictionary*>(object)) {
        return buildDictionary(dict);
    }
    if (CCString* text = dynamic_cast<CCString*>(object)) {
        return plist_new_string(text->getCString());
    }
    if (CCArray* array = dynamic_cast<CCArray*>(object)) {
        return buildArray(array);
    }
    return nullptr;
}

} // namespace

std::string propertyListIntegerText(unsigned long long value)
{
    // libplist keeps negative integers as their two's-complement bit pattern; values past
    // 2^63 are read as the negative numbers they almost always are.
    char text[32];
    snprintf(text, sizeof(text), "%" PRId64, static_cast<int64_t>(value));
    return text;
}

std::string propertyListRealText(double value)
{
    char text[64];
    for (int precision = 1; precision <= 17; ++precision) {
        snprintf(text, sizeof(text), "%.*g", precision, value);
        if (strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

CCDictionary* readPropertyListDictionary(const std::string& path)
{
    PlistHolder root(parseFile(path));
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) {
        return nullptr;
    }
    return convertDictionary(root.get());
}

CCArray* readPropertyListArray(const std::string& path)
{
    PlistHolder root(parseFile(path));
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY) {
        return nullptr;
    }
    return convertArray(root.get());
}

bool writePropertyListDictionary(CCDictionary* dict, const std::string& path)
{
    PlistHolder root(buildDictionary(dict));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (xml == nullptr) {
        CCLog("fennec: cannot write %s: the property list could not be encoded", path.c_str());
        return false;
    }
    bool written = writeFileAtomically(path, xml, length, 0644);
    plist_to_xml_free(xml);
    return written;
}

} // namespace platform
} // namespace fennec
