// Locale formatting of plain decimal numbers through ICU: the locale's
// decimal separator, digits and grouping.
//
//   formatDecimal(1.7, "de_DE", 1);   // "1,7"
//   formatDecimal(85, "en_US", 1);    // "85"
#pragma once

#include <string>
#include <string_view>

namespace vessamire {

// The value in the locale's decimal format with no fraction digits when it is
// whole and at most `maximumFractionDigits` otherwise (rounded half to even,
// trailing zeros dropped). NaN and the infinities use the locale's symbols;
// an identifier ICU cannot use formats as its root locale does; empty only
// when ICU fails outright.
std::string formatDecimal(double value, std::string_view localeIdentifier, int maximumFractionDigits);

}  // namespace vessamire
