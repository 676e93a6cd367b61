#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Nimbo {

// Whether two zero-terminated names are equal, compared inline: element and attribute names are a few bytes
// long, and readers compare them at every token.
inline bool SameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (*a != *b)
            return false;
        if (!*a)
            return true;
    }
}

// An ASCII capital as its small letter; every other byte as it is.
inline char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether two zero-terminated names are equal without regard to ASCII case (bytes that are already equal are not
// folded), as a reader that ignores case matches attribute names.
inline bool SameNameNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const char ca = *a;
        const char cb = *b;
        if (ca != cb && FoldAscii(ca) != FoldAscii(cb))
            return false;
        if (!ca)
            return true;
    }
}

// Attribute name to value, both zero-terminated texts that live in the parser's memory image. Iterated in name
// order; each name occurs once. The first few pairs live inside the object and the rest on the heap, sorted only
// when iterated: elements carry a handful of attributes, most are only looked up by name, and readers make a fresh
// token for many small elements.
class XMLAttributes
{
public:
    using value_type = std::pair<const char*, const char*>;
    using const_iterator = const value_type*;

    // The pairs as an iterable range.
    struct Range
    {
        const value_type* first;
        const value_type* last;
        const value_type* begin() const { return first; }
        const value_type* end() const { return last; }
    };

    explicit XMLAttributes(bool ignoreCase = true) : m_ignoreCase(ignoreCase) {}
    XMLAttributes(const XMLAttributes& other);
    XMLAttributes& operator=(const XMLAttributes& other);
    XMLAttributes(XMLAttributes&&) noexcept = default;
    XMLAttributes& operator=(XMLAttributes&&) noexcept = default;
    ~XMLAttributes() = default;

    // Adds the pair unless the name is present (the first value is kept); false when it was present.
    bool Insert(const char* name, const char* value)
    {
        // The common case inline: a small element whose new name starts with a byte no present name starts with
        // cannot be a duplicate and goes straight into the object.
        if (name && m_size < kInline) {
            const std::uint64_t bit = FirstByteBit(name);
            if (!(m_firstBytes & bit)) {
                m_firstBytes |= bit;
                m_inline[m_size++] = value_type(name, value ? value : "");
                m_sorted = m_size < 2;
                return true;
            }
        }
        return InsertChecked(name, value);
    }
    // Adds the pair, or replaces the value of a present name.
    void Set(const char* name, const char* value);
    // The value, or none.
    const char* Find(const char* name) const
    {
        // Absent names are mostly told by their first byte; present ones are mostly written as asked, which an
        // exact comparison settles inline (a name occurs once, in any case, so an exact match is the match).
        if (!name || !(m_firstBytes & FirstByteBit(name)))
            return nullptr;
        const value_type* const items = Data();
        for (std::size_t i = 0; i < m_size; ++i)
            if (SameName(items[i].first, name))
                return items[i].second;
        return FindFolded(name);
    }

    const_iterator begin() const
    {
        Sort();
        return Data();
    }
    const_iterator end() const
    {
        Sort();
        return Data() + m_size;
    }
    // The pairs in the order they were read (or last sorted): for walks that need no order.
    Range Unordered() const { return {Data(), Data() + m_size}; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear()
    {
        // Most tokens have neither pairs on the heap nor a name index: their clearing lives apart, so that this
        // stays a few stores. The pairs are on the heap exactly when there are more than kInline, and the name
        // index holds names only past kIndexFrom pairs.
        if (Spilled())
            ClearSpilled();
        ClearInline();
    }
    // What clear does for pairs that are not Spilled.
    void ClearInline()
    {
        m_size = 0;
        m_sorted = true;
        m_firstBytes = 0;
    }
    bool IgnoresCase() const { return m_ignoreCase; }
    // Whether clearing has more to do than a few stores: pairs on the heap, and maybe a name index.
    bool Spilled() const { return m_size > kInline; }

private:
    // Pairs kept inside the object; past this many, all of them move to the heap.
    static constexpr std::size_t kInline = 8;
    // From this many attributes on, duplicates are found through a hash set of the names, so that a damaged
    // element with a huge number of them still reads in linear time.
    static constexpr std::size_t kIndexFrom = 32;
    struct NameHash
    {
        bool ignoreCase;
        std::size_t operator()(const char* name) const;
    };
    struct NameEqual
    {
        bool ignoreCase;
        bool operator()(const char* a, const char* b) const;
    };

    value_type* Data() const { return m_heap.empty() ? m_inline : m_heap.data(); }
    void Append(const char* name, const char* value);
    int Compare(const char* a, const char* b) const;
    value_type* Lookup(const char* name) const;
    // Insert for elements that already have the index's number of attributes.
    bool InsertIndexed(const char* name, const char* value);
    void Sort() const;
    // The rest of Find: a name written in another case.
    const char* FindFolded(const char* name) const;
    // The rest of clear: the pairs on the heap and the name index.
    void ClearSpilled();
    // The rest of Insert: a name that may be present, or an element past the inline pairs.
    bool InsertChecked(const char* name, const char* value);
    std::uint64_t FirstByteBit(const char* name) const
    {
        unsigned char first = static_cast<unsigned char>(*name);
        if (m_ignoreCase && first >= 'A' && first <= 'Z')
            first = static_cast<unsigned char>(first - 'A' + 'a');
        return std::uint64_t(1) << (first & 63);
    }

    bool m_ignoreCase;
    mutable bool m_sorted = true;
    std::size_t m_size = 0;
    mutable value_type m_inline[kInline];
    mutable std::vector<value_type> m_heap; // every pair once there are more than kInline, else empty
    std::uint64_t m_firstBytes = 0;
    // Made only for an element with kIndexFrom attributes or more, so that readers can make a fresh token for
    // every small element without building and tearing down a hash set each time.
    using NameIndex = std::unordered_set<const char*, NameHash, NameEqual>;
    std::unique_ptr<NameIndex> m_names;
};

// One token of the XML reader: the start or end of an element, or a text.
class XMLToken
{
public:
    enum Kind
    {
        kNone = 0,
        kStart = 1,
        kEnd = 2,
        kText = 3
    };

    // Attribute names are compared without regard to case, or exactly when ignoreCase is false.
    XMLToken() : XMLToken(true) {}
    explicit XMLToken(bool ignoreCase) : m_attributes(ignoreCase) {}
    ~XMLToken() = default;

    void Clear()
    {
        m_kind = kNone;
        m_name = "";
        m_text.clear();
        m_attributes.clear();
    }

    int GetKind() const { return m_kind; }
    bool NameIs(const char* name) const { return name && SameName(m_name, name); }
    const char* GetName() const { return m_name; }
    const XMLAttributes& GetAttributes() const { return m_attributes; }
    bool GetAttribute(const char* name, const char*& out) const
    {
        const char* value = m_attributes.Find(name);
        if (!value)
            return false;
        out = value;
        return true;
    }
    bool GetAttributeString(const char* name, std::string& out) const;
    // The texts are not copied and must outlive the token.
    void SetAttribute(const char* name, const char* value);
    std::wstring GetText() const { return m_text; }
    const std::wstring& Text() const { return m_text; }

private:
    friend class XMLParser;

    // Clear for a token whose attributes are not Spilled.
    void ClearInline()
    {
        m_kind = kNone;
        m_name = "";
        m_text.clear();
        m_attributes.ClearInline();
    }

    int m_kind = kNone;
    const char* m_name = "";
    std::wstring m_text;
    XMLAttributes m_attributes;
};

} // namespace Nimbo
