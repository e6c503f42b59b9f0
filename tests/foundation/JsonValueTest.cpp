#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "foundation/JsonValue.h"

namespace {

struct NodeDeleter
{
    void operator()(JsonNode* p) const { JsonFree(p); }
};
using NodePtr = std::unique_ptr<JsonNode, NodeDeleter>;

NodePtr Parse(const std::string& text)
{
    return NodePtr(JsonParse(text.c_str()));
}

std::string Compact(const JsonNode* node)
{
    char* p = JsonPrintCompact(node);
    std::string s = p ? p : "<null>";
    JsonFreeText(p);
    return s;
}

std::string Formatted(const JsonNode* node)
{
    char* p = JsonPrint(node);
    std::string s = p ? p : "<null>";
    JsonFreeText(p);
    return s;
}

// Offset of the error position in text, or -1 when none was recorded.
long ErrorOffset(const std::string& text)
{
    const char* p = JsonGetErrorPosition();
    return p ? static_cast<long>(p - text.c_str()) : -1;
}

TEST(JsonValueTest, ParsesMixedArrayAndPrintsItCompact)
{
    NodePtr root = Parse("   [1, -2, 3.25, true, null]");
    ASSERT_TRUE(root);
    ASSERT_EQ(JsonTypeArray, root->type);
    ASSERT_EQ(5, JsonChildCount(root.get()));

    JsonNode* one = JsonChildAt(root.get(), 0);
    EXPECT_EQ(JsonTypeInt, one->type);
    EXPECT_EQ(1u, one->intValue);
    EXPECT_EQ(1, one->sign);

    JsonNode* minusTwo = JsonChildAt(root.get(), 1);
    EXPECT_EQ(JsonTypeInt, minusTwo->type);
    EXPECT_EQ(UINT64_MAX - 1, minusTwo->intValue);
    EXPECT_EQ(-1, minusTwo->sign);

    JsonNode* real = JsonChildAt(root.get(), 2);
    EXPECT_EQ(JsonTypeDouble, real->type);
    EXPECT_DOUBLE_EQ(3.25, real->doubleValue);

    EXPECT_EQ(JsonTypeTrue, JsonChildAt(root.get(), 3)->type);
    EXPECT_EQ(1u, JsonChildAt(root.get(), 3)->intValue);
    EXPECT_EQ(JsonTypeNull, JsonChildAt(root.get(), 4)->type);
    EXPECT_EQ(nullptr, JsonChildAt(root.get(), 5));
    EXPECT_EQ(nullptr, JsonChildAt(root.get(), -1));

    EXPECT_EQ("[1,-2,3.250000,true,null]", Compact(root.get()));
}

TEST(JsonValueTest, NumbersParseToIntOrDoubleAndPrintBack)
{
    struct Case
    {
        const char* text;
        int type;
        uint64_t intValue;
        int sign;
        const char* printed;
    };
    const Case cases[] = {
        {"0", JsonTypeInt, 0, 1, "0"},
        {"-0", JsonTypeInt, 0, -1, "0"},
        {"1e0", JsonTypeInt, 1, 1, "1"},
        {"5e0", JsonTypeInt, 5, 1, "5"},
        {"5E-0", JsonTypeInt, 5, 1, "5"},
        {"0123", JsonTypeInt, 123, 1, "123"},
        {"00", JsonTypeInt, 0, 1, "0"},
        {"12.", JsonTypeInt, 12, 1, "12"},
        {"1.0", JsonTypeDouble, 1, 1, "1"},
        {"1e2", JsonTypeDouble, 100, 1, "100"},
        {"0.5", JsonTypeDouble, 0, 1, "0.500000"},
        {"-2.5", JsonTypeDouble, static_cast<uint64_t>(-2), -1, "-2.500000"},
        {"1e-7", JsonTypeDouble, 0, 1, "0.000000"},
        {"1234567890.5", JsonTypeDouble, 1234567890, 1, "1234567890.500000"},
        // Integers keep all 64 bits and their sign.
        {"9007199254740993", JsonTypeInt, 9007199254740993ull, 1, "9007199254740993"},
        {"9223372036854775807", JsonTypeInt, 9223372036854775807ull, 1, "9223372036854775807"},
        {"18446744073709551615", JsonTypeInt, UINT64_MAX, 1, "18446744073709551615"},
        {"-9223372036854775808", JsonTypeInt, 0x8000000000000000ull, -1, "-9223372036854775808"},
        // Beyond 64 bits the value can only be a double.
        {"18446744073709551616", JsonTypeDouble, UINT64_MAX, 1, "18446744073709551616"},
        {"-9223372036854775809", JsonTypeDouble, 0x8000000000000000ull, -1, "-9223372036854775808"},
        // Out of the double's range: the printer keeps the document valid.
        {"1e999", JsonTypeDouble, UINT64_MAX, 1, "null"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        NodePtr node = Parse(c.text);
        ASSERT_TRUE(node);
        EXPECT_EQ(c.type, node->type);
        EXPECT_EQ(c.intValue, node->intValue);
        EXPECT_EQ(c.sign, node->sign);
        EXPECT_EQ(c.printed, Compact(node.get()));
    }
}

TEST(JsonValueTest, HugeIntegralDoublesPrintWithoutOverflow)
{
    NodePtr node(JsonNewDouble(-1e300, -1));
    std::string text = Compact(node.get());
    EXPECT_EQ(302u, text.size());
    EXPECT_EQ("-1000000000", text.substr(0, 11));
}

TEST(JsonValueTest, StringEscapesDecode)
{
    struct Case
    {
        const char* json;
        std::string decoded;
    };
    const Case cases[] = {
        {R"("a\u00e9")", "a\xC3\xA9"},
        {R"("\u20AC")", "\xE2\x82\xAC"},
        {R"("\u0041\u007f")", "A\x7F"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\b\f\n\r\t\"\\\/\q")", "\b\f\n\r\t\"\\/q"},
        // NUL and lone surrogates write nothing.
        {R"("a\u0000b")", "ab"},
        {R"("a\udc00b")", "ab"},
        {R"("a\ud83db")", "ab"},
        // A high surrogate followed by an escape that is no low surrogate
        // drops that escape too.
        {R"("a\ud83d\u0041b")", "ab"},
        {"\"caf\xC3\xA9\"", "caf\xC3\xA9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        NodePtr node = Parse(c.json);
        ASSERT_TRUE(node);
        ASSERT_EQ(JsonTypeString, node->type);
        EXPECT_EQ(c.decoded, node->text);
    }
}

TEST(JsonValueTest, PrintEscapesOnlyWhatJsonNeeds)
{
    NodePtr node(JsonNewString("q\"b\\s/\x01\x1f\b\t\n\f\r\x7f\xC3\xA9"));
    EXPECT_EQ(R"("q\"b\\s/\u0001\u001f\b\t\n\f\r)" "\x7f\xC3\xA9\"", Compact(node.get()));

    // Round trip through the parser.
    NodePtr back = Parse(Compact(node.get()));
    ASSERT_TRUE(back);
    EXPECT_STREQ(node->text, back->text);
}

TEST(JsonValueTest, ObjectKeysMatchIgnoringCaseAndFirstDuplicateWins)
{
    NodePtr root = Parse(R"({"K": 1, "k": 2, "other": "x"})");
    ASSERT_TRUE(root);
    JsonNode* member = JsonMemberOf(root.get(), "k");
    ASSERT_TRUE(member);
    EXPECT_EQ(1u, member->intValue);
    EXPECT_STREQ("K", member->key);
    EXPECT_EQ(nullptr, JsonMemberOf(root.get(), "missing"));
    EXPECT_EQ(R"({"K":1,"k":2,"other":"x"})", Compact(root.get()));
}

TEST(JsonValueTest, KeyCompareIgnoresAsciiCaseOnly)
{
    EXPECT_EQ(0, JsonKeyCompare("AbC", "aBc"));
    EXPECT_EQ(0, JsonKeyCompare(nullptr, nullptr));
    EXPECT_NE(0, JsonKeyCompare(nullptr, ""));
    EXPECT_NE(0, JsonKeyCompare("", nullptr));
    EXPECT_NE(0, JsonKeyCompare("a", "ab"));
    EXPECT_NE(0, JsonKeyCompare("\xC3\xA9", "\xC3\x89"));
    EXPECT_LT(JsonKeyCompare("a", "B"), 0);
}

TEST(JsonValueTest, LenientAboutTextAfterTheValue)
{
    NodePtr root = Parse("{} trailing text");
    ASSERT_TRUE(root);
    EXPECT_EQ(JsonTypeObject, root->type);
    EXPECT_EQ(nullptr, root->child);
}

TEST(JsonValueTest, SyntaxErrorsRecordWhereParsingStopped)
{
    struct Case
    {
        std::string text;
        long offset;
    };
    const Case cases[] = {
        {"[1,]", 3},
        {R"({"a" 1})", 5},
        {"xyz", 0},
        {"   nul", 3},
        {"{1:2}", 1},
        {"[1 2]", 3},
        {R"({"a":1 "b":2})", 7},
        {"[1,", 3},
        {"[", 1},
        {R"({"a":)", 5},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Parse(c.text));
        EXPECT_EQ(c.offset, ErrorOffset(c.text));
    }
    // A success clears the position.
    EXPECT_TRUE(Parse("[]"));
    EXPECT_EQ(nullptr, JsonGetErrorPosition());
}

// Hostile texts: each either parses or fails, never reads past the end of its
// text, and never recurses without bound.
TEST(JsonValueTest, HostileTextsStopAtTheEndOfTheText)
{
    struct Case
    {
        std::string text;
        bool parses;
        const char* stringValue;  // for texts that parse to a string
    };
    const Case cases[] = {
        {"\"abc\\", true, "abc"},
        {"\"\\", true, ""},
        {"\"abc", true, "abc"},
        {"\"\\u", true, ""},
        {"\"\\u4", true, "\x04"},
        {"\"\\u41", true, "A"},
        {"\"\\u004", true, "\x04"},
        {"\"\\ud83d", true, ""},
        {"\"\\ud83d\\", true, ""},
        {"\"\\ud83d\\u", true, ""},
        {"\"\\ud83d\\ude0", true, ""},
        {"\"\\u12\"", true, "\x12"},
        {"[\"\\u1\",\"xyz\"", false, nullptr},
        {"{\"a\\", false, nullptr},
        {"{\"a\":\"b\\", false, nullptr},
        {"[\"\\", false, nullptr},
        {"-", true, nullptr},
        {"1e", true, nullptr},
        {"1e+", true, nullptr},
        {"1e99999999999999999999", true, nullptr},
        {std::string(2000, '['), false, nullptr},
        {std::string(2000, '{'), false, nullptr},
        {"[" + std::string(600, '{'), false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 40));
        NodePtr node = Parse(c.text);
        EXPECT_EQ(c.parses, node != nullptr);
        if (!node)
        {
            long offset = ErrorOffset(c.text);
            EXPECT_GE(offset, 0);
            EXPECT_LE(offset, static_cast<long>(c.text.size()));
        }
        if (node && c.stringValue)
        {
            ASSERT_EQ(JsonTypeString, node->type);
            EXPECT_STREQ(c.stringValue, node->text);
        }
    }
}

