#pragma once

#include <string_view>

#include "math/mat_func.h"

// Internal to the matrix type's sources: the shared shape check and message.
namespace KSVodoRoviv::matfunc {

void Report(std::string_view message);

// Sets the shape fields as requested and, when the shape is valid and memory
// can be had, count zero elements; otherwise writes the constructor message
// and leaves the matrix empty. Returns whether the matrix holds elements.
bool Shape(MatFunc& m, long long rows, long long cols);

// A rows x cols zero matrix (the constructor's message when the shape is bad).
MatFunc Zeros(long long rows, long long cols);

}  // namespace KSVodoRoviv::matfunc
