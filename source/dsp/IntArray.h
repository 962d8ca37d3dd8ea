#pragma once

#include <array>
#include <cstddef>

namespace korvel
{

// A std::array indexed by int, for code whose indices also address the matrix library's signed
// rows and columns, and whose sizes are int template arguments.
template <class T, int Size>
struct IntArray : std::array<T, (std::size_t) Size>
{
    T& operator[] (int i) noexcept { return std::array<T, (std::size_t) Size>::operator[] ((std::size_t) i); }
    const T& operator[] (int i) const noexcept { return std::array<T, (std::size_t) Size>::operator[] ((std::size_t) i); }
};

} // namespace korvel
