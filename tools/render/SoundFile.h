#pragma once

#include <sndfile.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvel::render
{

struct SndfileCloser
{
    void operator() (SNDFILE* file) const noexcept { sf_close (file); }
};

using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// The text chunks libsndfile carries (title, artist, comment, ...): its string type and the text.
using Metadata = std::vector<std::pair<int, std::string>>;

} // namespace korvel::render
