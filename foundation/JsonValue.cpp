#include "foundation/JsonValue.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

JsonHooks g_hooks = {std::malloc, std::free};

// Per thread: the statistics and profile threads parse at the same time as
// the UI thread, and each reads its own failure position right after it.
thread_local const char* t_pErrorPosition = nullptr;

void* JsonMalloc(size_t size)
{
    return g_hooks.mallocFn(size);
}

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32;
}

const char* skip_whitespace(const char* p)
{
    while (p && IsBlank(*p))
        ++p;
    return p;
}

int AsciiLower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// The value truncated to unsigned 64 bits; out-of-range values saturate
// instead of being undefined.
uint64_t TruncateToU64(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 18446744073709551616.0)
        return UINT64_MAX;
    if (d >= 9223372036854775808.0)
        return static_cast<uint64_t>(d);
    if (d <= -9223372036854775808.0)
        return static_cast<uint64_t>(INT64_MIN);
    return static_cast<uint64_t>(static_cast<int64_t>(d));
}

// ---------------------------------------------------------------- parsing

struct Parser
{
    const char* Fail(const char* p)
    {
        t_pErrorPosition = p;
        return nullptr;
    }

    const char* parse_value(JsonNode* pItem, const char* p, int nDepth);
    const char* parse_number(JsonNode* pItem, const char* p);
    const char* parse_string(JsonNode* pItem, const char* p);
    const char* parse_array(JsonNode* pItem, const char* p, int nDepth);
    const char* parse_object(JsonNode* pItem, const char* p, int nDepth);

    // What arrays and objects share: the opening bracket at p, then members
    // separated by commas up to chClose.  parse_member reads one member into
    // its fresh node and returns the position after it and its whitespace,
    // or null.
    template <class MemberFn>
    const char* parse_container(JsonNode* pItem, const char* p, int nDepth, int nType, char chClose,
                                MemberFn parse_member);
};

// Appends a fresh node to pItem's children after pLast, which then names it;
// null when memory runs out.
JsonNode* append_child(JsonNode* pItem, JsonNode*& pLast)
{
    JsonNode* pChild = JsonAllocNode();
    if (!pChild)
        return nullptr;
    if (pLast)
    {
        pLast->next = pChild;
        pChild->prev = pLast;
    }
    else
        pItem->child = pChild;
    pLast = pChild;
    return pChild;
}

const char* Parser::parse_number(JsonNode* pItem, const char* p)
{
    int nSign = 1;
    double n = 0;
    uint64_t nExact = 0;
    bool bExactOverflow = false;
    int nScale = 0;
    int nExponent = 0;
    int nExponentSign = 1;

    if (*p == '-')
    {
        nSign = -1;
        ++p;
    }
    if (*p == '0')
        ++p;
    if (*p >= '1' && *p <= '9')
    {
        do
        {
            unsigned nDigit = static_cast<unsigned>(*p++ - '0');
            n = n * 10.0 + nDigit;
            // Integers keep every one of their 64 bits: the digits are also
            // gathered exactly, not only through the double.
            if (nExact > (UINT64_MAX - nDigit) / 10)
                bExactOverflow = true;
            else
                nExact = nExact * 10 + nDigit;
        } while (*p >= '0' && *p <= '9');
    }
    if (*p == '.' && p[1] >= '0' && p[1] <= '9')
    {
        ++p;
        do
        {
            n = n * 10.0 + (*p++ - '0');
            --nScale;
        } while (*p >= '0' && *p <= '9');
    }
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+')
            ++p;
        else if (*p == '-')
        {
            nExponentSign = -1;
            ++p;
        }
        while (*p >= '0' && *p <= '9')
        {
            // Far beyond any double's range already; stop before overflowing.
            if (nExponent < 100000)
                nExponent = nExponent * 10 + (*p - '0');
            ++p;
        }
    }

    pItem->sign = nSign;
    // A negative integer must still read back as itself when signed.
    bool bFits = !bExactOverflow && (nSign > 0 || nExact <= (uint64_t{1} << 63));
    if (nScale == 0 && nExponent == 0 && bFits)
    {
        pItem->type = JsonTypeInt;
        pItem->intValue = nSign < 0 ? uint64_t{0} - nExact : nExact;
        pItem->doubleValue = static_cast<double>(pItem->intValue);
    }
    else
    {
        // Fractions, exponents and integers too large for 64 bits.
        pItem->type = JsonTypeDouble;
        double d = nSign * n * std::pow(10.0, nScale + nExponentSign * nExponent);
        pItem->doubleValue = d;
        pItem->intValue = TruncateToU64(d);
    }
    return p;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four characters after "\u", read as hexadecimal up to the first
