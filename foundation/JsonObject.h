// A JSON document: one owned tree with typed reads, adds, replacements and
// deletions by member key (object documents) or element index (array
// documents). Sub-documents always travel as text: adding, reading, copying
// and assigning a CJsonObject prints the source and parses that text.
//
// Failures are a false result; the change operations and Parse also leave a
// message in GetErrMsg(). A change that would nest arrays and objects deeper
// than kJsonMaxDepth fails and leaves the document as it was: such a document
// would print but not parse back, and every copy of it would come out empty.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/JsonValue.h"

class CJsonObject
{
public:
    CJsonObject();
    CJsonObject(const std::string& strJson);
    explicit CJsonObject(const CJsonObject* pOther);
    CJsonObject(const CJsonObject& other);
    virtual ~CJsonObject();

    CJsonObject& operator=(const CJsonObject& other);
    bool operator==(const CJsonObject& other) const;

    // Whole document.
    bool Parse(const std::string& strJson);
    void Clear();
    bool IsEmpty() const;
    bool IsArray() const;
    std::string ToString() const;
    std::string ToFormattedString() const;
    int GetArraySize() const;
    const std::string& GetErrMsg() const { return m_strErrMsg; }

    // By member key; keys match ignoring ASCII case and the first one wins.
    bool Get(const std::string& strKey, CJsonObject& value) const;
    bool Get(const std::string& strKey, std::string& value) const;
    bool Get(const std::string& strKey, int32_t& value) const;
    bool Get(const std::string& strKey, uint32_t& value) const;
    bool Get(const std::string& strKey, int64_t& value) const;
    bool Get(const std::string& strKey, uint64_t& value) const;
    bool Get(const std::string& strKey, bool& value) const;
    bool Get(const std::string& strKey, float& value) const;
    bool Get(const std::string& strKey, double& value) const;

    bool Add(const std::string& strKey, const CJsonObject& value);
    bool Add(const std::string& strKey, const std::string& value);
    bool Add(const std::string& strKey, const char* value);
    bool Add(const std::string& strKey, int32_t value);
    bool Add(const std::string& strKey, uint32_t value);
    bool Add(const std::string& strKey, int64_t value);
    bool Add(const std::string& strKey, uint64_t value);
    bool Add(const std::string& strKey, bool value);
    bool Add(const std::string& strKey, float value);
    bool Add(const std::string& strKey, double value);

    bool Replace(const std::string& strKey, const CJsonObject& value);
    bool Replace(const std::string& strKey, const std::string& value);
    bool Replace(const std::string& strKey, const char* value);
    bool Replace(const std::string& strKey, int32_t value);
    bool Replace(const std::string& strKey, uint32_t value);
    bool Replace(const std::string& strKey, int64_t value);
    bool Replace(const std::string& strKey, uint64_t value);
    bool Replace(const std::string& strKey, bool value);
    bool Replace(const std::string& strKey, float value);
    bool Replace(const std::string& strKey, double value);

    bool Delete(const std::string& strKey);
    bool AddEmptySubObject(const std::string& strKey);
    bool AddEmptySubArray(const std::string& strKey);

    // By element index, 0-based.
    bool Get(int nIndex, CJsonObject& value) const;
    bool Get(int nIndex, std::string& value) const;
    bool Get(int nIndex, int32_t& value) const;
    bool Get(int nIndex, uint32_t& value) const;
    bool Get(int nIndex, int64_t& value) const;
    bool Get(int nIndex, uint64_t& value) const;
    bool Get(int nIndex, bool& value) const;
    bool Get(int nIndex, float& value) const;
    bool Get(int nIndex, double& value) const;

    bool Add(const CJsonObject& value);
    bool Add(const std::string& value);
    bool Add(const char* value);
    bool Add(int32_t value);
    bool Add(uint32_t value);
    bool Add(int64_t value);
    bool Add(uint64_t value);
    bool Add(bool value);
    bool Add(float value);
    bool Add(double value);

    bool AddAsFirst(const CJsonObject& value);
    bool AddAsFirst(const std::string& value);
    bool AddAsFirst(const char* value);
    bool AddAsFirst(int32_t value);
    bool AddAsFirst(uint32_t value);
    bool AddAsFirst(int64_t value);
    bool AddAsFirst(uint64_t value);
    bool AddAsFirst(bool value);
    bool AddAsFirst(float value);
    bool AddAsFirst(double value);

    bool Replace(int nIndex, const CJsonObject& value);
    bool Replace(int nIndex, const std::string& value);
    bool Replace(int nIndex, const char* value);
    bool Replace(int nIndex, int32_t value);
    bool Replace(int nIndex, uint32_t value);
    bool Replace(int nIndex, int64_t value);
    bool Replace(int nIndex, uint64_t value);
    bool Replace(int nIndex, bool value);
    bool Replace(int nIndex, float value);
    bool Replace(int nIndex, double value);

    bool Delete(int nIndex);

    // Wrapper documents owned by this one; a wrapper of an existing member or
    // element changes this document's tree.
    CJsonObject& operator[](const std::string& strKey);
    CJsonObject& operator[](unsigned int nIndex);
    // A member or element rendered as text; empty when missing.
    std::string operator()(const std::string& strKey) const;
    std::string operator()(unsigned int nIndex) const;

private:
    CJsonObject(JsonNode* pBorrowed, int nLevelsAbove);

    JsonNode* Current() const { return m_pJsonData ? m_pJsonData : m_pExternJsonDataRef; }
    JsonNode* MakeDocumentNode(const CJsonObject& value);
    JsonNode* ParseDocumentText(const std::string& strText);
    JsonNode* CurrentObjectForChange(bool bCreate);
    JsonNode* CurrentArrayForChange(bool bCreate);
    bool FitsInCurrent(JsonNode* pNode);
    void DropMemberWrappers(const std::string& strKey);
    void DropElementWrappersFrom(unsigned int nIndex);

    bool AddNodeByKey(const std::string& strKey, JsonNode* pNode);
    bool AddNodeAndDropWrappers(const std::string& strKey, JsonNode* pNode);
    bool ReplaceNodeByKey(const std::string& strKey, JsonNode* pNode);
    bool AddNodeToArray(JsonNode* pNode, bool bFirst);
    bool ReplaceNodeAt(int nIndex, JsonNode* pNode);

    template <typename Make>
    bool AddByKey(const std::string& strKey, Make make);
    template <typename Make>
    bool ReplaceByKey(const std::string& strKey, Make make);
    template <typename Make>
    bool AddToArray(bool bFirst, Make make);
    template <typename Make>
    bool ReplaceAt(int nIndex, Make make);

    JsonNode* m_pJsonData = nullptr;           // owned root
    JsonNode* m_pExternJsonDataRef = nullptr;  // borrowed node of another document
    int m_nLevelsAbove = 0;                    // arrays and objects around the borrowed node
    std::string m_strErrMsg;
    std::map<unsigned int, std::unique_ptr<CJsonObject>> m_mapJsonArrayRef;
    std::map<std::string, std::unique_ptr<CJsonObject>> m_mapJsonObjectRef;
};

// Whether the document (or wrapped member) is a JSON object.
bool IsJsonObject(const CJsonObject& doc);
