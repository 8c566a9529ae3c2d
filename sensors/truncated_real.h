// Real products and quotients rounded toward zero, as the readouts and the
// reading texts compute them: the result is the double next to the exact
// value on the side of zero, whatever the thread's rounding mode and without
// changing it.
#pragma once

double TruncatedProduct(double a, double b);
double TruncatedQuotient(double a, double b);
