/*
 * Writes particle descriptions as XML and in two binary layouts, reads them back through
 * pfxInfoReader and compares them field by field. Sample gives the values written, Before the
 * state of the description that is read into, and Expected merges the two by the rules of the
 * class version. A successful read must match that merge, and a failed one must leave its target
 * equal to Before. Damaged inputs come mainly from cutting or patching a good archive. The last
 * test goes through LoadFile and a mounted folder instead of a memory buffer.
 */
#include "engine/content/PfxInfoReader.h"

#include "engine/core/PakTestSupport.h"
#include "tools/pfx/PfxArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Pfx::pfxInfoReader;
using Pfx::TPfxParticleSystemInfo;
using PfxTools::ArchiveKind;
using PfxTools::WriteArchive;

// Every field different from the others and from a fresh description, text that needs escaping in XML.
TPfxParticleSystemInfo Sample()
{
    TPfxParticleSystemInfo i;
    i.mTextureName = "sparks/star <&> \"one\".png";
    // The fraction matters: class versions up to 2 hold the emission as a whole number, so 45.75
    // comes back as 45 from them and unchanged from later ones.
    i.nEmission = 45.75f;
    i.fLifetime = 2.5f;
    i.fParticleLifeMin = 0.25f;
    i.fParticleLifeMax = 1.125f;
    i.fDirection = 1.5707964f;
    i.fSpread = 0.7f;
    i.bRelative = true;
    i.fSpeedMin = 1.1f;
    i.fSpeedMax = 3.3f;
    i.fGravityMin = -2.0f;
    i.fGravityMax = 4.0f;
    i.fRadialAccelMin = -5.5f;
    i.fRadialAccelMax = 6.5f;
    i.fTangentialAccelMin = -7.25f;
    i.fTangentialAccelMax = 8.75f;
    i.fSizeStart = 0.5f;
    i.fSizeEnd = 1.75f;
    i.fSizeVar = 0.3f;
    i.fSpinStart = 0.1f;
    i.fSpinEnd = 0.9f;
    i.fSpinVar = 0.45f;
    // The four colours differ in every channel, so swapped entries or channels show up. Entry 0 is
    // about {0.1, 0.15, 0.9, 1.0} and entry 3 about {0.7, 0.45, 0.3, 0.85}.
    for (int k = 0; k < 4; ++k)
        i.m_colors[k] = {0.1f + k * 0.2f, 0.15f + k * 0.1f, 0.9f - k * 0.2f, 1.0f - k * 0.05f};
    i.m_colTimePeriods[0] = 0.4f;
    i.m_colTimePeriods[1] = 0.6f;
    i.m_colorsActive = 4;
    i.fColorVar = 0.35f;
    i.fAlphaVar = 0.65f;
    i.mbAdditiveBlend = true;
    i.vecLocation = {12.5f, -7.25f};
    // Three clip points against one way point keep the two lists apart, and the XML test below
    // finds this list by its count of 3.
    i.mPolygonClipPoints = {{1, 2}, {-3, 4}, {5, -6}};
    i.mWayPoints = {{100, -200}};
    i.mPlayMode = 3;
    i.mPlayTime = 9.5f;
    i.m_emiterShape = 2;
    i.m_shapeSizeA = 30.0f;
    i.m_shapeSizeB = 15.0f;
    i.m_soundStartPath = "sounds\\whoosh";
    i.m_soundEndPath = "sounds\\pop";
    i.m_loopedSound = true;
    i.m_delaySoundStart = 0.2f;
    return i;
}

// What reading an archive of class version v over `before` gives: fields the version lacks keep their values
// or take the values old versions imply.
TPfxParticleSystemInfo Expected(const TPfxParticleSystemInfo& written, unsigned v, const TPfxParticleSystemInfo& before)
{
    // The blocks below add up, since an older version also lacks what later ones brought in.
    // Version 0 passes through all four, version 3 through the last alone, and versions 4 and 5
    // return the written values unchanged.
    TPfxParticleSystemInfo e = written;
    if (v <= 2)
        e.nEmission = static_cast<float>(static_cast<int>(written.nEmission));
    if (v <= 1) {
        e.m_colors[2] = before.m_colors[2];
        e.m_colors[3] = before.m_colors[3];
        // These are the bits of the float nearest to one third. Copying them avoids any rounding
        // on the way, which matters because ExpectSame compares exactly.
        const std::uint32_t third = 0x3EAAAAAB;
        std::memcpy(&e.m_colTimePeriods[0], &third, sizeof third);
        e.m_colTimePeriods[1] = 0.5f;
        e.m_colorsActive = 2;
    }
    if (v == 0) {
        e.m_emiterShape = before.m_emiterShape;
        e.m_shapeSizeA = before.m_shapeSizeA;
        e.m_shapeSizeB = before.m_shapeSizeB;
    }
    if (v <= 3) {
        // Unlike the colours and the shape, the sound fields are reset rather than kept. The
        // "stale" path that Before sets would expose a reader that left them alone.
        e.m_soundStartPath.clear();
        e.m_soundEndPath.clear();
        e.m_loopedSound = false;
        e.m_delaySoundStart = 0.0f;
    }
    return e;
}

