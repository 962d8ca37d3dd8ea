// Reads the stepped parameters' scale points from the built bundle with lilv. A host offering
// them as a menu sends the point's value, which the wrapper hands to the parameter's
// convertTo0to1, so each value must lie in the declared range and land on the item it names.
#include "core/plugin/KorvelProcessor.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace
{
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";

struct Lv2World
{
    LilvWorld* world = lilv_world_new();
    ~Lv2World() { lilv_world_free (world); }

    LilvNode* uri (const char* u) const { return lilv_new_uri (world, u); }

    // The single object of subject-predicate, or nullptr; the caller frees it.
    LilvNode* get (const LilvNode* subject, const char* predicate) const
    {
        LilvNode* p = uri (predicate);
        LilvNode* value = lilv_world_get (world, subject, p, nullptr);
        lilv_node_free (p);
        return value;
    }

    // Gives NaN for a missing or non-numeric object. NaN fails every equality and range check, so
    // the gap shows up as a test failure instead of passing as 0.
    float number (const LilvNode* subject, const char* predicate) const
    {
        LilvNode* value = get (subject, predicate);
        const bool numeric = value != nullptr && (lilv_node_is_float (value) || lilv_node_is_int (value));
        // Integer literals are accepted too, as lilv converts them to float here.
        const float f = numeric ? lilv_node_as_float (value) : NAN;
        lilv_node_free (value);
        return f;
    }
};
} // namespace

TEST (Lv2Metadata, EveryScalePointLiesInItsRangeAndSelectsTheItemItNames)
{
    Lv2World lv2;
    LilvNode* bundle = lilv_new_file_uri (lv2.world, nullptr, KORVEL_LV2_BUNDLE "/");
    lilv_world_load_bundle (lv2.world, bundle);
    lilv_node_free (bundle);
    LilvNode* pluginUri = lv2.uri (KORVEL_LV2_URI);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lv2.world), pluginUri);
    lilv_node_free (pluginUri);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (lilv_plugin_verify (plugin)); // also loads the plug-in's data file

    // Serves as the reference: ranges, item texts and step counts in the bundle are compared with
    // its live parameters.
    korvel::KorvelProcessor processor;
    LilvNode* writable = lv2.uri (LV2_PATCH__writable);
    LilvNode* portProperty = lv2.uri (LV2_CORE__portProperty);
    LilvNode* enumeration = lv2.uri (LV2_CORE__enumeration);
    LilvNode* scalePoint = lv2.uri (LV2_CORE__scalePoint);
    // The plug-in's writable properties are its parameters; the nodes read from this collection
    // belong to it and are not freed one by one.
    LilvNodes* parameters = lilv_world_find_nodes (lv2.world, lilv_plugin_get_uri (plugin), writable, nullptr);

    // Counted from the processor and compared with the bundle's enumerations at the end, so a
    // stepped parameter that the bundle fails to mark as one is noticed, although the loop below
    // would skip it.
    int enumerations = 0, stepped = 0;
    for (auto* p : processor.getParameters())
        stepped += p->isDiscrete() && p->getNumSteps() >= 2;

    LILV_FOREACH (nodes, i, parameters)
    {
        const LilvNode* parameter = lilv_nodes_get (parameters, i);
        // Parameters not marked as an enumeration carry no item menu to check.
        if (! lilv_world_ask (lv2.world, parameter, portProperty, enumeration))
            continue;
        ++enumerations;

        // The parameter's IRI ends in its ID after the plug-in URI's separator.
        const std::string iri = lilv_node_as_uri (parameter);
        // The extra 1 skips the separator: a plug-in URI of 30 characters makes the ID start at
        // index 31.
        const auto id = juce::String (iri.substr (std::string (KORVEL_LV2_URI).size() + 1));
        SCOPED_TRACE (id);
        auto* ranged = processor.getState().getParameter (id);
        ASSERT_NE (ranged, nullptr);

        const float minimum = lv2.number (parameter, LV2_CORE__minimum);
        const float maximum = lv2.number (parameter, LV2_CORE__maximum);
        // The comparison is exact, so the bundle's text must read back as the very float the range
        // uses.
        EXPECT_EQ (minimum, ranged->getNormalisableRange().start);
        EXPECT_EQ (maximum, ranged->getNormalisableRange().end);

        LilvNodes* points = lilv_world_find_nodes (lv2.world, parameter, scalePoint, nullptr);
        // A set, so two points with the same label count once and the size check after the loop
        // fails.
        std::set<juce::String> labels;
        LILV_FOREACH (nodes, k, points)
        {
            const LilvNode* point = lilv_nodes_get (points, k);
            LilvNode* labelNode = lv2.get (point, rdfsLabel);
            ASSERT_NE (labelNode, nullptr);
            const juce::String label (lilv_node_as_string (labelNode));
            lilv_node_free (labelNode);
            const float value = lv2.number (point, rdfValue);
            SCOPED_TRACE (label);

            EXPECT_GE (value, minimum);
            EXPECT_LE (value, maximum);
            // Follows the path of a value picked in a host's menu: real value to normalised, then
            // to the text shown, which must be the point's own label. The length limit of 1024
            // keeps long names from being cut.
            EXPECT_EQ (ranged->getText (ranged->convertTo0to1 (value), 1024), label) << "value " << value;
            labels.insert (label);
        }
        lilv_nodes_free (points);
        EXPECT_EQ ((int) labels.size(), ranged->getNumSteps()) << "one point per item";
    }
    // Equal counts show that no stepped parameter went unchecked, which also fails the test if the
    // bundle lists no parameters at all.
    EXPECT_EQ (enumerations, stepped);

    lilv_nodes_free (parameters);
    for (auto* node : { writable, portProperty, enumeration, scalePoint })
        lilv_node_free (node);
}
