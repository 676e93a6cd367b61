// A string table (either layout) read into a text store, then texts looked up so "$(key)" references expand.
#include "FuzzSupport.h"

#include "engine/core/TextStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NimboFuzz::PutFile("strings.xml", data, size);
    Nimbo::TextStore store;
    store.LoadProperties("strings.xml", true);
    std::wstring text;
    for (const char* key : {"TITLE", "GREETING", "NAME", "SELF", "MISSING_REF", "TWICE", "A", "B"})
        store.LookupLocalizedText(key, text);
    return 0;
}
