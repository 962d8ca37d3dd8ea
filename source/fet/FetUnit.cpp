/*
 * Sends audio through three compressor cores and blends the result with a delayed copy of the
 * input. process() takes a short route while the mix is fully wet and otherwise works in chunks
 * through mixChunk(); both reach the cores through wetPath(), which also carries out link
 * switches. The setters only record a new mix or link while audio runs, and the change starts
 * during the next processing call. prepare() has to come first because it sizes the ring and the
 * chunk buffers. The running flag, set by processing and cleared by reset(), decides whether new
 * settings glide or jump.
 */
#include "fet/FetUnit.h"

#include "dsp/RampTimes.h"
#include "fet/model/FetTables.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{
// Output knob gain at its default position: the dry path is level with the
// input there.
const double dryReferenceGain = std::pow (10.0, 0.4481682987213135);

inline float sanitise (float x) noexcept
{
    // The finite test comes first because clamping would let NaN through. The limit of 1e30 lies
    // well inside float range, so the cast back cannot overflow.
    if (! std::isfinite (x))
        return 0.0f;
    return (float) std::clamp ((double) x, -1e30, 1e30);
}
} // namespace

double FetUnit::outputGainTarget() const noexcept
{
    // Turns dB into a linear gain, so 6 dB gives about 2. Within this class the result scales only
    // the dry signal.
    return std::pow (10.0, fetOutputTaperDb (coreSettings.output) / 20.0);
}

void FetUnit::prepare (double hostRate)
{
    linked.prepare (hostRate);
    left.prepare (hostRate);
    right.prepare (hostRate);
    rampLength = ramp::length (ramp::switchSeconds, hostRate);
    linkStep = 1.0 / rampLength;
    // Read after the linked core is prepared, since its latency sets the delay. At least one slot
    // is kept, so the modulo on dryWrite never divides by zero.
    dryLength = std::max (1, linked.latency());
    for (int c = 0; c < 2; ++c)
    {
        dryLine[(size_t) c].assign ((size_t) dryLength, 0.0f);
        dryChunk[(size_t) c].assign (chunkSize, 0.0f);
        linkScratch[(size_t) c].assign (chunkSize, 0.0f);
    }
    running = false;
    applyCoreSettings();
    linked.setKeySettings (keySettings);
    left.setKeySettings (keySettings);
    right.setKeySettings (keySettings);
    reset();
}

void FetUnit::reset() noexcept
{
    linked.reset();
    left.reset();
    right.reset();
    linkTarget = link = keySettings.link ? 1.0 : 0.0;
    linkHold = 0;
    mix.snapTo (mixRequested);
    outputGain.snapTo (outputGainTarget());
    for (auto& line : dryLine)
        std::fill (line.begin(), line.end(), 0.0f);
    dryWrite = 0;
    running = false;
}

void FetUnit::applyCoreSettings() noexcept
{
    // A link request reaches linkTarget only in the next stereo wetPath(), so the request and the
    // old target both count. With link at 1 and unlinking just requested, all three cores get true
    // here, and the two about to take over are included.
    const bool wantLinked = keySettings.link || linkTarget >= 1.0;
    const bool wantUnlinked = ! keySettings.link || linkTarget <= 0.0;
    linked.setSettings (coreSettings, link > 0.0 || wantLinked);
    left.setSettings (coreSettings, link < 1.0 || wantUnlinked);
    right.setSettings (coreSettings, link < 1.0 || wantUnlinked);
}

void FetUnit::setCoreSettings (const FetCoreSettings& s) noexcept
{
    if (s == coreSettings)
        return;
    coreSettings = s;
    applyCoreSettings();
    if (running)
    {
        // Changing another knob leaves this target equal, and an output glide already under way
        // then carries on undisturbed.
        const double target = outputGainTarget();
        if (target != outputGain.target)
            outputGain.glideTo (target, rampLength);
    }
    else
    {
        outputGain.snapTo (outputGainTarget());
    }
}

void FetUnit::setKeySettings (const FetKeySettings& s) noexcept
{
    if (s == keySettings)
        return;
    keySettings = s;
    mixRequested = std::clamp (s.mix, 0.0, 1.0);
    linked.setKeySettings (s);
    left.setKeySettings (s);
    right.setKeySettings (s);
    // While running, mix and link stay as they are: process() starts the mix glide and
    // followLinkTarget() the switch. Before the first block nothing has been heard, so both may
    // jump.
    if (! running)
    {
        linkTarget = link = s.link ? 1.0 : 0.0;
        linkHold = 0;
        mix.snapTo (mixRequested);
    }
}

