#include "foundation/JsonObject.h"

#include <cmath>
#include <cstdio>

namespace {

const char kNullMessage[] = "json data is null!";
const char kNotObjectMessage[] = "not a json object! json array?";
const char kNotArrayMessage[] = "not a json array! json object?";
const char kParseMessage[] = "prase json string error at ";
const char kTooDeepMessage[] = "json nesting too deep!";

int TypeOf(const JsonNode* pNode)
{
    return pNode ? (pNode->type & 0xFF) : -1;
}

std::string TakeText(char* pText)
{
    std::string strText = pText ? pText : "";
    JsonFreeText(pText);
    return strText;
}

// Nodes made for plain values.
JsonNode* MakeNode(const std::string& value) { return JsonNewString(value.c_str()); }
JsonNode* MakeNode(const char* value) { return JsonNewString(value ? value : ""); }
JsonNode* MakeNode(int32_t value) { return JsonNewInt(static_cast<uint64_t>(static_cast<int64_t>(value)), -1); }
JsonNode* MakeNode(uint32_t value) { return JsonNewInt(value, 1); }
JsonNode* MakeNode(int64_t value) { return JsonNewInt(static_cast<uint64_t>(value), -1); }
JsonNode* MakeNode(uint64_t value) { return JsonNewInt(value, 1); }
JsonNode* MakeNode(bool value) { return JsonNewBool(value ? 1 : 0); }
JsonNode* MakeNode(float value) { return JsonNewDouble(static_cast<double>(value), -1); }
JsonNode* MakeNode(double value) { return JsonNewDouble(value, -1); }

// Reads of plain values: a number is read only by an overload of its own kind.
bool ReadNode(const JsonNode* pNode, std::string& value)
{
    if (TypeOf(pNode) != JsonTypeString)
        return false;
    value = pNode->text ? pNode->text : "";
    return true;
}

bool ReadNode(const JsonNode* pNode, int32_t& value)
{
    if (TypeOf(pNode) != JsonTypeInt)
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(pNode->intValue));
    return true;
}

bool ReadNode(const JsonNode* pNode, uint32_t& value)
{
    if (TypeOf(pNode) != JsonTypeInt)
        return false;
    value = static_cast<uint32_t>(pNode->intValue);
    return true;
}

bool ReadNode(const JsonNode* pNode, int64_t& value)
{
    if (TypeOf(pNode) != JsonTypeInt)
        return false;
    value = static_cast<int64_t>(pNode->intValue);
    return true;
}

bool ReadNode(const JsonNode* pNode, uint64_t& value)
{
    if (TypeOf(pNode) != JsonTypeInt)
        return false;
    value = pNode->intValue;
    return true;
}

bool ReadNode(const JsonNode* pNode, bool& value)
{
    int nType = TypeOf(pNode);
    if (nType != JsonTypeTrue && nType != JsonTypeFalse)
        return false;
    value = nType == JsonTypeTrue;
    return true;
}

bool ReadNode(const JsonNode* pNode, float& value)
{
    if (TypeOf(pNode) != JsonTypeDouble)
        return false;
    value = static_cast<float>(pNode->doubleValue);
    return true;
}

bool ReadNode(const JsonNode* pNode, double& value)
{
    if (TypeOf(pNode) != JsonTypeDouble)
        return false;
    value = pNode->doubleValue;
    return true;
}

bool ReadNode(const JsonNode* pNode, CJsonObject& value)
{
    if (!pNode)
        return false;
    // The text is taken first: the output may be this very document.
    return value.Parse(TakeText(JsonPrint(pNode)));
}

std::string RenderNode(const JsonNode* pNode)
{
    char szBuffer[512];
    switch (TypeOf(pNode))
    {
    case JsonTypeString:
        return pNode->text ? pNode->text : "";
    case JsonTypeInt:
        if (pNode->sign == -1)
            return std::to_string(static_cast<long long>(pNode->intValue));
        return std::to_string(static_cast<unsigned long long>(pNode->intValue));
    case JsonTypeDouble:
    {
        double d = pNode->doubleValue;
        const char* pszFormat = (std::fabs(d) < 1.0e-6 || std::fabs(d) > 1.0e9) ? "%e" : "%f";
        std::snprintf(szBuffer, sizeof(szBuffer), pszFormat, d);
        return szBuffer;
    }
    case JsonTypeTrue:
        return "true";
    case JsonTypeFalse:
        return "false";
    default:
        return std::string();
    }
}

}  // namespace

