// The XML reader over a data file: the first byte picks the default encoding and whether it is forced over a
// byte-order mark, the rest is the file.
#include "FuzzSupport.h"

#include "engine/core/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int encoding = data[0] % 6;
    const bool force = (data[0] & 0x80) != 0;
    NimboFuzz::PutFile("doc.xml", data + 1, size - 1);
    Nimbo::XMLParser parser;
    parser.SetSkipAttributes((data[0] & 0x40) != 0);
    if (!parser.OpenFile("doc.xml", encoding, force))
        return 0;
    Nimbo::XMLToken token;
    while (parser.NextToken(token)) {
        for (const auto& attribute : token.GetAttributes())
            (void)attribute;
        if (token.GetKind() == Nimbo::XMLToken::kStart && (data[0] & 0x20) != 0)
            parser.SkipElement(token.GetName());
    }
    (void)parser.GetCurrentLine();
    return 0;
}
