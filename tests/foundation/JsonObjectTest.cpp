#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/JsonObject.h"

namespace {

TEST(JsonObjectTest, IntegersKeepSixtyFourBitsAndTheirSign)
{
    CJsonObject doc;
    EXPECT_TRUE(doc.Add("a", int32_t{-1}));
    EXPECT_TRUE(doc.Add("b", uint32_t{4294967295u}));
    EXPECT_TRUE(doc.Add("c", int64_t{INT64_MIN}));
    EXPECT_TRUE(doc.Add("d", uint64_t{UINT64_MAX}));
    EXPECT_TRUE(doc.Add("e", int64_t{9007199254740993}));
    EXPECT_EQ(R"({"a":-1,"b":4294967295,"c":-9223372036854775808,"d":18446744073709551615,)"
              R"("e":9007199254740993})",
              doc.ToString());

    // Through text and back: every value reads as it was written.
    CJsonObject copy(doc.ToString());
    int32_t a = 0;
    uint32_t b = 0;
    int64_t c = 0;
    uint64_t d = 0;
    int64_t e = 0;
    EXPECT_TRUE(copy.Get("a", a));
    EXPECT_TRUE(copy.Get("b", b));
    EXPECT_TRUE(copy.Get("c", c));
    EXPECT_TRUE(copy.Get("d", d));
    EXPECT_TRUE(copy.Get("e", e));
    EXPECT_EQ(-1, a);
    EXPECT_EQ(4294967295u, b);
    EXPECT_EQ(INT64_MIN, c);
    EXPECT_EQ(UINT64_MAX, d);
    EXPECT_EQ(9007199254740993, e);
}

TEST(JsonObjectTest, EveryValueTypeRoundTripsByKeyAndByIndex)
{
    CJsonObject object;
    CJsonObject array;
    CJsonObject sub(R"({"x":[1,"y"]})");
    ASSERT_TRUE(object.Add("s", std::string("text")));
    ASSERT_TRUE(object.Add("p", "pointer"));
    ASSERT_TRUE(object.Add("t", true));
    ASSERT_TRUE(object.Add("f", 0.5f));
    ASSERT_TRUE(object.Add("d", 2.25));
    ASSERT_TRUE(object.Add("o", sub));
    ASSERT_TRUE(array.Add(std::string("text")));
    ASSERT_TRUE(array.Add("pointer"));
    ASSERT_TRUE(array.Add(true));
    ASSERT_TRUE(array.Add(0.5f));
    ASSERT_TRUE(array.Add(2.25));
    ASSERT_TRUE(array.Add(sub));
    EXPECT_EQ(R"({"s":"text","p":"pointer","t":true,"f":0.500000,"d":2.250000,"o":{"x":[1,"y"]}})",
              object.ToString());
    EXPECT_EQ(R"(["text","pointer",true,0.500000,2.250000,{"x":[1,"y"]}])", array.ToString());
    EXPECT_EQ(6, array.GetArraySize());
    EXPECT_EQ(0, object.GetArraySize());

    std::string s, p;
    bool t = false;
    float f = 0;
    double d = 0;
    CJsonObject o;
    EXPECT_TRUE(object.Get("s", s) && object.Get("p", p) && object.Get("t", t));
    EXPECT_TRUE(object.Get("f", f) && object.Get("d", d) && object.Get("o", o));
    EXPECT_EQ("text", s);
    EXPECT_EQ("pointer", p);
    EXPECT_TRUE(t);
    EXPECT_FLOAT_EQ(0.5f, f);
    EXPECT_DOUBLE_EQ(2.25, d);
    EXPECT_EQ(sub.ToString(), o.ToString());

    s.clear();
    t = false;
    CJsonObject o2;
    EXPECT_TRUE(array.Get(0, s) && array.Get(2, t) && array.Get(5, o2));
    EXPECT_EQ("text", s);
    EXPECT_TRUE(t);
    EXPECT_EQ(sub.ToString(), o2.ToString());
    EXPECT_FALSE(array.Get(6, s));
    EXPECT_FALSE(array.Get(-1, s));
}

TEST(JsonObjectTest, ReadsAcceptOnlyTheirOwnKind)
{
    CJsonObject doc(R"({"int":1,"dbl":1.0,"str":"true","yes":true,"no":false,"nil":null,"obj":{}})");
    ASSERT_FALSE(doc.IsEmpty());

    int32_t i = 42;
    double d = 4.5;
    bool b = true;
    std::string s = "keep";
    EXPECT_FALSE(doc.Get("dbl", i));
    EXPECT_FALSE(doc.Get("int", d));
    EXPECT_FALSE(doc.Get("str", b));
    EXPECT_FALSE(doc.Get("nil", b));
    EXPECT_FALSE(doc.Get("int", s));
    EXPECT_FALSE(doc.Get("missing", i));
    // A failed read leaves the output alone.
    EXPECT_EQ(42, i);
    EXPECT_EQ(4.5, d);
    EXPECT_TRUE(b);
    EXPECT_EQ("keep", s);

    EXPECT_TRUE(doc.Get("no", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(doc.Get("YES", b));
    EXPECT_TRUE(b);
    // Any node reads as a document.
    CJsonObject any;
    EXPECT_TRUE(doc.Get("int", any));
    EXPECT_EQ("1", any.ToString());

    // Reads never leave a message.
    EXPECT_EQ("", doc.GetErrMsg());

    // Index reads need an array, key reads an object.
    EXPECT_FALSE(doc.Get(0, i));
    CJsonObject array("[1]");
    EXPECT_FALSE(array.Get("0", i));
    CJsonObject empty;
    EXPECT_FALSE(empty.Get("a", i));
    EXPECT_FALSE(empty.Get(0, i));
}

TEST(JsonObjectTest, Int32ReadTakesTheLowBits)
{
    CJsonObject doc(R"({"big":4294967297,"neg":-2})");
    int32_t i = 0;
    uint32_t u = 0;
    EXPECT_TRUE(doc.Get("big", i));
    EXPECT_EQ(1, i);
    EXPECT_TRUE(doc.Get("neg", u));
    EXPECT_EQ(0xFFFFFFFEu, u);
}

TEST(JsonObjectTest, DuplicateKeysStayAndTheFirstWins)
{
    CJsonObject doc;
    EXPECT_TRUE(doc.Add("a", int32_t{1}));
    EXPECT_TRUE(doc.Add("a", int32_t{2}));
    EXPECT_EQ(R"({"a":1,"a":2})", doc.ToString());
    int32_t v = 0;
    EXPECT_TRUE(doc.Get("A", v));
    EXPECT_EQ(1, v);
}

TEST(JsonObjectTest, ShapeMismatchesFailWithTheirMessages)
{
    CJsonObject array;
    EXPECT_TRUE(array.Add(int32_t{1}));
    EXPECT_TRUE(array.IsArray());
    EXPECT_FALSE(array.Add("k", int32_t{2}));
    EXPECT_EQ("not a json object! json array?", array.GetErrMsg());
    EXPECT_EQ("[1]", array.ToString());

    CJsonObject object(R"({"a":1})");
    EXPECT_FALSE(object.Add(int32_t{2}));
    EXPECT_EQ("not a json array! json object?", object.GetErrMsg());
    EXPECT_FALSE(object.Replace(0, int32_t{2}));
    EXPECT_FALSE(object.Delete(0));

    CJsonObject scalar("17");
    EXPECT_FALSE(scalar.Add("k", true));
    EXPECT_EQ("not a json object! json array?", scalar.GetErrMsg());

    CJsonObject empty;
    EXPECT_FALSE(empty.Replace("a", int32_t{1}));
    EXPECT_EQ("json data is null!", empty.GetErrMsg());
    CJsonObject empty2;
    EXPECT_FALSE(empty2.Delete("a"));
    EXPECT_EQ("json data is null!", empty2.GetErrMsg());
    CJsonObject empty3;
    EXPECT_FALSE(empty3.Replace(0, std::string("x")));
    EXPECT_EQ("json data is null!", empty3.GetErrMsg());
    EXPECT_TRUE(empty3.IsEmpty());
}

TEST(JsonObjectTest, ReplaceKeepsPositionAndMissingTargetsChangeNothing)
{
    CJsonObject doc(R"({"a":1,"B":2,"c":3})");
    EXPECT_TRUE(doc.Replace("b", std::string("two")));
    EXPECT_EQ(R"({"a":1,"b":"two","c":3})", doc.ToString());

    CJsonObject failed(R"({"x":1})");
    EXPECT_FALSE(failed.Add(int32_t{5}));  // leaves a message
    const std::string message = failed.GetErrMsg();
    EXPECT_FALSE(failed.Replace("missing", int32_t{7}));
    EXPECT_EQ(message, failed.GetErrMsg());
    EXPECT_EQ(R"({"x":1})", failed.ToString());

    CJsonObject array("[1,2,3]");
    EXPECT_TRUE(array.Replace(1, CJsonObject(R"({"k":"v"})")));
    EXPECT_EQ(R"([1,{"k":"v"},3])", array.ToString());
    EXPECT_FALSE(array.Replace(3, int32_t{9}));
    EXPECT_EQ(R"([1,{"k":"v"},3])", array.ToString());
}

TEST(JsonObjectTest, ParseFailureReportsTheRestOfTheText)
{
    CJsonObject doc(R"({"a":1})");
    EXPECT_FALSE(doc.Parse("not json"));
    EXPECT_TRUE(doc.IsEmpty());
    EXPECT_EQ("prase json string error at not json", doc.GetErrMsg());
    EXPECT_EQ("", doc.ToString());
    EXPECT_EQ("", doc.ToFormattedString());

    EXPECT_FALSE(doc.Parse("[1, 2"));
    EXPECT_EQ("prase json string error at ", doc.GetErrMsg());

    EXPECT_FALSE(doc.Parse(R"({"a" 1})"));
    EXPECT_EQ("prase json string error at 1}", doc.GetErrMsg());

    CJsonObject fromText("[1,]");
    EXPECT_TRUE(fromText.IsEmpty());
    EXPECT_EQ("prase json string error at ]", fromText.GetErrMsg());
}

TEST(JsonObjectTest, SubDocumentsTravelAsText)
{
    CJsonObject inner(R"({"r":0.1234567,"n":-5,"u":5})");
    CJsonObject outer;
    ASSERT_TRUE(outer.Add("inner", inner));

    CJsonObject back;
    ASSERT_TRUE(outer.Get("inner", back));
    double r = 0;
    ASSERT_TRUE(back.Get("r", r));
    EXPECT_DOUBLE_EQ(0.123457, r);

    // The sign follows the text: a negative number reads back signed.
    int64_t n = 0;
    ASSERT_TRUE(back.Get("n", n));
    EXPECT_EQ(-5, n);

    // Adding an empty document fails with the parse message.
    CJsonObject empty;
    EXPECT_FALSE(outer.Add("none", empty));
    EXPECT_EQ("prase json string error at ", outer.GetErrMsg());

    // On an empty document the root is still made.
    CJsonObject target;
    EXPECT_FALSE(target.Add("none", empty));
    EXPECT_EQ("{}", target.ToString());
}

TEST(JsonObjectTest, CopiesAreIndependentAndSelfAssignmentKeepsTheDocument)
{
    CJsonObject doc(R"({"a":[1,2],"b":"x"})");
    CJsonObject copy(doc);
    CJsonObject assigned;
    assigned = doc;
    EXPECT_TRUE(copy.Add("c", true));
    EXPECT_EQ(R"({"a":[1,2],"b":"x"})", doc.ToString());
    EXPECT_EQ(doc.ToString(), assigned.ToString());
    EXPECT_TRUE(doc == assigned);
    EXPECT_FALSE(doc == copy);

    CJsonObject& alias = doc;
    doc = alias;
    EXPECT_EQ(R"({"a":[1,2],"b":"x"})", doc.ToString());

    // Assigning a wrapper of its own member keeps that member's content.
    doc = doc["a"];
    EXPECT_EQ("[1,2]", doc.ToString());

    CJsonObject fromPointer(&assigned);
    EXPECT_EQ(assigned.ToString(), fromPointer.ToString());
    CJsonObject fromNull(static_cast<const CJsonObject*>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());

    CJsonObject empty;
    CJsonObject copyOfEmpty(empty);
    EXPECT_TRUE(copyOfEmpty.IsEmpty());
    EXPECT_EQ("prase json string error at ", copyOfEmpty.GetErrMsg());
}

TEST(JsonObjectTest, ReadingIntoItselfKeepsTheMember)
{
    CJsonObject doc(R"({"inner":{"k":1}})");
    ASSERT_TRUE(doc.Get("inner", doc));
    EXPECT_EQ(R"({"k":1})", doc.ToString());
}

TEST(JsonObjectTest, FormattedTextUsesTabs)
{
    CJsonObject doc;
    doc.Add("a", int32_t{1});
    CJsonObject list;
    list.Add("x");
    list.Add(2.5);
    doc.Add("b", list);
    EXPECT_EQ("{\n\t\"a\":\t1,\n\t\"b\":\t[\"x\", 2.500000]\n}", doc.ToFormattedString());
}

TEST(JsonObjectTest, DeleteAddFirstAndEmptyChildren)
{
    CJsonObject doc;
    EXPECT_TRUE(doc.AddEmptySubObject("o"));
    EXPECT_TRUE(doc.AddEmptySubArray("l"));
    EXPECT_TRUE(doc.Add("k", int32_t{1}));
    EXPECT_EQ(R"({"o":{},"l":[],"k":1})", doc.ToString());
    EXPECT_TRUE(doc.Delete("O"));
    EXPECT_TRUE(doc.Delete("missing"));
    EXPECT_EQ(R"({"l":[],"k":1})", doc.ToString());

    CJsonObject array;
    EXPECT_TRUE(array.AddAsFirst(int32_t{2}));
    EXPECT_TRUE(array.AddAsFirst(std::string("one")));
    EXPECT_TRUE(array.Add(false));
    EXPECT_EQ(R"(["one",2,false])", array.ToString());
    EXPECT_TRUE(array.Delete(1));
    EXPECT_TRUE(array.Delete(7));
    EXPECT_EQ(R"(["one",false])", array.ToString());
    EXPECT_FALSE(array.AddEmptySubObject("x"));
}

TEST(JsonObjectTest, WrappersChangeTheTreeAndFollowReplacements)
{
    CJsonObject doc(R"({"user":{"name":"a"},"list":[10,20]})");
    CJsonObject& user = doc["user"];
    EXPECT_TRUE(user.Add("id", int32_t{7}));
    EXPECT_EQ(R"({"user":{"name":"a","id":7},"list":[10,20]})", doc.ToString());
    EXPECT_EQ(&user, &doc["user"]);

    EXPECT_EQ("20", doc["list"](1u));
    EXPECT_TRUE(doc["missing"].IsEmpty());

    // The replaced member's wrapper goes with it; a new one sees the value.
    EXPECT_TRUE(doc.Replace("user", std::string("gone")));
    EXPECT_EQ(R"("gone")", doc["user"].ToString());

    CJsonObject array("[1,2]");
    EXPECT_EQ("2", array[1u].ToString());
    EXPECT_TRUE(array.Replace(1, int32_t{3}));
    EXPECT_EQ("3", array[1u].ToString());
    EXPECT_TRUE(array[5u].IsEmpty());
    EXPECT_TRUE(array.Add(CJsonObject("[9]")));
    EXPECT_EQ("[9]", array[2u].ToString());
}

std::string NestedArrays(int nLevels)
{
    return std::string(static_cast<size_t>(nLevels), '[') + std::string(static_cast<size_t>(nLevels), ']');
}

TEST(JsonObjectTest, AnAddThatWouldNestTooDeepFailsAndKeepsTheDocument)
{
    const CJsonObject deepest(NestedArrays(kJsonMaxDepth));
    ASSERT_FALSE(deepest.IsEmpty());
    const CJsonObject fits(NestedArrays(kJsonMaxDepth - 1));

    // Under a key of an object the deepest document would be one level too
    // deep to parse back: refused, and the document stays as it was.
    CJsonObject doc(R"({"a":1})");
    EXPECT_FALSE(doc.Add("k", deepest));
    EXPECT_EQ("json nesting too deep!", doc.GetErrMsg());
    EXPECT_FALSE(doc.Replace("a", deepest));
    EXPECT_EQ(R"({"a":1})", doc.ToString());
    EXPECT_TRUE(doc.Add("k", fits));
    const CJsonObject copy(doc);
    EXPECT_FALSE(copy.IsEmpty());
    EXPECT_EQ(doc.ToString(), copy.ToString());

    // The same in an array.
    CJsonObject array("[7]");
    EXPECT_FALSE(array.Add(deepest));
    EXPECT_FALSE(array.AddAsFirst(deepest));
    EXPECT_FALSE(array.Replace(0, deepest));
    EXPECT_EQ("[7]", array.ToString());
    EXPECT_TRUE(array.Add(fits));
    EXPECT_EQ(array.ToString(), CJsonObject(array).ToString());

    // A wrapper counts the levels above it in its document: "y" is the third.
    CJsonObject outer(R"({"x":{"y":{}}})");
    CJsonObject& inner = outer["x"]["y"];
    EXPECT_FALSE(inner.Add("z", CJsonObject(NestedArrays(kJsonMaxDepth - 2))));
    EXPECT_EQ(R"({"x":{"y":{}}})", outer.ToString());
    EXPECT_TRUE(inner.Add("z", CJsonObject(NestedArrays(kJsonMaxDepth - 3))));
    EXPECT_EQ(outer.ToString(), CJsonObject(outer).ToString());

    // At the deepest level no further array or object fits; plain values do.
    std::string strDeepObjects;
    for (int i = 0; i < kJsonMaxDepth; ++i)
        strDeepObjects += R"({"a":)";
    strDeepObjects += "0";
    for (int i = 0; i < kJsonMaxDepth; ++i)
        strDeepObjects += "}";
    CJsonObject objects(strDeepObjects);
    ASSERT_FALSE(objects.IsEmpty());
    CJsonObject* pLevel = &objects;
    for (int i = 1; i < kJsonMaxDepth; ++i)
        pLevel = &(*pLevel)["a"];
    EXPECT_FALSE(pLevel->AddEmptySubObject("b"));
    EXPECT_FALSE(pLevel->AddEmptySubArray("c"));
    EXPECT_TRUE(pLevel->Add("d", 1));
    EXPECT_EQ(objects.ToString(), CJsonObject(objects).ToString());
}

TEST(JsonObjectTest, MembersRenderAsText)
{
    CJsonObject doc(R"({"s":"txt","i":-3,"u":18446744073709551615,"d":0.25,"tiny":0.0000001,)"
                    R"("huge":12345678901.5,"t":true,"f":false,"n":null,"o":{}})");
    struct Case
    {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"s", "txt"}, {"i", "-3"}, {"u", "18446744073709551615"}, {"d", "0.250000"},
        {"tiny", "1.000000e-07"}, {"huge", "1.234568e+10"}, {"t", "true"}, {"f", "false"},
        {"n", ""}, {"o", ""}, {"missing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, doc(c.key)) << c.key;
    CJsonObject array(R"(["a",1])");
    EXPECT_EQ("a", array(0u));
    EXPECT_EQ("", array(2u));
    EXPECT_EQ("", array("a"));
}

}  // namespace
