#include "eq/design/HouseholderQr.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <random>

namespace korvel
{
namespace
{

using Matrix = Eigen::MatrixXd;
using Vector = Eigen::VectorXd;

TEST (HouseholderQr, AgreesWithTheLibraryFactorisationAndSolve)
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
        HouseholderQr::solve (qr.matrixQR().data(), rows, cols, qr.hCoeffs().data(), work.data(), x.data());
        for (int j = 0; j < cols; ++j)
            EXPECT_NEAR (x[j], expected[j], 1e-12 * (1.0 + expected.norm())) << "unknown " << j;

        // The own factorisation: the same compact form, and the same solution through it.
        Matrix factors = a;
        Vector tau (cols);
        HouseholderQr::factorise (factors.data(), rows, cols, tau.data());
        EXPECT_LE ((factors - qr.matrixQR()).cwiseAbs().maxCoeff(), 1e-12 * (1.0 + a.cwiseAbs().maxCoeff()));
        EXPECT_LE ((tau - qr.hCoeffs()).cwiseAbs().maxCoeff(), 1e-12);
        work = b;
        HouseholderQr::solve (factors.data(), rows, cols, tau.data(), work.data(), x.data());
        for (int j = 0; j < cols; ++j)
            EXPECT_NEAR (x[j], expected[j], 1e-12 * (1.0 + expected.norm())) << "own factorisation, unknown " << j;
    }
}

TEST (HouseholderQr, RecoversTheExactSolutionOfAConsistentSystem)
{
    Matrix a (40, 5);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 5; ++j)
            a (i, j) = std::cos (0.37 * (i + 1) * (j + 1)) + (i == j ? 2.0 : 0.0);
    Vector truth (5);
    truth << 1.5, -2.0, 0.25, 3.0, -0.75;
    Vector b = a * truth, x (5), tau (5);
    Matrix factors = a;
    HouseholderQr::factorise (factors.data(), 40, 5, tau.data());
    HouseholderQr::solve (factors.data(), 40, 5, tau.data(), b.data(), x.data());
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR (x[j], truth[j], 1e-13);
    // The rows past the columns hold the residual, which is zero here.
    EXPECT_LT (b.tail (35).norm(), 1e-12);
}

TEST (HouseholderQr, ColumnWithNothingBelowTheDiagonalNeedsNoReflection)
{
    // Already upper triangular: every reflector is the identity (tau 0) and R is the matrix itself.
    Matrix a = Matrix::Zero (6, 3);
    a << 2, 1, -1,
        0, 3, 4,
        0, 0, -5,
        0, 0, 0,
        0, 0, 0,
        0, 0, 0;
    Matrix factors = a;
    Vector tau (3);
    HouseholderQr::factorise (factors.data(), 6, 3, tau.data());
    EXPECT_EQ (tau, Vector::Zero (3));
    EXPECT_EQ (factors, a);
}

} // namespace
} // namespace korvel
