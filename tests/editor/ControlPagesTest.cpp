#include "EditorFixture.h"

#include "core/plugin/ControlPages.h"
#include "editor/dots/DotTables.h"

#include <algorithm>
#include <set>

// The control-surface pages against the panel they follow: within a section's pages the controls
// the panel shows come in its reading order (its keyboard focus order), the key path's pages take
// the key equaliser's bands in the display's order without splitting one, and every control the
// panel binds to a parameter is on some page.
using namespace korvel;
using namespace korvel::testing;

namespace
{
bool isKeyPage (const controlpages::Page& page)
{
    return page.section.size() >= 3 && page.section.compare (page.section.size() - 3, 3, "Key") == 0;
}

// The focus order of the first control bound to the parameter after `after`, or 0; -1 when the
// panel shows no control for it. A parameter with two buttons (the shelves' EQ) has two.
int focusOrderAfter (const std::vector<ControlDirectory::Entry>& entries, const juce::String& id, int after)
{
    int order = -1;
    for (const auto& entry : entries)
        if (entry.parameter != nullptr && entry.parameter->getParameterID() == id)
        {
            const int at = entry.component->getExplicitFocusOrder();
            order = std::max (order, 0);
            if (at > after && (order == 0 || at < order))
                order = at;
        }
    return order;
}
} // namespace

TEST_F (EditorFixture, ControlPagesFollowThePanelsReadingOrder)
{
    // Dual L/R: each strip shows its own set.
    auto& mode = *processor->getState().getParameter ("mode");
    mode.setValueNotifyingHost (mode.convertTo0to1 (1.0f));
    open();
    const auto& entries = access().getControls().getEntries();

    std::set<juce::String> paged;
    for (const auto& page : controlpages::pages())
    {
        SCOPED_TRACE (page.name);
        for (const auto& id : page.parameterIds)
            if (! id.empty())
                paged.insert (id);
        if (isKeyPage (page))
            continue;
        int previous = 0, shown = 0;
        for (const auto& id : page.parameterIds)
        {
            const int order = id.empty() ? -1 : focusOrderAfter (entries, id, previous);
            if (order < 0)
                continue; // not on the panel: the bar's mode, listen and solo buttons are its own
            ++shown;
            EXPECT_GT (order, 0) << id << " comes before the page's previous control";
            previous = std::max (previous, order);
        }
        EXPECT_GT (shown, 0);
    }
    for (const auto& entry : entries)
        if (entry.parameter != nullptr)
        {
            EXPECT_EQ (paged.count (entry.parameter->getParameterID()), 1u) << entry.title;
        }
}

TEST (ControlPages, KeyPathPagesTakeTheKeyBandsInTheDisplaysOrder)
{
    for (size_t set = 0; set < channelSetIdPrefixes.size(); ++set)
    {
        SCOPED_TRACE (channelSetNamePrefixes[set]);
        // Each key page's parameters, and the page each one is on.
        std::vector<std::string> onPages;
        std::vector<size_t> pageOf;
        size_t keyPages = 0;
        for (const auto& page : controlpages::pages())
            if (isKeyPage (page) && page.section.rfind (channelSetNamePrefixes[set], 0) == 0)
            {
                for (const auto& id : page.parameterIds)
                    if (! id.empty())
                    {
                        onPages.push_back (id);
                        pageOf.push_back (keyPages);
                    }
                ++keyPages;
            }

        // The bands as the display edits them: switch, frequency, gain, then Q or slope.
        std::vector<std::string> expected;
        std::vector<size_t> bandOf;
        for (size_t band = 0; band < dots::keyDots.size(); ++band)
        {
            const auto& dot = dots::keyDots[band];
            for (const int param : { dot.onSwitch, dot.frequency, dot.gain, dot.shape })
                if (param != dots::none)
                {
                    expected.push_back (channelSetIdPrefixes[set] + std::string (channelParamSpecs[(size_t) param].id));
                    bandOf.push_back (band);
                }
        }
        ASSERT_EQ (onPages, expected);
        for (size_t i = 1; i < expected.size(); ++i)
            if (bandOf[i] == bandOf[i - 1])
            {
                EXPECT_EQ (pageOf[i], pageOf[i - 1]) << dots::keyDots[bandOf[i]].longName << " split across two pages";
            }
    }
}
