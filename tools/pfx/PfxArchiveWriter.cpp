#include "tools/pfx/PfxArchiveWriter.h"

#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_oarchive.ipp>
#include <boost/archive/impl/basic_binary_oprimitive.ipp>

#include <cstdint>
#include <exception>
#include <sstream>

namespace PfxTools {

// A binary archive with the sizes a 32-bit writer has: std::size_t (string lengths, collection counts) and long
// take 4 bytes; everything else is what the library writes anyway.
class binary32_oarchive : public boost::archive::binary_oarchive_impl<binary32_oarchive, char, std::char_traits<char>>
{
    using base = boost::archive::binary_oarchive_impl<binary32_oarchive, char, std::char_traits<char>>;
    using primitive = boost::archive::basic_binary_oprimitive<binary32_oarchive, char, std::char_traits<char>>;
    // The library's bases call back into this class through its derived type and need its
    // non-public members, inherited ones included.
    friend class boost::archive::detail::interface_oarchive<binary32_oarchive>;
    friend class boost::archive::basic_binary_oarchive<binary32_oarchive>;
    friend class boost::archive::basic_binary_oprimitive<binary32_oarchive, char, std::char_traits<char>>;
    friend class boost::archive::save_access;

public:
    // no_header leaves the header to the body below, as the library's own would state this
    // machine's size of long. The signature that init() writes already has its length narrowed by
    // save().
    explicit binary32_oarchive(std::ostream& os) : base(os, boost::archive::no_header)
    {
        // The header as binary_oarchive writes it, with the 32-bit size of long.
        boost::archive::basic_binary_oarchive<binary32_oarchive>::init();
        // One byte each for int, long, float and double; long is given as 4 whatever it is here.
        const unsigned char sizes[4] = {sizeof(int), 4, sizeof(float), sizeof(double)};
        save_binary(sizes, sizeof sizes);
        // Lets a reader see the byte order: 01 00 00 00 on a little-endian machine.
        const int one = 1;
        save_binary(&one, sizeof one);
    }

    using primitive::save;
    // Takes std::size_t where that is unsigned long, as on 64-bit Linux; a non-template wins over
    // the library's generic save(). The length 9 of "spark.png" leaves as four bytes instead of
    // eight. Values must fit 32 bits.
    void save(const unsigned long& t)
    {
        const std::uint32_t narrow = static_cast<std::uint32_t>(t);
        save_binary(&narrow, sizeof narrow);
    }
    // A count is a class type of its own: without this overload the generic template would match
    // it better than the unsigned long one.
    void save(const boost::serialization::collection_size_type& t)
    {
        const std::uint32_t narrow = static_cast<std::uint32_t>(std::size_t(t));
        save_binary(&narrow, sizeof narrow);
    }
};

} // namespace PfxTools

// Boost's compiled library holds these templates for its own archives, so the .ipp bodies are
// instantiated here for the new one; without that the link fails.
template class boost::archive::basic_binary_oprimitive<PfxTools::binary32_oarchive, char, std::char_traits<char>>;
template class boost::archive::basic_binary_oarchive<PfxTools::binary32_oarchive>;
template class boost::archive::binary_oarchive_impl<PfxTools::binary32_oarchive, char, std::char_traits<char>>;
template class boost::archive::detail::archive_serializer_map<PfxTools::binary32_oarchive>;

namespace PfxTools {
namespace {

// The description as one class version; each version is its own type so the library stores that version.
template <unsigned V> struct VersionedInfo
{
    // Not owned: the description must outlive the wrapper.
    const Pfx::TPfxParticleSystemInfo* info;
};

} // namespace
} // namespace PfxTools

