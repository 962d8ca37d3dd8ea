#pragma once

#include "core/engine/curve/ResponseCurve.h"

#include <gtest/gtest.h>

namespace korvel::testing
{

// Both curves of a request from a fresh computer, as the worker would compute them.
inline CurvePair directCurves (const CurveRequest& request)
{
    ResponseCurveComputer computer;
    CurvePair out;
    EXPECT_TRUE (computer.compute (request, out, {}));
    return out;
}

} // namespace korvel::testing
