// Sixteen processors on a host's pool of eight audio threads, each thread running its two
// instances' blocks in turn, while an automation thread, a host thread and the message thread
// (with an editor open on some of them) act on them. Each instance must give exactly what the
// same instance gives when driven alone on one thread with the same calls.
//
// Whatever changes an instance's sound lands at a block boundary its audio thread chooses: the
// thread asks a helper to act before a given block, processes its other instance meanwhile and
// waits for the helper only before that block. The helpers log what they did (the exact values,
// the exact state bytes); the replay repeats the log. State saves, the editor and the shared
// tables' first use run freely against the audio.
#include "core/plugin/KorvelProcessor.h"
#include "dsp/MathConstants.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <latch>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace korvel;

namespace
{
constexpr int threadCount = 8;
constexpr int instancesPerThread = 2;
constexpr int instanceCount = threadCount * instancesPerThread;

// Instances with an editor opened and closed on them in turn.
constexpr std::array<int, 3> editorInstances { 3, 8, 13 };

// Music, then silence long enough for the chain to settle and the instance to idle, and music
// again, so that idling and waking both happen.
constexpr std::array<double, 5> segmentSeconds { 0.5, 1.5, 0.3, 1.2, 0.3 };

// Events a second, on average, in music and in silence (sparser there, so that instances settle).
constexpr double ownMovesPerSecond[2] { 3.0, 0.3 };
constexpr double threadMovesPerSecond[2] { 3.0, 0.3 };
constexpr double hostJobsPerSecond = 1.0; // in music only; more are cued

// What the automation reaches: the equaliser, the compressor, the routing and the monitoring.
// The low cuts start high on every instance and stay there, which lets the chain settle within
// half a second of silence (the loudness match, learning, never settles, so it stays off).
constexpr std::array<const char*, 22> automatedIds {
    "l_low_cut", "r_low_cut", "l_lf_boost", "r_lf_boost", "l_hf_boost", "r_hf_atten", "l_hf_freq", "l_lm_peak",
    "r_hm_peak", "l_dip", "r_high_cut", "l_in_fet", "r_in_fet", "l_fet_input", "r_fet_input", "l_fet_ratio",
    "l_fet_release", "l_fet_mix", "fet_pre", "mode", "out_db", "solo"
};
constexpr size_t firstMovedId = 2; // the low cuts are set once and left alone

enum class Helper
{
    none,
    automation,
    host
};

enum class HostJob
{
    load,      // a state the host saved from some instance earlier
    roundTrip, // the instance's own state, saved and loaded back
    program,   // a factory program picked off the message thread
    rate       // releaseResources, then prepareToPlay at another rate
};

struct Change
{
    size_t parameter = 0; // in automatedIds
    float value = 0.0f;
};

constexpr std::array<Change, 2> highLowCuts { { { 0, 1.0f }, { 1, 1.0f } } };

// What happens before one block, as planned from the instance's seed.
struct Boundary
{
    std::vector<Change> ownChanges; // automation from the audio thread itself
    Helper helper = Helper::none;
    HostJob job = HostJob::load;
    double rate = 0.0;
    int maxBlock = 0;
};

struct Plan
{
    double rate = 48000.0;
    int maxBlock = 512;
    std::vector<int> lengths;
    std::vector<bool> silent;
    std::vector<Boundary> boundaries;
};

// What an instance saw before a block, in the order it saw it.
struct Event
{
    enum class Kind
    {
        parameter,
        state,
        rate
    };
    Kind kind;
    int block = 0;
    bool fromHelper = false;
    Change change;
    juce::MemoryBlock state;
    double rate = 0.0;
    int maxBlock = 0;
};

// The automated parameters of one processor, in the order of `automatedIds`.
using Automated = std::array<juce::RangedAudioParameter*, automatedIds.size()>;

Automated automatedParameters (KorvelProcessor& processor)
{
    Automated found {};
    for (size_t i = 0; i < automatedIds.size(); ++i)
        found[i] = processor.getState().getParameter (automatedIds[i]);
    return found;
}

Plan makePlan (int instance)
{
    std::mt19937 rng ((uint32_t) (7919 * instance + 17));
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const auto chance = [&] (double p) { return unit (rng) < p; };
    const auto anyChange = [&] {
        return Change { firstMovedId + rng() % (automatedIds.size() - firstMovedId), (float) unit (rng) };
    };

    Plan plan;
    plan.rate = instance % 2 == 0 ? 48000.0 : 44100.0;
    plan.maxBlock = std::array<int, 4> { 512, 256, 480, 128 }[(size_t) instance % 4];
    const bool ownAutomation = instance % 4 == 0 || instance % 4 == 2;
    const bool threadAutomation = instance % 4 == 1 || instance % 4 == 2;
    const bool changesRate = instance % 3 == 0;

    double rate = plan.rate;
    int maxBlock = plan.maxBlock;
    const auto hostJob = [&] (HostJob job) {
        Boundary b;
        b.helper = Helper::host;
        b.job = job;
        if (job == HostJob::rate)
        {
            b.rate = rate == 44100.0 ? (instance == 0 ? 88200.0 : 48000.0) : 44100.0;
            b.maxBlock = std::array<int, 3> { 512, 300, 1024 }[rng() % 3];
            rate = b.rate;
            maxBlock = b.maxBlock;
        }
        return b;
    };
    const auto anyHostJob = [&] {
        if (changesRate && chance (0.3))
            return hostJob (HostJob::rate);
        return hostJob ((HostJob) (rng() % 3));
    };
    // Host jobs at fixed points of the first four segments (as fractions of them): every instance
    // has a state load in the first music, a program in the second and a load that wakes it from
    // idling in the second silence; in the first silence, once idle, a rate change or a round trip.
    const std::array<std::pair<double, HostJob>, 4> cues { {
        { 0.4, HostJob::load },
        { 0.9, changesRate ? HostJob::rate : HostJob::roundTrip },
        { 0.3, HostJob::program },
        { 0.8, HostJob::load },
    } };

    double seconds = 0.0;
    for (size_t segment = 0; segment < segmentSeconds.size(); ++segment)
    {
        const double end = seconds + segmentSeconds[segment];
        const bool cued = segment < cues.size();
        const double cue = cued ? seconds + cues[segment].first * segmentSeconds[segment] : end;
        const bool silent = segment % 2 == 1;
        while (seconds < end)
        {
            const int block = (int) plan.lengths.size();
            // Mostly whole blocks, now and then a short one, as hosts give around loop points.
            const int length = chance (0.1) ? 1 + (int) (rng() % (uint32_t) maxBlock) : maxBlock;
            const double blockSeconds = length / rate;
            Boundary b;
            if (block == 0)
            {
                if (instance % 4 == 3)
                    b = hostJob (HostJob::load); // a session restored before playback starts
            }
            else if (cued && seconds <= cue && cue < seconds + blockSeconds)
                b = hostJob (cues[segment].second);
            else if (! silent && chance (hostJobsPerSecond * blockSeconds))
                b = anyHostJob();
            else if (threadAutomation && chance (threadMovesPerSecond[silent] * blockSeconds))
                b.helper = Helper::automation;
            if (block > 0 && ownAutomation && chance (ownMovesPerSecond[silent] * blockSeconds))
                for (int k = 1 + (int) (rng() % 2); --k >= 0;)
                    b.ownChanges.push_back (anyChange());

            plan.lengths.push_back (length);
            plan.silent.push_back (silent);
            plan.boundaries.push_back (std::move (b));
            seconds += blockSeconds;
        }
    }
    return plan;
}

// The input at sample `t` of the instance's own time line: a tone and a plucked one, with a
// little noise, each instance in its own pitch.
float inputSample (int instance, int channel, int64_t t)
{
    const double f = 0.004 + 0.0007 * instance + 0.0013 * channel;
    const double pluck = std::exp (-(double) (t % 6000) / 900.0) * std::sin (0.07 * (double) (t % 6000));
    uint32_t h = (uint32_t) t * 2654435761u ^ (uint32_t) (instance * 97 + channel);
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    const double noise = ((double) (h & 0xffff) / 32768.0 - 1.0) * 0.01;
    return (float) (0.35 * std::sin (2.0 * pi * f * (double) t) + 0.3 * pluck + noise);
}

void fillInput (juce::AudioBuffer<float>& buffer, int instance, int64_t start, int n, bool silent)
{
    buffer.setSize (2, n, false, false, true);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, silent ? 0.0f : inputSample (instance, ch, start + i));
}

