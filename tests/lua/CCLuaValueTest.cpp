// Script values own their contents: deep copies, and one reference per object value.
#include <gtest/gtest.h>

#include "cocoa/CCAutoreleasePool.h"
#include "cocoa/CCString.h"
#include "scripting/lua/fennec_support/CCLuaValue.h"

// Edits, overwrites and destroys copies of script values, then checks that the original's contents
// and the object's reference count still match the values alive.
USING_NS_FN;

namespace {

TEST(CCLuaValueTest, CopiesAreDeepAndIndependent)
{
    CCLuaValueDict inner;
    inner["k"] = CCLuaValue::intValue(1);
    CCLuaValue original = CCLuaValue::dictValue(inner);
    CCLuaValue copy = original;
    // The edited map is wrapped in a new value, so a change seen in `original` would mean shared
    // contents.
    CCLuaValueDict changed = copy.dictValue();
    changed["k"] = CCLuaValue::stringValue("x");
    copy = CCLuaValue::dictValue(changed);

    EXPECT_EQ(original.dictValue().at("k").getType(), CCLuaValueTypeInt);
    EXPECT_EQ(original.dictValue().at("k").intValue(), 1);
    EXPECT_EQ(copy.dictValue().at("k").stringValue(), "x");

    copy = copy;  // self-assignment keeps the value
    EXPECT_EQ(copy.dictValue().at("k").stringValue(), "x");
}

TEST(CCLuaValueTest, ObjectValuesHoldOneReferenceEach)
{
    CCString* object = new CCString("held");
    {
        // `new` starts the count at 1; each value adds one: 2 here, 3 with the copy.
        CCLuaValue value = CCLuaValue::ccobjectValue(object, "CCString");
        EXPECT_EQ(object->retainCount(), 2u);
        {
            CCLuaValue copy(value);
            EXPECT_EQ(object->retainCount(), 3u);
            EXPECT_EQ(copy.getCCObjectTypename(), "CCString");
        }
        EXPECT_EQ(object->retainCount(), 2u);
        // Overwriting an object value must give up its reference, leaving only the one from `new`.
        value = CCLuaValue::intValue(3);
        EXPECT_EQ(object->retainCount(), 1u);
    }
    object->release();
}

} // namespace
