#include "fet/FetOversampler.h"
#include "dsp/BesselI0.h"
#include "dsp/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{

struct KaiserDesign
{
    int os;
    int halfLength;
    double beta;
    double cutoff; // fraction of the base Nyquist band kept
};

KaiserDesign chooseDesign (double fs)
{
    if (fs < 60000.0)
        return { 4, 43, 22.469, 0.49344 };
    if (fs < 120000.0)
        return { 2, 43, 21.75, 0.27844 };
    return { 1, 60, 17.375, 0.13375 };
}
} // namespace

void MirroredRing::resize (int newLength)
{
    length = std::max (1, newLength);
    data.assign ((size_t) (2 * length), 0.0);
    write = 0;
}

void MirroredRing::clear()
{
    std::fill (data.begin(), data.end(), 0.0);
    write = 0;
}

void MirroredRing::fill (double x)
{
    std::fill (data.begin(), data.end(), x);
}

void FetOversampler::design (double fs)
{
    const KaiserDesign k = chooseDesign (fs);
    os = k.os;
    halfLen = k.halfLength;
    const int n = os * halfLen;
    const double fc = k.cutoff / os;
    const double i0Beta = besselI0 (k.beta);

    fir.assign ((size_t) (2 * n + 1), 0.0);
    double sum = 0.0;
    for (int i = 0; i <= 2 * n; ++i)
    {
        const double t = i - n;
        const double sinc = (i == n) ? 2.0 * fc : std::sin (2.0 * pi * fc * t) / (pi * t);
        const double r = t / n;
        const double window = besselI0 (k.beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
        fir[(size_t) i] = sinc * window;
        sum += fir[(size_t) i];
    }
    for (auto& h : fir)
        h /= sum;

    // Internal sample p of a base step sits os − 1 − p internal samples before
    // the newest base sample; its taps are those with i ≡ (os − 1 − p) mod os.
    phaseLen = 2 * halfLen + 1;
    phases.assign ((size_t) (os * phaseLen), 0.0);
    for (int p = 0; p < os; ++p)
    {
        const int offset = (os - 1 - p);
        const int first = offset == 0 ? 0 : os - offset;     // smallest tap index in this phase
        const int baseShift = offset == 0 ? 0 : 1;            // phase reads from one base sample back
        double* dst = phases.data() + (size_t) (p * phaseLen);
        for (int kk = 0; kk + baseShift < phaseLen; ++kk)
        {
            const int tap = first + kk * os;
            if (tap <= 2 * n)
                dst[kk + baseShift] = fir[(size_t) tap] * os;
        }
    }
}

// The filter sums run as four independent partial sums, so they pipeline and vectorise.
void FetOversampler::interpolate (const double* baseNewest, double* out) const noexcept
{
    for (int p = 0; p < os; ++p)
    {
        const double* c = phases.data() + (size_t) (p * phaseLen);
        double acc[4] {};
        int k = 0;
        for (; k + 4 <= phaseLen; k += 4)
            for (int j = 0; j < 4; ++j)
                acc[j] += c[k + j] * baseNewest[k + j];
        for (; k < phaseLen; ++k)
            acc[0] += c[k] * baseNewest[k];
        out[p] = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    }
}

double FetOversampler::decimate (const double* internalNewest) const noexcept
{
    const int n = os * halfLen;
    const double* h = fir.data();
    const double* mirrored = internalNewest + 2 * n;
    double acc[4] {};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j)
            acc[j] += h[i + j] * (internalNewest[i + j] + mirrored[-(i + j)]);
    for (; i < n; ++i)
        acc[0] += h[i] * (internalNewest[i] + mirrored[-i]);
    return h[n] * internalNewest[n] + ((acc[0] + acc[1]) + (acc[2] + acc[3]));
}

} // namespace korvel