TEST(JsonValueTest, EscapeCutShortDoesNotSwallowTheNextString)
{
    // The short \u escape must not jump over the closing quote into the
    // next member.
    NodePtr root = Parse(R"({"a":"\u1","b":"xyz"})");
    ASSERT_TRUE(root);
    ASSERT_EQ(2, JsonChildCount(root.get()));
    EXPECT_STREQ("\x01", JsonMemberOf(root.get(), "a")->text);
    EXPECT_STREQ("xyz", JsonMemberOf(root.get(), "b")->text);
}

TEST(JsonValueTest, NestingIsBounded)
{
    std::string deepest = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
    NodePtr ok = Parse(deepest);
    ASSERT_TRUE(ok);
    EXPECT_EQ(deepest, Compact(ok.get()));

    std::string tooDeep = "[" + deepest + "]";
    EXPECT_FALSE(Parse(tooDeep));
    EXPECT_EQ(kJsonMaxDepth, ErrorOffset(tooDeep));

    // The printer holds to the same bound: a tree built one level deeper
    // than any text may be does not print, so whatever prints parses back.
    EXPECT_EQ(kJsonMaxDepth, JsonNestingDepth(ok.get()));
    NodePtr tooDeepTree(JsonNewArray());
    JsonAppendChild(tooDeepTree.get(), ok.release());
    EXPECT_EQ(kJsonMaxDepth + 1, JsonNestingDepth(tooDeepTree.get()));
    EXPECT_EQ("<null>", Compact(tooDeepTree.get()));
    EXPECT_EQ("<null>", Formatted(tooDeepTree.get()));

    // Plain values add no level of their own.
    std::string deepestWithValues = std::string(kJsonMaxDepth - 1, '[') + R"({"k":1,"s":"x","n":null})" +
                                    std::string(kJsonMaxDepth - 1, ']');
    NodePtr withValues = Parse(deepestWithValues);
    ASSERT_TRUE(withValues);
    EXPECT_EQ(kJsonMaxDepth, JsonNestingDepth(withValues.get()));
    EXPECT_EQ(deepestWithValues, Compact(withValues.get()));
}