double FetUnit::gainReductionDb() const noexcept
{
    // Mono runs only on the linked core, whatever link says. Otherwise the smaller value is the
    // harder side, as reduction is negative: -3 and -8 dB report -8. During a link fade the
    // unlinked pair is reported.
    if (link >= 1.0 || lastBlockMono)
        return linked.gainReductionDb();
    return std::min (left.gainReductionDb(), right.gainReductionDb());
}

void FetUnit::followLinkTarget() noexcept
{
    const double wanted = keySettings.link ? 1.0 : 0.0;
    if (wanted == linkTarget)
        return;

    // Unlinking needs no fade: each side takes over the linked core's state and its own channel,
    // so link drops to 0 at once. The right core runs as mono, which is why channel 1 moves to its
    // channel 0.
    if (wanted <= 0.0 && link >= 1.0)
    {
        // Both sides continue from the shared state.
        left.copyStateFrom (linked);
        right.copyStateFrom (linked);
        right.copyChannelFrom (linked, 1, 0);
        link = 0.0;
    }
    else if (wanted >= 1.0 && link <= 0.0)
    {
        // Start from the harder-compressed side; blend in once it is heard.
        const bool rightHarder = right.gainReductionDb() < left.gainReductionDb();
        linked.copyStateFrom (rightHarder ? right : left);
        linked.copyChannelFrom (left, 0, 0);
        linked.copyChannelFrom (right, 0, 1);
        // For this many samples the linked core runs unheard beside the other two, and only then
        // does link begin to rise.
        linkHold = linked.primaryModel().ringLength();
    }
    // When a switch is reversed in mid-fade, say at link 0.4, neither branch above applies. All
    // three cores are already processing, so their states stay and only the direction of the fade
    // changes.
    linkTarget = wanted;
}

void FetUnit::wetPath (float* first, float* second, int count, KeyInput key) noexcept
{
    // Mono returns before followLinkTarget(), so a pending link change waits for the next stereo
    // call.
    if (second == nullptr)
    {
        linked.process (first, nullptr, count, scratch, key.only (0));
        return;
    }

    followLinkTarget();
    if (link >= 1.0 && linkTarget >= 1.0)
    {
        linked.process (first, second, count, scratch, key);
        return;
    }
    if (link <= 0.0 && linkTarget <= 0.0)
    {
        left.process (first, nullptr, count, scratch, key.only (0));
        right.process (second, nullptr, count, scratch, key.only (1));
        return;
    }

    // During a fade all three cores must hear the same input. The linked core overwrites the
    // caller's buffers, so the unlinked pair works on copies, and the size of those copies limits
    // each pass to chunkSize.
    for (int done = 0; done < count;)
    {
        const int n = std::min (chunkSize, count - done);
        float* a = first + done;
        float* b = second + done;
        float* sa = linkScratch[0].data();
        float* sb = linkScratch[1].data();
        std::copy (a, a + n, sa);
        std::copy (b, b + n, sb);
        const auto chunkKey = key.from (done);
        linked.process (a, b, n, scratch, chunkKey);
        left.process (sa, nullptr, n, scratch, chunkKey.only (0));
        right.process (sb, nullptr, n, scratch, chunkKey.only (1));
        for (int i = 0; i < n; ++i)
        {
            // The hold is used up before link moves. The min and max make link land exactly on its
            // target, which the shortcuts above need in order to take over again.
            if (linkHold > 0)
                --linkHold;
            else
                link = linkTarget > link ? std::min (linkTarget, link + linkStep)
                                         : std::max (linkTarget, link - linkStep);
            a[i] = (float) ((1.0 - link) * sa[i] + link * a[i]);
            b[i] = (float) ((1.0 - link) * sb[i] + link * b[i]);
        }
        done += n;
    }
}