void ExpectSame(const TPfxParticleSystemInfo& a, const TPfxParticleSystemInfo& b)
{
// The macro prints the field's name on a mismatch. Floats are compared without tolerance, because
// an archive has to give back the same value that was written. A field added to the description
// needs a line here, or its loss goes unnoticed.
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
    SAME(mTextureName);
    SAME(nEmission);
    SAME(fLifetime);
    SAME(fParticleLifeMin);
    SAME(fParticleLifeMax);
    SAME(fDirection);
    SAME(fSpread);
    SAME(bRelative);
    SAME(fSpeedMin);
    SAME(fSpeedMax);
    SAME(fGravityMin);
    SAME(fGravityMax);
    SAME(fRadialAccelMin);
    SAME(fRadialAccelMax);
    SAME(fTangentialAccelMin);
    SAME(fTangentialAccelMax);
    SAME(fSizeStart);
    SAME(fSizeEnd);
    SAME(fSizeVar);
    SAME(fSpinStart);
    SAME(fSpinEnd);
    SAME(fSpinVar);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(a.m_colors[k] == b.m_colors[k]) << "m_colors " << k;
    SAME(m_colTimePeriods[0]);
    SAME(m_colTimePeriods[1]);
    SAME(m_colorsActive);
    SAME(fColorVar);
    SAME(fAlphaVar);
    SAME(mbAdditiveBlend);
    SAME(vecLocation.x);
    SAME(vecLocation.y);
    EXPECT_TRUE(a.mPolygonClipPoints == b.mPolygonClipPoints);
    EXPECT_TRUE(a.mWayPoints == b.mWayPoints);
    SAME(mPlayMode);
    SAME(mPlayTime);
    SAME(m_emiterShape);
    SAME(m_shapeSizeA);
    SAME(m_shapeSizeB);
    SAME(m_soundStartPath);
    SAME(m_soundEndPath);
    SAME(m_loopedSound);
    SAME(m_delaySoundStart);
#undef SAME
}

// A description that was read before, so that fields an old version leaves alone are visible.
TPfxParticleSystemInfo Before()
{
    TPfxParticleSystemInfo b;
    // These values differ from those in Sample, so a field that was kept cannot be mistaken for
    // one that was read. The shape, for instance, is 1 here and 2 there.
    b.m_colors[2] = {0.01f, 0.02f, 0.03f, 0.04f};
    b.m_colors[3] = {0.05f, 0.06f, 0.07f, 0.08f};
    b.m_emiterShape = 1;
    b.m_shapeSizeA = 3.0f;
    b.m_shapeSizeB = 4.0f;
    b.m_soundStartPath = "stale";
    return b;
}

const char* KindName(ArchiveKind kind)
{
    return kind == ArchiveKind::Xml ? "xml" : kind == ArchiveKind::Binary ? "binary" : "binary32";
}

TEST(PfxInfoReaderTest, EveryVersionAndEncodingWrittenByBoostReadsEveryField)
{
    const TPfxParticleSystemInfo written = Sample();
    for (unsigned v = 0; v <= 5; ++v) {
        for (ArchiveKind kind : {ArchiveKind::Xml, ArchiveKind::Binary, ArchiveKind::Binary32}) {
            SCOPED_TRACE(std::string(KindName(kind)) + " version " + std::to_string(v));
            const std::string archive = WriteArchive(written, v, kind);
            ASSERT_FALSE(archive.empty());
            TPfxParticleSystemInfo read = Before();
            // ReadBinary is not told which of the two binary layouts it gets, so it has to work
            // that out from the data.
            const bool ok = kind == ArchiveKind::Xml ? pfxInfoReader::ReadXml(archive.data(), archive.size(), read)
                                                     : pfxInfoReader::ReadBinary(archive.data(), archive.size(), read);
            ASSERT_TRUE(ok);
            ExpectSame(read, Expected(written, v, Before()));

            // The combined reader takes the same path, through the XML attempt's failure for binary archives.
            TPfxParticleSystemInfo combined = Before();
            ASSERT_TRUE(pfxInfoReader::Read(archive.data(), archive.size(), combined));
            ExpectSame(combined, read);
            if (kind == ArchiveKind::Xml) {
                // Saved again by an editor as UTF-8 with a byte-order mark.
                const std::string marked = "\xEF\xBB\xBF" + archive;
                TPfxParticleSystemInfo again = Before();
                ASSERT_TRUE(pfxInfoReader::Read(marked.data(), marked.size(), again));
                ExpectSame(again, read);
            }
        }
    }
}