TEST(JsonValueTest, NestingDepthCountsArraysAndObjects)
{
    EXPECT_EQ(0, JsonNestingDepth(nullptr));
    EXPECT_EQ(0, JsonNestingDepth(Parse("12").get()));
    EXPECT_EQ(0, JsonNestingDepth(Parse("\"text\"").get()));
    EXPECT_EQ(1, JsonNestingDepth(Parse("[]").get()));
    EXPECT_EQ(1, JsonNestingDepth(Parse("{\"a\":1}").get()));
    EXPECT_EQ(3, JsonNestingDepth(Parse(R"([1,{"a":[]},{"b":2}])").get()));
}

TEST(JsonValueTest, EveryPrefixAndMutationOfADocumentIsHandled)
{
    const std::string doc =
        R"({"user_info":{"name":"J\u00f6rg \"x\"","id":-12345678901234,"tags":["a","b\\",null]},)"
        R"("ok":true,"rate":0.25,"esc":"\ud83d\ude00\n","empty":{},"list":[[],[1,2e3]]})";
    NodePtr whole = Parse(doc);
    ASSERT_TRUE(whole);

    for (size_t len = 0; len < doc.size(); ++len)
    {
        std::string prefix = doc.substr(0, len);
        NodePtr node = Parse(prefix);
        if (!node)
        {
            long offset = ErrorOffset(prefix);
            ASSERT_GE(offset, 0) << prefix;
            ASSERT_LE(offset, static_cast<long>(len)) << prefix;
        }
    }
    const char bytes[] = {'"', '\\', '{', '}', '[', ']', ',', ':', 'u', '\0'};
    for (size_t pos = 0; pos < doc.size(); ++pos)
    {
        for (char b : bytes)
        {
            std::string mutated = doc;
            mutated[pos] = b;
            NodePtr node(JsonParse(mutated.c_str()));
            if (node)
            {
                char* text = JsonPrintCompact(node.get());
                ASSERT_NE(nullptr, text);
                JsonFreeText(text);
            }
            else if (const char* p = JsonGetErrorPosition())
            {
                ASSERT_LE(p, mutated.c_str() + std::strlen(mutated.c_str()));
            }
        }
    }
}

