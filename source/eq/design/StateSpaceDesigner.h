#pragma once

// Matched discretisation of a ContinuousModel into a StateSpaceDesign.
//
// The model is energy-normalised (z_i = sqrt(X_i) x_i), discretised with a zero-order hold
// (matrix exponential by scaling and squaring of a 12-term Taylor series), and then the output row
// C and the direct term D are corrected so that the digital magnitude follows the analogue one on a
// frequency grid up to the grid top: a weighted, regularised least-squares fit of the complex response
// to a unit phasor (Householder QR, factorised once per design, re-solved with updated target phases),
// optionally followed by a Levenberg-Marquardt refinement of the log magnitude (Cholesky).
//
// One template serves every stage; the stage picks its state count N, the capacity of its grid
// (MaxGrid = base grid + its extra points) and a DesignProfile with the per-stage differences.
// Ready-made aliases: ShelfDesigner, MidDesigner, CutDesigner.
//
// A designer is allocated once; design() and the stepwise calls never allocate. It is a plain value:
// copying it copies grid, remembered phases and every work array (a stage may copy a background
// designer into its fast one so that later warm designs start from the accurate design).
//
// Typical use:
//     ShelfDesigner designer { DesignProfiles::shelves };
//     designer.setSampleRate (fs);                       // at prepare
//     if (designer.design (model, extra, 5, warm, out))  // per control tick while a setting glides
//         ...
// Stepwise use (to spread one design over several audio blocks): begin, computeResponses until
// responsesDone, prepareFit, runSolves until solvesLeft() == 0, runRefinement until
// iterationsLeft() == 0, finish. Any step returning false ends the design as failed.

#include "dsp/SampleRate.h"
#include "eq/design/DesignMemo.h"
#include "eq/design/FitKernels.h"
#include "eq/design/ShiftedSolveLanes.h"
#include "eq/design/StateSpaceDesign.h"

#include <Eigen/Core>

#include <complex>

namespace korvel
{

struct DesignProfile
{
    double fmaxCap;        // grid top = min(0.49 fs, fmaxCap) ...
    bool highRateGrid;     // ... extended to min(0.45 fs, 40000) with 8 more points at fs >= 80000
    bool uniformWeights;   // w_k = 1/sqrt(N) instead of min(|Ha|/0.1, 1)/sqrt(N)
    double magnitudeFloor; // an analogue magnitude at or below this on the grid fails the design
    double phaseFloor;     // a target phase is only updated where |F_k| exceeds this
    bool commonScale;      // one scale 1/|C'| for every state instead of per-state max |v_k,i|
    int coldSolves, warmSolves;
    int coldIterations, warmIterations; // log-magnitude refinement (0: none)
};

namespace DesignProfiles
{
inline constexpr DesignProfile cutFilters { 20500.0, true, false, 1e-15, 1e-300, false, 10, 3, 10, 2 };
inline constexpr DesignProfile mids { 20500.0, true, false, 1e-15, 1e-300, false, 10, 3, 10, 2 };
inline constexpr DesignProfile shelves { 21500.0, false, true, 1e-12, 1e-12, true, 20, 3, 0, 0 };
} // namespace DesignProfiles

template <int N, int MaxGrid>
class StateSpaceDesigner
{
public:
    static constexpr int stateCount = N;
    static constexpr int maxGrid = MaxGrid;
    static constexpr int maxBaseGrid = 38;

    using Design = StateSpaceDesign<N>;
    using Model = ContinuousModel<N>;
    using Complex = std::complex<double>;

    explicit StateSpaceDesigner (const DesignProfile& profile = DesignProfiles::cutFilters);

    // Stores fs, builds the base grid and forgets any previous design.
    void setSampleRate (double fs);

    double sampleRate() const noexcept { return fs; }
    double topFrequency() const noexcept { return fmax; }
    int baseGridSize() const noexcept { return baseCount; }
    const double* baseGrid() const noexcept { return baseFreqs.data(); }
    // The grid of the last design begun (base grid followed by its extra points).
    int gridSize() const noexcept { return gridCount; }
    const double* grid() const noexcept { return freqs.data(); }

    // Full design. extra: the stage's setting-dependent grid points (limited to the grid top).
    // warm asks for the fast variant; it runs cold unless a previous design with the same grid size
    // exists. On failure returns false and leaves out untouched.
    bool design (const Model& model, const double* extra, int extraCount, bool warm, Design& out);

    // Stepwise form of design().
    bool begin (const Model& model, const double* extra, int extraCount, bool warm);
    bool computeResponses (int maxPoints);
    bool responsesDone() const noexcept { return responsesComputed >= gridCount; }
    bool prepareFit();
    bool runSolves (int maxSolves);
    int solvesLeft() const noexcept { return solvesRemaining; }
    bool runRefinement (int maxIterations);
    int iterationsLeft() const noexcept { return iterationsRemaining; }
    bool finish (Design& out);

    // The same designer of the other channel of a linked pair (null for none): a full design whose
    // inputs equal that designer's last one, bit for bit, takes its result instead of designing.
    void followDesigns (const StateSpaceDesigner* leader) noexcept { peer = leader; }

    // Whether the design under way (or the last one) runs the warm variant.
    bool isWarm() const noexcept { return warmRun; }