TEST(PfxInfoReaderTest, OldXmlCarriesTheOldElementNames)
{
    TPfxParticleSystemInfo info;
    // Version 1 writes the emission as an integer under the name "emission", hence the plain 20 in
    // the text instead of a number with an exponent.
    info.nEmission = 20.0f;
    info.m_colors[0] = {1.0f, 0.5f, 0.25f, 1.0f};
    info.m_colors[1] = {0.0f, 0.0f, 1.0f, 0.0f};
    const std::string v1 = WriteArchive(info, 1, ArchiveKind::Xml);
    EXPECT_NE(v1.find("<emission>20</emission>"), std::string::npos);
    EXPECT_NE(v1.find("<m_colors[1]>"), std::string::npos);
    TPfxParticleSystemInfo read;
    ASSERT_TRUE(pfxInfoReader::ReadXml(v1.data(), v1.size(), read));
    EXPECT_EQ(read.nEmission, 20.0f);
    EXPECT_TRUE(read.m_colors[0] == info.m_colors[0]);
    EXPECT_TRUE(read.m_colors[1] == info.m_colors[1]);
    // Version 1 holds two colours and no periods, so the reader fills in one third, one half and
    // two active colours.
    EXPECT_FLOAT_EQ(read.m_colTimePeriods[0], 1.0f / 3.0f);
    EXPECT_EQ(read.m_colTimePeriods[1], 0.5f);
    EXPECT_EQ(read.m_colorsActive, 2);
    EXPECT_TRUE(read.m_soundStartPath.empty());

    // In version 3 the element names contain a literal "[i]" instead of the index. The sound
    // fields are still absent at this version.
    const std::string v3 = WriteArchive(Sample(), 3, ArchiveKind::Xml);
    EXPECT_NE(v3.find("<nEmission>"), std::string::npos);
    EXPECT_NE(v3.find("<m_colors[i]"), std::string::npos);
    EXPECT_NE(v3.find("<m_colTimePeriods[i]>"), std::string::npos);
    EXPECT_EQ(v3.find("m_soundStartPath"), std::string::npos);
}

TEST(PfxInfoReaderTest, EveryTruncationFailsAndLeavesTheDescriptionAlone)
{
    for (ArchiveKind kind : {ArchiveKind::Xml, ArchiveKind::Binary, ArchiveKind::Binary32}) {
        SCOPED_TRACE(KindName(kind));
        const std::string archive = WriteArchive(Sample(), 5, kind);
        // XML may lose its closing root tag and still hold the whole description.
        const std::size_t whole = kind == ArchiveKind::Xml ? archive.find("</thePSinfo>") + 12 : archive.size();
        // Tries each shorter prefix, starting with no bytes at all. The 12 above is the length of
        // the end tag, so for XML the longest prefix tried lacks just that tag's last character.
        // For the binary kinds it lacks the archive's last byte.
        for (std::size_t n = 0; n < whole; ++n) {
            TPfxParticleSystemInfo read = Before();
            ASSERT_FALSE(pfxInfoReader::Read(archive.data(), n, read)) << n << " bytes";
            ExpectSame(read, Before());
        }
    }
}

