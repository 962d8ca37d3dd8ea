#pragma once

#include "ClapModule.h"
#include "ClapPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The one module of the test run (a module's entry is initialised once per process) and helpers
// the CLAP tests share.
namespace korvel::claptest
{
ClapModule& theModule();

inline std::unique_ptr<ClapPlugin> newInstance()
{
    auto p = std::make_unique<ClapPlugin> (theModule(), KORVEL_CLAP_ID);
    return p->isValid() ? std::move (p) : nullptr;
}

// The parameter changes of the shared cross-format render, by name.
std::vector<ParamChange> crossFormatChanges (const ClapPlugin& plugin);

// The shared cross-format input through a fresh instance at 48 kHz in its blocks, the changes
// handed over first; the output interleaved, or empty on failure.
std::vector<float> renderCrossFormat (ClapPlugin& plugin, const std::vector<ParamChange>& changes);
} // namespace korvel::claptest