// non-digit; never past pEnd.
const char* ReadEscapeHex(const char* p, const char* pEnd, unsigned* pValue)
{
    unsigned nValue = 0;
    const char* pStop = (pEnd - p > 4) ? p + 4 : pEnd;
    for (const char* q = p; q < pStop; ++q)
    {
        int nDigit = HexDigitValue(*q);
        if (nDigit < 0)
            break;
        nValue = nValue * 16 + static_cast<unsigned>(nDigit);
    }
    *pValue = nValue;
    return pStop;
}

char* WriteUtf8(char* pOut, unsigned uc)
{
    if (uc < 0x80)
        *pOut++ = static_cast<char>(uc);
    else if (uc < 0x800)
    {
        *pOut++ = static_cast<char>(0xC0 | (uc >> 6));
        *pOut++ = static_cast<char>(0x80 | (uc & 0x3F));
    }
    else if (uc < 0x10000)
    {
        *pOut++ = static_cast<char>(0xE0 | (uc >> 12));
        *pOut++ = static_cast<char>(0x80 | ((uc >> 6) & 0x3F));
        *pOut++ = static_cast<char>(0x80 | (uc & 0x3F));
    }
    else
    {
        *pOut++ = static_cast<char>(0xF0 | (uc >> 18));
        *pOut++ = static_cast<char>(0x80 | ((uc >> 12) & 0x3F));
        *pOut++ = static_cast<char>(0x80 | ((uc >> 6) & 0x3F));
        *pOut++ = static_cast<char>(0x80 | (uc & 0x3F));
    }
    return pOut;
}

const char* Parser::parse_string(JsonNode* pItem, const char* p)
{
    const char* pStart = p + 1;
    // The string ends at its closing quote or at the end of the text; the
    // second pass never looks beyond that point, so an escape cut short by
    // the end of the text cannot carry the reader past it.
    const char* pEnd = pStart;
    while (*pEnd && *pEnd != '"')
    {
        if (*pEnd == '\\' && pEnd[1])
            ++pEnd;
        ++pEnd;
    }

    // No escape writes more bytes than its own text is long.
    char* pOut = static_cast<char*>(JsonMalloc(static_cast<size_t>(pEnd - pStart) + 1));
    if (!pOut)
        return nullptr;
    char* w = pOut;
    const char* r = pStart;
    while (r < pEnd)
    {
        if (*r != '\\')
        {
            *w++ = *r++;
            continue;
        }
        if (r + 1 >= pEnd)
            break;  // a backslash that ends the text
        char c = r[1];
        r += 2;
        switch (c)
        {
        case 'b': *w++ = '\b'; break;
        case 'f': *w++ = '\f'; break;
        case 'n': *w++ = '\n'; break;
        case 'r': *w++ = '\r'; break;
        case 't': *w++ = '\t'; break;
        case 'u':
        {
            unsigned uc = 0;
            r = ReadEscapeHex(r, pEnd, &uc);
            if (uc == 0 || (uc >= 0xDC00 && uc <= 0xDFFF))
                break;  // NUL and a lone low surrogate write nothing
            if (uc >= 0xD800 && uc <= 0xDBFF)
            {
                if (pEnd - r < 2 || r[0] != '\\' || r[1] != 'u')
                    break;  // lone high surrogate: the text goes on normally
                unsigned uc2 = 0;
                r = ReadEscapeHex(r + 2, pEnd, &uc2);
                if (uc2 < 0xDC00 || uc2 > 0xDFFF)
                    break;  // not a pair: both escapes are dropped
                uc = 0x10000 + (((uc & 0x3FF) << 10) | (uc2 & 0x3FF));
            }
            w = WriteUtf8(w, uc);
            break;
        }
        default:
            *w++ = c;
            break;
        }
    }
    *w = '\0';

    pItem->text = pOut;
    pItem->type = JsonTypeString;
    return *pEnd == '"' ? pEnd + 1 : pEnd;
}