void setParameter (const Automated& automated, const Change& c)
{
    automated[c.parameter]->setValueNotifyingHost (c.value);
}

// Waiting for another thread: a few turns at once, then short naps, so that the waiting
// threads leave the machine to the working ones.
struct BackOff
{
    int turns = 0;
    void pause()
    {
        if (++turns < 50)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
};

// A helper's part in the hand-over: the audio thread asks for the boundary before a block, the
// helper acts on it and says so.
struct Mailbox
{
    std::atomic<int> asked { -1 };
    std::atomic<int> served { -1 };

    bool pending() const noexcept { return asked.load (std::memory_order_acquire) > served.load (std::memory_order_relaxed); }
};

struct Instance
{
    int index = 0;
    Plan plan;
    std::unique_ptr<KorvelProcessor> processor;
    Automated automated {};
    std::atomic<bool> ready { false };
    std::atomic<int> blocksDone { 0 };
    Mailbox automation, host;
    // Written by whoever acts on the instance; the hand-over orders the writes.
    std::vector<Event> log;
    std::array<std::vector<float>, 2> output;
    std::vector<bool> idle;
    int64_t inputPosition = 0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    Mailbox& mailbox (Helper h) noexcept { return h == Helper::automation ? automation : host; }

    void create()
    {
        processor = std::make_unique<KorvelProcessor>();
        automated = automatedParameters (*processor);
        processor->prepareToPlay (plan.rate, plan.maxBlock);
        // Before anyone else sees it, so that every state saved from it has them.
        for (const auto& c : highLowCuts)
        {
            setParameter (automated, c);
            log.push_back ({ Event::Kind::parameter, 0, false, c, {}, 0.0, 0 });
        }
        // Hosts read the program list from any thread once the plug-in is there.
        for (int i = processor->getNumPrograms(); --i >= 0;)
            processor->getProgramName (i);
        size_t total = 0;
        for (const int n : plan.lengths)
            total += (size_t) n;
        for (auto& line : output)
            line.reserve (total);
        idle.reserve (plan.lengths.size());
        buffer.setSize (2, 1024);
        ready.store (true, std::memory_order_release);
        ask (0);
    }