void FetUnit::mixChunk (float* first, float* second, int count, KeyInput key) noexcept
{
    // count must not exceed chunkSize, the length of dryChunk. The dry samples are taken before
    // wetPath() because that call overwrites the input in place.
    float* io[2] = { first, second };
    const int channels = second != nullptr ? 2 : 1;
    for (int c = 0; c < channels; ++c)
    {
        float* line = dryLine[(size_t) c].data();
        float* dry = dryChunk[(size_t) c].data();
        int w = dryWrite;
        for (int i = 0; i < count; ++i)
        {
            // Reading a slot before writing it gives a delay of dryLength samples: with a length
            // of 3, a sample stored in slot 0 returns three samples later.
            dry[i] = line[w];
            line[w] = sanitise (io[c][i]);
            w = w + 1 == dryLength ? 0 : w + 1;
        }
    }
    // Moved once after the loop, so that both channels start from the same slot.
    dryWrite = (int) ((dryWrite + count) % dryLength);

    wetPath (first, second, count, key);

    for (int i = 0; i < count; ++i)
    {
        const double m = mix.next();
        // Dividing by the reference makes the dry gain relative to the default knob position. Only
        // the dry term gets k; the wet samples are used as the cores left them.
        const double k = outputGain.next() / dryReferenceGain;
        for (int c = 0; c < channels; ++c)
            io[c][i] = (float) ((1.0 - m) * k * dryChunk[(size_t) c][(size_t) i] + m * io[c][i]);
    }
}

// The cheap path holds only where process() would just write silence into a silent dry line with
// settled ramps and link, and each core it runs rests; anything else runs process() on the
// caller's silent buffers.
void FetUnit::processSilence (int count, bool mono, float* first, float* secondOrNull) noexcept
{
    // A mix or link request that has not started yet also counts as unsettled, because process()
    // is what starts it.
    const bool settled = mixRequested == mix.target && ! mix.isRunning() && ! outputGain.isRunning()
        && link == linkTarget && linkHold == 0 && linkTarget == (keySettings.link ? 1.0 : 0.0);
    const auto silentLine = [this] (const std::vector<float>& line) {
        return std::all_of (line.begin(), line.begin() + dryLength, [] (float v) { return v == 0.0f; });
    };
    const bool drySilent = silentLine (dryLine[0]) && (mono || silentLine (dryLine[1]));
    const bool linkedPath = mono || link >= 1.0;
    if (settled && drySilent && (linkedPath ? linked.resting() : (left.resting() && right.resting())))
    {
        if (linkedPath)
            linked.skipSilence (count, mono, scratch);
        else
        {
            left.skipSilence (count, true, scratch);
            right.skipSilence (count, true, scratch);
        }
        // The silent ring needs no writing, only its position moves: with length 64 and position
        // 60, 512 samples lead back to 60. The wider type keeps the sum from overflowing.
        dryWrite = (int) ((dryWrite + (long long) count) % dryLength);
        outputGain.skip (count);
        mix.skip (count);
        lastBlockMono = mono;
        running = true;
        return;
    }
    process (first, mono ? nullptr : secondOrNull, count);
}

void FetUnit::process (float* first, float* secondOrNull, int count, KeyInput key) noexcept
{
    if (first == nullptr || count <= 0)
        return;
    lastBlockMono = secondOrNull == nullptr;

    if (mixRequested != mix.target)
        mix.glideTo (mixRequested, rampLength);

    // A glide leaving 1 can still have its current value there, so the ramp must also be at rest
    // before the dry blend is skipped.
    if (mix.current >= 1.0 && ! mix.isRunning())
    {
        // Keep the dry history current so a later mix change starts clean.
        float* io[2] = { first, secondOrNull };
        for (int c = 0; c < (secondOrNull != nullptr ? 2 : 1); ++c)
        {
            float* line = dryLine[(size_t) c].data();
            int w = dryWrite;
            for (int i = 0; i < count; ++i)
            {
                line[w] = sanitise (io[c][i]);
                w = w + 1 == dryLength ? 0 : w + 1;
            }
        }
        dryWrite = (int) ((dryWrite + (long long) count) % dryLength);
        // The gain goes unheard while fully wet, but its ramp must keep time with the audio for
        // when the dry path returns.
        outputGain.skip (count);
        wetPath (first, secondOrNull, count, key);
    }
    else
    {
        for (int done = 0; done < count;)
        {
            const int n = std::min (chunkSize, count - done);
            mixChunk (first + done, secondOrNull != nullptr ? secondOrNull + done : nullptr, n, key.from (done));
            done += n;
        }
    }
    running = true;
}

} // namespace korvel
