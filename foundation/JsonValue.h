// JSON value tree and its text codec.
//
// Numbers written without fraction or exponent become integer nodes holding
// 64 bits and a sign flag and print back exactly; every other number is a
// double. Object keys are looked up ignoring ASCII case. The parser is lenient
// (text after the top-level value is not examined) but bounded: it never reads
// past the end of its text and refuses nesting deeper than kJsonMaxDepth.
#pragma once

#include <cstddef>
#include <cstdint>

enum JsonType : int
{
    JsonTypeFalse = 0,
    JsonTypeTrue = 1,
    JsonTypeNull = 2,
    JsonTypeInt = 3,
    JsonTypeDouble = 4,
    JsonTypeString = 5,
    JsonTypeArray = 6,
    JsonTypeObject = 7,
};

// Flag in JsonNode::type: the node borrows its children and text.
constexpr int JsonTypeReference = 0x100;

// The most arrays and objects nested in one another, the outermost counting
// as one, that a document may hold: deeper texts fail to parse and deeper
// trees fail to print, so whatever prints parses back.
constexpr int kJsonMaxDepth = 512;

struct JsonNode
{
    JsonNode* next;      // next sibling in an array or object
    JsonNode* prev;      // previous sibling
    JsonNode* child;     // first element or member
    int type;            // JsonType, plus JsonTypeReference
    char* text;          // String value (owned unless a reference)
    uint64_t intValue;   // Int value; 1 for a parsed true
    double doubleValue;  // Double value
    int sign;            // -1: intValue is signed; 1: unsigned
    char* key;           // member key inside an object (owned)
};

struct JsonHooks
{
    void* (*mallocFn)(size_t size);
    void (*freeFn)(void* ptr);
};

// Allocation hooks for every node, text and printed document; null (or an
// empty entry) restores the run-time malloc/free.
void JsonSetAllocator(const JsonHooks* pHooks);

// Tree and text. The printed texts are freed with JsonFreeText.
JsonNode* JsonParse(const char* pszText);
char* JsonPrint(const JsonNode* pNode);
char* JsonPrintCompact(const JsonNode* pNode);
void JsonFreeText(void* pText);
// Where the last failed parse on this thread stopped (null after a success
// or an allocation failure).
const char* JsonGetErrorPosition();
// Frees the node and every sibling after it.
void JsonFree(JsonNode* pNode);

// Building.
JsonNode* JsonNewNull();
JsonNode* JsonNewTrue();
JsonNode* JsonNewFalse();
JsonNode* JsonNewBool(int bValue);
JsonNode* JsonNewInt(uint64_t nValue, int nSign);
JsonNode* JsonNewDouble(double dValue, int nSign);
JsonNode* JsonNewString(const char* pszText);
JsonNode* JsonNewArray();
JsonNode* JsonNewObject();
JsonNode* JsonNewIntArray(const int* pValues, int nSign, int nCount);
JsonNode* JsonNewFloatArray(const float* pValues, int nCount);
JsonNode* JsonNewDoubleArray(const double* pValues, int nCount);
JsonNode* JsonNewStringArray(const char* const* ppTexts, int nCount);

// Linking.
void JsonAppendChild(JsonNode* pParent, JsonNode* pItem);
void JsonPrependChild(JsonNode* pParent, JsonNode* pItem);
void JsonAddMember(JsonNode* pObject, const char* pszKey, JsonNode* pItem);
void JsonAppendReference(JsonNode* pParent, JsonNode* pItem);
void JsonAddMemberReference(JsonNode* pObject, const char* pszKey, JsonNode* pItem);

// Reading.
// How many arrays and objects nest on the deepest path through the node,
// the node itself included (0 for a plain value or null); counting stops
// past kJsonMaxDepth.
int JsonNestingDepth(const JsonNode* pNode);
int JsonChildCount(const JsonNode* pParent);
JsonNode* JsonChildAt(const JsonNode* pParent, int nIndex);
JsonNode* JsonMemberOf(const JsonNode* pObject, const char* pszKey);

// Removing and replacing.
JsonNode* JsonDetachChild(JsonNode* pParent, int nIndex);
void JsonRemoveChild(JsonNode* pParent, int nIndex);
JsonNode* JsonDetachMember(JsonNode* pObject, const char* pszKey);
void JsonRemoveMember(JsonNode* pObject, const char* pszKey);
// Both return whether the node took the old one's place; when not, the node
// stays with the caller.
bool JsonReplaceChild(JsonNode* pParent, int nIndex, JsonNode* pNew);
bool JsonReplaceMember(JsonNode* pObject, const char* pszKey, JsonNode* pNew);

// Small routines.
int JsonKeyCompare(const char* pszA, const char* pszB);
char* JsonCopyText(const char* pszText);
JsonNode* JsonAllocNode();