TEST(JsonValueTest, ErrorPositionBelongsToTheParsingThread)
{
    const std::string bad = "[1,]";
    EXPECT_FALSE(Parse(bad));
    const char* mine = JsonGetErrorPosition();
    ASSERT_EQ(bad.c_str() + 3, mine);

    const std::string otherBad = "{x";
    const char* theirs = nullptr;
    const char* theirsAfterSuccess = reinterpret_cast<const char*>(1);
    std::thread other([&] {
        EXPECT_FALSE(Parse(otherBad));
        theirs = JsonGetErrorPosition();
        EXPECT_TRUE(Parse("{}"));
        theirsAfterSuccess = JsonGetErrorPosition();
    });
    other.join();

    EXPECT_EQ(otherBad.c_str() + 1, theirs);
    EXPECT_EQ(nullptr, theirsAfterSuccess);
    EXPECT_EQ(mine, JsonGetErrorPosition());
}

TEST(JsonValueTest, FormattedPrintingIndentsObjectsWithTabs)
{
    NodePtr root(JsonNewObject());
    JsonAddMember(root.get(), "a", JsonNewInt(1, 1));
    JsonNode* array = JsonNewArray();
    JsonAppendChild(array, JsonNewString("x"));
    JsonAppendChild(array, JsonNewDouble(2.5, -1));
    JsonAddMember(root.get(), "b", array);

    EXPECT_EQ(R"({"a":1,"b":["x",2.500000]})", Compact(root.get()));
    EXPECT_EQ("{\n\t\"a\":\t1,\n\t\"b\":\t[\"x\", 2.500000]\n}", Formatted(root.get()));

    NodePtr nested = Parse(R"({"o":{"p":{}},"e":[]})");
    ASSERT_TRUE(nested);
    EXPECT_EQ("{\n\t\"o\":\t{\n\t\t\"p\":\t{\n\t\t}\n\t},\n\t\"e\":\t[]\n}", Formatted(nested.get()));

    NodePtr empty(JsonNewObject());
    EXPECT_EQ("{}", Compact(empty.get()));
    EXPECT_EQ("{\n}", Formatted(empty.get()));
}