const char* Parser::parse_value(JsonNode* pItem, const char* p, int nDepth)
{
    if (!p)
        return nullptr;
    if (!std::strncmp(p, "null", 4))
    {
        pItem->type = JsonTypeNull;
        return p + 4;
    }
    if (!std::strncmp(p, "false", 5))
    {
        pItem->type = JsonTypeFalse;
        return p + 5;
    }
    if (!std::strncmp(p, "true", 4))
    {
        pItem->type = JsonTypeTrue;
        pItem->intValue = 1;
        return p + 4;
    }
    if (*p == '"')
        return parse_string(pItem, p);
    if (*p == '-' || (*p >= '0' && *p <= '9'))
        return parse_number(pItem, p);
    if (*p == '[')
        return parse_array(pItem, p, nDepth + 1);
    if (*p == '{')
        return parse_object(pItem, p, nDepth + 1);
    return Fail(p);
}

template <class MemberFn>
const char* Parser::parse_container(JsonNode* pItem, const char* p, int nDepth, int nType, char chClose,
                                    MemberFn parse_member)
{
    if (nDepth > kJsonMaxDepth)
        return Fail(p);
    pItem->type = nType;
    p = skip_whitespace(p + 1);
    if (*p == chClose)
        return p + 1;

    JsonNode* pLast = nullptr;
    for (;;)
    {
        JsonNode* pChild = append_child(pItem, pLast);
        if (!pChild)
            return nullptr;
        p = parse_member(pChild, p);
        if (!p)
            return nullptr;
        if (*p == chClose)
            return p + 1;
        if (*p != ',')
            return Fail(p);
        ++p;
    }
}

const char* Parser::parse_array(JsonNode* pItem, const char* p, int nDepth)
{
    return parse_container(pItem, p, nDepth, JsonTypeArray, ']', [&](JsonNode* pChild, const char* q) {
        return skip_whitespace(parse_value(pChild, skip_whitespace(q), nDepth));
    });
}

const char* Parser::parse_object(JsonNode* pItem, const char* p, int nDepth)
{
    return parse_container(pItem, p, nDepth, JsonTypeObject, '}', [&](JsonNode* pChild, const char* q) -> const char* {
        q = skip_whitespace(q);
        if (*q != '"')
            return Fail(q);
        q = skip_whitespace(parse_string(pChild, q));
        if (!q)
            return nullptr;
        pChild->key = pChild->text;
        pChild->text = nullptr;
        pChild->type = JsonTypeFalse;
        if (*q != ':')
            return Fail(q);
        return skip_whitespace(parse_value(pChild, skip_whitespace(q + 1), nDepth));
    });
}

// ---------------------------------------------------------------- printing

struct Printer
{
    std::string out;
    bool bFormatted;

    bool print_value(const JsonNode* pItem, int nDepth);
    void print_int(const JsonNode* pItem);
    void print_double(const JsonNode* pItem);
    void print_string(const char* pszText);
    bool print_array(const JsonNode* pItem, int nDepth);
    bool print_object(const JsonNode* pItem, int nDepth);
};

void Printer::print_int(const JsonNode* pItem)
{
    if (pItem->sign == -1)
        out += std::to_string(static_cast<long long>(pItem->intValue));
    else
        out += std::to_string(static_cast<unsigned long long>(pItem->intValue));
}