// ---------------------------------------------------------------- lifetime

CJsonObject::CJsonObject() = default;

CJsonObject::CJsonObject(const std::string& strJson)
{
    Parse(strJson);
}

CJsonObject::CJsonObject(const CJsonObject* pOther)
{
    if (pOther)
        Parse(pOther->ToString());
}

CJsonObject::CJsonObject(const CJsonObject& other)
{
    Parse(other.ToString());
}

CJsonObject::CJsonObject(JsonNode* pBorrowed, int nLevelsAbove)
    : m_pExternJsonDataRef(pBorrowed), m_nLevelsAbove(nLevelsAbove)
{
}

CJsonObject::~CJsonObject()
{
    Clear();
}

CJsonObject& CJsonObject::operator=(const CJsonObject& other)
{
    // The text is taken before anything is cleared, so assigning a document
    // to itself, or a wrapper of its own tree to it, keeps the content.
    std::string strText = other.ToString();
    Parse(strText);
    return *this;
}

bool CJsonObject::operator==(const CJsonObject& other) const
{
    return ToString() == other.ToString();
}

// ---------------------------------------------------------------- document

bool CJsonObject::Parse(const std::string& strJson)
{
    Clear();
    m_pJsonData = JsonParse(strJson.c_str());
    if (m_pJsonData)
        return true;
    const char* pszPosition = JsonGetErrorPosition();
    if (pszPosition)
        m_strErrMsg = kParseMessage + std::string(pszPosition);
    else
        m_strErrMsg = "prase json string error: out of memory";
    return false;
}

void CJsonObject::Clear()
{
    m_pExternJsonDataRef = nullptr;
    m_nLevelsAbove = 0;
    JsonFree(m_pJsonData);
    m_pJsonData = nullptr;
    m_mapJsonArrayRef.clear();
    m_mapJsonObjectRef.clear();
}

bool CJsonObject::IsEmpty() const
{
    return !m_pJsonData && !m_pExternJsonDataRef;
}

bool CJsonObject::IsArray() const
{
    return TypeOf(Current()) == JsonTypeArray;
}

std::string CJsonObject::ToString() const
{
    return Current() ? TakeText(JsonPrintCompact(Current())) : std::string();
}

std::string CJsonObject::ToFormattedString() const
{
    return Current() ? TakeText(JsonPrint(Current())) : std::string();
}

int CJsonObject::GetArraySize() const
{
    return IsArray() ? JsonChildCount(Current()) : 0;
}

// ---------------------------------------------------------------- helpers

JsonNode* CJsonObject::MakeDocumentNode(const CJsonObject& value)
{
    return ParseDocumentText(value.ToString());
}

JsonNode* CJsonObject::ParseDocumentText(const std::string& strText)
{
    JsonNode* pNode = JsonParse(strText.c_str());
    if (!pNode)
    {
        const char* pszPosition = JsonGetErrorPosition();
        m_strErrMsg = kParseMessage + std::string(pszPosition ? pszPosition : "");
    }
    return pNode;
}

JsonNode* CJsonObject::CurrentObjectForChange(bool bCreate)
{
    if (!Current() && bCreate)
        m_pJsonData = JsonNewObject();
    JsonNode* pCurrent = Current();
    if (!pCurrent)
    {
        m_strErrMsg = kNullMessage;
        return nullptr;
    }
    if (TypeOf(pCurrent) != JsonTypeObject)
    {
        m_strErrMsg = kNotObjectMessage;
        return nullptr;
    }
    return pCurrent;
}

JsonNode* CJsonObject::CurrentArrayForChange(bool bCreate)
{
    if (!Current() && bCreate)
        m_pJsonData = JsonNewArray();
    JsonNode* pCurrent = Current();
    if (!pCurrent)
    {
        m_strErrMsg = kNullMessage;
        return nullptr;
    }
    if (TypeOf(pCurrent) != JsonTypeArray)
    {
        m_strErrMsg = kNotArrayMessage;
        return nullptr;
    }
    return pCurrent;
}

// Whether pNode, put into the current array or object, keeps the whole
// document within the nesting the parser accepts. A node that does not fit
// is freed.
bool CJsonObject::FitsInCurrent(JsonNode* pNode)
{
    if (m_nLevelsAbove + 1 + JsonNestingDepth(pNode) <= kJsonMaxDepth)
        return true;
    m_strErrMsg = kTooDeepMessage;
    JsonFree(pNode);
    return false;
}

