#include "sensors/truncated_real.h"

#include <cmath>

namespace {

// rounded is the product or quotient as the hardware rounded it, and the
// exact value lies above or below it (or neither). A faithful rounding is the
// exact value or one of its two neighbours, so one step toward zero at most.
double TowardZero(double rounded, bool exactAbove, bool exactBelow) {
    if ((rounded > 0.0 && exactBelow) || (rounded < 0.0 && exactAbove)) return std::nextafter(rounded, 0.0);
    return rounded;
}

}  // namespace

double TruncatedProduct(double a, double b) {
    const double p = a * b;
    // a x b - p, exact: the error of a rounded product is itself a double.
    const double error = std::fma(a, b, -p);
    return TowardZero(p, error > 0.0, error < 0.0);
}

double TruncatedQuotient(double a, double b) {
    const double q = a / b;
    // a - q x b, exact for a rounded quotient; the exact quotient is q + r / b.
    const double r = std::fma(-q, b, a);
    const bool positive = (r > 0.0) == (b > 0.0);
    return TowardZero(q, r != 0.0 && positive, r != 0.0 && !positive);
}