void Printer::print_double(const JsonNode* pItem)
{
    double d = pItem->doubleValue;
    if (!std::isfinite(d))
    {
        // JSON has no form for these; keep the document valid.
        out += "null";
        return;
    }
    // Large enough for the integral text of any finite double.
    char szBuffer[512];
    if (std::fabs(std::floor(d) - d) <= DBL_EPSILON)
        std::snprintf(szBuffer, sizeof(szBuffer), "%.0f", d);
    else if (std::fabs(d) < 1.0e-6 || std::fabs(d) > 1.0e9)
        std::snprintf(szBuffer, sizeof(szBuffer), "%lf", d);
    else
        std::snprintf(szBuffer, sizeof(szBuffer), "%f", d);
    out += szBuffer;
}

void Printer::print_string(const char* pszText)
{
    out += '"';
    for (const char* p = pszText ? pszText : ""; *p; ++p)
    {
        unsigned char c = static_cast<unsigned char>(*p);
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20)
            {
                char szEscape[8];
                std::snprintf(szEscape, sizeof(szEscape), "\\u%04x", c);
                out += szEscape;
            }
            else
                out += static_cast<char>(c);
            break;
        }
    }
    out += '"';
}

bool Printer::print_array(const JsonNode* pItem, int nDepth)
{
    out += '[';
    for (const JsonNode* pChild = pItem->child; pChild; pChild = pChild->next)
    {
        if (!print_value(pChild, nDepth + 1))
            return false;
        if (pChild->next)
            out += bFormatted ? ", " : ",";
    }
    out += ']';
    return true;
}

bool Printer::print_object(const JsonNode* pItem, int nDepth)
{
    out += '{';
    if (bFormatted)
        out += '\n';
    for (const JsonNode* pChild = pItem->child; pChild; pChild = pChild->next)
    {
        if (bFormatted)
            out.append(static_cast<size_t>(nDepth + 1), '\t');
        print_string(pChild->key);
        out += ':';
        if (bFormatted)
            out += '\t';
        if (!print_value(pChild, nDepth + 1))
            return false;
        if (pChild->next)
            out += ',';
        if (bFormatted)
            out += '\n';
    }
    if (bFormatted)
        out.append(static_cast<size_t>(nDepth), '\t');
    out += '}';
    return true;
}

bool IsContainer(const JsonNode* pItem)
{
    const int nType = pItem->type & 0xFF;
    return nType == JsonTypeArray || nType == JsonTypeObject;
}

// nDepth counts the arrays and objects around the item; an array or object
// adds its own level, which the parser's bound applies to.
bool Printer::print_value(const JsonNode* pItem, int nDepth)
{
    if (IsContainer(pItem) && nDepth + 1 > kJsonMaxDepth)
        return false;
    switch (pItem->type & 0xFF)
    {
    case JsonTypeFalse: out += "false"; return true;
    case JsonTypeTrue: out += "true"; return true;
    case JsonTypeNull: out += "null"; return true;
    case JsonTypeInt: print_int(pItem); return true;
    case JsonTypeDouble: print_double(pItem); return true;
    // A String node without text still prints as a string, so the document
    // stays valid JSON.
    case JsonTypeString: print_string(pItem->text); return true;
    case JsonTypeArray: return print_array(pItem, nDepth);
    case JsonTypeObject: return print_object(pItem, nDepth);
    default: return true;
    }
}