namespace boost::serialization {

// Does by hand what BOOST_CLASS_VERSION does for a single type, as that macro cannot cover a whole
// template.
template <unsigned V> struct version<PfxTools::VersionedInfo<V>>
{
    typedef mpl::int_<V> type;
    typedef mpl::integral_c_tag tag;
    BOOST_STATIC_CONSTANT(int, value = V);
};

// Binary archives hold no field names, so the order of these lines is the format.
template <class Archive> void serialize(Archive& ar, Pfx::pfxColor& c, unsigned)
{
    ar& make_nvp("r", c.r);
    ar& make_nvp("g", c.g);
    ar& make_nvp("b", c.b);
    ar& make_nvp("a", c.a);
}

template <class Archive> void serialize(Archive& ar, Pfx::pfxVector& v, unsigned)
{
    ar& make_nvp("x", v.x);
    ar& make_nvp("y", v.y);
}

template <class Archive> void serialize(Archive& ar, Nimbo::TPoint& p, unsigned)
{
    ar& make_nvp("mX", p.mX);
    ar& make_nvp("mY", p.mY);
}

// Field order and version tests together define each layout. Version 3, for example, has
// nEmission, separate colours and periods, the active count and the shape, but no sounds.
template <class Archive, unsigned V> void serialize(Archive& ar, PfxTools::VersionedInfo<V>& wrapped, unsigned v)
{
    // Saving only; the library wants non-const references.
    Pfx::TPfxParticleSystemInfo i = *wrapped.info;
    ar& make_nvp("mTextureName", i.mTextureName);
    // The cast drops the fraction: 12.7 is stored as 12.
    if (v <= 2) {
        int emission = static_cast<int>(i.nEmission);
        ar& make_nvp("emission", emission);
    } else {
        ar& make_nvp("nEmission", i.nEmission);
    }
    ar& make_nvp("fLifetime", i.fLifetime);
    ar& make_nvp("fParticleLifeMin", i.fParticleLifeMin);
    ar& make_nvp("fParticleLifeMax", i.fParticleLifeMax);
    ar& make_nvp("fDirection", i.fDirection);
    ar& make_nvp("fSpread", i.fSpread);
    ar& make_nvp("bRelative", i.bRelative);
    ar& make_nvp("fSpeedMin", i.fSpeedMin);
    ar& make_nvp("fSpeedMax", i.fSpeedMax);
    ar& make_nvp("fGravityMin", i.fGravityMin);
    ar& make_nvp("fGravityMax", i.fGravityMax);
    ar& make_nvp("fRadialAccelMin", i.fRadialAccelMin);
    ar& make_nvp("fRadialAccelMax", i.fRadialAccelMax);
    ar& make_nvp("fTangentialAccelMin", i.fTangentialAccelMin);
    ar& make_nvp("fTangentialAccelMax", i.fTangentialAccelMax);
    ar& make_nvp("fSizeStart", i.fSizeStart);
    ar& make_nvp("fSizeEnd", i.fSizeEnd);
    ar& make_nvp("fSizeVar", i.fSizeVar);
    ar& make_nvp("fSpinStart", i.fSpinStart);
    ar& make_nvp("fSpinEnd", i.fSpinEnd);
    ar& make_nvp("fSpinVar", i.fSpinVar);
    // Versions 0 and 1 hold two colours, no periods and no active count, so a third colour such as
    // TapBurst's is left out.
    if (v <= 1) {
        ar& make_nvp("m_colors__0__", i.m_colors[0]);
        ar& make_nvp("m_colors__1__", i.m_colors[1]);
    } else if (v <= 4) {
        // Each element is an entry of its own with no count ahead, so a reader must know the array
        // lengths.
        for (auto& colour : i.m_colors)
            ar& make_nvp("m_colors__i__", colour);
        for (auto& period : i.m_colTimePeriods)
            ar& make_nvp("m_colTimePeriods__i__", period);
    } else {
        // The library's array form puts an element count before the items, so the binary layout
        // changes too.
        ar& make_nvp("m_colors", i.m_colors);
        ar& make_nvp("m_colTimePeriods", i.m_colTimePeriods);
    }
    if (v >= 2)
        ar& make_nvp("m_colorsActive", i.m_colorsActive);
    ar& make_nvp("fColorVar", i.fColorVar);
    ar& make_nvp("fAlphaVar", i.fAlphaVar);
    ar& make_nvp("mbAdditiveBlend", i.mbAdditiveBlend);
    ar& make_nvp("vecLocation", i.vecLocation);
    ar& make_nvp("mPolygonClipPoints", i.mPolygonClipPoints);
    ar& make_nvp("mWayPoints", i.mWayPoints);
    ar& make_nvp("mPlayMode", i.mPlayMode);
    ar& make_nvp("mPlayTime", i.mPlayTime);
    if (v >= 1) {
        ar& make_nvp("m_emiterShape", i.m_emiterShape);
        ar& make_nvp("m_shapeSizeA", i.m_shapeSizeA);
        ar& make_nvp("m_shapeSizeB", i.m_shapeSizeB);
    }
    if (v >= 4) {
        ar& make_nvp("m_soundStartPath", i.m_soundStartPath);
        ar& make_nvp("m_soundEndPath", i.m_soundEndPath);
        ar& make_nvp("m_loopedSound", i.m_loopedSound);
        ar& make_nvp("m_delaySoundStart", i.m_delaySoundStart);
    }
}

} // namespace boost::serialization

namespace PfxTools {
namespace {

// The search resumes behind the inserted text, so a replacement is never searched again. An empty
// search text would loop forever.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

template <unsigned V> std::string Write(const Pfx::TPfxParticleSystemInfo& info, ArchiveKind kind)
{
    const VersionedInfo<V> wrapped{&info};
    std::ostringstream out;
    // Each archive lives in its own block because the XML one writes its closing tag on
    // destruction; out.str() must come after that.
    if (kind == ArchiveKind::Xml) {
        boost::archive::xml_oarchive archive(out);
        archive << boost::serialization::make_nvp("thePSinfo", wrapped);
    } else if (kind == ArchiveKind::Binary) {
        boost::archive::binary_oarchive archive(out);
        archive << boost::serialization::make_nvp("thePSinfo", wrapped);
    } else {
        binary32_oarchive archive(out);
        archive << boost::serialization::make_nvp("thePSinfo", wrapped);
    }
    std::string text = out.str();
    if (kind == ArchiveKind::Xml) {
        ReplaceAll(text, "m_colors__0__", "m_colors[0]");
        ReplaceAll(text, "m_colors__1__", "m_colors[1]");
        ReplaceAll(text, "m_colors__i__", "m_colors[i]");
        ReplaceAll(text, "m_colTimePeriods__i__", "m_colTimePeriods[i]");
    }
    return text;
}

} // namespace

// The version is a template argument of Write, so each supported value needs its own case here.
std::string WriteArchive(const Pfx::TPfxParticleSystemInfo& info, unsigned version, ArchiveKind kind)
{
    try {
        switch (version) {
        case 0:
            return Write<0>(info, kind);
        case 1:
            return Write<1>(info, kind);
        case 2:
            return Write<2>(info, kind);
        case 3:
            return Write<3>(info, kind);
        case 4:
            return Write<4>(info, kind);
        case 5:
            return Write<5>(info, kind);
        default:
            return {};
        }
    } catch (const std::exception&) {
        // make_particles tests for the empty result before it opens the file, so a failed archive
        // leaves an existing file as it was.
        return {};
    }
}

} // namespace PfxTools