TEST(JsonValueTest, BuildersSetValueAndSign)
{
    NodePtr big(JsonNewInt(UINT64_MAX, 1));
    EXPECT_EQ("18446744073709551615", Compact(big.get()));
    NodePtr negative(JsonNewInt(static_cast<uint64_t>(INT64_MIN), -1));
    EXPECT_EQ("-9223372036854775808", Compact(negative.get()));

    NodePtr d(JsonNewDouble(-3.75, -1));
    EXPECT_EQ(static_cast<uint64_t>(-3), d->intValue);

    NodePtr t(JsonNewBool(7));
    NodePtr f(JsonNewBool(0));
    EXPECT_EQ(JsonTypeTrue, t->type);
    EXPECT_EQ(JsonTypeFalse, f->type);

    const int ints[] = {-1, 7};
    NodePtr signedInts(JsonNewIntArray(ints, -1, 2));
    EXPECT_EQ("[-1,7]", Compact(signedInts.get()));
    NodePtr unsignedInts(JsonNewIntArray(ints, 1, 2));
    EXPECT_EQ("[4294967295,7]", Compact(unsignedInts.get()));

    const float floats[] = {0.5f};
    NodePtr floatArray(JsonNewFloatArray(floats, 1));
    EXPECT_EQ("[0.500000]", Compact(floatArray.get()));
    const double doubles[] = {1.25, 2.0};
    NodePtr doubleArray(JsonNewDoubleArray(doubles, 2));
    EXPECT_EQ("[1.250000,2]", Compact(doubleArray.get()));
    const char* texts[] = {"a", "b"};
    NodePtr stringArray(JsonNewStringArray(texts, 2));
    EXPECT_EQ(R"(["a","b"])", Compact(stringArray.get()));
}