char* PrintNode(const JsonNode* pItem, bool bFormatted)
{
    if (!pItem)
        return nullptr;
    try
    {
        Printer printer{std::string(), bFormatted};
        if (!printer.print_value(pItem, 0))
            return nullptr;
        char* pText = static_cast<char*>(JsonMalloc(printer.out.size() + 1));
        if (pText)
            std::memcpy(pText, printer.out.c_str(), printer.out.size() + 1);
        return pText;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// ---------------------------------------------------------------- linking

void suffix_object(JsonNode* pPrev, JsonNode* pItem)
{
    pPrev->next = pItem;
    pItem->prev = pPrev;
}

JsonNode* create_reference(const JsonNode* pItem)
{
    JsonNode* pRef = JsonAllocNode();
    if (!pRef)
        return nullptr;
    *pRef = *pItem;
    pRef->key = nullptr;
    pRef->type |= JsonTypeReference;
    pRef->next = pRef->prev = nullptr;
    return pRef;
}

JsonNode* FindMember(const JsonNode* pObject, const char* pszKey)
{
    JsonNode* pChild = pObject ? pObject->child : nullptr;
    while (pChild && JsonKeyCompare(pChild->key, pszKey))
        pChild = pChild->next;
    return pChild;
}

void Unlink(JsonNode* pParent, JsonNode* pChild)
{
    if (pChild->prev)
        pChild->prev->next = pChild->next;
    if (pChild->next)
        pChild->next->prev = pChild->prev;
    if (pChild == pParent->child)
        pParent->child = pChild->next;
    pChild->prev = pChild->next = nullptr;
}

void PutInPlace(JsonNode* pParent, JsonNode* pOld, JsonNode* pNew)
{
    pNew->next = pOld->next;
    pNew->prev = pOld->prev;
    if (pNew->next)
        pNew->next->prev = pNew;
    if (pNew->prev)
        pNew->prev->next = pNew;
    if (pParent->child == pOld)
        pParent->child = pNew;
    pOld->next = pOld->prev = nullptr;
    JsonFree(pOld);
}

JsonNode* NewOfType(int nType)
{
    JsonNode* pItem = JsonAllocNode();
    if (pItem)
        pItem->type = nType;
    return pItem;
}

}  // namespace

// ---------------------------------------------------------------- public

void JsonSetAllocator(const JsonHooks* pHooks)
{
    g_hooks.mallocFn = (pHooks && pHooks->mallocFn) ? pHooks->mallocFn : std::malloc;
    g_hooks.freeFn = (pHooks && pHooks->freeFn) ? pHooks->freeFn : std::free;
}

JsonNode* JsonAllocNode()
{
    JsonNode* pNode = static_cast<JsonNode*>(JsonMalloc(sizeof(JsonNode)));
    if (pNode)
        std::memset(pNode, 0, sizeof(JsonNode));
    return pNode;
}

char* JsonCopyText(const char* pszText)
{
    if (!pszText)
        return nullptr;
    size_t nSize = std::strlen(pszText) + 1;
    char* pCopy = static_cast<char*>(JsonMalloc(nSize));
    if (pCopy)
        std::memcpy(pCopy, pszText, nSize);
    return pCopy;
}

void JsonFreeText(void* pText)
{
    if (pText)
        g_hooks.freeFn(pText);
}

void JsonFree(JsonNode* pNode)
{
    while (pNode)
    {
        JsonNode* pNext = pNode->next;
        if (!(pNode->type & JsonTypeReference))
        {
            JsonFree(pNode->child);
            JsonFreeText(pNode->text);
        }
        JsonFreeText(pNode->key);
        g_hooks.freeFn(pNode);
        pNode = pNext;
    }
}

const char* JsonGetErrorPosition()
{
    return t_pErrorPosition;
}

JsonNode* JsonParse(const char* pszText)
{
    t_pErrorPosition = nullptr;
    if (!pszText)
        return nullptr;
    JsonNode* pRoot = JsonAllocNode();
    if (!pRoot)
        return nullptr;
    Parser parser;
    if (!parser.parse_value(pRoot, skip_whitespace(pszText), 0))
    {
        JsonFree(pRoot);
        return nullptr;
    }
    return pRoot;
}

char* JsonPrint(const JsonNode* pNode)
{
    return PrintNode(pNode, true);
}

char* JsonPrintCompact(const JsonNode* pNode)
{
    return PrintNode(pNode, false);
}

JsonNode* JsonNewNull() { return NewOfType(JsonTypeNull); }
JsonNode* JsonNewTrue() { return NewOfType(JsonTypeTrue); }
JsonNode* JsonNewFalse() { return NewOfType(JsonTypeFalse); }
JsonNode* JsonNewBool(int bValue) { return NewOfType(bValue ? JsonTypeTrue : JsonTypeFalse); }
JsonNode* JsonNewArray() { return NewOfType(JsonTypeArray); }
JsonNode* JsonNewObject() { return NewOfType(JsonTypeObject); }

JsonNode* JsonNewInt(uint64_t nValue, int nSign)
{
    JsonNode* pItem = NewOfType(JsonTypeInt);
    if (pItem)
    {
        pItem->intValue = nValue;
        pItem->doubleValue = static_cast<double>(nValue);
        pItem->sign = nSign;
    }
    return pItem;
}

JsonNode* JsonNewDouble(double dValue, int nSign)
{
    JsonNode* pItem = NewOfType(JsonTypeDouble);
    if (pItem)
    {
        pItem->doubleValue = dValue;
        pItem->intValue = TruncateToU64(dValue);
        pItem->sign = nSign;
    }
    return pItem;
}

JsonNode* JsonNewString(const char* pszText)
{
    JsonNode* pItem = NewOfType(JsonTypeString);
    if (pItem)
    {
        pItem->text = JsonCopyText(pszText ? pszText : "");
        if (!pItem->text)
        {
            JsonFree(pItem);
            return nullptr;
        }
    }
    return pItem;
}

namespace {

template <typename MakeItem>
JsonNode* NewArrayOf(int nCount, MakeItem makeItem)
{
    JsonNode* pArray = JsonNewArray();
    JsonNode* pLast = nullptr;
    for (int i = 0; pArray && i < nCount; ++i)
    {
        JsonNode* pItem = makeItem(i);
        if (!pItem)
        {
            JsonFree(pArray);
            return nullptr;
        }
        if (pLast)
            suffix_object(pLast, pItem);
        else
            pArray->child = pItem;
        pLast = pItem;
    }
    return pArray;
}

}  // namespace

JsonNode* JsonNewIntArray(const int* pValues, int nSign, int nCount)
{
    // The sign says how the ints are meant: -1 signed, otherwise unsigned.
    return NewArrayOf(nCount, [&](int i) {
        double d = nSign == -1 ? static_cast<double>(pValues[i])
                               : static_cast<double>(static_cast<unsigned>(pValues[i]));
        return JsonNewDouble(d, nSign);
    });
}

JsonNode* JsonNewFloatArray(const float* pValues, int nCount)
{
    return NewArrayOf(nCount, [&](int i) { return JsonNewDouble(pValues[i], -1); });
}

JsonNode* JsonNewDoubleArray(const double* pValues, int nCount)
{
    return NewArrayOf(nCount, [&](int i) { return JsonNewDouble(pValues[i], -1); });
}

JsonNode* JsonNewStringArray(const char* const* ppTexts, int nCount)
{
    return NewArrayOf(nCount, [&](int i) { return JsonNewString(ppTexts[i]); });
}

void JsonAppendChild(JsonNode* pParent, JsonNode* pItem)
{
    if (!pParent || !pItem)
        return;
    JsonNode* pChild = pParent->child;
    if (!pChild)
    {
        pParent->child = pItem;
        return;
    }
    while (pChild->next)
        pChild = pChild->next;
    suffix_object(pChild, pItem);
}

void JsonPrependChild(JsonNode* pParent, JsonNode* pItem)
{
    if (!pParent || !pItem)
        return;
    pItem->prev = nullptr;
    pItem->next = pParent->child;
    if (pParent->child)
        pParent->child->prev = pItem;
    pParent->child = pItem;
}

void JsonAddMember(JsonNode* pObject, const char* pszKey, JsonNode* pItem)
{
    if (!pObject || !pItem)
        return;
    char* pKey = JsonCopyText(pszKey);
    if (!pKey)
        return;
    JsonFreeText(pItem->key);
    pItem->key = pKey;
    JsonAppendChild(pObject, pItem);
}

void JsonAppendReference(JsonNode* pParent, JsonNode* pItem)
{
    if (pParent && pItem)
        JsonAppendChild(pParent, create_reference(pItem));
}

void JsonAddMemberReference(JsonNode* pObject, const char* pszKey, JsonNode* pItem)
{
    if (!pObject || !pItem)
        return;
    JsonNode* pRef = create_reference(pItem);
    JsonAddMember(pObject, pszKey, pRef);
    if (pRef && !pRef->key)
        JsonFree(pRef);  // the key could not be copied
}

namespace {

// nLevel arrays and objects lie around the node.
int NestingDepth(const JsonNode* pNode, int nLevel)
{
    if (!IsContainer(pNode))
        return nLevel;
    int nDeepest = ++nLevel;
    for (const JsonNode* pChild = pNode->child; pChild && nDeepest <= kJsonMaxDepth; pChild = pChild->next)
    {
        const int nChild = NestingDepth(pChild, nLevel);
        if (nChild > nDeepest)
            nDeepest = nChild;
    }
    return nDeepest;
}

}  // namespace

int JsonNestingDepth(const JsonNode* pNode)
{
    return pNode ? NestingDepth(pNode, 0) : 0;
}

int JsonChildCount(const JsonNode* pParent)
{
    int nCount = 0;
    for (const JsonNode* p = pParent ? pParent->child : nullptr; p; p = p->next)
        ++nCount;
    return nCount;
}

JsonNode* JsonChildAt(const JsonNode* pParent, int nIndex)
{
    if (!pParent || nIndex < 0)
        return nullptr;
    JsonNode* pChild = pParent->child;
    while (pChild && nIndex > 0)
    {
        pChild = pChild->next;
        --nIndex;
    }
    return pChild;
}

JsonNode* JsonMemberOf(const JsonNode* pObject, const char* pszKey)
{
    return FindMember(pObject, pszKey);
}

JsonNode* JsonDetachChild(JsonNode* pParent, int nIndex)
{
    JsonNode* pChild = JsonChildAt(pParent, nIndex);
    if (pChild)
        Unlink(pParent, pChild);
    return pChild;
}

void JsonRemoveChild(JsonNode* pParent, int nIndex)
{
    JsonFree(JsonDetachChild(pParent, nIndex));
}

JsonNode* JsonDetachMember(JsonNode* pObject, const char* pszKey)
{
    JsonNode* pChild = FindMember(pObject, pszKey);
    if (pChild)
        Unlink(pObject, pChild);
    return pChild;
}

void JsonRemoveMember(JsonNode* pObject, const char* pszKey)
{
    JsonFree(JsonDetachMember(pObject, pszKey));
}

bool JsonReplaceChild(JsonNode* pParent, int nIndex, JsonNode* pNew)
{
    JsonNode* pOld = JsonChildAt(pParent, nIndex);
    if (!pOld || !pNew)
        return false;
    PutInPlace(pParent, pOld, pNew);
    return true;
}

bool JsonReplaceMember(JsonNode* pObject, const char* pszKey, JsonNode* pNew)
{
    JsonNode* pOld = FindMember(pObject, pszKey);
    if (!pOld || !pNew)
        return false;
    char* pKey = JsonCopyText(pszKey);
    if (!pKey)
        return false;
    JsonFreeText(pNew->key);
    pNew->key = pKey;
    PutInPlace(pObject, pOld, pNew);
    return true;
}

int JsonKeyCompare(const char* pszA, const char* pszB)
{
    if (!pszA)
        return pszA == pszB ? 0 : 1;
    if (!pszB)
        return 1;
    for (; AsciiLower(static_cast<unsigned char>(*pszA)) == AsciiLower(static_cast<unsigned char>(*pszB));
         ++pszA, ++pszB)
    {
        if (*pszA == '\0')
            return 0;
    }
    return AsciiLower(static_cast<unsigned char>(*pszA)) - AsciiLower(static_cast<unsigned char>(*pszB));
}