    // Memory of the last successful design, used by warm designs.
    bool hasPreviousDesign() const noexcept { return previousGridCount > 0; }
    int previousGridSize() const noexcept { return previousGridCount; }
    // Its target phases, as unit phasors.
    const Complex* targetPhasors() const noexcept { return previousTargets.data(); }
    // Installs target phasors kept elsewhere (e.g. with a stored design) as the previous design's.
    void seedTargets (const Complex* phasors, int count);

    // Responses of a model or a design at one frequency (hz), for display and checks.
    static bool analogueResponse (const Model& model, double hz, Complex& response);
    static Complex digitalResponse (const Design& design, double hz, double sampleRate);

private:
    using Mat = Eigen::Matrix<double, N, N>;
    using Vec = Eigen::Matrix<double, N, 1>;
    using CVec = Eigen::Matrix<Complex, N, 1>;
    using Unknowns = Eigen::Matrix<double, N + 1, 1>;
    static constexpr int maxRows = 2 * MaxGrid + N + 1;
    using FitMatrix = Eigen::Matrix<double, Eigen::Dynamic, N + 1, Eigen::ColMajor, maxRows, N + 1>;
    using FitVector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, maxRows, 1>;

    static bool normalise (const Model& model, Mat& a, Vec& b, Vec& c, double& d);
    static bool solveShifted (const Mat& a, Complex shift, const Vec& rhs, CVec& result);
    static void reduceToHessenberg (const Mat& a, Mat& hessenberg, Mat& q);
    // Per-point arrays, room for a last group of lanes written past the grid's end.
    static constexpr int stride = (MaxGrid + 2 * ShiftedSolveLanes::lanes - 1) / ShiftedSolveLanes::lanes
        * ShiftedSolveLanes::lanes;
    using PointArray = IntArray<double, stride>;
    using StateArray = IntArray<double, N * stride>;

    void fittedResponses (const Unknowns& unknowns, PointArray& fittedRe, PointArray& fittedIm) const;
    // |F_k|^2 and the residuals w_k ln|F_k| of a fitted response.
    void logTerms (const PointArray& fittedRe, const PointArray& fittedIm, PointArray& squares, PointArray& residuals) const;
    // The cost from the residuals w_k ln|F_k| already at hand, plus the regularisation terms.
    double costOf (const Unknowns& unknowns, const PointArray& residuals) const;
    void updatePhases();
    static ConstComplexArrays view (const PointArray& re, const PointArray& im) noexcept { return { re.data(), im.data() }; }

    DesignProfile profile;
    double fs = defaultSampleRate;
    double fmax = 0.0;
    int baseCount = 0;
    IntArray<double, maxBaseGrid> baseFreqs {};
    // e^(j 2 pi f / fs) of every grid point, kept with the frequency it was made for: an extra
    // point that did not move since the last design (the corner of a cut half that is not gliding,
    // a shelf resonance while another knob glides) keeps its value.
    IntArray<Complex, MaxGrid> circle {};
    IntArray<double, MaxGrid> circleFrequency {};

    // The design under way.
    bool warmRun = false;
    int gridCount = 0;
    int responsesComputed = 0;
    int solvesRemaining = 0;
    int iterationsRemaining = 0;
    double lambda = 1e-3;
    IntArray<double, MaxGrid> freqs {};
    Mat contA; // energy-normalised continuous model
    Vec contB, contC;
    double contD = 0.0;
    Mat digA; // zero-order hold
    Vec digB;
    // Both models in Hessenberg form (A = Q H Q^T), so that each grid frequency costs a solve of
    // order n^2 instead of n^3: the input and output rows turned with them.
    Mat contH, contQ, digH, digQ;
    Vec contBh, contCh, digBh;
    // Real and imaginary parts apart, so that the loops over the grid run in whole vectors.
    PointArray magnitude {}; // |Ha,k|
    PointArray weight {};
    // Target phases as unit phasors: the fit reads them as phasors and updates them from the
    // fitted response, so no angle is ever needed.
    PointArray targetRe {}, targetIm {};
    StateArray stateRe {}, stateIm {}; // v_k: state i of point k at [i * stride + k]
    PointArray startRe {}, startIm {}; // (C' v_k + D') / |Ha,k|
    PointArray fitRe {}, fitIm {};     // F_k
    Vec scale;                         // theta_i = c_i * scale_i
    FitMatrix fitMatrix;               // replaced by its QR factorisation
    Unknowns fitTau;                   // the factorisation's reflector coefficients
    FitVector fitRhs;
    Unknowns unknowns;                              // theta_1..theta_n, c_D
    IntArray<double, (N + 1) * stride> jacobian {}; // of the refinement, column-major

    // The last successful design.
    int previousGridCount = -1;
    // Kept as the phasors a warm design starts from, so that neither end turns them into angles.
    IntArray<Complex, MaxGrid> previousTargets {};

    DesignMemo<N, MaxGrid> memo;
    const StateSpaceDesigner* peer = nullptr;
};

using ShelfDesigner = StateSpaceDesigner<5, 35>;
using MidDesigner = StateSpaceDesigner<6, 53>;
using CutDesigner = StateSpaceDesigner<8, 48>;

extern template class StateSpaceDesigner<5, 35>;
extern template class StateSpaceDesigner<6, 53>;
extern template class StateSpaceDesigner<8, 48>;

} // namespace korvel
