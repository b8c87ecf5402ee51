// JSON lookups that answer defaults instead of failing.
#include "extensions/CCArmature/external_tool/Json/CSJsonDictionary.h"

#include "extensions/CCArmature/utils/CCArmatureDefine.h"

#include <json/reader.h>
#include <json/value.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace cs {

namespace {

// Goes by the stored type, so booleans, strings and null are not numbers here.
bool isNumber(const Json::Value& value)
{
    const Json::ValueType type = value.type();
    return type == Json::intValue || type == Json::uintValue || type == Json::realValue;
}

} // namespace

CSJsonDictionary::CSJsonDictionary()
{
}

CSJsonDictionary::~CSJsonDictionary()
{
}

bool CSJsonDictionary::initWithDescription(const char* pszDescription)
{
    // Emptying first means that null or empty text succeeds with a null value, and later lookups
    // then give their defaults.
    m_cValue = Json::Value();
    if (pszDescription == nullptr || pszDescription[0] == '\0')
        return true;

    Json::CharReaderBuilder builder;
    builder["allowComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    const char* end = pszDescription + strlen(pszDescription);
    bool parsed = false;
    try {
        parsed = reader->parse(pszDescription, end, &m_cValue, &errors);
    } catch (const Json::Exception&) {
        // The reader throws instead of answering false for text nested deeper than its limit.
        parsed = false;
    }
    // A failed parse can leave part of the document behind, so the value is emptied again.
    if (!parsed)
        m_cValue = Json::Value();
    return parsed;
}

void CSJsonDictionary::initWithValue(const Json::Value& value)
{
    m_cValue = value;
}

const Json::Value* CSJsonDictionary::member(const char* pszKey) const
{
    // The object test comes first because find throws on other kinds of value, such as arrays.
    if (pszKey == nullptr || !m_cValue.isObject())
        return nullptr;
    // A missing key gives null and adds nothing to the object. The pointer leads into m_cValue, so
    // it is good only until that value is replaced.
    return m_cValue.find(pszKey, pszKey + strlen(pszKey));
}

int CSJsonDictionary::getItemIntValue(const char* pszKey, int nDefaultValue)
{
    const Json::Value* value = member(pszKey);
    if (value == nullptr)
        return nDefaultValue;
    if (value->isBool())
        return value->asBool() ? 1 : 0;
    // Going through double loses nothing for a 32-bit integer, since a double holds each of them
    // exactly.
    if (isNumber(*value))
        // Json::Value::asInt would refuse, by throwing, numbers outside the int range.
        return fennec::extension::ccArmatureSaturatedInt(value->asDouble());
    return nDefaultValue;
}

double CSJsonDictionary::getItemFloatValue(const char* pszKey, double fDefaultValue)
{
    const Json::Value* value = member(pszKey);
    if (value == nullptr)
        return fDefaultValue;
    if (value->isBool())
        return value->asBool() ? 1.0 : 0.0;
    // Integers beyond 2 to the power 53 may be rounded, as a double cannot hold them all.
    if (isNumber(*value))
        return value->asDouble();
    return fDefaultValue;
}

bool CSJsonDictionary::getItemBoolvalue(const char* pszKey, bool bDefaultValue)
{
    const Json::Value* value = member(pszKey);
    // Stricter than the numeric lookups: a stored 1 gives the default here, although
    // getItemIntValue reads true as 1.
    if (value == nullptr || !value->isBool())
        return bDefaultValue;
    return value->asBool();
}

const char* CSJsonDictionary::getItemStringValue(const char* pszKey)
{
    const Json::Value* value = member(pszKey);
    if (value == nullptr || !value->isString())
        return nullptr;
    // The text belongs to m_cValue, so calling either init method again also ends its life. A
    // stored empty string comes back as an empty string, not as null.
    return value->asCString();
}

int CSJsonDictionary::getArrayItemCount(const char* pszArrayKey)
{
    const Json::Value* value = member(pszArrayKey);
    // Objects are counted too, but getSubItemFromArray accepts only arrays, so a positive count
    // does not promise that items can be fetched.
    if (value == nullptr || !(value->isArray() || value->isObject()))
        return 0;
    return static_cast<int>(value->size());
}

CSJsonDictionary* CSJsonDictionary::getSubItemFromArray(const char* pszArrayKey, int nIndex)
{
    const Json::Value* array = member(pszArrayKey);
    if (array == nullptr || !array->isArray() || nIndex < 0 || static_cast<Json::ArrayIndex>(nIndex) >= array->size())
        return nullptr;
    const Json::Value& element = (*array)[static_cast<Json::ArrayIndex>(nIndex)];
    // Plain elements give null even at a valid index: for [5, {}], index 0 gives null and index 1
    // a dictionary. A loop over the count has to check each result.
    if (!element.isObject() && !element.isArray())
        return nullptr;
    CSJsonDictionary* dictionary = new CSJsonDictionary();
    // The element is copied, so the new dictionary can outlive this one.
    dictionary->initWithValue(element);
    return dictionary;
}

} // namespace cs
