#include "eq/HouseholderSolve.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <random>

namespace korvel
{
namespace
{

using Matrix = Eigen::MatrixXd;
using Vector = Eigen::VectorXd;

TEST (HouseholderSolve, AgreesWithTheLibrarySolveOfTheSameFactorisation)
{
    // Tall systems of the designers' shapes (2 N_grid + n + 1 rows, n + 1 columns) and small ones,
    // including row counts that are not a multiple of the vector width.
    const int shapes[][2] = { { 76, 6 }, { 113, 7 }, { 105, 9 }, { 9, 9 }, { 11, 3 }, { 2, 1 } };
    std::mt19937 rng (3);
    std::normal_distribution<double> normal;
    for (const auto& shape : shapes)
    {
        const int rows = shape[0], cols = shape[1];
        SCOPED_TRACE (testing::Message() << rows << " x " << cols);
        Matrix a (rows, cols);
        Vector b (rows);
        for (int i = 0; i < rows; ++i)
        {
            b[i] = normal (rng);
            for (int j = 0; j < cols; ++j)
                a (i, j) = normal (rng) * (1.0 + j);
        }
        const Eigen::HouseholderQR<Matrix> qr (a);
        const Vector expected = qr.solve (b);

        Vector work = b, x (cols);
        HouseholderSolve::solve (qr.matrixQR().data(), rows, cols, qr.hCoeffs().data(), work.data(), x.data());
        for (int j = 0; j < cols; ++j)
            EXPECT_NEAR (x[j], expected[j], 1e-12 * (1.0 + expected.norm())) << "unknown " << j;
    }
}

TEST (HouseholderSolve, RecoversTheExactSolutionOfAConsistentSystem)
{
    Matrix a (40, 5);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 5; ++j)
            a (i, j) = std::cos (0.37 * (i + 1) * (j + 1)) + (i == j ? 2.0 : 0.0);
    Vector truth (5);
    truth << 1.5, -2.0, 0.25, 3.0, -0.75;
    Vector b = a * truth, x (5);
    const Eigen::HouseholderQR<Matrix> qr (a);
    HouseholderSolve::solve (qr.matrixQR().data(), 40, 5, qr.hCoeffs().data(), b.data(), x.data());
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR (x[j], truth[j], 1e-13);
    // The rows past the columns hold the residual, which is zero here.
    EXPECT_LT (b.tail (35).norm(), 1e-12);
}

} // namespace
} // namespace korvel
