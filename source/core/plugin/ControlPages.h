#pragma once

// The pages a host maps onto a control surface's eight knobs: for each channel set, one per panel
// section (cut filters, low shelf, high shelf, mids, FET, key path), then one for the bar. Each
// page holds its section's controls in the panel's reading order, named as the panel names the
// section; a section with more than eight continues on a page of its own, and the key path, which
// the display edits as five bands, never splits a band across two pages. Free of the framework:
// the CLAP build reads it, and the editor's tests hold it against the panel.

#include "core/parameters/ParameterTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::controlpages
{
inline constexpr int slotsPerPage = 8;
inline constexpr int unused = -1;

struct SectionPage
{
    const char* section; // the panel's name for it, after the set's prefix
    const char* page;    // the section's own name on its first page, a narrower one after
    std::array<int, slotsPerPage> params;
};

// One channel set's pages; the parameters are per-channel indices (cp::), unused slots at the end.
// clang-format off
inline constexpr std::array<SectionPage, 9> channelPages { {
    { "Filters", "Filters", { cp::inFilter, cp::filterEq, cp::lowCut, cp::highCut, unused, unused, unused, unused } },
    { "Low", "Low", { cp::inShelf, cp::shelfEq, cp::lfBoost, cp::lfFreq, cp::lfAtten, unused, unused, unused } },
    { "High", "High", { cp::inHigh, cp::shelfEq, cp::hfBoost, cp::hfFreq, cp::hfAtten, cp::hfAttenFreq, cp::hfBw, unused } },
    { "Mid", "Mid", { cp::inMid, cp::midEq, cp::lmPeak, cp::lmFreq, cp::dip, cp::dipFreq, cp::hmPeak, cp::hmFreq } },
    { "FET", "FET", { cp::inFet, cp::fetInput, cp::fetOutput, cp::fetAttack, cp::fetRelease, cp::fetRatio, cp::fetMix,
                      cp::fetScfHz } },
    { "FET", "FET Switches", { cp::fetLink, cp::fetPunch, cp::fetScf, cp::fetHf, cp::fetKeySrc, unused, unused, unused } },
    { "Key", "Key SC Filter, Low Shelf", { cp::fetScf, cp::fetScfHz, cp::fetKeyHpSlope, cp::fetKeyLs, cp::fetKeyLsHz,
                                           cp::fetKeyLsDb, unused, unused } },
    { "Key", "Key Bell, High Shelf", { cp::fetKeyBl, cp::fetKeyBlHz, cp::fetKeyBlDb, cp::fetKeyBlQ, cp::fetKeyHs,
                                       cp::fetKeyHsHz, cp::fetKeyHsDb, unused } },
    { "Key", "Key Low-Pass", { cp::fetKeyLp, cp::fetKeyLpHz, cp::fetKeyLpSlope, unused, unused, unused, unused, unused } },
} };

// The bar, engine-wide parameters (ep::) in its reading order; solo sits on the strips, last.
inline constexpr SectionPage outputPage {
    "Output", "Output", { ep::mode, ep::outDb, ep::bypass, ep::match, ep::delta, ep::listen, ep::fetPre, ep::solo } };
// clang-format on

// A page as a host sees it: parameter IDs, empty for an unused slot. IDs stay put when pages are
// added, so a host that remembers a page by its ID finds it again.
struct Page
{
    std::string section;
    std::string name;
    uint32_t id = 0;
    std::array<std::string, slotsPerPage> parameterIds;
};

inline std::vector<Page> pages()
{
    std::vector<Page> result;
    for (size_t set = 0; set < channelSetIdPrefixes.size(); ++set)
        for (size_t i = 0; i < channelPages.size(); ++i)
        {
            const auto& page = channelPages[i];
            const std::string prefix = channelSetNamePrefixes[set];
            Page p { prefix + page.section, prefix + page.page, (uint32_t) (100 * (set + 1) + i), {} };
            for (size_t slot = 0; slot < (size_t) slotsPerPage; ++slot)
                if (page.params[slot] != unused)
                    p.parameterIds[slot] = std::string (channelSetIdPrefixes[set]) + channelParamSpecs[(size_t) page.params[slot]].id;
            result.push_back (std::move (p));
        }
    Page output { outputPage.section, outputPage.page, 1, {} };
    for (size_t slot = 0; slot < (size_t) slotsPerPage; ++slot)
        if (outputPage.params[slot] != unused)
            output.parameterIds[slot] = engineParamSpecs[(size_t) outputPage.params[slot]].id;
    result.push_back (std::move (output));
    return result;
}

} // namespace korvel::controlpages