// Wrappers may borrow the nodes a change frees; they go with them. Keys match
// ignoring case, so every spelling of the key goes.
void CJsonObject::DropMemberWrappers(const std::string& strKey)
{
    for (auto it = m_mapJsonObjectRef.begin(); it != m_mapJsonObjectRef.end();)
    {
        if (JsonKeyCompare(it->first.c_str(), strKey.c_str()) == 0)
            it = m_mapJsonObjectRef.erase(it);
        else
            ++it;
    }
}

void CJsonObject::DropElementWrappersFrom(unsigned int nIndex)
{
    m_mapJsonArrayRef.erase(m_mapJsonArrayRef.lower_bound(nIndex), m_mapJsonArrayRef.end());
}

bool CJsonObject::AddNodeByKey(const std::string& strKey, JsonNode* pNode)
{
    if (!FitsInCurrent(pNode))
        return false;
    JsonNode* pObject = Current();
    JsonAddMember(pObject, strKey.c_str(), pNode);
    if (!pNode->key)
    {
        JsonFree(pNode);  // the key could not be copied
        return false;
    }
    return JsonMemberOf(pObject, strKey.c_str()) != nullptr;
}

// A wrapper handed out for the key while it was missing stands for no member
// of this document: it goes once the member is there.
bool CJsonObject::AddNodeAndDropWrappers(const std::string& strKey, JsonNode* pNode)
{
    if (!AddNodeByKey(strKey, pNode))
        return false;
    DropMemberWrappers(strKey);
    return true;
}

bool CJsonObject::ReplaceNodeByKey(const std::string& strKey, JsonNode* pNode)
{
    if (!FitsInCurrent(pNode))
        return false;
    DropMemberWrappers(strKey);
    if (!JsonReplaceMember(Current(), strKey.c_str(), pNode))
    {
        JsonFree(pNode);
        return false;
    }
    return true;
}

bool CJsonObject::AddNodeToArray(JsonNode* pNode, bool bFirst)
{
    if (!FitsInCurrent(pNode))
        return false;
    JsonNode* pArray = Current();
    int nBefore = JsonChildCount(pArray);
    if (bFirst)
        JsonPrependChild(pArray, pNode);
    else
        JsonAppendChild(pArray, pNode);
    return JsonChildCount(pArray) > nBefore;
}

bool CJsonObject::ReplaceNodeAt(int nIndex, JsonNode* pNode)
{
    if (!FitsInCurrent(pNode))
        return false;
    if (nIndex >= 0)
        m_mapJsonArrayRef.erase(static_cast<unsigned int>(nIndex));
    if (!JsonReplaceChild(Current(), nIndex, pNode))
    {
        JsonFree(pNode);
        return false;
    }
    return true;
}

template <typename Make>
bool CJsonObject::AddByKey(const std::string& strKey, Make make)
{
    if (!CurrentObjectForChange(true))
        return false;
    JsonNode* pNode = make();
    return pNode ? AddNodeByKey(strKey, pNode) : false;
}

template <typename Make>
bool CJsonObject::ReplaceByKey(const std::string& strKey, Make make)
{
    if (!CurrentObjectForChange(false))
        return false;
    JsonNode* pNode = make();
    return pNode ? ReplaceNodeByKey(strKey, pNode) : false;
}

template <typename Make>
bool CJsonObject::AddToArray(bool bFirst, Make make)
{
    if (!CurrentArrayForChange(true))
        return false;
    JsonNode* pNode = make();
    if (!pNode)
        return false;
    if (!AddNodeToArray(pNode, bFirst))
        return false;
    if (bFirst)
        m_mapJsonArrayRef.clear();  // every index moves
    return true;
}

template <typename Make>
bool CJsonObject::ReplaceAt(int nIndex, Make make)
{
    if (!CurrentArrayForChange(false))
        return false;
    JsonNode* pNode = make();
    return pNode ? ReplaceNodeAt(nIndex, pNode) : false;
}

// ---------------------------------------------------------------- by key