    void ask (int block)
    {
        if (block < (int) plan.boundaries.size() && plan.boundaries[(size_t) block].helper != Helper::none)
            mailbox (plan.boundaries[(size_t) block].helper).asked.store (block, std::memory_order_release);
    }

    bool waitForHelper (int block, const std::atomic<bool>& abandon)
    {
        const auto helper = plan.boundaries[(size_t) block].helper;
        if (helper == Helper::none)
            return true;
        auto& box = mailbox (helper);
        BackOff backOff;
        while (box.served.load (std::memory_order_acquire) < block)
        {
            if (abandon.load())
                return false;
            backOff.pause();
        }
        return true;
    }

    // One block on the audio thread; false when the run was abandoned.
    bool step (int block, const std::atomic<bool>& abandon)
    {
        if (! waitForHelper (block, abandon))
            return false;
        for (const auto& c : plan.boundaries[(size_t) block].ownChanges)
        {
            setParameter (automated, c);
            log.push_back ({ Event::Kind::parameter, block, false, c, {}, 0.0, 0 });
        }
        const int n = plan.lengths[(size_t) block];
        fillInput (buffer, index, inputPosition, n, plan.silent[(size_t) block]);
        inputPosition += n;
        processor->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            output[(size_t) ch].insert (output[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
        idle.push_back (processor->isIdle());
        blocksDone.store (block + 1, std::memory_order_release);
        ask (block + 1);
        return true;
    }
};

// Where a replay first parted from the live run: the first sample that differs in any bit on
// either channel, and the first block whose idling differs (-1: none).
struct Parting
{
    int64_t sample = -1;
    int idleBlock = -1;
};

// The same instance alone: a fresh processor given the logged calls at the logged blocks,
// compared block by block with what the live run gave. With `withoutHelpers`, what the helpers
// did is left out (rate changes kept), to show it mattered; that replay ends where it parts.
Parting replay (const Instance& live, bool withoutHelpers)
{
    KorvelProcessor processor;
    const auto automated = automatedParameters (processor);
    processor.prepareToPlay (live.plan.rate, live.plan.maxBlock);
    Parting parting;
    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    int64_t position = 0;
    size_t next = 0;
    for (int block = 0; block < (int) live.plan.lengths.size(); ++block)
    {
        for (; next < live.log.size() && live.log[next].block == block; ++next)
        {
            const auto& e = live.log[next];
            if (withoutHelpers && e.fromHelper && e.kind != Event::Kind::rate)
                continue;
            switch (e.kind)
            {
                case Event::Kind::parameter: setParameter (automated, e.change); break;
                case Event::Kind::state: processor.setStateInformation (e.state.getData(), (int) e.state.getSize()); break;
                case Event::Kind::rate:
                    processor.releaseResources();
                    processor.prepareToPlay (e.rate, e.maxBlock);
                    break;
            }
        }
        const int n = live.plan.lengths[(size_t) block];
        fillInput (buffer, live.index, position, n, live.plan.silent[(size_t) block]);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < n && parting.sample < 0; ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (std::memcmp (buffer.getReadPointer (ch) + i, live.output[(size_t) ch].data() + position + i, sizeof (float)) != 0)
                    parting.sample = position + i;
        if (parting.idleBlock < 0 && processor.isIdle() != live.idle[(size_t) block])
            parting.idleBlock = block;
        position += n;
        if (withoutHelpers && parting.sample >= 0)
            break;
    }
    return parting;
}

// The host around the instances: the audio threads, the automation and host threads, and this
// thread as the message thread.
class Pool
{
public:
    void run (std::vector<std::unique_ptr<Instance>>& all)
    {
        instances = &all;
        std::latch start (threadCount + 2);
        std::vector<std::thread> audio;
        for (int t = 0; t < threadCount; ++t)
            audio.emplace_back ([this, t, &start] { audioThread (t, start); });
        std::thread automation ([this, &start] { automationThread (start); });
        std::thread host ([this, &start] { hostThread (start); });

        messageThread();
        for (auto& thread : audio)
            thread.join();
        helpersStop.store (true);
        automation.join();
        host.join();
    }

    std::atomic<bool> abandon { false };
    std::atomic<int> editorOpens { 0 }, blocksUnderEditor { 0 }, freeSaves { 0 };

private:
    static constexpr auto deadline = std::chrono::seconds (300);

    std::vector<std::unique_ptr<Instance>>* instances = nullptr;
    std::atomic<int> audioThreadsLeft { threadCount };
    std::atomic<bool> helpersStop { false };
    const std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();

    Instance& instance (int i) { return *(*instances)[(size_t) i]; }

    bool overTime() const { return std::chrono::steady_clock::now() - began > deadline; }

    void audioThread (int t, std::latch& start)
    {
        std::array<Instance*, instancesPerThread> mine { &instance (t), &instance (t + threadCount) };
        start.arrive_and_wait();
        // Fresh instances on every thread at once: whichever comes first builds the shared tables.
        for (auto* x : mine)
            x->create();
        size_t longest = 0;
        for (auto* x : mine)
            longest = std::max (longest, x->plan.lengths.size());
        for (int block = 0; block < (int) longest && ! abandon.load(); ++block)
            for (auto* x : mine)
                if (block < (int) x->plan.lengths.size() && ! x->step (block, abandon))
                    break;
        audioThreadsLeft.fetch_sub (1);
    }

    // Acts on every instance that asks, or naps briefly when none does.
    template <class Serve>
    void serveAll (Helper helper, Serve&& serve)
    {
        bool served = false;
        for (int i = 0; i < instanceCount; ++i)
        {
            auto& x = instance (i);
            auto& box = x.mailbox (helper);
            if (! box.pending())
                continue;
            const int block = box.asked.load (std::memory_order_acquire);
            serve (x, block);
            box.served.store (block, std::memory_order_release);
            served = true;
        }
        if (! served)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    // Parameter moves at the boundaries the audio threads ask for, of values of its own choosing.
    void automationThread (std::latch& start)
    {
        std::mt19937 rng (4242);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        start.arrive_and_wait();
        while (! helpersStop.load())
        {
            serveAll (Helper::automation, [&] (Instance& x, int block) {
                for (int k = 1 + (int) (rng() % 3); --k >= 0;)
                {
                    const Change c { firstMovedId + rng() % (automatedIds.size() - firstMovedId), unit (rng) };
                    setParameter (x.automated, c);
                    x.log.push_back ({ Event::Kind::parameter, block, true, c, {}, 0.0, 0 });
                }
            });
        }
    }

    // Saves states of running instances whenever it has nothing else to do, and does the loads,
    // programs and rate changes the audio threads ask for.
    void hostThread (std::latch& start)
    {
        std::mt19937 rng (99);
        std::vector<juce::MemoryBlock> saved;
        // A state of its own making for the loads asked for before any save: a processor made
        // here as well, while the audio threads make theirs.
        start.arrive_and_wait();
        {
            KorvelProcessor source;
            const auto parameters = automatedParameters (source);
            for (const auto& c : { highLowCuts[0], highLowCuts[1], Change { 2, 0.7f }, Change { 11, 1.0f }, Change { 13, 0.8f }, Change { 19, 0.5f } })
                setParameter (parameters, c);
            saved.emplace_back();
            source.getStateInformation (saved.back());
        }
        auto lastSave = std::chrono::steady_clock::now();
        while (! helpersStop.load())
        {
            serveAll (Helper::host, [&] (Instance& x, int block) { hostJob (x, block, saved, rng); });
            if (std::chrono::steady_clock::now() - lastSave > std::chrono::milliseconds (3))
            {
                auto& x = instance ((int) (rng() % instanceCount));
                if (x.ready.load (std::memory_order_acquire) && x.blocksDone.load() < (int) x.plan.lengths.size())
                {
                    juce::MemoryBlock state;
                    x.processor->getStateInformation (state);
                    if (saved.size() < 8)
                        saved.push_back (std::move (state));
                    else
                        saved[rng() % saved.size()] = std::move (state);
                    ++freeSaves;
                }
                lastSave = std::chrono::steady_clock::now();
            }
        }
    }

    void hostJob (Instance& x, int block, const std::vector<juce::MemoryBlock>& saved, std::mt19937& rng)
    {
        auto& p = *x.processor;
        const auto& planned = x.plan.boundaries[(size_t) block];
        juce::MemoryBlock state;
        switch (planned.job)
        {
            case HostJob::load: state = saved[rng() % saved.size()]; break;
            case HostJob::roundTrip: p.getStateInformation (state); break;
            case HostJob::program:
            {
                // Off the message thread the program lands there later; the state read that
                // follows its arrival waits for the whole load and gives what it left.
                const int current = p.getCurrentProgram();
                const int program = (current + 1 + (int) (rng() % 5)) % p.getNumPrograms();
                p.setCurrentProgram (program);
                for (BackOff backOff; p.getCurrentProgram() != program && ! overTime();)
                    backOff.pause();
                p.getStateInformation (state);
                x.log.push_back ({ Event::Kind::state, block, true, {}, std::move (state), 0.0, 0 });
                return;
            }
            case HostJob::rate:
                p.releaseResources();
                p.prepareToPlay (planned.rate, planned.maxBlock);
                x.log.push_back ({ Event::Kind::rate, block, true, {}, {}, planned.rate, planned.maxBlock });
                return;
        }
        p.setStateInformation (state.getData(), (int) state.getSize());
        x.log.push_back ({ Event::Kind::state, block, true, {}, std::move (state), 0.0, 0 });
    }

    // Opens an editor on one instance after another, as a user looks at one track, then another,
    // keeping the message loop running for the processors' own timers and updates.
    void messageThread()
    {
        auto* mm = juce::MessageManager::getInstance();
        for (size_t turn = 0; audioThreadsLeft.load() > 0; ++turn)
        {
            if (overTime())
            {
                abandon.store (true);
                break;
            }
            auto& x = instance (editorInstances[turn % editorInstances.size()]);
            if (! x.ready.load (std::memory_order_acquire))
            {
                mm->runDispatchLoopUntil (5);
                continue;
            }
            const int before = x.blocksDone.load();
            std::unique_ptr<juce::AudioProcessorEditor> editor (x.processor->createEditorIfNeeded());
            editor->addToDesktop (0);
            editor->setVisible (true);
            mm->runDispatchLoopUntil (120);
            x.processor->editorBeingDeleted (editor.get());
            editor.reset();
            ++editorOpens;
            blocksUnderEditor += x.blocksDone.load() - before;
            mm->runDispatchLoopUntil (10);
        }
        mm->runDispatchLoopUntil (20);
    }
};

} // namespace

TEST (ManyInstances, EachOfSixteenOnEightAudioThreadsGivesWhatItGivesAlone)
{
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < instanceCount; ++i)
    {
        instances.push_back (std::make_unique<Instance>());
        instances.back()->index = i;
        instances.back()->plan = makePlan (i);
    }

    Pool pool;
    pool.run (instances);
    ASSERT_FALSE (pool.abandon.load()) << "the run did not finish in time";

    // The run did what it is meant to: every kind of event, idling and waking, saves against
    // running audio and editors open while their instance played.
    int helperMoves = 0, ownMoves = 0, loads = 0, rates = 0, idleBlocks = 0, wakes = 0;
    for (const auto& x : instances)
    {
        for (const auto& e : x->log)
        {
            helperMoves += e.kind == Event::Kind::parameter && e.fromHelper;
            ownMoves += e.kind == Event::Kind::parameter && ! e.fromHelper;
            loads += e.kind == Event::Kind::state;
            rates += e.kind == Event::Kind::rate;
        }
        for (size_t b = 1; b < x->idle.size(); ++b)
        {
            idleBlocks += x->idle[b];
            wakes += x->idle[b - 1] && ! x->idle[b];
        }
    }
    EXPECT_GT (helperMoves, 0);
    EXPECT_GT (ownMoves, 0);
    EXPECT_GT (loads, instanceCount);
    EXPECT_GT (rates, 0);
    EXPECT_GT (idleBlocks, 0);
    EXPECT_GT (wakes, 0);
    EXPECT_GT (pool.freeSaves.load(), 0);
    EXPECT_GT (pool.editorOpens.load(), 0);
    EXPECT_GT (pool.blocksUnderEditor.load(), 0);

    // Alone on a thread of its own, each instance gives the same samples and idles at the same
    // blocks. Without what the helpers did it would not: the comparison sees their work. (Not on
    // the message thread, where a parameter move before the first block would prepare the
    // standby engine, which a move from the audio thread does not.)
    for (const auto& x : instances)
    {
        SCOPED_TRACE ("instance " + std::to_string (x->index));
        Parting alone, withoutHelpers;
        std::thread ([&] {
            alone = replay (*x, false);
            withoutHelpers = replay (*x, true);
        }).join();
        EXPECT_EQ (alone.sample, -1) << "the first sample that differs";
        EXPECT_EQ (alone.idleBlock, -1) << "the first block that idles differently";
        EXPECT_NE (withoutHelpers.sample, -1);
    }

    // Destroyed on the message thread, as hosts do.
    instances.clear();
}
