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

std::size_t XMLAttributes::NameHash::operator()(const char* name) const
{
    std::size_t hash = 14695981039346656037ull;
    for (; *name; ++name)
        hash = (hash ^ static_cast<unsigned char>(ignoreCase ? FoldAscii(*name) : *name)) * 1099511628211ull;
    return hash;
}

bool XMLAttributes::NameEqual::operator()(const char* a, const char* b) const
{
    return (ignoreCase ? CompareNoCase(a, b) : std::strcmp(a, b)) == 0;
}

XMLAttributes::value_type* XMLAttributes::Lookup(const char* name) const
{
    if (!name)
        return nullptr;
    // Readers ask for many attributes an element does not have (a scene clip for some forty): a name whose first
    // byte no present name starts with is absent without a scan.
    if (!(m_firstBytes & FirstByteBit(name)))
        return nullptr;
    // The first bytes rule out nearly every other name without a full comparison.
    value_type* const items = Data();
    if (!m_ignoreCase) {
        for (std::size_t i = 0; i < m_size; ++i)
            if (*items[i].first == *name && std::strcmp(items[i].first, name) == 0)
                return &items[i];
        return nullptr;
    }
    const char first = FoldAscii(*name);
    for (std::size_t i = 0; i < m_size; ++i) {
        value_type& item = items[i];
        if (FoldAscii(*item.first) == first && SameNameNoCase(item.first, name))
            return &item;
    }
    return nullptr;
}

void XMLAttributes::Sort() const
{
    if (m_sorted)
        return;
    value_type* const items = Data();
    std::sort(items, items + m_size,
              [this](const value_type& a, const value_type& b) { return Compare(a.first, b.first) < 0; });
    m_sorted = true;
}

bool XMLAttributes::InsertChecked(const char* name, const char* value)
{
    if (!name)
        return false;
    // The hash index lives apart, so that the common few-attribute insert stays a small function.
    if (m_size >= kIndexFrom)
        return InsertIndexed(name, value);
    const std::uint64_t bit = FirstByteBit(name);
    // A name whose first byte no present name starts with cannot be a duplicate: most inserts skip the scan.
    if ((m_firstBytes & bit) && Lookup(name))
        return false;
    m_firstBytes |= bit;
    Append(name, value);
    m_sorted = m_size < 2;
    return true;
}

void XMLAttributes::Append(const char* name, const char* value)
{
    const value_type item(name, value ? value : "");
    if (m_size < kInline) {
        m_inline[m_size++] = item;
        return;
    }
    if (m_heap.empty())
        m_heap.assign(m_inline, m_inline + m_size);
    m_heap.push_back(item);
    ++m_size;
}

XMLAttributes::XMLAttributes(const XMLAttributes& other)
    : m_ignoreCase(other.m_ignoreCase), m_sorted(other.m_sorted), m_size(other.m_size), m_heap(other.m_heap),
      m_firstBytes(other.m_firstBytes)
{
    std::copy(other.m_inline, other.m_inline + kInline, m_inline);
    if (other.m_names)
        m_names = std::make_unique<NameIndex>(*other.m_names);
}

XMLAttributes& XMLAttributes::operator=(const XMLAttributes& other)
{
    if (this != &other) {
        XMLAttributes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

bool XMLAttributes::InsertIndexed(const char* name, const char* value)
{
    if (!m_names)
        m_names = std::make_unique<NameIndex>(0, NameHash{m_ignoreCase}, NameEqual{m_ignoreCase});
    if (m_names->empty()) {
        const value_type* const items = Data();
        for (std::size_t i = 0; i < m_size; ++i)
            m_names->insert(items[i].first);
    }
    if (!m_names->insert(name).second)
        return false;
    m_firstBytes |= FirstByteBit(name);
    Append(name, value);
    m_sorted = false;
    return true;
}

void XMLAttributes::ClearSpilled()
{
    m_heap.clear();
    // Clearing even an empty hash set wipes its buckets: most tokens never fill it.
    if (m_names && !m_names->empty())
        m_names->clear();
}

void XMLAttributes::Set(const char* name, const char* value)
{
    if (value_type* item = Lookup(name))
        item->second = value ? value : "";
    else
        Insert(name, value);
}

const char* XMLAttributes::FindFolded(const char* name) const
{
    const value_type* item = Lookup(name);
    return item ? item->second : nullptr;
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
