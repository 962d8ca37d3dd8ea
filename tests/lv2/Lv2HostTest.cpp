// Loads the built LV2 bundle with lilv, the reference LV2 host library, and runs audio through it.
#include "Lv2Instance.h"

#include <limits>

using namespace korvel::lv2test;

TEST_F (Lv2Host, InstantiatesAndProcessesStereoAudio)
{
    ASSERT_EQ (audioIn.size(), 2u);
    ASSERT_EQ (audioOut.size(), 2u);
    ASSERT_EQ (keyIn.size(), 2u); // the key input, marked as a sidechain
    LilvNode* name = lilv_plugin_get_name (plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "KORVEL");
    lilv_node_free (name);

    // The release's revision is the project's version, as the other formats report it.
    LilvNode* release = lilv_new_uri (world, "http://usefulinc.com/ns/doap#release");
    LilvNode* revision = lilv_new_uri (world, "http://usefulinc.com/ns/doap#revision");
    LilvNode* releaseNode = lilv_world_get (world, lilv_plugin_get_uri (plugin), release, nullptr);
    ASSERT_NE (releaseNode, nullptr);
    LilvNode* version = lilv_world_get (world, releaseNode, revision, nullptr);
    ASSERT_NE (version, nullptr);
    EXPECT_STREQ (lilv_node_as_string (version), KORVEL_PROJECT_VERSION);
    for (LilvNode* n : { release, revision, releaseNode, version })
        lilv_node_free (n);

    double energy = 0.0;
    int position = 0;
    for (int n : { 64, 511, 512, 3 })
    {
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                audioIn[ch][(size_t) i] = 0.25f * (float) std::sin (0.02 * (position + i));
        audioIn[0][0] = std::numeric_limits<float>::quiet_NaN();
        position += n;
        resetAtoms();
        lilv_instance_run (instance, (uint32_t) n);
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (std::isfinite (audioOut[ch][(size_t) i]));
                energy += audioOut[ch][(size_t) i] * audioOut[ch][(size_t) i];
            }
    }
    EXPECT_GT (energy, 1.0);
    ASSERT_GE (latencyPort, 0);
    EXPECT_EQ (controls[(size_t) latencyPort], (float) KORVEL_EXPECTED_LATENCY_48K);
}