#define JSON_DEFINE_BY_KEY(Type)                                                        \
    bool CJsonObject::Get(const std::string& strKey, Type& value) const                 \
    {                                                                                   \
        if (TypeOf(Current()) != JsonTypeObject)                                        \
            return false;                                                               \
        return ReadNode(JsonMemberOf(Current(), strKey.c_str()), value);                \
    }                                                                                   \
    bool CJsonObject::Add(const std::string& strKey, Type value)                        \
    {                                                                                   \
        return AddByKey(strKey, [&] { return MakeNode(value); });                       \
    }                                                                                   \
    bool CJsonObject::Replace(const std::string& strKey, Type value)                    \
    {                                                                                   \
        return ReplaceByKey(strKey, [&] { return MakeNode(value); });                   \
    }                                                                                   \
    bool CJsonObject::Get(int nIndex, Type& value) const                                \
    {                                                                                   \
        if (TypeOf(Current()) != JsonTypeArray)                                         \
            return false;                                                               \
        return ReadNode(JsonChildAt(Current(), nIndex), value);                         \
    }                                                                                   \
    bool CJsonObject::Add(Type value)                                                   \
    {                                                                                   \
        return AddToArray(false, [&] { return MakeNode(value); });                      \
    }                                                                                   \
    bool CJsonObject::AddAsFirst(Type value)                                            \
    {                                                                                   \
        return AddToArray(true, [&] { return MakeNode(value); });                       \
    }                                                                                   \
    bool CJsonObject::Replace(int nIndex, Type value)                                   \
    {                                                                                   \
        return ReplaceAt(nIndex, [&] { return MakeNode(value); });                      \
    }

JSON_DEFINE_BY_KEY(int32_t)
JSON_DEFINE_BY_KEY(uint32_t)
JSON_DEFINE_BY_KEY(int64_t)
JSON_DEFINE_BY_KEY(uint64_t)
JSON_DEFINE_BY_KEY(bool)
JSON_DEFINE_BY_KEY(float)
JSON_DEFINE_BY_KEY(double)

#undef JSON_DEFINE_BY_KEY

bool CJsonObject::Get(const std::string& strKey, std::string& value) const
{
    return TypeOf(Current()) == JsonTypeObject && ReadNode(JsonMemberOf(Current(), strKey.c_str()), value);
}

bool CJsonObject::Get(const std::string& strKey, CJsonObject& value) const
{
    return TypeOf(Current()) == JsonTypeObject && ReadNode(JsonMemberOf(Current(), strKey.c_str()), value);
}

bool CJsonObject::Get(int nIndex, std::string& value) const
{
    return TypeOf(Current()) == JsonTypeArray && ReadNode(JsonChildAt(Current(), nIndex), value);
}

bool CJsonObject::Get(int nIndex, CJsonObject& value) const
{
    return TypeOf(Current()) == JsonTypeArray && ReadNode(JsonChildAt(Current(), nIndex), value);
}

bool CJsonObject::Add(const std::string& strKey, const std::string& value)
{
    return AddByKey(strKey, [&] { return MakeNode(value); });
}

bool CJsonObject::Add(const std::string& strKey, const char* value)
{
    return AddByKey(strKey, [&] { return MakeNode(value); });
}

bool CJsonObject::Add(const std::string& strKey, const CJsonObject& value)
{
    // The text is taken before the root may be created: value may be *this.
    std::string strText = value.ToString();
    if (!CurrentObjectForChange(true))
        return false;
    JsonNode* pNode = ParseDocumentText(strText);
    return pNode && AddNodeAndDropWrappers(strKey, pNode);
}

bool CJsonObject::Replace(const std::string& strKey, const std::string& value)
{
    return ReplaceByKey(strKey, [&] { return MakeNode(value); });
}

bool CJsonObject::Replace(const std::string& strKey, const char* value)
{
    return ReplaceByKey(strKey, [&] { return MakeNode(value); });
}

bool CJsonObject::Replace(const std::string& strKey, const CJsonObject& value)
{
    return ReplaceByKey(strKey, [&] { return MakeDocumentNode(value); });
}

bool CJsonObject::Delete(const std::string& strKey)
{
    if (!CurrentObjectForChange(false))
        return false;
    DropMemberWrappers(strKey);
    JsonRemoveMember(Current(), strKey.c_str());
    return true;
}

bool CJsonObject::AddEmptySubObject(const std::string& strKey)
{
    if (!CurrentObjectForChange(true))
        return false;
    JsonNode* pNode = JsonNewObject();
    if (!pNode)
    {
        m_strErrMsg = "create sub empty object error!";
        return false;
    }
    return AddNodeAndDropWrappers(strKey, pNode);
}

