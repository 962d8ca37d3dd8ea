// korvel-shots: draws the manual's pictures from the real editor, so that they follow the panel
// whenever it changes. Run under a display: xvfb-run -a build/tools/korvel-shots docs/img
#include "display/WindowManagerAtoms.h"
#include "shots/ShotStage.h"
#include "shots/ShotTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

using namespace korvel::shots;

namespace
{
constexpr const char* usage = "usage: korvel-shots FOLDER [NAME]... | korvel-shots --list";

// Returns the exit status 1 so that main can report and leave in one statement; the loop over the
// shots ignores it and counts failures itself.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "korvel-shots: %s\n", message.toRawUTF8());
    return 1;
}

// The pointer refers into the table, so it is only good while the table's storage lasts.
const Shot* findShot (const juce::String& name)
{
    for (const auto& shot : shotTable())
        if (name == shot.name)
            return &shot;
    return nullptr;
}

// Opaque: the window has no transparent pixels, and three channels keep the files smaller.
bool writePng (const juce::Image& image, const juce::File& file)
{
    // The pixels start uncleared (false), so the drawing below has to cover all of them.
    juce::Image opaque (juce::Image::RGB, image.getWidth(), image.getHeight(), false);
    {
        // The inner scope ends the Graphics object, and with it the drawing, before the image is
        // encoded.
        juce::Graphics g (opaque);
        g.drawImageAt (image, 0, 0);
    }
    // FileOutputStream appends to an existing file, so without the deletion a new picture would
    // land behind the old one's bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (opaque, out);
}

// Each shot gets its own stage. Its settings go in before the editor opens, and its view is set
// only once the curves have arrived. A timeout throws, which main reports against this shot alone.
juce::Image take (const Shot& shot)
{
    ShotStage stage;
    shot.settings (stage);
    stage.open (shot.scale);
    if (! stage.waitForCurves())
        throw std::runtime_error ("the response curves never reached the display");
    shot.view (stage);
    stage.play (shot.audioSeconds);
    return stage.draw (shot.region);
}

int listShots()
{
    for (const auto& shot : shotTable())
        std::printf ("%-12s %s\n", shot.name, shot.shows);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h")
    {
        std::printf ("%s\n", usage);
        // The same text serves both cases, but a call without arguments is an error (2) and a
        // request for help is not (0).
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == "--list")
        return listShots();
    if (args[0].startsWith ("-"))
        return fail ("unknown option " + args[0] + "\n" + usage);

    // All names are resolved before the folder is created or anything is drawn, so a mistyped last
    // name leaves no partial set. A name given twice is drawn twice.
    std::vector<const Shot*> chosen;
    for (int i = 1; i < args.size(); ++i)
    {
        const auto* shot = findShot (args[i]);
        if (shot == nullptr)
            return fail ("no shot named " + args[i] + " (--list names them)");
        chosen.push_back (shot);
    }
    if (chosen.empty())
        for (const auto& shot : shotTable())
            chosen.push_back (&shot);

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    // Declared outside the block below, so it outlives the JUCE framework; a missing display is
    // reported before JUCE's GUI starts.
    const korvel::display::WindowManagerAtoms atoms;
    if (! atoms.haveDisplay())
        return fail ("no display; run it under one, for example xvfb-run -a korvel-shots " + args[0]);

    int failures = 0;
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        for (const auto* shot : chosen)
        {
            const auto file = folder.getChildFile (juce::String (shot->name) + ".png");
            // One failed shot does not stop the rest; it only makes the final exit status 1.
            try
            {
                const auto image = take (*shot);
                if (! writePng (image, file))
                    throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
                std::printf ("%s  %d x %d\n", file.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
            }
            catch (const std::exception& e)
            {
                fail (juce::String (shot->name) + ": " + e.what());
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
