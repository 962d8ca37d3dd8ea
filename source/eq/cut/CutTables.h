/*
 * Holds the constant data of both cut halves: a row of element values for each switch position,
 * the corner frequencies of the positions that cut, and the glide times, park positions and glide
 * domains that FilterSection uses. Rows are indexed by position and corners by position minus the
 * first corner's position, so the arrays have to stay in step.
 */
#pragma once

// Element rows, corner frequencies and timing constants of the cut-filter ladder.

#include <array>

namespace korvel::cut
{

// Ten corners and Off on each switch. Off is the first low position and the last high one, so in
// both halves the corner rises with the index.
inline constexpr int positionCount = 11;
inline constexpr int lowOff = 0;
inline constexpr int highOff = 10;
// Both halves start switched off.
inline constexpr int lowCutDefault = lowOff;
inline constexpr int highCutDefault = highOff;

// Low-cut half, positions "Off", "50 Hz" ... "2 kHz".
struct LowRow
{
    // The rows below are filled in this order, with lossR before the last element. All fields are
    // doubles, so swapping two of them would still compile and give the numbers to the wrong
    // elements.
    double e1, e2, e3, lossR, e4;
};

// The row index is the switch position and row 0 is Off, so row 3 belongs to lowCutCornersHz[2],
// 100 Hz.
inline constexpr std::array<LowRow, positionCount> lowRows { {
    { 1000.0, 1000.0, 1000.0, 1e-6, 1e-9 },
    { 0.00264455548761459, 0.0016489535889098563, 0.003947845734967134, 0.08058205994162143, 1.1867102766962535e-6 },
    { 0.0019073188414095205, 0.0009290124900323067, 0.0024793170695012637, 0.061384376643652275, 1.1922154076986545e-6 },
    { 0.0017490045800016068, 0.0007054931826249439, 0.0020951720530200443, 0.03782434017911876, 1.1896591546921389e-6 },
    { 0.0010894305056065728, 0.0004669608115351974, 0.0011926719213037854, 0.02539089111740737, 1.7675764117703618e-6 },
    { 0.0008275302974780086, 0.0002879480497562339, 0.0005178123870678855, 0.018092835798214052, 2.0828359037566e-6 },
    { 0.000395867868504347, 0.00014035183358178022, 0.00027725544174867357, 0.01218851493318716, 2.9733695576992454e-6 },
    { 0.00025733804916106104, 9.689629303827541e-5, 0.0001607045352439332, 0.009717446075368938, 4.261644149749647e-6 },
    { 0.00018651452876702998, 7.714117353635185e-5, 0.00012188640584453944, 0.008207622145356237, 5.650572151161929e-6 },
    { 0.0001257701517378517, 4.8584767917701115e-5, 7.934875530615776e-5, 0.006730263647019098, 7.5799211440668585e-6 },
    { 9.532996716342157e-5, 3.389777208527189e-5, 6.150170670056854e-5, 0.005187745233113175, 9.546911418235286e-6 },
} };

// High-cut half, positions "1.5 kHz" ... "15 kHz", "Off".
struct HighRow
{
    // Same layout as LowRow, with lossR in fourth place.
    double e5, e6, e7, lossR, e8;
};

// Off is the last row here, so rows and corners share their index: row 4 belongs to
// highCutCornersHz[4], 5 kHz.
inline constexpr std::array<HighRow, positionCount> highRows { {
    { 0.00012471269086844854, 0.00022783221969793898, 7.811666495287534e-5, 0.022783102221576805, 1.1645791420261612e-8 },
    { 8.967379864674477e-5, 0.00017559825194044792, 6.005897090822033e-5, 0.01777364181950165, 1.137730887408581e-8 },
    { 6.092164598147022e-5, 0.00011980636677912049, 3.709606319128417e-5, 0.011658392950809105, 1.0402810110272977e-8 },
    { 5.347264923543623e-5, 8.445129200641024e-5, 2.5945601857334373e-5, 0.008344907462194203, 8.97559322475432e-9 },
    { 3.5549596575413684e-5, 6.982719408950178e-5, 2.365731936402294e-5, 0.008770999088088769, 5.1037771553245614e-9 },
    { 2.898199893134152e-5, 6.010343024418734e-5, 2.020973748846275e-5, 0.002945527078682631, 3.1061252957671456e-9 },
    { 1.808138309009798e-5, 4.156395656193847e-5, 2.233899165056861e-5, 0.005488800561965174, 1e-12 },
    { 1.7986894570333283e-5, 3.140966933031429e-5, 1.5327989458035458e-5, 0.007085282501263293, 1e-12 },
    { 1.3829494756183221e-5, 2.8373544701257593e-5, 1.355420369772215e-5, 0.005982553443401626, 1e-12 },
    { 1.1473163527648222e-5, 2.5487500457551273e-5, 1.0760417565546033e-5, 0.005063146133490725, 1e-12 },
    { 1e-9, 1e-12, 1e-9, 1e-6, 1e-12 },
} };

// Nominal corners: low cut at positions 1..10, high cut at positions 0..9.
inline constexpr std::array<double, 10> lowCutCornersHz { 50.0, 80.0, 100.0, 150.0, 250.0, 500.0, 750.0, 1000.0, 1500.0, 2000.0 };
inline constexpr std::array<double, 10> highCutCornersHz { 1500.0, 2000.0, 3000.0, 4000.0, 5000.0, 6000.0, 8000.0, 10000.0, 12000.0, 15000.0 };
// Subtract this from a position to index the corners: low position 4 reads entry 3, 150 Hz.
inline constexpr int lowCornerFirst = 1;  // position of lowCutCornersHz[0]
inline constexpr int highCornerFirst = 0; // position of highCutCornersHz[0]
// Follows the array's size: 1 + 10 - 1 = 10 here and 0 + 10 - 1 = 9 for the high cut.
inline constexpr int lowCornerLast = lowCornerFirst + (int) lowCutCornersHz.size() - 1;
inline constexpr int highCornerLast = highCornerFirst + (int) highCutCornersHz.size() - 1;
// Corners have to fill every position except Off, without a gap. Adding a corner without raising
// positionCount stops the build here.
static_assert (lowCornerFirst == lowOff + 1 && lowCornerLast == positionCount - 1);
static_assert (highCornerFirst == 0 && highCornerLast == highOff - 1);

// Grid points around an active corner, as multiples of it.
inline constexpr std::array<double, 5> cornerFactors { 0.5, 0.8, 1.0, 1.25, 2.0 };

// Timing and park positions.
inline constexpr double lowGlideSeconds = 0.05;
// prepare turns both times into whole control ticks. At 48 kHz this one is 2040 samples, which
// with ticks of 32 samples gives 63.75, rounded to 64.
inline constexpr double highGlideSeconds = 0.0425;
// The glide target while a cut is off. It is a corner, not the Off position: 50 Hz for the low cut
// and 1.5 kHz for the high cut.
inline constexpr double lowParkIndex = 1.0;
inline constexpr double highParkIndex = 0.0;

// Glide domains.
enum class GlideDomain
{
    index = 0,
    frequency = 1,
    period = 2,
    logFrequency = 3
};

inline constexpr GlideDomain lowGlideDomain = GlideDomain::frequency;
inline constexpr GlideDomain highGlideDomain = GlideDomain::frequency;

} // namespace korvel::cut