bool CJsonObject::AddEmptySubArray(const std::string& strKey)
{
    if (!CurrentObjectForChange(true))
        return false;
    JsonNode* pNode = JsonNewArray();
    if (!pNode)
    {
        m_strErrMsg = "create sub empty array error!";
        return false;
    }
    return AddNodeAndDropWrappers(strKey, pNode);
}

// ---------------------------------------------------------------- by index

bool CJsonObject::Add(const std::string& value)
{
    return AddToArray(false, [&] { return MakeNode(value); });
}

bool CJsonObject::Add(const char* value)
{
    return AddToArray(false, [&] { return MakeNode(value); });
}

bool CJsonObject::Add(const CJsonObject& value)
{
    std::string strText = value.ToString();
    if (!CurrentArrayForChange(true))
        return false;
    JsonNode* pNode = ParseDocumentText(strText);
    if (!pNode)
        return false;
    const unsigned int nNewIndex = static_cast<unsigned int>(JsonChildCount(Current()));
    if (!AddNodeToArray(pNode, false))
        return false;
    // Wrappers made for indexes that did not exist yet are stale now.
    DropElementWrappersFrom(nNewIndex);
    return true;
}

bool CJsonObject::AddAsFirst(const std::string& value)
{
    return AddToArray(true, [&] { return MakeNode(value); });
}

bool CJsonObject::AddAsFirst(const char* value)
{
    return AddToArray(true, [&] { return MakeNode(value); });
}

bool CJsonObject::AddAsFirst(const CJsonObject& value)
{
    std::string strText = value.ToString();
    return AddToArray(true, [&] { return ParseDocumentText(strText); });
}

bool CJsonObject::Replace(int nIndex, const std::string& value)
{
    return ReplaceAt(nIndex, [&] { return MakeNode(value); });
}

bool CJsonObject::Replace(int nIndex, const char* value)
{
    return ReplaceAt(nIndex, [&] { return MakeNode(value); });
}

bool CJsonObject::Replace(int nIndex, const CJsonObject& value)
{
    return ReplaceAt(nIndex, [&] { return MakeDocumentNode(value); });
}

bool CJsonObject::Delete(int nIndex)
{
    if (!CurrentArrayForChange(false))
        return false;
    if (nIndex >= 0)
        DropElementWrappersFrom(static_cast<unsigned int>(nIndex));
    JsonRemoveChild(Current(), nIndex);
    return true;
}

// ---------------------------------------------------------------- wrappers

CJsonObject& CJsonObject::operator[](const std::string& strKey)
{
    auto it = m_mapJsonObjectRef.find(strKey);
    if (it != m_mapJsonObjectRef.end())
        return *it->second;
    JsonNode* pMember = TypeOf(Current()) == JsonTypeObject ? JsonMemberOf(Current(), strKey.c_str()) : nullptr;
    std::unique_ptr<CJsonObject> pWrapper(pMember ? new CJsonObject(pMember, m_nLevelsAbove + 1) : new CJsonObject());
    CJsonObject& wrapper = *pWrapper;
    m_mapJsonObjectRef.emplace(strKey, std::move(pWrapper));
    return wrapper;
}

CJsonObject& CJsonObject::operator[](unsigned int nIndex)
{
    auto it = m_mapJsonArrayRef.find(nIndex);
    if (it != m_mapJsonArrayRef.end())
        return *it->second;
    JsonNode* pElement = TypeOf(Current()) == JsonTypeArray && nIndex <= INT32_MAX
                             ? JsonChildAt(Current(), static_cast<int>(nIndex))
                             : nullptr;
    std::unique_ptr<CJsonObject> pWrapper(pElement ? new CJsonObject(pElement, m_nLevelsAbove + 1) : new CJsonObject());
    CJsonObject& wrapper = *pWrapper;
    m_mapJsonArrayRef.emplace(nIndex, std::move(pWrapper));
    return wrapper;
}

std::string CJsonObject::operator()(const std::string& strKey) const
{
    if (TypeOf(Current()) != JsonTypeObject)
        return std::string();
    return RenderNode(JsonMemberOf(Current(), strKey.c_str()));
}

std::string CJsonObject::operator()(unsigned int nIndex) const
{
    if (TypeOf(Current()) != JsonTypeArray || nIndex > INT32_MAX)
        return std::string();
    return RenderNode(JsonChildAt(Current(), static_cast<int>(nIndex)));
}

bool IsJsonObject(const CJsonObject& doc)
{
    const std::string text = doc.ToString();
    return !text.empty() && text.front() == '{';
}
