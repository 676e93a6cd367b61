#include "engine/core/XMLToken.h"

#include <algorithm>
#include <cstring>

namespace Nimbo {
namespace {

int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb || ca == 0)
            return ca < cb ? -1 : (ca > cb ? 1 : 0);
    }
}

} // namespace

int XMLAttributes::Compare(const char* a, const char* b) const
{
    return m_ignoreCase ? CompareNoCase(a, b) : std::strcmp(a, b);
}

std::vector<XMLAttributes::value_type>::iterator XMLAttributes::LowerBound(const char* name)
{
    return std::lower_bound(m_items.begin(), m_items.end(), name,
                            [this](const value_type& item, const char* n) { return Compare(item.first, n) < 0; });
}

bool XMLAttributes::Insert(const char* name, const char* value)
{
    if (!name)
        return false;
    auto it = LowerBound(name);
    if (it != m_items.end() && Compare(it->first, name) == 0)
        return false;
    m_items.insert(it, value_type(name, value ? value : ""));
    return true;
}

void XMLAttributes::Set(const char* name, const char* value)
{
    if (!name)
        return;
    auto it = LowerBound(name);
    if (it != m_items.end() && Compare(it->first, name) == 0)
        it->second = value ? value : "";
    else
        m_items.insert(it, value_type(name, value ? value : ""));
}

const char* XMLAttributes::Find(const char* name) const
{
    if (!name)
        return nullptr;
    for (const value_type& item : m_items)
        if (Compare(item.first, name) == 0)
            return item.second;
    return nullptr;
}

void XMLToken::Clear()
{
    m_kind = kNone;
    m_name = "";
    m_text.clear();
    m_attributes.clear();
}

bool XMLToken::NameIs(const char* name) const
{
    return name && std::strcmp(m_name, name) == 0;
}

bool XMLToken::GetAttribute(const char* name, const char*& out) const
{
    const char* value = m_attributes.Find(name);
    if (!value)
        return false;
    out = value;
    return true;
}

bool XMLToken::GetAttributeString(const char* name, std::string& out) const
{
    const char* value = m_attributes.Find(name);
    if (!value)
        return false;
    out = value;
    return true;
}

void XMLToken::SetAttribute(const char* name, const char* value)
{
    m_attributes.Set(name, value);
}

} // namespace Nimbo
