#pragma once

#include <QString>

// A number as generated CSS and markup write it: whole values without a decimal point (400),
// others with at most four decimals and no trailing zeros (12.5, 0.25), never an exponent; what
// is not a finite number is written 0.
QString claCssNumber(double value);
