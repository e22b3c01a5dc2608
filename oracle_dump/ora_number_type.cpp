#include "oracle_dump/ora_number_type.h"

namespace {

struct integer_step {
  uint32_t up_to;  // digits
  VARTYPE vartype;
  int32_t size;
};

constexpr integer_step kSteps[] = {
    {2, VT_I1, 1}, {4, VT_I2, 2}, {9, VT_I4, 4}, {18, VT_I8, 8}, {65, VT_DECIMAL, 8}};

}  // namespace

VARTYPE ora_number_vartype(int32_t precision, int32_t scale, bool num2bigint) {
  if (scale > 0) return VT_DECIMAL;
  const int64_t digits = int64_t{precision} - (scale < 0 ? int64_t{scale} : 0);
  if (digits > 0) {
    for (const integer_step& step : kSteps)
      if (digits <= step.up_to) return step.vartype;
  }
  return num2bigint ? VT_I8 : VT_R8;
}

int32_t ora_number_size(VARTYPE vartype) {
  for (const integer_step& step : kSteps)
    if (step.vartype == vartype) return step.size;
  return 8;
}
