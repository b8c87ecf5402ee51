// The property-list tree's comparison and encoders: what the store saves is kept only once it
// reads back equal, so the comparison decides what can be saved at all.
#include "platform_linux/plist/PropertyListTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace fennec::platform;

namespace {

PropertyListValue dateOf(double seconds)
{
    PropertyListValue date = PropertyListValue::ofKind(PropertyListValue::kDate);
    date.real = seconds;
    return date;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Reals and dates compare by their bits, every NaN equal to every other: compared with ==, a
// stored NaN never read back equal and was never saved, and -0 passed for 0.
TEST(PropertyListTreeTest, RealsAndDatesAreSavedAndComparedByTheirBits)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Row
    {
        const char* what;
        PropertyListValue value;
        PropertyListForm preferred;
        PropertyListForm written;
    };
    const Row rows[] = {
        { "a NaN real in XML", PropertyListValue::makeReal(nan), PropertyListForm::kXml, PropertyListForm::kXml },
        { "a NaN real in binary", PropertyListValue::makeReal(-nan), PropertyListForm::kBinary,
          PropertyListForm::kBinary },
        { "-0 in XML", PropertyListValue::makeReal(-0.0), PropertyListForm::kXml, PropertyListForm::kXml },
        { "-infinity in binary", PropertyListValue::makeReal(-infinity), PropertyListForm::kBinary,
          PropertyListForm::kBinary },
        // The XML form writes whole seconds of the years 1 to 9999 alone.
        { "a NaN date", dateOf(nan), PropertyListForm::kXml, PropertyListForm::kBinary },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PropertyListValue top = PropertyListValue::ofKind(PropertyListValue::kDictionary);
        top.keys.push_back("k");
        top.items.push_back(row.value);
        std::string bytes;
        std::string why;
        PropertyListForm form = PropertyListForm::kXml;
        ASSERT_TRUE(encodePropertyList(top, row.preferred, &bytes, &form, &why)) << why;
        EXPECT_EQ(row.written, form);
        PropertyListValue back;
        ASSERT_EQ(PropertyListOutcome::kRead, readPropertyListTree(bytes.data(), bytes.size(), &back).result);
        ASSERT_EQ(1u, back.items.size());
        EXPECT_EQ(row.value.kind, back.items[0].kind);
        const double read = back.items[0].real;
        EXPECT_TRUE(std::isnan(row.value.real) ? std::isnan(read) : sameBits(row.value.real, read)) << read;
    }

    struct Pair
    {
        const char* what;
        PropertyListValue a;
        PropertyListValue b;
        bool equal;
    };
    const Pair pairs[] = {
        { "two NaNs of different signs", PropertyListValue::makeReal(nan), PropertyListValue::makeReal(-nan), true },
        { "-0 and 0", PropertyListValue::makeReal(-0.0), PropertyListValue::makeReal(0.0), false },
        { "NaN dates", dateOf(nan), dateOf(nan), true },
        { "dates at -0 and 0", dateOf(-0.0), dateOf(0.0), false },
        { "a real and a date of one value", PropertyListValue::makeReal(1), dateOf(1), false },
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        EXPECT_EQ(pair.equal, pair.a == pair.b);
    }
}

} // namespace