TEST(JsonValueTest, DetachRemoveAndReplaceByIndexAndKey)
{
    NodePtr array = Parse("[0,1,2,3]");
    ASSERT_TRUE(array);

    NodePtr detached(JsonDetachChild(array.get(), 0));
    ASSERT_TRUE(detached);
    EXPECT_EQ(nullptr, detached->next);
    EXPECT_EQ("[1,2,3]", Compact(array.get()));

    JsonRemoveChild(array.get(), 1);
    EXPECT_EQ("[1,3]", Compact(array.get()));
    JsonRemoveChild(array.get(), 9);
    EXPECT_EQ("[1,3]", Compact(array.get()));

    EXPECT_TRUE(JsonReplaceChild(array.get(), 0, JsonNewString("x")));
    EXPECT_EQ(R"(["x",3])", Compact(array.get()));
    NodePtr stays(JsonNewNull());
    EXPECT_FALSE(JsonReplaceChild(array.get(), 5, stays.get()));
    EXPECT_EQ(R"(["x",3])", Compact(array.get()));

    JsonPrependChild(array.get(), JsonNewFalse());
    EXPECT_EQ(R"([false,"x",3])", Compact(array.get()));

    NodePtr object = Parse(R"({"a":1,"B":2,"c":3})");
    ASSERT_TRUE(object);
    EXPECT_TRUE(JsonReplaceMember(object.get(), "b", JsonNewTrue()));
    EXPECT_EQ(R"({"a":1,"b":true,"c":3})", Compact(object.get()));
    EXPECT_FALSE(JsonReplaceMember(object.get(), "zz", stays.get()));

    NodePtr member(JsonDetachMember(object.get(), "A"));
    ASSERT_TRUE(member);
    EXPECT_STREQ("a", member->key);
    JsonRemoveMember(object.get(), "C");
    JsonRemoveMember(object.get(), "missing");
    EXPECT_EQ(R"({"b":true})", Compact(object.get()));
}

TEST(JsonValueTest, ReferencesShareWithoutOwning)
{
    NodePtr source = Parse(R"({"x":[1,2]})");
    ASSERT_TRUE(source);
    {
        NodePtr holder(JsonNewObject());
        JsonAddMemberReference(holder.get(), "ref", JsonMemberOf(source.get(), "x"));
        NodePtr list(JsonNewArray());
        JsonAppendReference(list.get(), source.get());
        EXPECT_EQ(R"({"ref":[1,2]})", Compact(holder.get()));
        EXPECT_EQ(R"([{"x":[1,2]}])", Compact(list.get()));
    }
    // Freeing the references left the source whole.
    EXPECT_EQ(R"({"x":[1,2]})", Compact(source.get()));
}

int g_nAllocations = 0;
int g_nFrees = 0;
int g_nAllowedAllocations = 0;

void* CountingMalloc(size_t size)
{
    if (g_nAllowedAllocations-- <= 0)
        return nullptr;
    ++g_nAllocations;
    return std::malloc(size);
}

void CountingFree(void* p)
{
    ++g_nFrees;
    std::free(p);
}

TEST(JsonValueTest, AllocationHooksSeeEveryBlockAndFailuresYieldNull)
{
    const JsonHooks hooks = {CountingMalloc, CountingFree};
    JsonSetAllocator(&hooks);
    g_nAllocations = g_nFrees = 0;
    g_nAllowedAllocations = 1000;
    JsonNode* root = JsonParse(R"({"a":["x",{"b":"y"}],"c":1})");
    ASSERT_NE(nullptr, root);
    char* text = JsonPrint(root);
    ASSERT_NE(nullptr, text);
    JsonFreeText(text);
    JsonFree(root);
    EXPECT_GT(g_nAllocations, 0);
    EXPECT_EQ(g_nAllocations, g_nFrees);

    // Running out part way: no tree, no position, nothing leaked.
    for (int allowed = 0; allowed < 8; ++allowed)
    {
        g_nAllocations = g_nFrees = 0;
        g_nAllowedAllocations = allowed;
        EXPECT_EQ(nullptr, JsonParse(R"({"a":["x",{"b":"y"}],"c":1})"));
        EXPECT_EQ(nullptr, JsonGetErrorPosition());
        EXPECT_EQ(g_nAllocations, g_nFrees);
    }

    g_nAllowedAllocations = 1000;
    root = JsonParse("[1]");
    g_nAllowedAllocations = 0;
    EXPECT_EQ(nullptr, JsonPrintCompact(root));
    JsonFree(root);

    JsonSetAllocator(nullptr);
    NodePtr afterReset = Parse("[1]");
    EXPECT_TRUE(afterReset);
}

}  // namespace