// Overwrites the little-endian number of `width` bytes at `at`.
std::string Patched(std::string bytes, std::size_t at, std::uint64_t value, std::size_t width)
{
    // The low byte goes first: value 6 with width 4 becomes 06 00 00 00. The string is a copy, so
    // one good archive can serve many cases. The caller must keep at + width within the string.
    for (std::size_t k = 0; k < width; ++k)
        bytes[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
    return bytes;
}

TEST(PfxInfoReaderTest, BrokenBinaryArchivesFailCleanly)
{
    // The two layouts differ in the width of their lengths, 8 bytes against 4. That puts the
    // texture name's length at offset 45 in one and 41 in the other.
    const std::string wide = WriteArchive(Sample(), 5, ArchiveKind::Binary);
    const std::string narrow = WriteArchive(Sample(), 5, ArchiveKind::Binary32);
    // Header: length of the signature, the signature, library version (2), four sizes, 1 as int; then the
    // description's tracking byte and class version, then the texture name's length.
    const std::size_t wideName = 8 + 22 + 2 + 4 + 4 + 1 + 4;
    const std::size_t narrowName = 4 + 22 + 2 + 4 + 4 + 1 + 4;
    // After the name: six floats, one bool and 14 floats, then the colour array's count.
    const std::size_t wideCount = wideName + 8 + Sample().mTextureName.size() + 4 * 6 + 1 + 4 * 14;
    // Proves that the computed offset really hits the colour count of 4 before any case patches
    // it. If the layout changes, the test stops here instead of damaging some other field. The
    // explicit length 8 keeps the zero bytes in the expected string.
    ASSERT_EQ(wide.substr(wideCount, 8), std::string("\x04\0\0\0\0\0\0\0", 8));
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"huge name length", Patched(wide, wideName, 0xFFFFFFFFFFFFull, 8)},
        {"name length past the end", Patched(wide, wideName, wide.size(), 8)},
        {"huge name length, 4-byte layout", Patched(narrow, narrowName, 0xFFFFFFF0u, 4)},
        {"colour count above the array", Patched(wide, wideCount, 5, 8)},
        {"huge colour count", Patched(wide, wideCount, 0x7FFFFFFFFFFFFFFFull, 8)},
        {"newer class version", Patched(wide, wideName - 4, 6, 4)},
        {"other signature", Patched(wide, 8, 'X', 1)},
        {"size of int not 4", Patched(wide, 8 + 22 + 2, 8, 1)},
        {"big-endian writer", Patched(wide, 8 + 22 + 2 + 4, 0x01000000, 4)},
        {"empty", std::string()},
        {"text", std::string("not an archive at all")},
    };
    // The target starts out as Before, so a reader that filled in some fields ahead of the damage
    // would be caught as well as one that accepted it.
    for (const auto& c : cases) {
        TPfxParticleSystemInfo read = Before();
        EXPECT_FALSE(pfxInfoReader::Read(c.bytes.data(), c.bytes.size(), read)) << c.what;
        ExpectSame(read, Before());
    }
}

TEST(PfxInfoReaderTest, BrokenXmlArchivesFailCleanly)
{
    const std::string good = WriteArchive(Sample(), 5, ArchiveKind::Xml);
    auto replaced = [&](const std::string& from, const std::string& to) {
        // Replaces the first match only. If the text is missing, the good archive comes back and
        // would be read successfully, so the check names the missing text as the real cause.
        std::string s = good;
        const std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"other signature", replaced("serialization::archive", "serialization::other")},
        {"wrong element name", replaced("<fSpread>", "<fSpreads>")},
        {"wrong end tag", replaced("</fSpread>", "</fSpraed>")},
        {"fields out of order", replaced("<fLifetime>", "<fParticleLifeMin>")},
        {"not a number", replaced("<nEmission>4.575000000e+01", "<nEmission>lots")},
        {"huge point count", replaced("<count>3</count>", "<count>2000000000</count>")},
        {"negative point count", replaced("<count>3</count>", "<count>-1</count>")},
        {"colour count above the array", replaced("<count>4</count>", "<count>5</count>")},
        {"newer class version", replaced("version=\"5\"", "version=\"6\"")},
        {"unknown entity", replaced("&lt;", "&bogus;")},
        {"bool out of range", replaced("<bRelative>1</bRelative>", "<bRelative>2</bRelative>")},
    };
    for (const auto& c : cases) {
        TPfxParticleSystemInfo read = Before();
        // Calls the XML reader directly, so a rejection comes from it and not from the binary
        // attempt that Read makes afterwards.
        EXPECT_FALSE(pfxInfoReader::ReadXml(c.bytes.data(), c.bytes.size(), read)) << c.what;
        ExpectSame(read, Before());
    }
}

// Fixture tests need a suite name of their own, because GoogleTest does not let TEST and TEST_F
// share one.
class PfxInfoFileTest : public NimboTest::MountedFolderTest
{
};

TEST_F(PfxInfoFileTest, FilesLoadThroughThePakLayerAndMissingOnesFail)
{
    // The file is named .xml but holds a binary archive, so the content decides the format and not
    // the extension. It is stored with a forward slash and loaded with a backslash, and both must
    // lead to the same file.
    const std::string name = Put("particles/spark.xml", WriteArchive(Sample(), 5, ArchiveKind::Binary32));
    TPfxParticleSystemInfo read;
    ASSERT_TRUE(pfxInfoReader::LoadFile("particles\\spark.xml", read));
    ExpectSame(read, Sample());
    // A missing file and an empty name must both fail without touching the description.
    TPfxParticleSystemInfo untouched = Before();
    EXPECT_FALSE(pfxInfoReader::LoadFile("particles/none.xml", untouched));
    EXPECT_FALSE(pfxInfoReader::LoadFile("", untouched));
    ExpectSame(untouched, Before());
}

} // namespace
