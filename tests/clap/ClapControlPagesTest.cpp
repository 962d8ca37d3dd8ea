#include "ClapFixture.h"

#include <clap/ext/remote-controls.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

// The control-surface pages as a CLAP host reads them: sections and pages named as the panel
// names them, at most eight parameters to a page, every parameter on some page.
namespace korvel::claptest
{
namespace
{
bool startsWith (const std::string& text, const std::string& start)
{
    return text.compare (0, start.size(), start) == 0;
}
} // namespace

TEST (ClapRemoteControls, PagesFollowThePanelsSections)
{
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* pages = plugin->extension<clap_plugin_remote_controls_t> (CLAP_EXT_REMOTE_CONTROLS);
    ASSERT_NE (pages, nullptr);
    EXPECT_EQ (plugin->extension<clap_plugin_remote_controls_t> (CLAP_EXT_REMOTE_CONTROLS_COMPAT), pages);

    std::map<clap_id, std::string> names;
    for (const auto& info : plugin->paramInfos())
        names[info.id] = info.name;

    // Per channel set: filters, low, high, mid, two FET pages, three key pages; then the bar.
    const uint32_t count = pages->count (plugin->get());
    ASSERT_EQ (count, 19u);
    std::set<clap_id> pageIds, onSomePage;
    std::vector<std::string> sections;
    std::map<std::string, std::vector<std::string>> byName;
    for (uint32_t i = 0; i < count; ++i)
    {
        clap_remote_controls_page_t page {};
        ASSERT_TRUE (pages->get (plugin->get(), i, &page));
        const std::string section = page.section_name, name = page.page_name;
        SCOPED_TRACE (name);
        EXPECT_TRUE (startsWith (name, section)) << section;
        EXPECT_TRUE (pageIds.insert (page.page_id).second) << "page id " << page.page_id << " twice";
        EXPECT_FALSE (page.is_for_preset);
        // A section's pages follow each other, so a host's section button cycles through them.
        if (sections.empty() || sections.back() != section)
        {
            EXPECT_EQ (std::count (sections.begin(), sections.end(), section), 0) << "section split";
            sections.push_back (section);
        }

        const std::string set = startsWith (section, "L/M ") ? "L/M " : startsWith (section, "R/S ") ? "R/S "
                                                                                                     : "";
        std::set<clap_id> onThisPage;
        bool unusedSeen = false;
        for (const clap_id id : page.param_ids)
        {
            if (id == CLAP_INVALID_ID)
            {
                unusedSeen = true;
                continue;
            }
            EXPECT_FALSE (unusedSeen) << "unused slots come last";
            ASSERT_EQ (names.count (id), 1u) << "no parameter " << id;
            EXPECT_TRUE (onThisPage.insert (id).second) << names[id] << " twice";
            onSomePage.insert (id);
            byName[name].push_back (names[id]);
            // A set's page holds that set's parameters; the bar's page none of either set's.
            if (set.empty())
            {
                EXPECT_FALSE (startsWith (names[id], "L/M ") || startsWith (names[id], "R/S ")) << names[id];
            }
            else
            {
                EXPECT_TRUE (startsWith (names[id], set)) << names[id];
            }
        }
        EXPECT_FALSE (onThisPage.empty());
    }
    clap_remote_controls_page_t past {};
    EXPECT_FALSE (pages->get (plugin->get(), count, &past));
    EXPECT_EQ (onSomePage.size(), names.size()) << "parameters on no page";

    // One page in full: the mid section's header switches, then its knobs row by row.
    EXPECT_EQ (byName["R/S Mid"], (std::vector<std::string> { "R/S Mids In", "R/S Mids EQ", "R/S Low Peak", "R/S Low Peak Frequency", "R/S Dip", "R/S Dip Frequency", "R/S High Peak", "R/S High Peak Frequency" }));
    EXPECT_EQ (byName["Output"], (std::vector<std::string> { "Mode", "Output", "Bypass", "Match", "Delta", "Listen", "FET First", "Solo" }));
}
} // namespace korvel::claptest
